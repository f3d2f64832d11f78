#pragma once
// Constants of the build for in-app updates (cmake/settings_update.cmake). This
// build has no update channel and updates switched off; the check and download
// still work for a build that sets them.

#include "base/app_version.h"

#include <QString>

#include <optional>

// appVersion() is the app's own version, to which offers are compared.
// The product the app's update files belong to.
QString updateProduct();
// The update channel; empty: no update is ever checked for.
QString updateChannel();
bool updatesEnabled();
// The 30-minute periodic check.
bool periodicUpdates();

// Test hook: overrides the build's channel and switches (none: the build's value).
void updateOverrideForTests(std::optional<QString> channel, std::optional<bool> enabled = std::nullopt,
                            std::optional<bool> periodic = std::nullopt);
