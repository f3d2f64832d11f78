/*
 * Answers the update settings from values compiled into the build, of which the channel and both
 * switches can be replaced at run time. The replacements sit in one static object that the getters
 * read on each call.
 */
#include "session/update_settings.h"

#ifndef QUNO_UPDATE_CHANNEL
#error "update settings come from cmake/settings_update.cmake"
#endif

namespace {
struct Overrides {
    std::optional<QString> channel;
    std::optional<bool> enabled;
    std::optional<bool> periodic;
};
Overrides &overrides() {
    static Overrides o;
    return o;
}
} // namespace

QString updateProduct() { return QStringLiteral("quno"); }
QString updateChannel() { return overrides().channel.value_or(QStringLiteral(QUNO_UPDATE_CHANNEL)); }
bool updatesEnabled() { return overrides().enabled.value_or(QUNO_UPDATES_ENABLED != 0); }
bool periodicUpdates() { return overrides().periodic.value_or(QUNO_UPDATES_PERIODIC != 0); }

// Replaces all three at once; an argument left out drops its earlier override.
void updateOverrideForTests(std::optional<QString> channel, std::optional<bool> enabled, std::optional<bool> periodic) {
    overrides() = Overrides{std::move(channel), enabled, periodic};
}
