/*
 * Checks the waiting times and the bookkeeping of TransportRetry on a fake clock. Waits grow from
 * 15 s to 30 s and then stay at 60 s, and each schedule() moves one step on, whether or not its
 * callback ever runs. reset() goes back to the first step, while cancel() just drops the pending
 * callback.
 */
#include "base/clock.h"
#include "provider/transport_retry.h"

#include <QtTest>

namespace {
// Fires after exactly `ms`, not a millisecond earlier, and once only.
bool firesAfter(FakeClock &clock, TransportRetry &retry, qint64 ms) {
    int fired = 0;
    retry.schedule([&] { ++fired; });
    clock.advance(ms - 1);
    if (fired != 0) return false;
    clock.advance(1);
    if (fired != 1) return false;
    // Ten minutes, ten times the longest wait, so a repeating timer would show.
    clock.advance(600000);
    return fired == 1;
}
} // namespace

class TestTransportRetry : public QObject {
    Q_OBJECT
private slots:
    void scheduleBacksOff() {
        FakeClockGuard guard;
        TransportRetry retry;
        QVERIFY(firesAfter(guard.clock, retry, 15000));
        QVERIFY(firesAfter(guard.clock, retry, 30000));
        QVERIFY(firesAfter(guard.clock, retry, 60000));
        QVERIFY(firesAfter(guard.clock, retry, 60000));
        QCOMPARE(retry.attempt(), 4);
        retry.reset();
        QCOMPARE(retry.attempt(), 0);
        QVERIFY(firesAfter(guard.clock, retry, 15000));
    }

    void cancelKeepsCountResetStartsOver() {
        FakeClockGuard guard;
        TransportRetry retry;
        int fired = 0;
        retry.schedule([&] { ++fired; });
        QVERIFY(retry.pending());
        retry.cancel();
        QVERIFY(!retry.pending());
        guard.clock.advance(20000);
        QCOMPARE(fired, 0);
        // The cancelled attempt still counts: the next waits 30 s.
        QVERIFY(firesAfter(guard.clock, retry, 30000));

        retry.schedule([&] { ++fired; });
        retry.reset();
        guard.clock.advance(120000);
        QCOMPARE(fired, 0);
        QCOMPARE(retry.attempt(), 0);
    }

    void rescheduleReplacesPending() {
        FakeClockGuard guard;
        TransportRetry retry;
        int first = 0, second = 0;
        retry.schedule([&] { ++first; });
        guard.clock.advance(10000);
        // The first callback was due at 15 s. It is replaced at 10 s, and the second runs at 40 s.
        retry.schedule([&] { ++second; });  // now on 30 s from here
        guard.clock.advance(29999);
        QCOMPARE(first, 0);
        QCOMPARE(second, 0);
        guard.clock.advance(1);
        QCOMPARE(second, 1);
    }

    void callbackMayScheduleAgain() {
        FakeClockGuard guard;
        TransportRetry retry;
        int fired = 0;
        // A named std::function lets the callback pass itself on; it must outlive the last run.
        std::function<void()> again = [&] {
            if (++fired < 3) retry.schedule(again);
        };
        retry.schedule(again);
        // A single advance has to run timers that are set while it is under way.
        guard.clock.advance(15000 + 30000 + 60000);
        QCOMPARE(fired, 3);
        QVERIFY(!retry.pending());
    }

    void skippedWhenContextGone() {
        FakeClockGuard guard;
        TransportRetry retry;
        int fired = 0;
        auto ctx = std::make_unique<QObject>();
        // The callback is tied to this object and is dropped with it.
        retry.schedule([&] { ++fired; }, ctx.get());
        ctx.reset();
        guard.clock.advance(15000);
        QCOMPARE(fired, 0);
    }
};

QTEST_GUILESS_MAIN(TestTransportRetry)
#include "test_transport_retry.moc"
