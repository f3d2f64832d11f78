/*
 * Checks the rules for remote keys: which Back presses count, which keys move the focus, how long
 * ago the last key came, and how the idle gate waits on that time and on open video screens.
 * TvKeys holds state shared by the whole process, so init() resets it before each test function
 * and each table row. Timed cases create a FakeClockGuard first and then move time by hand.
 */
#include "base/clock.h"
#include "provider/idle_gate.h"
#include "ui/kit/idle_wiring.h"
#include "ui/kit/tv_keys.h"
#include "ui/kit/video_screens.h"

#include <QCoro/QCoroTask>
#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <optional>

class TestUiKeys : public QObject {
    Q_OBJECT
private slots:
    void init() { TvKeys::resetForTest(); }

    // Presses at the given times; which of them the Back rule accepts.
    void takeBack_data() {
        QTest::addColumn<QList<qint64>>("at");
        QTest::addColumn<QList<bool>>("accepted");
        QTest::newRow("200 ms apart act once") << QList<qint64>{0, 200} << QList<bool>{true, false};
        // The press at 300 is refused and does not restart the window, so 600 is measured from 0
        // and passes.
        QTest::newRow("window runs from the last accepted")
            << QList<qint64>{0, 300, 600} << QList<bool>{true, false, true};
        QTest::newRow("349 refused, 350 accepted") << QList<qint64>{0, 349, 350} << QList<bool>{true, false, true};
        // A gap of -100 ms counts as a new press; otherwise Back would stay dead until the clock
        // caught up.
        QTest::newRow("clock went back accepts") << QList<qint64>{1000, 900} << QList<bool>{true, true};
        QTest::newRow("far apart") << QList<qint64>{0, 5000, 10000} << QList<bool>{true, true, true};
    }
    void takeBack() {
        QFETCH(QList<qint64>, at);
        QFETCH(QList<bool>, accepted);
        FakeClockGuard g;
        const qint64 start = g.clock.nowMs();
        QList<bool> got;
        for (qint64 t : at) {
            // Sets the time outright instead of advancing it, which lets a row step backwards.
            g.clock.setWall(start + t);
            got << TvKeys::takeBack();
        }
        QCOMPARE(got, accepted);
    }

    // A Back key and the system back request for the same press act once.
    void systemBackSharesTheRule() {
        FakeClockGuard g;
        QVERIFY(TvKeys::takeBack());
        g.clock.advance(100);
        QVERIFY(TvKeys::swallowSystemBack());
        // Now 500 ms after the key and 400 ms after the swallowed request, past the 350 ms window
        // either way, so the request goes through.
        g.clock.advance(400);
        QVERIFY(!TvKeys::swallowSystemBack());
    }

    void installSetsOnlyTheMode() {
        QSignalSpy spy(&TvKeys::instance(), &TvKeys::modoControleChanged);
        TvKeys::install(true);
        QVERIFY(TvKeys::installed());
        QVERIFY(TvKeys::modoControle());
        TvKeys::install(false);
        QVERIFY(!TvKeys::modoControle());
        // Repeats the value already set, so it must not signal: the two installs account for both
        // notices.
        TvKeys::setModoControle(false);
        QCOMPARE(spy.count(), 2);
    }

    void sinceLastKeyFollowsInput() {
        FakeClockGuard g;
        QCOMPARE(TvKeys::sinceLastKey(), 0); // starts at first use
        g.clock.advance(5000);
        QCOMPARE(TvKeys::sinceLastKey(), 5000);
        TvKeys::restartSinceKey();
        g.clock.advance(300);
        QCOMPARE(TvKeys::sinceLastKey(), 300);
    }

    void navAndBackKeys() {
        for (int k : {Qt::Key_Up, Qt::Key_Down, Qt::Key_Left, Qt::Key_Right, Qt::Key_Select, Qt::Key_Return,
                      Qt::Key_Enter, Qt::Key_Tab, Qt::Key_Space})
            QVERIFY(TvKeys::isNavKey(k));
        for (int k : {Qt::Key_Escape, Qt::Key_Back, Qt::Key_PageUp, Qt::Key_5, Qt::Key_MediaPlay})
            QVERIFY(!TvKeys::isNavKey(k));
        QVERIFY(TvKeys::isBackKey(Qt::Key_Escape));
        QVERIFY(TvKeys::isBackKey(Qt::Key_Back));
        QVERIFY(!TvKeys::isBackKey(Qt::Key_Backspace));
    }

    // The gate, fed by the keys and the video screens.
    void idleGateWaitsForKeysAndScreens() {
        FakeClockGuard g;
        IdleGate gate;
        wireIdleGate(gate);
        TvKeys::restartSinceKey();
        g.clock.advance(500);

        bool open = false;
        // The pointers are parameters because a coroutine copies those into its own frame, while
        // captures would stay in the lambda object.
        auto wait = [](IdleGate *gate, bool *open) -> QCoro::Task<> {
            co_await gate->waitNoVideoKeysIdle();
            *open = true;
        };
        auto task = std::make_unique<QCoro::Task<>>(wait(&gate, &open));
        // With the earlier 500 ms this makes exactly 1.2 s since the key, still short of the
        // slack.
        g.clock.advance(700);
        QVERIFY(!open);
        g.clock.advance(30); // 1.2 s after the key, plus the slack
        QVERIFY(open);

        // With a video screen open the gate stays closed however long the remote rests.
        open = false;
        // Held in an optional so that reset() can close the screen in the middle of the test.
        auto lease = std::make_optional<VideoScreenLease>();
        QCOMPARE(gate.videoScreens(), VideoScreens::count());
        auto second = std::make_unique<QCoro::Task<>>(wait(&gate, &open));
        g.clock.advance(60000);
        QVERIFY(!open);
        // Restarted while the screen is still open; otherwise the minute of rest would already
        // satisfy the key rule. After the close, 1100 ms is too short and 1300 ms is enough.
        TvKeys::restartSinceKey();
        lease.reset();
        g.clock.advance(1100);
        QVERIFY(!open);
        g.clock.advance(200);
        QVERIFY(open);
    }
};

QTEST_GUILESS_MAIN(TestUiKeys)
#include "test_ui_keys.moc"
