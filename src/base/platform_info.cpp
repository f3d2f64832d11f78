/*
 * Works out what the desktop app knows about its device from Qt's system names. load() hands back
 * desktop() without waiting on anything, and the three host-side questions are answered with
 * nothing at once.
 */
#include "base/platform_info.h"

#include <QSysInfo>

// Trimmed again because the cut can end on a space: "macos 12" cut to 6 is "macos ", returned as
// "macos".
QString PlatformInfo::cut(const QString &text, int n) { return text.trimmed().left(n).trimmed(); }

PlatformInfo PlatformInfo::desktop() {
    PlatformInfo info;
    // The system the app runs on, as Qt names it ("macos", "debian", "windows").
    const auto known = [](QString text) {
        text = text.trimmed();
        return text.compare(QLatin1String("unknown"), Qt::CaseInsensitive) == 0 ? QString() : text;
    };
    const QString system = known(QSysInfo::productType()).toLower();
    const QString version = known(QSysInfo::productVersion());
    if (!system.isEmpty() && !version.isEmpty()) info.osVersion = cut(system + u' ' + version);
    return info;
}

QCoro::Task<PlatformInfo> PlatformInfo::load() { co_return desktop(); }

QCoro::Task<std::optional<bool>> PlatformInfo::online() { co_return std::nullopt; }
QCoro::Task<std::optional<QString>> PlatformInfo::androidId() { co_return std::nullopt; }
QCoro::Task<std::optional<QString>> PlatformInfo::webHostMac() { co_return std::nullopt; }
