#include "base/platform_info.h"

#include <QSysInfo>

QString PlatformInfo::cut(const QString &text, int n) { return text.trimmed().left(n).trimmed(); }

PlatformInfo PlatformInfo::desktop() {
    PlatformInfo info;
    QString version = QSysInfo::productVersion().trimmed();
    if (version.compare(QLatin1String("unknown"), Qt::CaseInsensitive) == 0) version.clear();
    info.osVersion = version.isEmpty() ? QString() : cut(QStringLiteral("macos ") + version);
    return info;
}

QCoro::Task<PlatformInfo> PlatformInfo::load() { co_return desktop(); }

QCoro::Task<std::optional<bool>> PlatformInfo::online() { co_return std::nullopt; }
QCoro::Task<std::optional<QString>> PlatformInfo::androidId() { co_return std::nullopt; }
QCoro::Task<std::optional<QString>> PlatformInfo::webHostMac() { co_return std::nullopt; }
