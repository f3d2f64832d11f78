#pragma once
// How the benchmarks print their figures, give up and wait on the loop.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace bench_support {
inline void figure(const char *name, double value, const char *unit) {
    std::printf("bench %s: %.1f %s\n", name, value, unit);
    std::fflush(stdout);
}

[[noreturn]] inline void fail(const char *bench, const char *what) {
    std::fprintf(stderr, "bench %s: %s\n", bench, what);
    std::exit(1);
}

// The middle of the runs; -1 when there were none.
inline double median(QList<double> v) {
    if (v.isEmpty()) return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Runs the loop until `done` or `limitMs` have passed.
template <typename Pred>
bool spinUntil(Pred done, int limitMs = 600000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

// The longest the main loop went without running a 1 ms timer, from start()
// to stop(): how long a viewer's key could have waited.
class BlockMeter {
public:
    BlockMeter() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    }
    void start() {
        m_maxNs = m_maxEndNs = 0;
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    // Ends the span; the gap up to now counts too.
    double stop() {
        tick();
        m_timer.stop();
        return maxMs();
    }
    double maxMs() const { return double(m_maxNs) / 1e6; }
    // When the longest block ended, in ms after start().
    double maxEndMs() const { return double(m_maxEndNs) / 1e6; }

private:
    void tick() {
        const qint64 now = m_clock.nsecsElapsed();
        if (now - m_last > m_maxNs) {
            m_maxNs = now - m_last;
            m_maxEndNs = now;
        }
        m_last = now;
    }
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0, m_maxNs = 0, m_maxEndNs = 0;
};
} // namespace bench_support
