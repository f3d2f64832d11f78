// Other versions and similar titles of a details page, and their memo: the
// inputs that make it compute again, the sliced job above 2000 titles and
// what stops it.

#include "provider/related_memo.h"

#include <QCoreApplication>
#include <QtTest>

namespace {
// The date added comes before the year here. An added of 0 stands for no date, and with a year of
// 0 the tests count on the year in the name, as in "Rio Bravo (1959)".
VodItem movie(const QString &id, const QString &name, const QString &cat, qint64 added = 0, int year = 0) {
    VodItem v;
    v.streamId = id;
    v.name = name;
    v.categoryId = cat;
    v.added = added;
    v.year = year;
    return v;
}

// Each call makes a new shared object, even from equal contents. memoKey depends on that, because
// the memo tells lists apart by object. Pointers and references into the vector stay valid while a
// VodList holds it.
VodList list(std::vector<VodItem> items) {
    return std::make_shared<const std::vector<VodItem>>(std::move(items));
}

// Nothing but its name marks category 3 as adult, so the adult rows below depend on that wording.
// Each call returns a new object, which the memo would take for a changed input.
CategoryList cats() {
    return std::make_shared<const std::vector<Category>>(std::vector<Category>{
        {"1", "Filmes"}, {"2", "Lançamentos"}, {"3", "Adultos XXX"}, {"4", "Ocultos"}});
}

// Keeps the order of the items, so comparing two results checks their order as well as their
// content.
QStringList ids(const std::vector<VodItem> &items) {
    QStringList out;
    for (const VodItem &v : items) out << v.streamId;
    return out;
}

// A sliced job delivers its results while the event loop turns, and a test slot blocks that loop,
// so the turns are made by hand. 200 turns must be enough for the largest list used here, 5000
// titles.
void runLoop(int turns = 200) {
    for (int i = 0; i < turns; ++i) QCoreApplication::processEvents();
}
} // namespace

// The first two tests call relatedOf, the plain computation; the others drive Related, which
// remembers its result and may spread the work over event loop turns. Qt Test runs a slot once for
// each row that its _data twin adds.
class TestRelatedMemo : public QObject {
    Q_OBJECT
private slots:
    void versionsAndSimilar_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("titleCat");
        QTest::addColumn<QStringList>("hidden");
        QTest::addColumn<QStringList>("versions");
        QTest::addColumn<QStringList>("similar");
        // The catalogue of every row: see the test body.
        // Similar: the title's category, newest first (no date last), no version of it.
        QTest::newRow("same year or none; not the adult one; similar without them")
            << "a" << "1" << QStringList{} << QStringList{"b", "c", "e"} << QStringList{"d", "s2", "blank", "s1"};
        // Hiding category 2 drops "b". Category 1 is hidden too, but "a" is in it, so "c" and "e"
        // stay and the similar titles are the same as in the row above.
        QTest::newRow("a hidden category only when it is the title's own")
            << "a" << "1" << QStringList{"2", "1"} << QStringList{"c", "e"} << QStringList{"d", "s2", "blank", "s1"};
        // "y" has no year, so both the 1959 and the 1984 titles count. "x" shares its category but
        // is no version, since XXX stays part of the name; it is therefore listed as similar.
        QTest::newRow("an adult title: any category; a year-less title takes every year")
            << "y" << "3" << QStringList{} << QStringList{"a", "b", "c", "d", "e"} << QStringList{"x"};
        // "(2001)" has nothing left once the year is off. With no versions to leave out, the whole
        // of category 1 except the title itself is similar, and "e", which has no date, comes
        // last.
        QTest::newRow("a name that folds to nothing has no versions")
            << "blank" << "1" << QStringList{} << QStringList{} << QStringList{"d", "c", "a", "s2", "s1", "e"};
    }
    void versionsAndSimilar() {
        QFETCH(QString, title);
        QFETCH(QString, titleCat);
        QFETCH(QStringList, hidden);
        QFETCH(QStringList, versions);
        QFETCH(QStringList, similar);
        const VodList items = list({
            movie("a", "Rio Bravo (1959)", "1", 100),
            movie("b", "Rio Bravo 4K (1959)", "2", 200),
            movie("c", "Rio Bravo [Dublado]", "1", 300),
            movie("d", "Rio Bravo (1984)", "1", 400),     // another year: not a version
            movie("e", "Rio Bravo HD", "1", 0),
            movie("x", "Rio Bravo XXX", "3", 500),
            movie("y", "Rio Bravo 3D", "3", 600),
            movie("s1", "Outro Filme", "1", 10),
            movie("s2", "Mais Um", "1", 50),
            movie("blank", "(2001)", "1", 20),
        });
        // The title has to be an item of the list itself, so the loop takes its address there and
        // makes no copy.
        const VodItem *t = nullptr;
        for (const VodItem &v : *items)
            if (v.streamId == title) t = &v;
        // titleCat is not passed on. It makes sure that the row's idea of the title's category
        // agrees with the catalogue above, and the null test comes first because a mistyped id
        // would leave t unset.
        QVERIFY(t && t->categoryId == titleCat);
        // The order applies to the similar titles; versions are expected in list order, so "b"
        // (200) comes before "c" (300) even with newest first.
        const auto r = relatedOf(*t, *items, *cats(), movieFields, CatalogOrder::newest, hidden);
        QCOMPARE(ids(r.versions), versions);
        QCOMPARE(ids(r.similar), similar);
    }

    // Seven versions: six shown, none of the seven among the similar titles.
    void atMostSixVersionsAndTwentySimilar() {
        std::vector<VodItem> v{movie("t", "Noite Longa", "1", 1)};
        // Each of the seven gets a different tag that the version key drops, so all share the key
        // of "Noite Longa". They carry the newest dates, 1001 to 1007.
        for (int i = 1; i <= 7; ++i) v.push_back(movie(QString("v%1").arg(i), QString("Noite Longa %1").arg(i == 1 ? "4K" : i == 2 ? "HD" : i == 3 ? "Dublado" : i == 4 ? "Legendado" : i == 5 ? "3D" : i == 6 ? "IMAX" : "HDR"), "1", 1000 + i));
        for (int i = 0; i < 30; ++i) v.push_back(movie(QString("o%1").arg(i), QString("Outro %1").arg(i), "1", i));
        const VodList items = list(std::move(v));
        const auto r = relatedOf((*items)[0], *items, *cats(), movieFields, CatalogOrder::newest, {});
        QCOMPARE(ids(r.versions), (QStringList{"v1", "v2", "v3", "v4", "v5", "v6"}));
        QCOMPARE(r.similar.size(), size_t(20));
        for (const VodItem &s : r.similar) QVERIFY2(s.streamId.startsWith('o'), qPrintable(s.streamId));
        // "v7" is cut by the limit of six but has the date 1007. If just the shown versions were
        // left out, it would stand here ahead of "o29", whose date is 29.
        QCOMPARE(r.similar.front().streamId, QStringLiteral("o29"));
    }

    // The memo computes again only when an input changes: the list or category
    // objects, the order, the hidden categories, the title.
    void memoKey() {
        const VodList items = list({movie("a", "Um", "1", 3), movie("b", "Dois", "1", 2), movie("c", "Tres", "2", 1)});
        // Kept in a variable because a second cats() call would be a new object and cause a
        // computation of its own.
        const CategoryList c = cats();
        Related<VodItem> r;
        const VodItem &t = (*items)[0];
        int ready = 0;
        const auto onReady = [&] { ++ready; };
        r.update(t, items, c, movieFields, CatalogOrder::newest, {}, onReady);
        // The steps below count from this value: generation goes up by one for each computation
        // and stays put when the remembered result is used.
        const int g = r.generation();
        QCOMPARE(ids(r.similar()), QStringList{"b"});
        r.update(t, items, c, movieFields, CatalogOrder::newest, {}, onReady);
        QCOMPARE(r.generation(), g);
        r.update(t, list(*items), c, movieFields, CatalogOrder::newest, {}, onReady);  // equal contents, new list
        QCOMPARE(r.generation(), g + 1);
        const VodList same = list(*items);
        // The list object and the order both change in this call, yet it counts as one
        // computation.
        r.update((*same)[0], same, c, movieFields, CatalogOrder::alphabetical, {}, onReady);
        QCOMPARE(r.generation(), g + 2);
        r.update((*same)[0], same, c, movieFields, CatalogOrder::alphabetical, {"2"}, onReady);
        QCOMPARE(r.generation(), g + 3);
        // The hidden categories are compared by value: this {"2"} is a new object with equal
        // content, and nothing is computed.
        r.update((*same)[0], same, c, movieFields, CatalogOrder::alphabetical, {"2"}, onReady);
        QCOMPARE(r.generation(), g + 3);
        QCOMPARE(ready, 0);  // computed at once: the caller reads the results
    }

    // Above 2000 titles the lists start empty and arrive through onReady; at
    // 2000 they are there at once.
    void slicedAboveTwoThousand_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("sliced");
        QTest::newRow("2000") << 2000 << false;
        QTest::newRow("2001") << 2001 << true;
    }
    void slicedAboveTwoThousand() {
        QFETCH(int, count);
        QFETCH(bool, sliced);
        std::vector<VodItem> v{movie("t", "Alvo", "1", 5), movie("t4k", "Alvo 4K", "1", 6)};
        // i starts at 2 because the title and its 4K version are already in, so the list has
        // exactly count items. Odd numbers go to the title's category, which gives far more than
        // 20 candidates.
        for (int i = 2; i < count; ++i) v.push_back(movie(QString::number(i), QString("Filme %1").arg(i), i % 2 ? "1" : "2", i));
        const VodList items = list(std::move(v));
        Related<VodItem> r;
        int ready = 0;
        r.update((*items)[0], items, cats(), movieFields, CatalogOrder::newest, {}, [&] { ++ready; });
        // Must be read before the loop turns: at this point a sliced job has delivered nothing,
        // while 2000 titles already have their results.
        QCOMPARE(r.versions().empty(), sliced);
        QCOMPARE(r.similar().empty(), sliced);
        runLoop();
        QCOMPARE(ready, sliced ? 1 : 0);
        QCOMPARE(ids(r.versions()), QStringList{"t4k"});
        QCOMPARE(r.similar().size(), size_t(20));
        // The sliced walk gives what the one-go computation gives.
        const auto once = relatedOf((*items)[0], *items, *cats(), movieFields, CatalogOrder::newest, {});
        QCOMPARE(ids(r.similar()), ids(once.similar));
    }

    // Leaving the page (dispose) or a newer update stops the job before onReady.
    void jobStopsWhenOvertaken() {
        std::vector<VodItem> v;
        for (int i = 0; i < 5000; ++i) v.push_back(movie(QString::number(i), QString("Filme %1").arg(i), "1", i));
        const VodList items = list(std::move(v));
        int ready = 0;
        {
            Related<VodItem> r;
            r.update((*items)[0], items, cats(), movieFields, CatalogOrder::newest, {}, [&] { ++ready; });
            // The job is pending here, as no event has run since update. The turns after dispose
            // would finish it if it were still alive.
            r.dispose();
            runLoop();
            QCOMPARE(ready, 0);
            QVERIFY(r.similar().empty());
        }
        Related<VodItem> r;
        int first = 0, second = 0;
        r.update((*items)[0], items, cats(), movieFields, CatalogOrder::newest, {}, [&] { ++first; });
        r.update((*items)[0], items, cats(), movieFields, CatalogOrder::oldest, {}, [&] { ++second; });
        runLoop();
        QCOMPARE(first, 0);
        QCOMPARE(second, 1);
        // Ids equal their dates, so oldest first gives "1" and newest first would give "4999".
        // This shows that the result belongs to the second update. Title "0" is the page's own and
        // is left out.
        QCOMPARE(r.similar().front().streamId, QStringLiteral("1"));
    }
};

// The macro's main creates a QCoreApplication without a GUI, which runLoop needs. The moc output
// is included below because a Q_OBJECT class in a .cpp has no header for moc to read.
QTEST_GUILESS_MAIN(TestRelatedMemo)
#include "test_related_memo.moc"
