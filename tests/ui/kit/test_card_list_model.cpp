// The keyed card list: a new list is applied row by row, so the rows whose
// key stays keep their place in the model (a persistent index follows them)
// and nothing is reset.

#include "ui/kit/card_list_model.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QtTest>

namespace {
// Without a title a row shows its key, so a key found in two lists built this way gives identical
// rows, and a difference between the lists is one of membership and order alone.
std::vector<CardRow> rowsOf(const QStringList &keys, const QString &title = {}) {
    std::vector<CardRow> out;
    for (const QString &k : keys) out.push_back({k, {}, title.isEmpty() ? k : title, {}, {}, {}, {}});
    return out;
}
QStringList keysOf(const CardListModel &m) {
    QStringList out;
    for (const CardRow &r : m.rows()) out << r.key;
    return out;
}
} // namespace

class TestCardListModel : public QObject {
    Q_OBJECT
private slots:
    // An empty "followed" marks the cases where no key survives. In "reversed", b goes from row 1
    // to row 2, and the persistent index taken on it must still read b afterwards.
    void rowsThatStayKeepTheirIndex_data() {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("followed");
        QTest::newRow("one removed before") << QStringList{"a", "b", "c"} << QStringList{"b", "c"} << "c";
        QTest::newRow("one inserted before") << QStringList{"a", "c"} << QStringList{"a", "b", "c"} << "c";
        QTest::newRow("reversed") << QStringList{"a", "b", "c", "d"} << QStringList{"d", "c", "b", "a"} << "b";
        QTest::newRow("moved, added and gone") << QStringList{"a", "b", "c", "d"} << QStringList{"c", "x", "a", "y"}
                                               << "a";
        QTest::newRow("all new") << QStringList{"a", "b"} << QStringList{"x", "y", "z"} << "";
        QTest::newRow("emptied") << QStringList{"a", "b"} << QStringList{} << "";
    }
    void rowsThatStayKeepTheirIndex() {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(QString, followed);
        CardListModel model;
        // Attached before the first setRows, so that the tester sees both changes and fails the
        // test when the model's signals and its contents disagree.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setRows(rowsOf(before));
        // Has to be taken between the two setRows calls: the model can only carry along an index
        // that exists before the rows change.
        const QPersistentModelIndex kept = followed.isEmpty() ? QPersistentModelIndex()
                                                              : QPersistentModelIndex(model.index(int(before.indexOf(followed))));
        // Created after the first fill, so only the change from one list to the next is counted.
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        model.setRows(rowsOf(after));
        QCOMPARE(keysOf(model), after);
        QCOMPARE(model.count(), int(after.size()));
        QCOMPARE(reset.count(), 0);
        if (!followed.isEmpty()) {
            QVERIFY(kept.isValid());
            QCOMPARE(kept.data(CardListModel::KeyRole).toString(), followed);
        }
    }

    // Rows match by key, so a new rating on b is one dataChanged and no insertion. Setting the
    // same list again must stay silent, which is why the count is still 1 at the end.
    void aChangedRowTicksInPlace() {
        CardListModel model;
        model.setRows(rowsOf({"a", "b"}));
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        std::vector<CardRow> next = rowsOf({"a", "b"});
        next[1].rating = "8.1";
        model.setRows(next);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(inserted.count(), 0);
        QCOMPARE(model.data(model.index(1), CardListModel::RatingRole).toString(), QString("8.1"));
        model.setRows(next);
        QCOMPARE(changed.count(), 1);
    }
};

QTEST_MAIN(TestCardListModel)
#include "test_card_list_model.moc"
