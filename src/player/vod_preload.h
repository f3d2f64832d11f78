#pragma once
// Preloading from the focus of a detail page's action buttons: 1.5 s of focus on
// one item opens it warm; losing the focus keeps it 15 s longer.

#include "base/clock.h"
#include "player/video_mode.h"

#include <QString>

#include <functional>
#include <optional>

// Whether preloading is on for a mode; this build always answers true.
bool vodPreloadOn(VideoMode mode);
using VodPreloadGate = bool (*)(VideoMode);
// The process-wide gate; nothing installs another.
VodPreloadGate &vodPreloadGate();

class VodPreload {
public:
    static constexpr qint64 kFocusDelayMs = 1500;
    static constexpr qint64 kLingerMs = 15000;

    using Gate = std::function<bool()>;
    using ModeFn = std::function<VideoMode()>;
    using Log = std::function<void(const QString &)>;
    using Send = std::function<void(const QString &address, qint64 startMs)>;
    using DropFn = std::function<void()>;

    // Sends to VodWarm (preload and drop).
    VodPreload(Gate gate, ModeFn mode, Log log);
    // With explicit send and drop routines.
    VodPreload(Gate gate, Send send, DropFn drop);
    ~VodPreload();

    void focus(const QString &address, qint64 startMs);
    void blur();
    void cancel();

    std::optional<QString> currentKey() const { return m_current; }

private:
    Gate m_gate;
    Send m_send;
    DropFn m_drop;
    Timer m_focusTimer;
    Timer m_lingerTimer;
    std::optional<QString> m_current;
};
