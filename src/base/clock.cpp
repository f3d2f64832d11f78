/*
 * Implements the replaceable time source: Clock::get() returns the installed clock or else the
 * system one, whose timers wrap QTimer. FakeClock keeps its timers in a map ordered by due time
 * and fires them from advance(). Two coroutine helpers each wait on a Latch in their own frame:
 * sleepMs has it set by a clock timer, while yieldToLoop queues it for a shared zero-interval
 * QTimer that releases one flow per turn and does not go through the installed clock.
 */
#include "base/clock.h"
#include "base/latch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <deque>

namespace {

Clock *g_installed = nullptr;
std::function<void(std::function<void()>)> g_frameScheduler;

SystemClock &systemClock() {
    static SystemClock clock;
    return clock;
}

class QtTimerHandle final : public TimerHandle {
public:
    QtTimerHandle(qint64 ms, bool repeat, std::function<void()> fn, QObject *context)
        : m_context(context), m_hasContext(context != nullptr) {
        m_timer.setSingleShot(!repeat);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this, fn = std::move(fn)] {
            // A null QPointer alone could mean either no context or a destroyed one, so the flag
            // tells them apart.
            if (m_hasContext && !m_context) {
                m_timer.stop();
                return;
            }
            fn();
        });
        // QTimer takes an int here, so a negative delay becomes 0 and one beyond INT_MAX, about
        // 24.8 days, is cut to it.
        m_timer.start(int(std::clamp<qint64>(ms, 0, INT_MAX)));
    }
    void cancel() override { m_timer.stop(); }
    bool active() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
    QPointer<QObject> m_context;
    bool m_hasContext;
};

} // namespace

void Clock::post(std::function<void()> fn, QObject *context) {
    QPointer<QObject> ctx(context);
    const bool hasContext = context != nullptr;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [fn = std::move(fn), ctx, hasContext] {
            // Checked at delivery, since the context may be destroyed while the call waits in the
            // queue.
            if (hasContext && !ctx) return;
            fn();
        },
        Qt::QueuedConnection);
}

Clock &Clock::get() { return g_installed ? *g_installed : systemClock(); }
void Clock::set(Clock *clock) { g_installed = clock; }
void Clock::setFrameScheduler(std::function<void(std::function<void()>)> scheduler) {
    g_frameScheduler = std::move(scheduler);
}

qint64 SystemClock::nowMs() const { return QDateTime::currentMSecsSinceEpoch(); }

qint64 SystemClock::monotonicMs() const {
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    // Counts from the first call and starts at 1000000, as FakeClock's monotonic time does.
    return timer.elapsed() + 1000000;
}

Timer SystemClock::singleShot(qint64 ms, std::function<void()> fn, QObject *context) {
    return std::make_unique<QtTimerHandle>(ms, false, std::move(fn), context);
}

Timer SystemClock::repeating(qint64 ms, std::function<void()> fn, QObject *context) {
    return std::make_unique<QtTimerHandle>(ms, true, std::move(fn), context);
}

void SystemClock::afterNextFrame(std::function<void()> fn, QObject *context) {
    QPointer<QObject> ctx(context);
    const bool hasContext = context != nullptr;
    auto guarded = [fn = std::move(fn), ctx, hasContext] {
        if (hasContext && !ctx) return;
        fn();
    };
    if (g_frameScheduler) {
        g_frameScheduler(std::move(guarded));
    } else {
        QTimer::singleShot(16, QCoreApplication::instance(), std::move(guarded));
    }
}

// ---- FakeClock ----

struct FakeClock::Entry {
    std::function<void()> fn;
    QPointer<QObject> context;
    bool hasContext = false;
    bool repeat = false;
    qint64 interval = 0;
    bool cancelled = false;
    bool fired = false;
};

namespace {
class FakeTimerHandle final : public TimerHandle {
public:
    explicit FakeTimerHandle(std::shared_ptr<FakeClock::Entry> e) : m_entry(std::move(e)) {}
    ~FakeTimerHandle() override { cancel(); }
    // Cancelling only marks the entry shared with the map; advance() removes it when it reaches
    // the front.
    void cancel() override { m_entry->cancelled = true; }
    bool active() const override { return !m_entry->cancelled && (m_entry->repeat || !m_entry->fired); }

private:
    std::shared_ptr<FakeClock::Entry> m_entry;
};
} // namespace

FakeClock::FakeClock(qint64 wallStartMs)
    : m_wall(wallStartMs),
      m_timers(std::make_shared<std::multimap<std::pair<qint64, quint64>, std::shared_ptr<Entry>>>()) {}

FakeClock::~FakeClock() = default;

Timer FakeClock::add(qint64 ms, bool repeat, std::function<void()> fn, QObject *context) {
    auto e = std::make_shared<Entry>();
    e->fn = std::move(fn);
    e->context = context;
    e->hasContext = context != nullptr;
    e->repeat = repeat;
    // A repeating interval of 0 would be due again at the same instant and keep advance() looping,
    // so it is at least 1.
    e->interval = qMax<qint64>(repeat ? 1 : 0, ms);
    // The sequence number makes timers with the same due time fire in the order they were added.
    m_timers->emplace(std::make_pair(m_mono + qMax<qint64>(0, ms), m_seq++), e);
    return std::make_unique<FakeTimerHandle>(e);
}

Timer FakeClock::singleShot(qint64 ms, std::function<void()> fn, QObject *context) {
    return add(ms, false, std::move(fn), context);
}

Timer FakeClock::repeating(qint64 ms, std::function<void()> fn, QObject *context) {
    return add(ms, true, std::move(fn), context);
}

void FakeClock::afterNextFrame(std::function<void()> fn, QObject *context) {
    QPointer<QObject> ctx(context);
    const bool hasContext = context != nullptr;
    m_frames.emplace_back([fn = std::move(fn), ctx, hasContext] {
        if (hasContext && !ctx) return;
        fn();
    });
}

void FakeClock::advance(qint64 ms) {
    const qint64 target = m_mono + qMax<qint64>(0, ms);
    for (;;) {
        // Looked up afresh on each round, because a callback may add or cancel timers.
        auto it = m_timers->begin();
        while (it != m_timers->end() && it->second->cancelled) it = m_timers->erase(it);
        if (it == m_timers->end() || it->first.first > target) break;
        const qint64 due = it->first.first;
        auto entry = it->second;
        m_timers->erase(it);
        // Both clocks step to the due time before the callback, so it reads the moment it was set
        // for; adding the difference keeps any setWall() jump.
        m_wall += due - m_mono;
        m_mono = due;
        if (entry->hasContext && !entry->context) continue;
        if (entry->repeat) {
            // Re-armed from the due time, not the target: with an interval of 400, advance(1000)
            // fires at 400 and 800 and leaves 1200 queued.
            m_timers->emplace(std::make_pair(due + entry->interval, m_seq++), entry);
        } else {
            entry->fired = true;
        }
        entry->fn();
    }
    m_wall += target - m_mono;
    m_mono = target;
}

void FakeClock::flushFrames() {
    // Taken out first, so a callback that asks for another frame gets it on the next flush and
    // does not change the vector being walked.
    auto frames = std::move(m_frames);
    m_frames.clear();
    for (auto &fn : frames) fn();
}

int FakeClock::pendingTimers() const {
    int n = 0;
    for (auto &[k, e] : *m_timers)
        if (!e->cancelled) ++n;
    return n;
}

QCoro::Task<> sleepMs(qint64 ms) {
    Latch latch;
    // The handle must stay named until the await ends: destroying it cancels the timer, and the
    // latch would never be set.
    Timer t = Clock::get().singleShot(ms, [&latch] { latch.set(); });
    co_await latch;
}

namespace {
// Flows that yielded, in the order they did. One of them resumes per turn of
// the loop, from a timer: posted events are delivered ahead of timers, so two
// jobs yielding to each other through them would keep every timer waiting
// for a slice of each.
struct Yielded {
    std::deque<QPointer<Latch>> waiting;
    QTimer *timer = nullptr;
};

void resumeNextYielded();

Yielded &yielded() {
    static Yielded y;
    if (!y.timer) {
        y.timer = new QTimer(QCoreApplication::instance());
        y.timer->setSingleShot(true);
        y.timer->setInterval(0);
        QObject::connect(y.timer, &QTimer::timeout, resumeNextYielded);
        // The timer dies with the application object; clearing the pointer lets the next call
        // create a new one.
        QObject::connect(y.timer, &QObject::destroyed, [] { yielded().timer = nullptr; });
    }
    return y;
}

void resumeNextYielded() {
    Yielded &y = yielded();
    QPointer<Latch> next;
    // A flow destroyed while waiting leaves a null pointer here, which is skipped without using up
    // the turn.
    while (!next && !y.waiting.empty()) {
        next = y.waiting.front();
        y.waiting.pop_front();
    }
    // The next one waits for a turn that starts after this slice.
    if (next) next->set();
    if (!y.waiting.empty() && !y.timer->isActive()) y.timer->start();
}
} // namespace

QCoro::Task<> yieldToLoop() {
    Latch latch;
    Yielded &y = yielded();
    y.waiting.push_back(&latch);
    if (!y.timer->isActive()) y.timer->start();
    co_await latch;
}
