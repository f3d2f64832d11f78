#pragma once
// The one time seam: wall time, monotonic time, timers, "after the next frame"
// and "post to the loop". Tests install a FakeClock and drive it by hand.

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QtGlobal>
#include <QCoro/QCoroTask>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class TimerHandle {
public:
    virtual ~TimerHandle() = default;
    virtual void cancel() = 0;
    virtual bool active() const = 0;
};

// Owning handle: destroying it cancels the timer.
using Timer = std::unique_ptr<TimerHandle>;

class Clock {
public:
    virtual ~Clock() = default;

    virtual qint64 nowMs() const = 0;        // wall clock, ms since the epoch (UTC)
    virtual qint64 monotonicMs() const = 0;  // never goes back

    // The callback is skipped when `context` is given and has been destroyed.
    virtual Timer singleShot(qint64 ms, std::function<void()> fn, QObject *context = nullptr) = 0;
    virtual Timer repeating(qint64 ms, std::function<void()> fn, QObject *context = nullptr) = 0;
    virtual void afterNextFrame(std::function<void()> fn, QObject *context = nullptr) = 0;
    virtual void post(std::function<void()> fn, QObject *context = nullptr);

    QDateTime now() const { return QDateTime::fromMSecsSinceEpoch(nowMs()); }
    qint64 nowSecs() const { return nowMs() / 1000; }

    static Clock &get();
    // Installs a clock (tests); nullptr restores the system clock. Not owned.
    static void set(Clock *clock);
    // Hook for the window: how "after the next frame" is scheduled on the system clock.
    static void setFrameScheduler(std::function<void(std::function<void()>)> scheduler);
};

class SystemClock final : public Clock {
public:
    qint64 nowMs() const override;
    qint64 monotonicMs() const override;
    Timer singleShot(qint64 ms, std::function<void()> fn, QObject *context = nullptr) override;
    Timer repeating(qint64 ms, std::function<void()> fn, QObject *context = nullptr) override;
    void afterNextFrame(std::function<void()> fn, QObject *context = nullptr) override;
};

// Time moves only through advance(); frames run only through flushFrames().
// post() still goes through the real event loop (no time passes for it).
class FakeClock final : public Clock {
public:
    explicit FakeClock(qint64 wallStartMs = 1767225600000 /* 2026-01-01 00:00 UTC */);
    ~FakeClock() override;

    qint64 nowMs() const override { return m_wall; }
    qint64 monotonicMs() const override { return m_mono; }
    Timer singleShot(qint64 ms, std::function<void()> fn, QObject *context = nullptr) override;
    Timer repeating(qint64 ms, std::function<void()> fn, QObject *context = nullptr) override;
    void afterNextFrame(std::function<void()> fn, QObject *context = nullptr) override;

    // Moves both clocks forward, firing due timers in time order.
    void advance(qint64 ms);
    // Jumps the wall clock only (as a user changing the system time would).
    void setWall(qint64 wallMs) { m_wall = wallMs; }
    void flushFrames();
    int pendingTimers() const;
    int pendingFrames() const { return int(m_frames.size()); }

    struct Entry;

private:
    Timer add(qint64 ms, bool repeat, std::function<void()> fn, QObject *context);
    qint64 m_wall;
    qint64 m_mono = 1000000;
    quint64 m_seq = 0;
    std::shared_ptr<std::multimap<std::pair<qint64, quint64>, std::shared_ptr<Entry>>> m_timers;
    std::vector<std::function<void()>> m_frames;
};

// Installs a FakeClock for the lifetime of the guard.
class FakeClockGuard {
public:
    explicit FakeClockGuard(qint64 wallStartMs = 1767225600000) : clock(wallStartMs) { Clock::set(&clock); }
    ~FakeClockGuard() { Clock::set(nullptr); }
    FakeClock clock;
};

// Suspends the calling coroutine for `ms` on the clock seam.
QCoro::Task<> sleepMs(qint64 ms);
// Resumes on a later turn of the event loop. Yielded flows resume one per
// turn, in the order they yielded, so timers and events come between slices.
// Main loop only.
QCoro::Task<> yieldToLoop();
