#pragma once
// The app's own version, set by the build (cmake/settings_update.cmake), and
// the name of the system it runs on, as the account panel shows them.

#include <QString>

// The version the build was given ("1.0.0" unless set).
QString appVersion();
// "Tizen", "Android", or the desktop system's name ("Linux", "macOS", "Windows").
QString appPlatformName(bool samsung, bool androidHost);
