/*
 * Installs the messenger and the player platform on construction, adds the D-Bus helpers when the
 * platform is no television and has no Android host, and sets the desktop platform again on
 * destruction.
 */
#include "platform/native_host.h"

#include "base/app_log.h"
#include "base/tasks.h"
#include "platform/desktop_motion.h"
#include "platform/desktop_screen_awake.h"
#include "player/native_exits.h"
#include "player/player.h"

NativeHost::NativeHost(const PlatformInfo &platform) {
    m_registry.install();
    setPlayerPlatform(platform);
    if (!platform.isTv && !platform.hasAndroidHost && !ScreenAwake::installed()) {
        m_awake = std::make_unique<DesktopScreenAwake>();
        ScreenAwake::install(m_awake.get());
    }
    if (!platform.isTv && !platform.hasAndroidHost) m_motion = std::make_unique<DesktopMotion>();
}

NativeHost::~NativeHost() {
    if (m_awake && ScreenAwake::installed() == m_awake.get()) ScreenAwake::install(nullptr);
    setPlayerPlatform(PlatformInfo::desktop());
}

void NativeHost::reportExits(AppLog &log) {
    // The log goes in as a parameter, which the coroutine frame keeps; a capture would die with
    // the temporary lambda.
    runDetached(
        [](AppLog *log) -> QCoro::Task<> {
            co_await reportNativeExits(*log);
        }(&log),
        QStringLiteral("native exits"));
}
