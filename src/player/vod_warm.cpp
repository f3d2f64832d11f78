/*
 * Keeps one process-wide slot with a player opened ahead of use. preload() builds the player,
 * fills the slot and opens the media paused; take() hands the holder over on a match and drops it
 * otherwise. Each preload and drop raises the sequence number, which lets a suspended preload see
 * that it was overtaken.
 */
#include "player/vod_warm.h"

#include "base/tasks.h"
#include "player/playback.h"

#include <cxxabi.h>
#include <typeinfo>

namespace {
struct Slot {
    std::shared_ptr<WarmVod> current;
    int seq = 0;
};
Slot &slot() {
    static Slot s;
    return s;
}

QString typeName(const std::exception &e) {
    int status = 0;
    char *name = abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status);
    QString out = status == 0 && name ? QString::fromLatin1(name) : QString::fromLatin1(typeid(e).name());
    // __cxa_demangle allocates the name with malloc, so it is freed here; a null name is fine for
    // free().
    std::free(name);
    return out;
}

void completeReady(WarmVod &w, bool value) {
    if (w.readyLatch.isSet()) return;
    // The value is stored before the latch opens, because waiters read it as soon as they resume.
    w.ready = value;
    w.readyLatch.set();
}
} // namespace

QCoro::Task<bool> WarmVod::waitReady() {
    co_await readyLatch;
    co_return ready;
}

std::shared_ptr<WarmVod> VodWarm::held() { return slot().current; }
int VodWarm::sequence() { return slot().seq; }

QCoro::Task<> VodWarm::release(std::shared_ptr<WarmVod> warm) {
    if (!warm || warm->released) co_return;
    // Set before the first suspension, so a second release() returns at once even while dispose()
    // is still running.
    warm->released = true;
    warm->expiry.reset();
    completeReady(*warm, false);
    if (!warm->player) co_return;
    try {
        co_await warm->player->dispose();
    } catch (...) {
    }
}

std::shared_ptr<WarmVod> VodWarm::take(const QString &address, VideoMode mode) {
    auto w = slot().current;
    if (w && !w->released && w->address == address && w->mode == mode) {
        // The sequence stays as it is: a preload still opening this player goes on and completes
        // the latch the taker can wait on.
        slot().current.reset();
        w->expiry.reset();
        return w;
    }
    // Also when nothing is held yet: a preload still building its player
    // must not fill the slot after the taker went on without it.
    drop();
    return nullptr;
}

void VodWarm::drop() {
    ++slot().seq;
    auto w = std::move(slot().current);
    slot().current.reset();
    if (w) runDetached(release(w), QStringLiteral("preload"));
}

QCoro::Task<> VodWarm::preload(QString address, qint64 startMs, VideoMode mode, Log log) {
    // Example: this preload gets 5, a drop() during an await makes it 6, and the next comparison
    // ends this run.
    const int seq = ++slot().seq;
    if (auto previous = std::move(slot().current)) {
        slot().current.reset();
        co_await release(previous);
    }
    if (slot().seq != seq) co_return;  // a newer preload or a drop came meanwhile

    std::shared_ptr<Player> player;
    std::shared_ptr<WarmVod> warm;
    try {
        player = newLivePlayer(mode);
        const PlaybackTuning tuning = tuningFor(mode, false);
        auto tuned = applyMpv(player, tuning);
        auto controller = co_await tunedController(player, tuning);
        if (slot().seq != seq) {
            // A drop, a take or a newer preload came while the output was
            // built: this player never reaches the slot.
            try {
                // The tuning task works on the same player, so it is awaited before the player is
                // disposed.
                co_await std::move(tuned);
            } catch (...) {
            }
            try {
                co_await player->dispose();
            } catch (...) {
            }
            co_return;
        }
        warm = std::make_shared<WarmVod>();
        warm->player = player;
        warm->controller = controller;
        warm->address = address;
        warm->startMs = startMs;
        warm->mode = mode;
        slot().current = warm;
        // A strong pointer in the callback would form a cycle, since the holder owns the timer.
        std::weak_ptr<WarmVod> weak = warm;
        warm->expiry = Clock::get().singleShot(kExpiryMs, [weak] {
            auto w = weak.lock();
            if (!w || slot().current != w) return;
            slot().current.reset();
            runDetached(release(w), QStringLiteral("preload"));
        });
        co_await std::move(tuned);
        if (warm->released) co_return;
        Media media{address, {}, startMs >= 1 ? std::optional<qint64>(startMs) : std::nullopt};
        co_await player->open(std::move(media), false);
        if (!warm->released) completeReady(*warm, true);
    } catch (const std::exception &e) {
        QString text = QString::fromUtf8(e.what());
        if (text.size() > 120) text = text.left(120);
        if (log) log(QStringLiteral("preload failed ") + typeName(e) + QStringLiteral(": ") + text);
    }
    // Only a failure gets here with the flow unfinished: clean up what it left.
    if (warm && warm->readyLatch.isSet()) co_return;
    // The failure came before a holder existed, so the bare player is disposed directly.
    if (!warm) {
        if (player) {
            try {
                co_await player->dispose();
            } catch (...) {
            }
        }
        co_return;
    }
    // After a take the slot may be empty or hold another player. release() gives waiters false.
    if (slot().current == warm) slot().current.reset();
    co_await release(warm);
}
