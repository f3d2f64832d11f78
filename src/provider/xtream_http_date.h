#pragma once
// HTTP dates as servers send them in "Date" and "Retry-After": the RFC 1123,
// RFC 850 and asctime forms, always in GMT.

#include <QByteArray>
#include <QStringView>
#include <QtGlobal>

#include <optional>

// Milliseconds since the epoch, or none when the text is no HTTP date.
std::optional<qint64> parseHttpDate(QStringView text);
// The RFC 1123 form of a time (for peers and tests).
QByteArray formatHttpDate(qint64 msSinceEpoch);
