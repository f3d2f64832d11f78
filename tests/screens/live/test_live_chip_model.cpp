// The live chip row alone: a list of new keys arrives over later frames, never
// inside the call that set it, and in order; the same keys with new texts
// change the rows in place (the view keeps its chips); a list set while
// another is still arriving replaces it, and can be had whole at once.

#include "screens/live/live_chip_model.h"

#include "base/clock.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

namespace {
QVariantList chips(const QString &prefix, int n) {
    QVariantList out;
    for (int i = 0; i < n; ++i)
        out << QVariantMap{{"key", prefix + QString::number(i)},
                           {"label", QStringLiteral("Category %1").arg(i)},
                           {"adult", i == 1},
                           {"icon", QString()}};
    return out;
}

QStringList keys(const LiveChipModel &m) {
    QStringList out;
    for (int i = 0; i < m.rowCount(); ++i) out << m.data(m.index(i), LiveChipModel::KeyRole).toString();
    return out;
}

// Frames and turns of the loop until the list is in, or a bound.
int settle(FakeClock &clock, const LiveChipModel &m) {
    int frames = 0;
    while (!m.complete() && frames < 200) {
        clock.flushFrames();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        ++frames;
    }
    return frames;
}
} // namespace

class TestLiveChipModel : public QObject {
    Q_OBJECT
private slots:
    void newKeysArriveLaterInOrder() {
        FakeClockGuard clock;
        LiveChipModel m;
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QVariantList list = chips(QStringLiteral("c"), 50);
        m.setChips(list);
        QCOMPARE(m.rowCount(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(m.rowCount(), 0);  // not before a frame
        QVERIFY(settle(clock.clock, m) < 200);
        QCOMPARE(m.rowCount(), 50);
        QStringList expected;
        for (const QVariant &c : list) expected << c.toMap().value("key").toString();
        QCOMPARE(keys(m), expected);
        QCOMPARE(m.data(m.index(1), LiveChipModel::AdultRole).toBool(), true);
        QCOMPARE(m.data(m.index(2), LiveChipModel::LabelRole).toString(), QStringLiteral("Category 2"));
    }

    void theSameKeysChangeInPlace() {
        FakeClockGuard clock;
        LiveChipModel m;
        m.setChips(chips(QStringLiteral("c"), 6));
        settle(clock.clock, m);
        QSignalSpy resets(&m, &QAbstractItemModel::modelReset);
        QSignalSpy inserts(&m, &QAbstractItemModel::rowsInserted);
        QSignalSpy changes(&m, &QAbstractItemModel::dataChanged);
        QVariantList renamed = chips(QStringLiteral("c"), 6);
        QVariantMap first = renamed.first().toMap();
        first.insert(QStringLiteral("label"), QStringLiteral("Renamed"));
        renamed[0] = first;
        m.setChips(renamed);
        QCOMPARE(resets.size(), 0);
        QCOMPARE(inserts.size(), 0);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(m.data(m.index(0), LiveChipModel::LabelRole).toString(), QStringLiteral("Renamed"));
        // Nothing at all for the very same list.
        m.setChips(renamed);
        QCOMPARE(changes.size(), 1);
    }

    void aNewListReplacesOneStillArriving() {
        FakeClockGuard clock;
        LiveChipModel m;
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        m.setChips(chips(QStringLiteral("old"), 400));
        clock.clock.flushFrames();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        m.setChips(chips(QStringLiteral("new"), 3));
        // A focus move into the row takes the rest at once.
        m.finish();
        QVERIFY(m.complete());
        // Any slice of the old list that was under way runs out without a row.
        for (int i = 0; i < 5; ++i) {
            clock.clock.flushFrames();
            QCoreApplication::processEvents();
        }
        QCOMPARE(keys(m), (QStringList{"new0", "new1", "new2"}));
    }
};

QTEST_MAIN(TestLiveChipModel)
#include "test_live_chip_model.moc"
