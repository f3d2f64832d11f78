#pragma once
// How the benchmarks print their figures, give up and wait on the loop.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>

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
} // namespace bench_support
