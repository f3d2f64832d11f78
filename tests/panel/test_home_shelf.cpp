/*
 * Checks the home shelf, which has two rows: featured items, found by matching TMDB picks against
 * the library, and recent items, newest first. Both leave adult content out and hold at most
 * twenty. A short list is answered at once. A long one first returns nothing, is worked through in
 * slices on the event loop and reports through the callback, after which the same request returns
 * the shelf.
 */
#include "panel/home_shelf.h"
#include "panel_fixture.h"

#include <QtTest>

namespace {
VodItem movie(const QString &id, const QString &name, const QString &cat, const QString &tmdb = {}, int year = 0,
              qint64 added = 0) {
    VodItem v;
    v.streamId = id;
    v.name = name;
    v.categoryId = cat;
    v.tmdbId = tmdb;
    v.year = year;
    v.added = added;
    return v;
}

TmdbPick pick(qint64 id, const QString &title, int year = 0, const QString &original = {}) {
    TmdbPick p;
    p.id = id;
    p.title = title;
    p.originalTitle = original;
    p.year = year;
    return p;
}

template <typename T>
QStringList idsOf(const std::vector<T> &items) {
    QStringList out;
    for (const T &v : items) out << v.streamId;
    return out;
}

// Only category 1 is plain. "Adulterio" counts as adult when it names a category, though not when
// it names an item.
CategoryList categories() {
    return std::make_shared<const std::vector<Category>>(
        std::vector<Category>{{"1", "Filmes"}, {"2", "Adultos"}, {"3", "Adulterio"}, {"4", "XXX Hot"}});
}

// More items than are computed at once, newest last.
VodList bigList(int count) {
    std::vector<VodItem> items;
    items.reserve(size_t(count));
    // Item i carries TMDB id 100000 + i, so pick 100005 finds item "5". Its added time is i + 1
    // because an item with 0 is left out of the recent row.
    for (int i = 0; i < count; ++i)
        items.push_back(movie(QString::number(i), QString("Title %1").arg(i), "1", QString::number(100000 + i), 0, i + 1));
    return std::make_shared<const std::vector<VodItem>>(std::move(items));
}

// The defaults suit short lists, where the shelf comes back directly and there is nobody to call
// later.
std::optional<Shelf<VodItem>> ask(const VodList &items, const CategoryList &cats, const QList<TmdbPick> &picks,
                                  QObject *context = nullptr, std::function<void()> onReady = [] {}) {
    return shelfOf(items, cats, picks, kMovieShelfSpec, context, std::move(onReady));
}
} // namespace

class TestHomeShelf : public QObject {
    Q_OBJECT
private slots:
    void featuredFindsPicksLeavingAdultOut() {
        const VodList items = std::make_shared<const std::vector<VodItem>>(std::vector<VodItem>{
            movie("a1", "Matrix", "2", "603"),                  // adult category
            movie("a2", "Matrix", "1", "603"),                  // same id elsewhere: taken
            movie("b1", "Sala 18+", "1", "700"),                // adult name
            movie("c1", "Adulterio", "3", "800"),               // category "Adulterio" is adult by its name
            movie("d1", "Dune (2019)", "1", "", 2019),          // too early
            movie("d2", "Dune - 2020", "1", "", 2020),          // within one year
            movie("d3", "Dune", "1", "", 0),
            movie("e1", "Roma", "1", "999", 2018),              // another id: not by title
            movie("e2", "Roma", "1", "", 0),                    // year 0 is compatible
            movie("f1", "Cidade", "4", "", 2002),               // adult category by title too
        });
        // An id match comes first, then the title with years at most one apart. Dune 2021 passes
        // d1 (2019) and takes d2 (2020), ahead of d3. The second 603 finds a2 already used and
        // adds nothing, and the picks whose matches are all adult leave no gap.
        const QList<TmdbPick> picks = {pick(603, "Matrix"), pick(700, "Sala"), pick(800, "Adulterio"),
                                       pick(1, "Dune", 2021, "Duna"), pick(2, "Roma", 2018), pick(603, "Matrix"),
                                       pick(3, "Cidade", 2002), pick(4, "Nowhere")};
        const auto shelf = ask(items, categories(), picks);
        QVERIFY(shelf);
        QCOMPARE(idsOf(shelf->featured), (QStringList{"a2", "d2", "e2"}));
    }

    void adulterioNamedItemStaysInAPlainCategory() {
        // The adult check on names looks for whole marks: neither "Adulterio" nor the 18 inside
        // "180" sets it off.
        const VodList items = std::make_shared<const std::vector<VodItem>>(
            std::vector<VodItem>{movie("1", "Adulterio", "1", "5", 0, 10), movie("2", "Canal 180", "1", "", 0, 20)});
        const auto shelf = ask(items, categories(), {pick(5, "x")});
        QCOMPARE(idsOf(shelf->featured), QStringList{"1"});
        QCOMPARE(idsOf(shelf->recent), (QStringList{"2", "1"}));
    }

    void titleMatchTakesTheFirstFree() {
        // "Dune 4K" matches the title "Dune", so the quality mark is ignored in the comparison.
        // The third pick finds just the item tagged 7 and gets nothing.
        const VodList items = std::make_shared<const std::vector<VodItem>>(
            std::vector<VodItem>{movie("1", "Dune", "1"), movie("2", "Dune 4K", "1"), movie("3", "Dune", "1", "7")});
        // Two picks of one title get the two untagged items in order; the item with id 7 only for pick 7.
        const auto shelf = ask(items, categories(), {pick(1, "Dune"), pick(2, "Dune"), pick(3, "Dune")});
        QCOMPARE(idsOf(shelf->featured), (QStringList{"1", "2"}));
    }

    void twentyPicksAtMost() {
        std::vector<VodItem> v;
        QList<TmdbPick> picks;
        for (int i = 1; i <= 25; ++i) {
            v.push_back(movie(QString::number(i), QString("T%1").arg(i), "1", QString::number(i)));
            // Picks run from 25 down to 1 against a library running up, so "25" in front proves
            // that the row follows the picks, not the list.
            picks << pick(26 - i, "x");
        }
        const auto shelf = ask(std::make_shared<const std::vector<VodItem>>(v), categories(), picks);
        QCOMPARE(shelf->featured.size(), size_t(20));
        QCOMPARE(shelf->featured.front().streamId, "25");
    }

    void recentNewestFirst() {
        std::vector<VodItem> same;
        // With equal times the list order must hold, so the cut at twenty keeps 0 to 19.
        for (int i = 0; i < 25; ++i) same.push_back(movie(QString::number(i), "T", "1", {}, 0, 500));
        same.push_back(movie("old", "T", "1", {}, 0, 0));
        const auto a = ask(std::make_shared<const std::vector<VodItem>>(same), categories(), {});
        QCOMPARE(a->recent.size(), size_t(20));
        QCOMPARE(a->recent.front().streamId, "0");
        QCOMPARE(a->recent.back().streamId, "19");
        QVERIFY(a->featured.empty());

        // Items 5 and 6 are the newest but adult, by category and by name, and item 2 has no added
        // time. Of the rest, 9 comes first and the two with 5 keep their list order.
        const VodList mixed = std::make_shared<const std::vector<VodItem>>(std::vector<VodItem>{
            movie("1", "A", "1", {}, 0, 5), movie("2", "B", "1", {}, 0, 0), movie("3", "C", "1", {}, 0, 9),
            movie("4", "D", "1", {}, 0, 5), movie("5", "E", "2", {}, 0, 99), movie("6", "XXX", "1", {}, 0, 98)});
        QCOMPARE(idsOf(ask(mixed, categories(), {})->recent), (QStringList{"3", "1", "4"}));
        QCOMPARE(ask(std::make_shared<const std::vector<VodItem>>(), categories(), {})->recent.size(), size_t(0));
    }

    void seriesOrderByLastModified() {
        SeriesItem s1, s2;
        s1.seriesId = "1";
        s1.name = "A";
        // The high added time would put series 1 first if the series spec sorted by it;
        // lastModified must decide instead.
        s1.added = 900;
        s1.lastModified = 1;
        s2.seriesId = "2";
        s2.name = "B";
        s2.lastModified = 2;
        const SeriesList list = std::make_shared<const std::vector<SeriesItem>>(std::vector<SeriesItem>{s1, s2});
        const auto shelf = shelfOf(list, categories(), {}, kSeriesShelfSpec, nullptr, [] {});
        QCOMPARE(shelf->recent.front().seriesId, "2");
    }

    void largeListsComputeInSlices() {
        // One item above the limit is the shortest list that isn't answered at once.
        const VodList items = bigList(int(kShelfAtOnce) + 1);
        const CategoryList cats = categories();
        const QList<TmdbPick> picks = {pick(100005, "x"), pick(1, "Title 7")};
        QObject screen;
        int called = 0;
        QVERIFY(!ask(items, cats, picks, &screen, [&] { ++called; }));
        QVERIFY(!ask(items, cats, picks, &screen, [&] { ++called; }));  // the same caller waits once
        QVERIFY(pumpUntil([&] { return called > 0; }));
        // The extra turns give a wrongly repeated callback the chance to arrive before the count
        // is checked.
        for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
        QCOMPARE(called, 1);
        const auto shelf = ask(items, cats, picks, &screen, [&] { ++called; });
        QVERIFY(shelf);
        QCOMPARE(idsOf(shelf->featured), (QStringList{"5"}));  // "Title 7" has an id of its own
        // Ids start at 0, so the last and newest of the kShelfAtOnce + 1 items has the id
        // kShelfAtOnce.
        QCOMPARE(shelf->recent.front().streamId, QString::number(kShelfAtOnce));
        QCOMPARE(shelf->recent.size(), size_t(20));
    }

    void newerRequestCancelsAndInherits() {
        const VodList items = bigList(20000);
        const CategoryList cats = categories();
        const QList<TmdbPick> first = {pick(100001, "x")};
        const QList<TmdbPick> second = {pick(100002, "x")};
        QObject home, search;
        int homeCalls = 0, searchCalls = 0, goneCalls = 0;
        {
            // This context is destroyed while its request is still pending, so its callback must
            // be dropped; running it could touch a closed screen.
            auto closing = std::make_unique<QObject>();
            QVERIFY(!ask(items, cats, first, closing.get(), [&] { ++goneCalls; }));
        }
        QVERIFY(!ask(items, cats, first, &home, [&] { ++homeCalls; }));
        // Other picks on the same list replace the running request. The home callback moves over
        // to the new one instead of being lost, so both fire once, when the second result is
        // ready.
        QVERIFY(!ask(items, cats, second, &search, [&] { ++searchCalls; }));
        QVERIFY(pumpUntil([&] { return homeCalls && searchCalls; }));
        for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
        QCOMPARE(homeCalls, 1);
        QCOMPARE(searchCalls, 1);
        QCOMPARE(goneCalls, 0);  // its screen closed
        QCOMPARE(idsOf(ask(items, cats, second)->featured), QStringList{"2"});
    }

    void listGoneMidwayStops() {
        VodList items = bigList(20000);
        int called = 0;
        QObject screen;
        QVERIFY(!ask(items, categories(), {pick(100001, "x")}, &screen, [&] { ++called; }));
        // This gives up the test's own reference to the list while work is pending. The screen is
        // still alive, so a missing callback can't be put down to a closed context.
        items.reset();
        for (int i = 0; i < 50; ++i) QCoreApplication::processEvents();
        QCOMPARE(called, 0);
    }
};

QTEST_GUILESS_MAIN(TestHomeShelf)
#include "test_home_shelf.moc"
