#pragma once
// Shared by the fuzz targets: the input as Qt bytes, a Qt application for the
// readers that want one, and a split of the input into a leading choice byte
// and the rest.

#include <QByteArray>
#include <QCoreApplication>

#include <cstddef>
#include <cstdint>
#include <iterator>

inline QByteArray fuzzBytes(const uint8_t *data, size_t size) {
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// The first byte picks a variant of the target; the rest is the input.
struct FuzzChoice {
    uint8_t pick = 0;
    QByteArray rest;
};
inline FuzzChoice fuzzChoice(const uint8_t *data, size_t size) {
    if (size == 0) return {};
    return {data[0], fuzzBytes(data + 1, size - 1)};
}

inline void fuzzApplication() {
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
}
