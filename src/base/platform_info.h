#pragma once
// What start-up learns once about the device it runs on. On the desktop there
// is no television, no Fire TV box, no device model and no processor type.

#include <QString>
#include <QCoro/QCoroTask>

#include <optional>

struct PlatformInfo {
    bool isTv = false;
    bool isFireTv = false;
    bool isSamsung = false;       // a Samsung Tizen television
    bool hasAndroidHost = false;  // runs inside the Android host application
    QString model;      // trimmed, at most 40 characters
    QString osVersion;  // "<system> <version>" ("macos 12"), at most 40 characters; empty when unknown
    QString abi;        // processor type for update offers

    // Never fails: each item that cannot be read stays empty.
    static QCoro::Task<PlatformInfo> load();
    // The platform information of this desktop, built at once.
    static PlatformInfo desktop();

    // The app type the panel knows the app by.
    static QString appType() { return QStringLiteral("android"); }
    // Host-side sources; this platform has none of them.
    static QCoro::Task<std::optional<bool>> online();
    static QCoro::Task<std::optional<QString>> androidId();
    static QCoro::Task<std::optional<QString>> webHostMac();

    static QString cut(const QString &text, int n = 40);
};
