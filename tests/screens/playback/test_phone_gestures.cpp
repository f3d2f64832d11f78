// The phone gesture maths on the fake clock: which level a drag changes, when
// it starts, how far it goes, the late read of the real level, the double-tap
// bubble and its timer, and pinches.

#include "support/sync_wait.h"
#include "base/clock.h"
#include "base/latch.h"
#include "screens/playback/phone_gestures.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QtTest>

namespace {
// Records what the state emits while its area is 1000 by 1000, so an x of 500 is the middle and a
// drag of 70 is 7% of the height. The connections capture this, so a Layer must stay where it was
// built and not be copied.
struct Layer {
    PhoneGestureState g;
    QList<QPair<PhoneLevel, double>> set;
    QList<int> seeks;
    QList<bool> pinches;
    Layer() {
        g.setAreaWidth(1000);
        g.setAreaHeight(1000);
        QObject::connect(&g, &PhoneGestureState::levelSet, [this](PhoneLevel l, double v) { set.append({l, v}); });
        QObject::connect(&g, &PhoneGestureState::seekRequested, [this](int s) { seeks.append(s); });
        QObject::connect(&g, &PhoneGestureState::pinched, [this](bool o) { pinches.append(o); });
    }
    // The coroutine never suspends, so its answer is ready as soon as it is called. Call this
    // before gestureStart so that the drag counts from this value.
    void levelFrom(double value) {
        g.readLevel = [value](PhoneLevel) -> QCoro::Task<double> { co_return value; };
    }
};
// The bubble uses U+2212, the real minus sign; an expected text with an ASCII hyphen would not
// match.
const QString kMinus = QString(QChar(0x2212));
} // namespace

class TestPhoneGestures : public QObject {
    Q_OBJECT
private slots:
    void whichLevel_data() {
        QTest::addColumn<qreal>("x");
        QTest::addColumn<bool>("volume");
        QTest::newRow("left") << 10.0 << false;
        QTest::newRow("just left of the middle") << 499.9 << false;
        QTest::newRow("exactly the middle") << 500.0 << true;
        QTest::newRow("right") << 900.0 << true;
    }
    // The side is settled by x at gestureStart alone; no movement is needed before levelIsVolume
    // can be read.
    void whichLevel() {
        QFETCH(qreal, x);
        QFETCH(bool, volume);
        Layer l;
        l.g.gestureStart(1, x);
        QCOMPARE(l.g.levelIsVolume(), volume);
    }

    // Moves are steps that add up, and negative y is up. The whole range takes 700 units, 70% of
    // the height: 400 down from 0.3 gives 0.3 - 0.571, which is held at 0.
    void dragDistances_data() {
        QTest::addColumn<double>("from");
        QTest::addColumn<QList<QPointF>>("moves");
        QTest::addColumn<bool>("active");
        QTest::addColumn<double>("shown");
        QTest::newRow("11 units: nothing yet") << 0.5 << QList<QPointF>{{0, -11}} << false << 0.5;
        QTest::newRow("12 units up") << 0.5 << QList<QPointF>{{0, -12}} << true << 0.5 + 12 / 700.0;
        // The sum is 80 across and 30 up. That is well past 12 units, but the drag stays off
        // because it is more horizontal than vertical.
        QTest::newRow("mostly horizontal") << 0.5 << QList<QPointF>{{40, -20}, {40, -10}} << false << 0.5;
        QTest::newRow("70% up from 0.2 is clamped") << 0.2 << QList<QPointF>{{0, -700}} << true << 1.0;
        QTest::newRow("down to the floor") << 0.3 << QList<QPointF>{{0, 400}} << true << 0.0;
        // After the first step 5 up is too little; after the second the sum is 10 across and 15
        // up, so the drag starts. All 15 units count, not just those past the threshold: 0.5 + 15
        // / 700 is about 0.521.
        QTest::newRow("steep enough after all") << 0.5 << QList<QPointF>{{10, -5}, {0, -10}} << true << 0.5 + 15 / 700.0;
    }
    void dragDistances() {
        QFETCH(double, from);
        QFETCH(QList<QPointF>, moves);
        QFETCH(bool, active);
        QFETCH(double, shown);
        Layer l;
        l.levelFrom(from);
        l.g.gestureStart(1, 100);
        for (const auto &m : moves) l.g.gestureUpdate(1, 1, m.x(), m.y());
        QCOMPARE(l.g.levelShown(), active);
        // qFuzzyCompare is relative and fails against 0.0, which the floor row expects, so both
        // sides are shifted by 1.
        QVERIFY(qFuzzyCompare(1 + l.g.shownLevel(), 1 + shown));
        QCOMPARE(l.set.isEmpty(), !active);
        if (active) QCOMPARE(l.set.last().first, PhoneLevel::brightness);
    }

    // The drag is kept as a distance from the start level, so a late answer moves the base and not
    // the finger's share: 0.5 + 0.1 becomes 0.2 + 0.1, and the next 70 units give 0.4.
    void aLateReadKeepsTheDrag() {
        Layer l;
        Latch answered;
        double answer = 0.2;
        l.g.readLevel = [&](PhoneLevel) -> QCoro::Task<double> {
            co_await answered;
            co_return answer;
        };
        l.g.gestureStart(1, 800);
        l.g.gestureUpdate(1, 1, 0, -70);  // +0.1 over the assumed 0.5
        QVERIFY(qFuzzyCompare(l.g.shownLevel(), 0.6));
        // The checks follow without running the event loop, so setting the latch has to resume the
        // read before it returns.
        answered.set();
        QVERIFY(qFuzzyCompare(l.g.startLevel(), 0.2));
        QVERIFY(qFuzzyCompare(l.g.shownLevel(), 0.3));
        l.g.gestureUpdate(1, 1, 0, -70);
        QVERIFY(qFuzzyCompare(l.set.last().second, 0.4));
    }

    // The bar stays for 800 ms after gestureEnd. The clock guard is declared before the Layer so
    // that the fake clock is in place first and outlives it.
    void theLevelBarHides() {
        FakeClockGuard clock;
        Layer l;
        l.g.gestureStart(1, 800);
        l.g.gestureUpdate(1, 1, 0, -100);
        l.g.gestureEnd();
        QVERIFY(l.g.levelShown());
        clock.clock.advance(799);
        QVERIFY(l.g.levelShown());
        clock.clock.advance(1);
        QVERIFY(!l.g.levelShown());
        // A gesture that never became a drag clears the level at its end.
        l.g.gestureStart(1, 800);
        l.g.gestureUpdate(1, 1, 0, -5);
        l.g.gestureEnd();
        QVERIFY(!l.g.level());
        // A new drag cancels a pending hide.
        l.g.gestureStart(1, 800);
        l.g.gestureUpdate(1, 1, 0, -100);
        l.g.gestureEnd();
        clock.clock.advance(500);
        // The first hide was due 800 ms after its gestureEnd and the clock reaches 1000 ms. This
        // second drag is not ended, so no new hide is pending either.
        l.g.gestureStart(1, 800);
        l.g.gestureUpdate(1, 1, 0, -100);
        clock.clock.advance(500);
        QVERIFY(l.g.levelShown());
    }

    void doubleTaps() {
        FakeClockGuard clock;
        Layer l;
        l.g.doubleTap();  // no first touch: nothing
        QVERIFY(l.seeks.isEmpty());
        l.g.touchDown(900, 500);
        // Each double tap restarts the bubble's 700 ms, so gaps of 600 ms keep it up and the steps
        // add to 30.
        for (int i = 0; i < 3; ++i) {
            l.g.doubleTap();
            clock.clock.advance(600);
        }
        QCOMPARE(l.seeks, (QList<int>{10, 10, 10}));
        QCOMPARE(l.g.bubbleSide(), 1);
        QCOMPARE(l.g.bubbleText(), QStringLiteral("+30 s"));
        // Then one on the left: the left bubble with -10.
        l.g.touchDown(100, 500);
        // The right bubble is still up here, yet the other side counts from one step instead of
        // carrying on from 30.
        l.g.doubleTap();
        QCOMPARE(l.g.bubbleSide(), -1);
        QCOMPARE(l.g.bubbleText(), kMinus + QStringLiteral("10 s"));
        clock.clock.advance(699);
        QCOMPARE(l.g.bubbleSide(), -1);
        clock.clock.advance(1);
        QCOMPARE(l.g.bubbleSide(), 0);
        // After the bubble hid, the same side starts again from one step.
        l.g.doubleTap();
        QCOMPARE(l.g.bubbleText(), kMinus + QStringLiteral("10 s"));
    }

    // Taps pair up within the double-tap window: every second tap is a double
    // tap, and a tap left without its pair is a single tap once the window passed.
    void tapsPair_data() {
        // For n taps, expect n / 2 seeks and n % 2 single taps. An empty bubble text means that it
        // is not compared.
        QTest::addColumn<int>("taps");
        QTest::addColumn<QList<int>>("seeks");
        QTest::addColumn<int>("singles");
        QTest::addColumn<QString>("bubble");
        QTest::newRow("one") << 1 << QList<int>{} << 1 << QString();
        QTest::newRow("two") << 2 << QList<int>{10} << 0 << QStringLiteral("+10 s");
        QTest::newRow("three") << 3 << QList<int>{10} << 1 << QStringLiteral("+10 s");
        QTest::newRow("four") << 4 << QList<int>{10, 10} << 0 << QStringLiteral("+20 s");
        QTest::newRow("six") << 6 << QList<int>{10, 10, 10} << 0 << QStringLiteral("+30 s");
    }
    void tapsPair() {
        QFETCH(int, taps);
        QFETCH(QList<int>, seeks);
        QFETCH(int, singles);
        QFETCH(QString, bubble);
        FakeClockGuard clock;
        Layer l;
        int tapped = 0;
        QObject::connect(&l.g, &PhoneGestureState::tapped, [&tapped] { ++tapped; });
        const qint64 window = PhoneGestureState::doubleTapWindowMs();
        for (int i = 0; i < taps; ++i) {
            l.g.tapAt(900, 500);
            // A third of the window keeps neighbouring taps close enough to pair. Taps two and
            // three are just as close, but tap two is already used up, so three taps give one seek
            // and one single.
            clock.clock.advance(window / 3);
        }
        QCOMPARE(tapped, 0);  // a single tap waits out the window
        clock.clock.advance(window);
        QCOMPARE(l.seeks, seeks);
        QCOMPARE(tapped, singles);
        if (!bubble.isEmpty()) QCOMPARE(l.g.bubbleText(), bubble);
    }

    // A second tap after the window is a new single tap, not a double.
    void slowTapsAreSingles() {
        FakeClockGuard clock;
        Layer l;
        int tapped = 0;
        QObject::connect(&l.g, &PhoneGestureState::tapped, [&tapped] { ++tapped; });
        const qint64 window = PhoneGestureState::doubleTapWindowMs();
        l.g.tapAt(900, 500);
        // Exactly one window later is already too late to pair, so the edge belongs to the single
        // tap.
        clock.clock.advance(window);
        l.g.tapAt(100, 500);
        clock.clock.advance(window);
        QCOMPARE(tapped, 2);
        QVERIFY(l.seeks.isEmpty());
        // The double tap's side is its first touch's.
        l.g.tapAt(100, 500);
        l.g.tapAt(900, 500);
        QCOMPARE(l.seeks, QList<int>{-10});
    }

    // The rows leave the exact limits open: outwards lies between 1.1 and 1.2, inwards between 0.8
    // and 0.9. With one finger the scale is ignored, even at 1.5.
    void pinches_data() {
        QTest::addColumn<int>("fingers");
        QTest::addColumn<qreal>("scale");
        QTest::addColumn<QList<bool>>("expected");
        QTest::newRow("1.1: nothing") << 2 << 1.1 << QList<bool>{};
        QTest::newRow("1.2: outwards") << 2 << 1.2 << QList<bool>{true};
        QTest::newRow("0.8: inwards") << 2 << 0.8 << QList<bool>{false};
        QTest::newRow("0.9: nothing") << 2 << 0.9 << QList<bool>{};
        QTest::newRow("one finger") << 1 << 1.5 << QList<bool>{};
    }
    void pinches() {
        QFETCH(int, fingers);
        QFETCH(qreal, scale);
        QFETCH(QList<bool>, expected);
        Layer l;
        l.g.gestureStart(fingers, 500);
        l.g.gestureUpdate(fingers, scale, 0, 0);
        // The list is compared after the end, so a pinch reported on both the update and the end
        // would fail as a duplicate.
        l.g.gestureEnd();
        QCOMPARE(l.pinches, expected);
        QVERIFY(!l.g.levelShown());
    }

    void theLayerLoads() {
        // Declared before the layer so that it is destroyed after it; QML objects must not outlive
        // their engine.
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Quno/Screens/Playback/PhoneGestures.qml")));
        std::unique_ptr<QObject> layer(component.create());
        QVERIFY2(layer, qPrintable(component.errorString()));
        auto *item = qobject_cast<QQuickItem *>(layer.get());
        // The state's area has to follow the item's size; without it the touch at 800 could not be
        // placed on the right half.
        item->setSize({1000, 600});
        auto *state = layer->property("state").value<PhoneGestureState *>();
        QVERIFY(state);
        QCOMPARE(state->areaWidth(), 1000.0);
        state->touchDown(800, 300);
        state->doubleTap();
        QCOMPARE(state->bubbleSide(), 1);
    }

    // There is nothing to compare: the test passes if resuming the read after the Layer's
    // destruction does no harm. The latch sits outside the block because the suspended read still
    // waits on it.
    void theLayerGoingAwayDropsTheRead() {
        Latch answered;
        {
            Layer l;
            l.g.readLevel = [&](PhoneLevel) -> QCoro::Task<double> {
                co_await answered;
                // A constant, not a captured value: the lambda held in readLevel is gone with the
                // layer when this line runs.
                co_return 0.9;
            };
            l.g.gestureStart(1, 10);
        }
        answered.set();  // must not touch the gone layer
    }
};

// Supplies the application object that loading a Quick item needs. The moc include after it is
// required because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestPhoneGestures)
#include "test_phone_gestures.moc"
