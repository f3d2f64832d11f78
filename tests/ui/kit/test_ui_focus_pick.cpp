/*
 * Checks how a directional key chooses the next tile, how a reversed move finds its way back,
 * where a list scrolls to reveal a tile, and how a property glides to a value. Each slot ending in
 * _data fills a table, and Qt Test runs the slot of the same name without the suffix once per row,
 * which fetches the columns by name and compares one result. Tiles are plain rectangles and focus
 * targets are bare QObjects, so no window is needed. The glide runs on a fake clock that the test
 * moves by hand.
 */
#include "ui/kit/focus_pick.h"
#include "ui/kit/scroll_glide.h"
#include "base/clock.h"

#include <QtTest>

namespace {
// A 3×3 grid of 100×60 tiles, 20 apart; index = row * 3 + column.
QList<QRectF> grid() {
    QList<QRectF> out;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out << QRectF(c * 120, r * 80, 100, 60);
    return out;
}
} // namespace

// Test columns hold their values by meta-type, so the enum is declared as one. The macro has to
// stand at global scope, outside the anonymous namespace above.
Q_DECLARE_METATYPE(FocusDir)

class TestUiFocusPick : public QObject {
    Q_OBJECT
private slots:
    // The expected value is an index into the candidates, or -1 when none qualifies. In the grid
    // rows the list also holds the starting tile itself, which must not be picked.
    void pick_data() {
        QTest::addColumn<QRectF>("from");
        QTest::addColumn<QList<QRectF>>("candidates");
        QTest::addColumn<FocusDir>("dir");
        QTest::addColumn<int>("expected");
        const QList<QRectF> g = grid();
        QTest::newRow("right neighbour") << g[4] << g << FocusDir::Right << 5;
        QTest::newRow("left neighbour") << g[4] << g << FocusDir::Left << 3;
        QTest::newRow("up neighbour") << g[4] << g << FocusDir::Up << 1;
        QTest::newRow("down neighbour") << g[4] << g << FocusDir::Down << 7;
        // Tile 5 ends its row at x 240..340 and no tile lies further right; the pick does not wrap
        // to the next row.
        QTest::newRow("nothing beyond the edge") << g[5] << g << FocusDir::Right << -1;
        QTest::newRow("nothing above the top row") << g[1] << g << FocusDir::Up << -1;
        // In line beats nearer but off to the side.
        QTest::newRow("in line preferred")
            << QRectF(0, 0, 100, 60) << QList<QRectF>{QRectF(110, 70, 100, 60), QRectF(400, 0, 100, 60)}
            << FocusDir::Right << 1;
        // Of two in line, the nearer; of two equally near, the better centred.
        QTest::newRow("nearest in line") << QRectF(0, 0, 100, 60)
                                         << QList<QRectF>{QRectF(400, 0, 100, 60), QRectF(200, 0, 100, 60)}
                                         << FocusDir::Right << 1;
        // Both tiles overlap the start sideways and begin 40 below it, so distance cannot decide.
        // The start's centre is at x 150, the candidates' centres at 90 and 150, and the second
        // wins.
        QTest::newRow("better centred")
            << QRectF(100, 0, 100, 60) << QList<QRectF>{QRectF(0, 100, 180, 60), QRectF(60, 100, 180, 60)}
            << FocusDir::Down << 1;
        // A wide tile below the whole row is the way down from any tile of it.
        QTest::newRow("wide tile below") << g[2] << QList<QRectF>{QRectF(0, 100, 340, 60)} << FocusDir::Down << 0;
        // Nothing in line: the nearest one off to the side.
        QTest::newRow("diagonal fallback")
            << QRectF(0, 0, 100, 60) << QList<QRectF>{QRectF(300, 300, 100, 60), QRectF(120, 100, 100, 60)}
            << FocusDir::Down << 1;
        // One candidate is the start itself and the other shares its y. Neither lies lower, so
        // even the sideways fallback has nothing to take.
        QTest::newRow("level with it is not below")
            << QRectF(0, 0, 100, 60) << QList<QRectF>{QRectF(0, 0, 100, 60), QRectF(200, 0, 100, 60)}
            << FocusDir::Down << -1;
    }
    void pick() {
        QFETCH(QRectF, from);
        QFETCH(QList<QRectF>, candidates);
        QFETCH(FocusDir, dir);
        QFETCH(int, expected);
        QCOMPARE(pickFocus(from, candidates, dir), expected);
    }

    void readingOrder() {
        // A higher row comes first whatever its x: 500 at the top still reads before 0 further
        // down. Within one row the smaller x leads.
        QVERIFY(readsBefore(QRectF(500, 0, 10, 10), QRectF(0, 50, 10, 10)));
        QVERIFY(readsBefore(QRectF(0, 0, 10, 10), QRectF(50, 0, 10, 10)));
        QVERIFY(!readsBefore(QRectF(50, 0, 10, 10), QRectF(0, 0, 10, 10)));
    }

    // Up then Down goes back to where it started, even when geometry would
    // choose another tile; a focus change by other means forgets the walk.
    void historyReturns() {
        QObject a, b, c, d;
        FocusHistory h;
        h.record(&a, &b, FocusDir::Up);
        h.record(&b, &c, FocusDir::Right);
        // The last move went Right, so only Left undoes it. A wrong direction must keep the
        // record, since the next call still finds b.
        QCOMPARE(h.reverse(&c, FocusDir::Up), nullptr); // not a reversal
        QCOMPARE(h.reverse(&c, FocusDir::Left), &b);
        // The successful reversal removed its record, which leaves the earlier move from a to b on
        // top.
        QCOMPARE(h.reverse(&b, FocusDir::Down), &a);
        QCOMPARE(h.size(), 0);
        h.record(&a, &b, FocusDir::Down);
        // The direction fits, but the move ended at b and not at d. Unlike a wrong direction, this
        // mismatch empties the history.
        QCOMPARE(h.reverse(&d, FocusDir::Up), nullptr); // focus is elsewhere now
        QCOMPARE(h.size(), 0);
        {
            // Destroyed at the closing brace, after the move is recorded, so the history must not
            // hand back a dangling pointer.
            QObject gone;
            h.record(&gone, &a, FocusDir::Down);
        }
        QCOMPARE(h.reverse(&a, FocusDir::Up), nullptr); // its start no longer exists
    }

    void revealIfHidden_data() {
        // Leading is the offset that puts the tile's start at the viewport's start, trailing the
        // one that puts its end at the viewport's end (700 - 500 = 200). Alignment blends the two:
        // 0.5 gives 600 + (200 - 600) * 0.5 = 400.
        QTest::addColumn<qreal>("offset");
        QTest::addColumn<qreal>("leading");
        QTest::addColumn<qreal>("trailing");
        QTest::addColumn<qreal>("alignment");
        QTest::addColumn<qreal>("expected"); // -1: no scroll
        // Viewport 500, tile 100 long at 600..700 of a 2000 list (max 1500).
        QTest::newRow("cut off at the end, centred") << 0.0 << 600.0 << 200.0 << 0.5 << 400.0;
        QTest::newRow("cut off, to the start") << 0.0 << 600.0 << 200.0 << 0.0 << 600.0;
        QTest::newRow("cut off, to the end") << 0.0 << 600.0 << 200.0 << 1.0 << 200.0;
        QTest::newRow("wholly visible") << 300.0 << 600.0 << 200.0 << 0.5 << -1.0;
        QTest::newRow("visible within half a pixel") << 600.4 << 600.0 << 200.0 << 0.5 << -1.0;
        QTest::newRow("clamped to the end") << 0.0 << 1900.0 << 1500.0 << 0.0 << 1500.0;
        // Centring a tile at 50..150 asks for 50 + (-350 - 50) * 0.5 = -150, which is held at 0.
        QTest::newRow("clamped to the start") << 800.0 << 50.0 << -350.0 << 0.5 << 0.0;
    }
    void revealIfHidden() {
        QFETCH(qreal, offset);
        QFETCH(qreal, leading);
        QFETCH(qreal, trailing);
        QFETCH(qreal, alignment);
        QFETCH(qreal, expected);
        // Offsets are limited to 0..1500, so -1 can stand for an empty result without hiding a
        // real one.
        const auto got = reveal::ifHidden({offset, leading, trailing, 0, 1500}, alignment);
        QCOMPARE(got.value_or(-1), expected);
    }

    void revealWithMargin_data() {
        QTest::addColumn<qreal>("offset");
        QTest::addColumn<bool>("alignLeading");
        QTest::addColumn<qreal>("expected");
        // Tile at 600..700, viewport 500: leading 600, trailing 200; margin 72: a = 528, b = 272.
        QTest::newRow("leading always aligns") << 300.0 << true << 528.0;
        // Without forced alignment, offsets from b to a are left alone: 300 stays, while 250 rises
        // only to 272 and 560 drops only to 528.
        QTest::newRow("visible with margins stays") << 300.0 << false << -1.0;
        QTest::newRow("too close to the end: just enough") << 250.0 << false << 272.0;
        QTest::newRow("too close to the start") << 560.0 << false << 528.0;
        QTest::newRow("already aligned") << 528.0 << true << -1.0;
    }
    void revealWithMargin() {
        QFETCH(qreal, offset);
        QFETCH(bool, alignLeading);
        QFETCH(qreal, expected);
        const auto got = reveal::withMargin({offset, 600, 200, 0, 1500}, 72, alignLeading);
        QCOMPARE(got.value_or(-1), expected);
    }

    void glideEasesOutOnTheClock() {
        FakeClockGuard g;
        QObject target;
        target.setProperty("contentY", 0.0);
        // The first 160 is the value to reach, the second the duration in ms, so steady motion
        // would read exactly 80 after 80 ms.
        ScrollGlide::glide(&target, "contentY", 160.0, 160);
        g.clock.advance(80);
        const qreal mid = target.property("contentY").toReal();
        QVERIFY2(mid > 80 && mid < 160, qPrintable(QString::number(mid))); // ease-out is past half at half time
        // 180 ms in total, past the end: the value must stop exactly on the target, and the glide
        // must no longer count as running.
        g.clock.advance(100);
        QCOMPARE(target.property("contentY").toReal(), 160.0);
        QVERIFY(!ScrollGlide::gliding(&target, "contentY"));
        // A zero duration sets the value at once, with no clock step.
        ScrollGlide::glide(&target, "contentY", 10.0, 0);
        QCOMPARE(target.property("contentY").toReal(), 10.0);
    }
};

QTEST_GUILESS_MAIN(TestUiFocusPick)
#include "test_ui_focus_pick.moc"
