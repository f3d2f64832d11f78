#pragma once
// At most one pre-opened, paused on-demand player, which the full-screen player
// takes over when it opens the same address in the same decoder mode.

#include "base/clock.h"
#include "base/latch.h"
#include "player/video_mode.h"
#include "player/player.h"
#include "player/video_output.h"

#include <functional>
#include <memory>

struct WarmVod {
    std::shared_ptr<Player> player;
    std::shared_ptr<VideoOutput> controller;
    QString address;
    qint64 startMs = 0;
    VideoMode mode = VideoMode::Auto;
    // Completes once: true when opened and paused, false when released before.
    Latch readyLatch;
    bool ready = false;
    Timer expiry;
    bool released = false;

    QCoro::Task<bool> waitReady();
};

class VodWarm {
public:
    static constexpr qint64 kExpiryMs = 90000;
    using Log = std::function<void(const QString &)>;

    // The held player when both match (the caller owns it then); otherwise the
    // held one is dropped and none is returned.
    static std::shared_ptr<WarmVod> take(const QString &address, VideoMode mode);
    static void drop();
    static QCoro::Task<> preload(QString address, qint64 startMs, VideoMode mode, Log log);

    // For tests.
    static std::shared_ptr<WarmVod> held();
    static int sequence();

    // Once; later calls do nothing.
    static QCoro::Task<> release(std::shared_ptr<WarmVod> warm);
};
