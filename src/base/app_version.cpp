/*
 * Reports the version string compiled into the binary and picks a display name for the system,
 * with the caller's two flags taking precedence over what QSysInfo reports.
 */
#include "base/app_version.h"

#include <QSysInfo>

#ifndef QUNO_APP_VERSION
#error "the app version comes from cmake/settings_update.cmake"
#endif

QString appVersion() { return QStringLiteral(QUNO_APP_VERSION); }

QString appPlatformName(bool samsung, bool androidHost) {
    if (samsung) return QStringLiteral("Tizen");
    if (androidHost) return QStringLiteral("Android");
    const QString product = QSysInfo::productType();
    if (product == u"macos" || product == u"osx") return QStringLiteral("macOS");
    if (product == u"windows") return QStringLiteral("Windows");
    const QString kernel = QSysInfo::kernelType();
    if (kernel.isEmpty()) return QStringLiteral("Desktop");
    // Only the first letter changes: "linux" becomes "Linux".
    return kernel.left(1).toUpper() + kernel.mid(1);
}
