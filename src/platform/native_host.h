#pragma once
// What start-up installs for the host's native side: the channel registry
// every channel call goes through (on the desktop it serves nothing, so every
// device call fails and its caller takes the answer for "not there"), the
// platform the player factory builds back ends for, and, on a desktop, the
// screen-saver inhibit that keeps the display awake while a video plays and
// the desktop's animation setting.

#include "base/platform_info.h"
#include "platform/channel_registry.h"

#include <memory>

class AppLog;
class DesktopMotion;
class DesktopScreenAwake;

class NativeHost {
public:
    explicit NativeHost(const PlatformInfo &platform);
    ~NativeHost();
    NativeHost(const NativeHost &) = delete;
    NativeHost &operator=(const NativeHost &) = delete;

    ChannelRegistry &registry() { return m_registry; }

    // The previous runs' exit reasons into the app log; not awaited.
    static void reportExits(AppLog &log);

private:
    ChannelRegistry m_registry;
    std::unique_ptr<DesktopScreenAwake> m_awake;
    std::unique_ptr<DesktopMotion> m_motion;
};
