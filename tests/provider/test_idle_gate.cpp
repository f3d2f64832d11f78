/*
 * Tests the gate that lets background work go on only when no video screen is open and the remote
 * has been quiet for a while. Each test starts one or more waits as coroutines, moves a fake clock
 * by hand and compares the moment a wait ended with the moment the rules ask for. Waits resume
 * inside the call that advances the clock, closes the screen or destroys the gate, so results are
 * read straight after it with no event loop.
 */
#include "base/clock.h"
#include "provider/idle_gate.h"

#include <QCoro/QCoroTask>
#include <QtTest>

#include <memory>

namespace {
// Runs one wait of the gate and records when it ended (monotonic ms), or -1.
struct GateWait {
    qint64 endedAt = -1;
    // Keeps the running coroutine, which writes to endedAt through a pointer to this object. The
    // object must therefore stay at one address until the wait has ended.
    QCoro::Task<> task;
};

// Takes the wait by value, so the coroutine's own frame owns it for as long as it is suspended.
QCoro::Task<> watch(QCoro::Task<> wait, GateWait *out) {
    co_await std::move(wait);
    out->endedAt = Clock::get().monotonicMs();
}

std::unique_ptr<GateWait> startWait(IdleGate &gate) {
    auto w = std::make_unique<GateWait>();
    // The coroutine starts running in this call, so with an open gate endedAt is already set
    // before the task is stored. The heap object gives it an address that survives the return.
    w->task = watch(gate.waitNoVideoKeysIdle(), w.get());
    return w;
}
} // namespace

class TestIdleGate : public QObject {
    Q_OBJECT
private slots:
    void opensAtOnceWhenIdle() {
        FakeClockGuard guard;
        IdleGate gate;
        auto w = startWait(gate);
        // Compared without advancing the clock: with no key noted and no screen open the wait must
        // not sleep at all.
        QCOMPARE(w->endedAt, guard.clock.monotonicMs());
    }

    void waitsForTheRemoteFromTheLastKey() {
        FakeClockGuard guard;
        IdleGate gate;
        gate.noteKey();
        guard.clock.advance(500);
        const qint64 start = guard.clock.monotonicMs();
        auto w = startWait(gate);
        // 700 ms of quiet are still due and the slack adds 20, so at 710 the wait must still be
        // asleep.
        guard.clock.advance(710);
        QCOMPARE(w->endedAt, -1);
        guard.clock.advance(10);
        QCOMPARE(w->endedAt, start + 720);  // 1.2 s - 0.5 s + 20 ms
    }

    void keyWhileSleepingSleepsAgainFromThatKey() {
        FakeClockGuard guard;
        IdleGate gate;
        gate.noteKey();
        auto w = startWait(gate);
        guard.clock.advance(1000);
        gate.noteKey();
        const qint64 key = guard.clock.monotonicMs();
        // The first sleep ends at 1220 ms and finds a key only 220 ms old, so it sleeps another
        // 980 + 20 ms, until 2220. The clock now stands at 2000.
        guard.clock.advance(1000);
        QCOMPARE(w->endedAt, -1);
        guard.clock.advance(500);
        QVERIFY(w->endedAt >= key + IdleGate::kKeysIdleMs);
        // Two sleeps may each add their slack, hence the doubled allowance.
        QVERIFY(w->endedAt <= key + IdleGate::kKeysIdleMs + 2 * IdleGate::kSlackMs);
    }

    void videoScreenHoldsTheGate() {
        FakeClockGuard guard;
        IdleGate gate;
        gate.addVideoScreen();
        gate.noteKey();
        auto a = startWait(gate);
        auto b = startWait(gate);
        // The key is long past the quiet time by now, so only the open screen can be holding the
        // two waits.
        guard.clock.advance(60000);
        QCOMPARE(a->endedAt, -1);
        // Closing the player: 1.2 s after the last key (long past), so at once.
        gate.noteKey();
        guard.clock.advance(300);
        gate.removeVideoScreen();
        const qint64 closed = guard.clock.monotonicMs();
        QCOMPARE(a->endedAt, -1);
        guard.clock.advance(2000);
        // 300 of the 1200 ms had passed when the screen closed, which leaves 900 plus the slack.
        // The end time is the timer's due time, although the clock was advanced further in one go.
        QCOMPARE(a->endedAt, closed + 900 + IdleGate::kSlackMs);
        QCOMPARE(b->endedAt, a->endedAt);
    }

    void videoOpenedWhileWaitingForKeysStartsOver() {
        FakeClockGuard guard;
        IdleGate gate;
        gate.noteKey();
        auto w = startWait(gate);
        guard.clock.advance(600);
        gate.addVideoScreen();
        // The key sleep runs out during this step, at 1220 ms. The wait must then look at the
        // screen again and not go through on the strength of the keys alone.
        guard.clock.advance(5000);
        QCOMPARE(w->endedAt, -1);
        gate.removeVideoScreen();
        QCOMPARE(w->endedAt, guard.clock.monotonicMs());
    }

    void installedKeySourceAndGateGone() {
        FakeClockGuard guard;
        auto gate = std::make_unique<IdleGate>();
        qint64 since = 0;
        // The source replaces the gate's own key record and is asked again after each sleep. It
        // reads the local by reference, so the test can change the answer while the wait sleeps.
        gate->setSinceLastKey([&] { return since; });
        auto routine = gate->asGate();
        GateWait w;
        w.task = watch(routine(), &w);
        guard.clock.advance(5000);
        QCOMPARE(w.endedAt, -1);  // the source still says "just now"
        since = 5000;
        // A sleep lasts at most 1200 + 20 ms, so whichever one is running ends within this step
        // and then reads the new value.
        guard.clock.advance(1220);
        QVERIFY(w.endedAt > 0);

        gate->addVideoScreen();
        GateWait held;
        held.task = watch(routine(), &held);
        // The callable made by asGate stays usable after this: a wait held by the screen is
        // released, and a wait started later ends at once.
        gate.reset();
        QVERIFY(held.endedAt > 0);  // a gate that goes away lets its waits go
        GateWait after;
        after.task = watch(routine(), &after);
        QVERIFY(after.endedAt > 0);
    }
};

QTEST_GUILESS_MAIN(TestIdleGate)
#include "test_idle_gate.moc"
