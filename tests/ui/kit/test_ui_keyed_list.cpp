// The keyed list that views draw: a new set of rows arrives as removals,
// moves, insertions and changes, never as a reset, and every row that stays
// is followed by the view's index to its new place.

#include "ui/kit/keyed_list.h"

#include <QSignalSpy>
#include <QtTest>

namespace {
QList<KeyedList::Row> rowsOf(const QString &spec) {
    // "a b c*": keys in order; a star marks a changed entry.
    QList<KeyedList::Row> out;
    for (QString k : spec.split(u' ', Qt::SkipEmptyParts)) {
        const bool changed = k.endsWith(u'*');
        if (changed) k.chop(1);
        out.append({k, QVariantMap{{"key", k}, {"v", changed ? 2 : 1}}});
    }
    return out;
}

QStringList keysOf(const KeyedList &list) {
    QStringList out;
    for (const KeyedList::Row &r : list.rows()) out << r.entry.value("key").toString();
    return out;
}
} // namespace

class TestUiKeyedList : public QObject {
    Q_OBJECT
private slots:
    void rowsThatStayAreFollowed_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("changes");  // dataChanged signals expected
        QTest::newRow("same rows") << "a b c" << "a b c" << 0;
        QTest::newRow("one entry changes") << "a b c" << "a b* c" << 1;
        QTest::newRow("a row in front") << "a b c" << "x a b c" << 0;
        QTest::newRow("rows go") << "a b c d e" << "b d" << 0;
        QTest::newRow("reordered and changed") << "a b c d" << "d* b a c" << 1;
        QTest::newRow("all new") << "a b" << "x y z" << 0;
        QTest::newRow("emptied") << "a b" << "" << 0;
        QTest::newRow("a key twice") << "a b" << "a b a" << 0;
    }
    void rowsThatStayAreFollowed() {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(int, changes);
        KeyedList list;
        list.setRows(rowsOf(before));
        QList<QPair<QString, QPersistentModelIndex>> held;
        for (int i = 0; i < list.count(); ++i) held.append({list.rows()[i].key, QPersistentModelIndex(list.index(i))});
        QSignalSpy resets(&list, &QAbstractItemModel::modelReset);
        QSignalSpy changed(&list, &QAbstractItemModel::dataChanged);

        list.setRows(rowsOf(after));

        QStringList want;
        for (const KeyedList::Row &r : rowsOf(after)) want << r.key;
        QCOMPARE(keysOf(list), want);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(changed.count(), changes);
        QCOMPARE(list.count(), int(want.size()));
        for (const auto &[key, index] : held) {
            const int now = list.indexOf(key);
            QCOMPARE(index.isValid(), now >= 0);
            if (now >= 0) QCOMPARE(index.row(), now);
        }
        for (int i = 0; i < list.count(); ++i)
            QCOMPARE(list.data(list.index(i), KeyedList::EntryRole).toMap(), list.get(i));
    }
};

QTEST_GUILESS_MAIN(TestUiKeyedList)
#include "test_ui_keyed_list.moc"
