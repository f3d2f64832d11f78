// The movie and series grids' state over a seeded session on the fake clock:
// the shared ordering (at once up to 2000 titles, on worker threads above), the chips
// and the adult lock, each debounce overtaken by newer input, the person
// search generation, the sort dialog, the failed part with its retry, the
// column formula, the preview details and Back from the grid.

#include "screens/vod/vod_screen_state.h"
#include "session/session_fixture.h"
#include "ui/kit/fake_dialogs.h"
#include "provider/related_titles.h"
#include "ui/kit/ui_strings.h"

#include <QSignalSpy>
#include <QtTest>

namespace {
// Wraps the list in a shared pointer to const, the form in which the catalogue takes its category
// lists. The vector is moved in, so the rows can't change afterwards; a test that wants other rows
// sets a new list.
CategoryList cats(std::vector<Category> list) { return std::make_shared<const std::vector<Category>>(std::move(list)); }

// Fills just the four fields that ordering and chips depend on. Tests that need a TMDB id or a
// year set them on the returned item or on the list before handing it over.
VodItem movie(const QString &id, const QString &name, const QString &cat, qint64 added) {
    VodItem m;
    m.streamId = id;
    m.name = name;
    m.categoryId = cat;
    m.added = added;
    return m;
}
// Takes two dates because a series can be dated by its last change: a show with added 0 and
// modified 500 still sorts as dated 500.
SeriesItem show(const QString &id, const QString &name, const QString &cat, qint64 added, qint64 modified) {
    SeriesItem s;
    s.seriesId = id;
    s.name = name;
    s.categoryId = cat;
    s.added = added;
    s.lastModified = modified;
    return s;
}

// n movies over categories "1" and "2", with repeated dates and titles and
// some without a date.
std::vector<VodItem> manyMovies(int n) {
    // Ids are the row numbers, so tests can read catalogue order back from an id. Row 97 is "Title
    // 0" again, in category "1" because 97 % 3 is 1. Dates lie between 1000 and 1499 and repeat
    // every 500 rows: rows 1 and 501 both get 1419. Rows 0, 11, 22 and so on have no date.
    std::vector<VodItem> out;
    for (int i = 0; i < n; ++i)
        out.push_back(movie(QString::number(i), QStringLiteral("Title %1").arg(i % 97), i % 3 ? "1" : "2",
                            i % 11 == 0 ? 0 : 1000 + (i * 7919) % 500));
    return out;
}

// A part-watched entry, 1000 ms into 10000. For episodes seriesId names the show, and that is the
// id the recent chip lists; for movies it stays empty and id is the movie's own.
WatchEntry watched(const QString &kind, const QString &id, const QString &seriesId = {}) {
    WatchEntry e;
    e.kind = kind;
    e.id = id;
    e.seriesId = seriesId;
    e.title = id;
    e.posMs = 1000;
    e.durMs = 10000;
    return e;
}

// One grid state on a settled session with scripted dialogs. The usual order in a test is to fill
// the catalogue, open(), then drive the state and advance the clock. The state is declared after
// the fixture, so the session is still alive while the state is destroyed.
struct Grid {
    SessionFixture fx;
    FakeDialogs dialogs;
    VodScreenState state;

    Grid() {
        // Finished orderings are kept outside any single state, so one left by an earlier test has
        // to go before this one starts.
        clearVodOrderedCache();
        fx.answerOneList();
        fx.make();
        fx.startSettled();
        fx.settleBackground();
    }
    // Runs before any member is destroyed, so the state lets go while the session and the dialogs
    // still exist.
    ~Grid() { state.dispose(); }
    AppSession &session() { return *fx.session; }
    Catalog &catalog() { return *fx.session->catalog(); }
    // Replaces the categories first, then the titles, each as a new list object. It doesn't
    // notify: after open() a test has to call notify() itself for the state to take up the change.
    void movies(std::vector<VodItem> list, std::vector<Category> categories = {{"1", "Action"}, {"2", "Drama"}}) {
        catalog().set(CatalogPart::vodCats, cats(std::move(categories)));
        catalog().set(CatalogPart::vod, VodList(std::make_shared<const std::vector<VodItem>>(std::move(list))));
    }
    void series(std::vector<SeriesItem> list, std::vector<Category> categories) {
        catalog().set(CatalogPart::seriesCats, cats(std::move(categories)));
        catalog().set(CatalogPart::series, SeriesList(std::make_shared<const std::vector<SeriesItem>>(std::move(list))));
    }
    // The kind is set before the session, so that the state has the right kind when the session
    // brings it its first list.
    void open(const QString &kind = "movie") {
        state.setKind(kind);
        state.setSession(fx.session.get());
    }
    void notify() { fx.session->notify(); }
    // Pumps until the worker threads' ordering has been taken over by the state. Needed above 2000
    // titles; below that the order is there as soon as open() returns.
    bool untilOrdered() { return fx.until([&] { return !state.ordering(); }); }
    void advance(qint64 ms) { fx.clock().advance(ms); }
};

// A people search the test answers by hand.
struct HeldPeople {
    // The latch and the answer are shared pointers, so the copy in asks and the copies inside the
    // waiting coroutine refer to the same objects, even when the vector grows and moves its
    // elements.
    struct Ask {
        QString query;
        std::shared_ptr<Latch> latch = std::make_shared<Latch>();
        std::shared_ptr<PersonCredits> answer = std::make_shared<PersonCredits>();
    };
    std::vector<Ask> asks;
    // Each call records its query and then waits on its own latch, so tests can let searches
    // answer in any order. The answer is read only after the wait: a test must fill it in before
    // setting the latch. Latch and answer are copied to locals first, so nothing of this struct is
    // used once the coroutine resumes.
    VodScreenState::PeopleSearch fn() {
        return [this](QString q, QString) -> QCoro::Task<PersonCredits> {
            Ask a;
            a.query = q;
            asks.push_back(a);
            auto latch = a.latch;
            auto answer = a.answer;
            co_await *latch;
            co_return *answer;
        };
    }
};

// Credits with a single movie. Its title occurs in no test list, so a hit can come only from the
// TMDB id. The id must be numeric, as toInt() turns anything else into 0.
PersonCredits creditsFor(const QString &tmdbId) {
    TmdbFeatured f;
    TmdbPick p;
    p.id = tmdbId.toInt();
    p.title = QStringLiteral("Someone's film");
    f.movies.append(p);
    return PersonCredits(std::optional<TmdbFeatured>(f));
}
} // namespace

class TestVodScreen : public QObject {
    Q_OBJECT
private slots:
    // Several tests compare whole texts such as "1 title", so the language is fixed before each of
    // them.
    void init() { Strings::setLang(QStringLiteral("en")); }

    // The two rows sit on either side of the limit: 2000 titles are still ordered within open(),
    // one more moves the work to the threads.
    void orderedAtOnceUpToTwoThousandThenInTheBackground_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("later");
        QTest::newRow("2000 at once") << 2000 << false;
        QTest::newRow("2001 in the background") << 2001 << true;
    }
    void orderedAtOnceUpToTwoThousandThenInTheBackground() {
        QFETCH(int, count);
        QFETCH(bool, later);
        Grid g;
        g.movies(manyMovies(count));
        // Connected before open(), since the signal would otherwise be free to arrive unheard.
        QSignalSpy done(&g.state, &VodScreenState::orderingDone);
        g.open();
        QCOMPARE(g.state.ordering(), later);
        if (later) {
            // Loading shows "#recent" without fixing the choice; no chip takes the focus.
            QVERIFY(g.state.loading());
            QVERIFY(g.state.shown().empty());
            QCOMPARE(g.state.shownKey(), QString("#recent"));
            // An unset catKey is what separates showing "#recent" from choosing it. Were the
            // choice fixed here, the grid would stay on "#recent" and not move to category "1"
            // once the order is in.
            QVERIFY(!g.state.catKey());
            QVERIFY(!g.state.autofocusChip());
            QVERIFY(g.untilOrdered());
            QCOMPARE(done.count(), 1);
        }
        QVERIFY(!g.state.loading());
        QCOMPARE(g.state.shownKey(), QString("1"));
        // Newest first, undated last, equal dates in catalogue order.
        const VodEntries &shown = g.state.shown();
        QVERIFY(!shown.empty());
        // Compares neighbours only, which is enough to prove the whole order. A dated title may
        // follow only a dated one; on equal dates, and among undated titles, the smaller id comes
        // first, because ids are catalogue positions.
        for (size_t i = 1; i < shown.size(); ++i) {
            const qint64 a = shown[i - 1]->added, b = shown[i]->added;
            QVERIFY(a > 0 || b <= 0);
            if (a > 0 && b > 0) QVERIFY(a > b || (a == b && shown[i - 1]->id.toInt() < shown[i]->id.toInt()));
            if (a <= 0 && b <= 0) QVERIFY(shown[i - 1]->id.toInt() < shown[i]->id.toInt());
        }
    }

    void backgroundOrderingEqualsTheCatalogueOrder_data() {
        QTest::addColumn<int>("order");
        QTest::newRow("newest") << int(CatalogOrder::newest);
        QTest::newRow("oldest") << int(CatalogOrder::oldest);
        QTest::newRow("alphabetical") << int(CatalogOrder::alphabetical);
    }
    void backgroundOrderingEqualsTheCatalogueOrder() {
        QFETCH(int, order);
        const CatalogOrder o{CatalogOrder::Value(order)};
        // Large enough for several runs, merged across their equal titles;
        // half the titles long, alike in their first 16 letters and apart
        // further on; some ids given twice.
        std::vector<VodItem> movies = manyMovies(20000);
        // Every even row gets one of 89 long titles. Their common beginning is 22 characters, so a
        // comparison of only the first 16 would call them all equal; the number at the end has to
        // decide.
        for (size_t i = 0; i < movies.size(); i += 2)
            movies[i].name = QStringLiteral("Crônica da Meia-Noite %1").arg((i * 7919) % 89);
        // Row 50 takes the id of row 25, row 100 that of row 75, and so on. The source rows are
        // never renamed themselves, so an id occurs at most twice.
        for (size_t i = 50; i < movies.size(); i += 50) movies[i].streamId = movies[i - 25].streamId;
        auto list = std::make_shared<const std::vector<VodItem>>(std::move(movies));
        Catalog catalog;
        catalog.set(CatalogPart::vod, VodList(list));
        const VodOrderKey key = vodOrderKey(catalog, "movie", o);
        VodOrderedPtr later;
        // The lambda has a name because its coroutine reaches key and later through the lambda's
        // captures: the object must outlive the suspended run, which a temporary would not.
        auto run = [&]() -> QCoro::Task<> { later = co_await orderVodInBackground(key, [] { return true; }); };
        auto r = launch(run());
        QTRY_VERIFY(r.done());
        QVERIFY(later);
        // Three results are compared: the threaded one, the immediate one from the same key, and
        // orderCatalog over the plain list as the reference. Equal titles and dates must come out
        // in the same sequence in each, so the merge has to be stable.
        const VodOrderedPtr now = orderVodNow(key);
        const auto expected = orderCatalog(*list, o, [](const VodItem &m) { return m.added; },
                                           [](const VodItem &m) { return m.name; });
        QCOMPARE(later->allPtrs.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            QCOMPARE(later->allPtrs[i]->id, expected[i].streamId);
            QCOMPARE(now->allPtrs[i]->id, expected[i].streamId);
        }
        // Grouped by category in the same order.
        QCOMPARE(later->byCategory.value("2").size(), now->byCategory.value("2").size());
        QCOMPARE(later->byCategory.value("2").front()->id, now->byCategory.value("2").front()->id);
        // Each id is found at its first place in the order.
        QHash<QString, qsizetype> first;
        // Builds the expected lookup by hand. With a repeated id only the smaller index is kept,
        // and places.find must return that one, not the position of the second copy.
        for (size_t i = 0; i < later->allPtrs.size(); ++i)
            if (!first.contains(later->allPtrs[i]->id)) first.insert(later->allPtrs[i]->id, qsizetype(i));
        for (auto it = first.cbegin(); it != first.cend(); ++it)
            if (later->places.find(it.key(), later->allPtrs) != it.value()) QFAIL(qPrintable(it.key()));
        QVERIFY(!later->places.find("absent", later->allPtrs));
    }

    // 3000 titles put the first ordering on the threads, so the preference changes while that run
    // is still under way. Its newest-first result must not be what ends up stored or shown.
    void orderChangedWhileOrderingBuildsTheNewOrder() {
        Grid g;
        g.movies(manyMovies(3000));
        g.open();
        QVERIFY(g.state.ordering());
        g.fx.finish(g.session().prefs().setCatalogOrder("movie", CatalogOrder::alphabetical));
        g.notify();
        QVERIFY(g.untilOrdered());
        const VodOrderedPtr stored = vodOrderedFor("movie");
        QVERIFY(stored);
        QCOMPARE(CatalogOrder::Value(stored->key.order), CatalogOrder::alphabetical);
        QCOMPARE(g.state.shown().front()->title, QString("Title 0"));
    }

    // Two states on one session must share one ordering. The pointers are compared, not the
    // contents: the same pointer means no second sort, and a new list object means a new ordering
    // even when its rows are equal.
    void orderingIsSharedAndFollowsTheList() {
        Grid g;
        g.movies(manyMovies(50));
        g.open();
        const VodOrderedPtr first = vodOrderedFor("movie");
        VodScreenState other;
        other.setSession(g.fx.session.get());
        QCOMPARE(vodOrderedFor("movie"), first);  // not sorted again
        g.movies(manyMovies(50));  // a new list object with the same rows
        g.notify();
        QVERIFY(vodOrderedFor("movie") != first);
        // The same posters stay the same rows of the model.
        QCOMPARE(g.state.shownIds(), other.shownIds());
        // This state isn't part of Grid, so it has to be disposed by hand while the session is
        // still alive.
        other.dispose();
    }

    void recentFavouritesAndSearchLeaveAdultOutWhileLocked() {
        Grid g;
        // s2 is the only show in the adult category. s1 has no added date, just a change date of
        // 500, which puts it ahead of s2 at 300 and s3 at 200 when sorted newest first.
        g.series({show("s1", "Night Show", "1", 0, 500), show("s2", "Hot Show", "9", 300, 0),
                  show("s3", "Day Show", "1", 200, 0)},
                 {{"1", "Drama"}, {"9", "Adult"}});
        AppPrefs &p = g.session().prefs();
        // Newest first: s1 twice, a title gone, then the adult one.
        g.fx.finish(p.saveHistory(watched("episode", "e9", "s2")));
        g.fx.finish(p.saveHistory(watched("episode", "gone", "s404")));
        g.fx.finish(p.saveHistory(watched("episode", "e1", "s1")));
        g.fx.finish(p.saveHistory(watched("episode", "e2", "s1")));
        g.fx.finish(p.toggleFavorite("series", "s2"));
        g.fx.finish(p.toggleFavorite("series", "s3"));
        g.open("series");
        QCOMPARE(g.state.shownKey(), QString("#recent"));
        // Four history entries shrink to one row: the two episodes of s1 count once, s404 isn't in
        // the catalogue, and s2 is behind the lock.
        QCOMPARE(g.state.shownIds(), (QStringList{"s1"}));
        g.state.selectChip("#fav", false);
        QCOMPARE(g.state.shownIds(), (QStringList{"s3"}));
        g.state.runSearch("show");
        QCOMPARE(g.state.shownIds(), (QStringList{"s1", "s3"}));  // newest: s1 dated by its last change
        // No notify() follows: unlocking by itself has to refresh the search results on show, and
        // s2 takes its place by date between the other two.
        g.session().setAdultUnlocked(true);
        QCOMPARE(g.state.shownIds(), (QStringList{"s1", "s2", "s3"}));
        g.state.selectChip("#recent", false);
        QCOMPARE(g.state.shownIds(), (QStringList{"s1", "s2"}));
    }

    void initialChip_data() {
        QTest::addColumn<bool>("history");
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<QString>("expected");
        QTest::newRow("history: recent") << true << "Action" << "#recent";
        QTest::newRow("first non-adult category") << false << "Adultos" << "2";
        QTest::newRow("only adult: recent") << false << "" << "#recent";
    }
    // An empty firstName stands for a catalogue whose only category is adult. With "Adultos"
    // first, the choice skips to "2"; with nothing but "Adult" it falls back to "#recent". Unlike
    // the loading case, catKey is set here too.
    void initialChip() {
        QFETCH(bool, history);
        QFETCH(QString, firstName);
        QFETCH(QString, expected);
        Grid g;
        std::vector<Category> c{{"1", firstName.isEmpty() ? "Adult" : firstName}};
        if (!firstName.isEmpty()) c.push_back({"2", "Drama"});
        g.movies({movie("1", "A", "1", 5), movie("2", "B", c.size() > 1 ? "2" : "1", 6)}, c);
        if (history) g.fx.finish(g.session().prefs().saveHistory(watched("movie", "2")));
        g.open();
        QCOMPARE(g.state.shownKey(), expected);
        QCOMPARE(g.state.catKey().value_or(QString()), expected);
    }

    void pendingPartShowsRecentWithoutChoosing() {
        Grid g;
        g.movies({movie("1", "A", "1", 5)});
        // A title is already in the list, so it is the pending mark alone, not emptiness, that
        // holds the choice back.
        g.catalog().addPending("vod");
        g.open();
        QCOMPARE(g.state.shownKey(), QString("#recent"));
        QVERIFY(g.state.loading());
        QVERIFY(!g.state.catKey());
        g.catalog().removePending("vod");
        g.notify();
        QCOMPARE(g.state.shownKey(), QString("1"));
    }

    void chipFocusDebounceAndAdultPin() {
        Grid g;
        g.movies({movie("1", "A", "1", 5), movie("2", "B", "2", 6), movie("3", "C", "9", 7)},
                 {{"1", "Action"}, {"2", "Drama"}, {"9", "Adult"}});
        g.open();
        QCOMPARE(g.state.shownKey(), QString("1"));
        // A newer focus overtakes the older one; 350 ms after it, that chip.
        g.state.focusCategory("#fav", false);
        g.advance(300);
        g.state.focusCategory("2", false);
        // 600 ms have now passed since "#fav" took the focus, but only 300 since "2" did. The wait
        // starts again with each focus, so neither has been selected; the next 50 ms complete the
        // 350 for "2".
        g.advance(300);
        QCOMPARE(g.state.shownKey(), QString("1"));
        g.advance(50);
        QCOMPARE(g.state.shownKey(), QString("2"));
        QVERIFY(g.state.picked());
        // Focus alone never selects an adult chip; choosing it asks the PIN.
        g.state.focusCategory("9", true);
        g.advance(1000);
        QCOMPARE(g.state.shownKey(), QString("2"));
        g.dialogs.answer("pin", QString("0000"));
        // The dialog's answer is queued before select() asks for it. A wrong PIN leaves the
        // previous chip selected and isn't remembered: the second try asks again.
        g.fx.finish(g.state.select("9", true));
        QCOMPARE(g.state.shownKey(), QString("2"));
        g.dialogs.answer("pin", g.session().prefs().parentalPin());
        g.fx.finish(g.state.select("9", true));
        QCOMPARE(g.state.shownKey(), QString("9"));
        QCOMPARE(g.state.shownIds(), (QStringList{"3"}));
        // Selecting the selected chip changes nothing.
        const int asked = g.dialogs.asked.size();
        g.fx.finish(g.state.select("9", true));
        QCOMPARE(g.dialogs.asked.size(), asked);
    }

    // downOnChip returns true only for the chip whose focus wait is running. It then selects
    // without the remaining delay and asks for the first poster; in the two refused cases no such
    // request is sent, which the count of one confirms.
    void downOnAFocusedChipSelectsItAtOnce() {
        Grid g;
        g.movies({movie("1", "A", "1", 5), movie("2", "B", "2", 6)});
        g.open();
        QSignalSpy toGrid(&g.state, &VodScreenState::focusFirstPosterRequested);
        QVERIFY(!g.state.downOnChip("2"));  // no debounce running
        g.state.focusCategory("2", false);
        QVERIFY(!g.state.downOnChip("1"));  // another chip holds the focus
        QVERIFY(g.state.downOnChip("2"));
        QCOMPARE(g.state.shownKey(), QString("2"));
        QCOMPARE(toGrid.count(), 1);
    }

    void searchDebounceAndPersonSearchGeneration() {
        Grid g;
        VodItem actor = movie("3", "Quiet Film", "1", 7);
        actor.tmdbId = "77";
        g.movies({movie("1", "Alpha", "1", 5), movie("2", "Alphabet", "2", 6), actor});
        HeldPeople people;
        g.state.setPeopleSearch(people.fn());
        g.open();
        g.state.searchEdited("alp");
        g.advance(400);
        g.state.searchEdited("alpha");
        // Typing "alpha" restarts the wait, so 849 ms after the first edit there is still no
        // search. It runs at exactly 450 ms after the last one.
        g.advance(449);
        QCOMPARE(g.state.shownKey(), QString("1"));
        g.advance(1);
        QCOMPARE(g.state.shownKey(), QString("#search"));
        QCOMPARE(g.state.query(), QString("alpha"));
        QCOMPARE(g.state.shownIds(), (QStringList{"2", "1"}));
        // An older person search answering after a newer search is dropped.
        g.state.runSearch("beta");
        // One request for "alpha" and one for "beta". The overtaken "alp" never reached the person
        // search.
        QCOMPARE(people.asks.size(), size_t(2));
        *people.asks[0].answer = creditsFor("77");
        // Both answers name TMDB id 77, the "Quiet Film". Only the answer to the current query may
        // add it, so the late one for "alpha" has to leave credits and results empty.
        people.asks[0].latch->set();
        QCoreApplication::processEvents();
        QVERIFY(g.state.credits().isEmpty());
        QVERIFY(g.state.shownIds().isEmpty());
        QCOMPARE(g.state.emptyText(), QString("Nothing found for “beta”"));
        *people.asks[1].answer = creditsFor("77");
        people.asks[1].latch->set();
        QCoreApplication::processEvents();
        QCOMPARE(g.state.shownIds(), (QStringList{"3"}));
        // An empty search on the results goes back to recent.
        g.state.runSearch("  ");
        QCOMPARE(g.state.shownKey(), QString("#recent"));
    }

    void preparedSearchMatchesAsTheCatalogueText_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("cast");
        QTest::addColumn<QString>("director");
        QTest::newRow("accents and case") << "CORACAO" << "Coração Valente" << "" << "";
        QTest::newRow("cast without spaces") << "tomhanks" << "Big" << "Tom Hanks, Meg Ryan" << "";
        QTest::newRow("director") << "spielberg" << "Jaws" << "" << "Steven Spielberg";
        QTest::newRow("short person query") << "om" << "Big" << "Tom Hanks" << "";
        QTest::newRow("no match") << "zzz" << "Big" << "Tom Hanks" << "Penny Marshall";
        // This query can match only if the end of the cast and the start of the director are seen
        // as one text, which makes it sensitive to how the two are joined.
        QTest::newRow("across the comma") << "hanks,penny" << "Big" << "Tom Hanks" << "Penny Marshall";
    }
    void preparedSearchMatchesAsTheCatalogueText() {
        QFETCH(QString, query);
        QFETCH(QString, title);
        QFETCH(QString, cast);
        QFETCH(QString, director);
        const VodTextQuery q(query);
        // The prepared form folds the texts once and is compared with the plain function, which
        // folds per call. The rows give no expected result: the rule is that both agree, whether
        // on a match or on none.
        QCOMPARE(q.matches(foldText(title), vodFoldedPeople(cast, director)),
                 matchesCatalogText(query, title, cast, director));
    }

    void searchOverALargeListRunsInTheBackground() {
        Grid g;
        std::vector<VodItem> list = manyMovies(2500);
        // Three extra hits for the credits, none of them titled "Title 96". Rows 7 and 104 are
        // both "Title 7", as 104 - 97 is 7; the other rows with that title have no year set.
        list[8].tmdbId = "77";
        list[7].year = 2001;  // "Title 7", found by title and year
        list[104].year = 2000;  // "Title 7" too, a year off
        g.movies(std::move(list));
        HeldPeople people;
        g.state.setPeopleSearch(people.fn());
        g.open();
        // The list itself is above the limit too, so its ordering has to finish first; otherwise
        // loading() could be true for that reason and not for the search.
        QVERIFY(g.untilOrdered());
        g.state.runSearch("title 96");
        QVERIFY(g.state.searching());
        QVERIFY(g.state.loading());
        QVERIFY(g.state.shown().empty());
        QVERIFY(g.state.emptyText().isEmpty());  // the loading line stands there
        QVERIFY(g.fx.until([&] { return !g.state.searching(); }));
        QVERIFY(!g.state.loading());
        QCOMPARE(g.state.shown().size(), size_t(25));  // every 97th title
        for (const VodEntry *e : g.state.shown()) QCOMPARE(e->title, QString("Title 96"));
        // The person's credits add titles by TMDB id and by title and year.
        TmdbFeatured f;
        f.movies = {TmdbPick{77, "Other", "", 0}, TmdbPick{999, "Title 7", "", 2001}};
        *people.asks.at(0).answer = PersonCredits(std::optional<TmdbFeatured>(f));
        people.asks[0].latch->set();
        QVERIFY(g.fx.until([&] { return !g.state.credits().isEmpty() && !g.state.searching(); }));
        const QStringList ids = g.state.shownIds();
        // 25 titles by text plus three by credits: row 8 by its TMDB id, row 7 by title and the
        // exact year, row 104 by title and a year one off.
        QCOMPARE(ids.size(), 28);
        for (const char *id : {"8", "7", "104"}) QVERIFY(ids.contains(id));
    }

    void filterDebounceAndItsTexts() {
        Grid g;
        g.movies({movie("1", "Alpha", "1", 5), movie("2", "Beta", "1", 6)});
        g.open();
        g.state.filterEdited("alp");
        g.advance(700);
        g.state.filterEdited("zzz");
        // 1499 ms after the first edit but 799 after the second, so both titles are still there.
        // The filter waits 800 ms, longer than the 450 of the search.
        g.advance(799);
        QCOMPARE(g.state.shownIds().size(), 2);
        g.advance(1);
        QVERIFY(g.state.shownIds().isEmpty());
        QCOMPARE(g.state.emptyText(), QString("Nothing found for “zzz”"));
        g.state.filterEdited("bet");
        g.advance(800);
        QCOMPARE(g.state.shownIds(), (QStringList{"2"}));
        QCOMPARE(g.state.countText(), QString("1 title"));
        // A chip selection empties the filter.
        QSignalSpy cleared(&g.state, &VodScreenState::filterCleared);
        // No movie is in category "2". With the filter gone, the empty text has to speak of the
        // category and no longer of "bet".
        g.state.selectChip("2", false);
        QCOMPARE(cleared.count(), 1);
        QVERIFY(g.state.filter().isEmpty());
        QCOMPARE(g.state.emptyText(), QString("Nothing in this category yet."));
    }

    void sortDialogStoresTheOrder() {
        Grid g;
        g.movies({movie("1", "Beta", "1", 5), movie("2", "Alpha", "1", 6)});
        g.open();
        QCOMPARE(g.state.shownIds(), (QStringList{"2", "1"}));
        QSignalSpy top(&g.state, &VodScreenState::gridTopRequested);
        // An invalid variant is the answer of a dialog closed without a choice. The stored order
        // must stay, and the grid must not jump to its top: the signal is counted once at the end,
        // for the real choice.
        g.dialogs.answer("sort", QVariant());  // dismissed
        g.fx.finish(g.state.sortDialog());
        QCOMPARE(CatalogOrder::Value(g.session().prefs().catalogOrder("movie")), CatalogOrder::newest);
        const QVariantList rows = g.dialogs.asked.last().properties.value("rows").toList();
        QCOMPARE(rows.size(), 3);
        // The first row is newest, marked because it is the order in force when the dialog opens.
        QVERIFY(rows[0].toMap().value("selected").toBool());
        g.dialogs.answer("sort", QString("oldest"));
        g.fx.finish(g.state.sortDialog());
        QCOMPARE(CatalogOrder::Value(g.session().prefs().catalogOrder("movie")), CatalogOrder::oldest);
        QCOMPARE(g.state.shownIds(), (QStringList{"1", "2"}));
        QCOMPARE(top.count(), 1);
    }

    void failedPartAndRetry() {
        Grid g;
        g.movies({});
        g.catalog().addFailed("vod");
        g.open();
        QVERIFY(g.state.failed());
        QVERIFY(g.state.emptyText().isEmpty());  // the notice stands there
        QCOMPARE(g.state.failedText(), ::tr("fl_list_error_text"));
        // The first retry meets a server error: the part stays failed, but the text changes to say
        // that the retry failed as well. Only once the fault is cleared does the next retry lift
        // the failure.
        g.fx.provider.setFault("get_vod_streams", PeerFault::withStatus(500));
        g.fx.finish(g.state.retryPart());
        QVERIFY(g.state.failed());
        QCOMPARE(g.state.failedText(), ::tr("fl_retry_failed"));
        g.fx.provider.clearFaults();
        g.fx.finish(g.state.retryPart());
        QVERIFY(!g.state.failed());
        // Whether the reloaded list has titles for the chip depends on the provider's reply, so
        // either posters or an empty text will do; a blank grid would not.
        QVERIFY(!g.state.shown().empty() || !g.state.emptyText().isEmpty());
    }

    // The rows agree with one column per 224 pixels beyond the first 252, held between 2 and 10.
    // For 924 that is 672 / 224 = 3, and one pixel less gives 2; 2492 gives 2240 / 224 = 10.
    // Widths 300 and 4000 test the two bounds.
    void columnsFromTheWidth_data() {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("1920") << 1920.0 << 7;
        QTest::newRow("923") << 923.0 << 2;
        QTest::newRow("924") << 924.0 << 3;
        QTest::newRow("300") << 300.0 << 2;
        QTest::newRow("2491") << 2491.0 << 9;
        QTest::newRow("2492") << 2492.0 << 10;
        QTest::newRow("4000") << 4000.0 << 10;
    }
    void columnsFromTheWidth() {
        QFETCH(double, width);
        QFETCH(int, columns);
        QCOMPARE(VodScreenState::columnsFor(width), columns);
    }

    void previewDetailsOnlyForTheSettledPosterAndAtMost160() {
        Grid g;
        std::vector<VodItem> list;
        // Falling dates keep the newest-first order equal to the list order, so poster i has id i.
        for (int i = 0; i < 170; ++i) list.push_back(movie(QString::number(i), QStringLiteral("M%1").arg(i), "1", 1000 - i));
        g.movies(list);
        QStringList asked;
        g.state.setPreviewLoader([&asked](std::shared_ptr<const XtreamClient>, QString id) -> QCoro::Task<MovieInfo> {
            asked << id;
            MovieInfo info;
            info.plot = "Plot of " + id;
            co_return info;
        });
        g.open();
        g.fx.clock().flushFrames();  // the first poster's details
        QCOMPARE(asked, (QStringList{"0"}));
        // Ten focus changes 100 ms apart, each before the previous one has settled: only the last
        // poster's details may be requested, not those of the nine passed on the way.
        for (int i = 1; i <= 10; ++i) {
            g.state.focusPoster(i);
            g.advance(100);
        }
        g.advance(250);
        QCOMPARE(asked, (QStringList{"0", "10"}));
        QCOMPARE(g.state.preview().value("plot").toString(), QString("Plot of 10"));
        // Poster index 10 is shown as 11, counted from one, out of the 170 in the chip.
        QCOMPARE(g.state.preview().value("kicker").toString(), QString("Action · 11 / 170"));
        // 161 movies previewed: the oldest goes, and is asked again on its next focus.
        for (int i = 11; i < 170; ++i) runDetached(g.state.loadPreview(QString::number(i)), "test");
        QCoreApplication::processEvents();
        QCOMPARE(g.state.previewCount(), 160);
        QVERIFY(!g.state.previewAsked("0"));  // the oldest went
        g.state.focusPoster(0);
        g.advance(250);
        QCOMPARE(asked.last(), QString("0"));
    }

    void previewTitleSize_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("big");
        QTest::newRow("22 characters") << QString(22, 'a') << true;
        QTest::newRow("23 characters") << QString(23, 'a') << false;
    }
    void previewTitleSize() {
        QFETCH(QString, title);
        QFETCH(bool, big);
        Grid g;
        // The year is cut off before the length is judged: the name given has 30 characters in the
        // first row, yet its title counts as 22 and is still big. The year turns up among the
        // facts instead.
        g.movies({movie("1", title + " (2001)", "1", 5)});
        g.open();
        QCOMPARE(g.state.preview().value("title").toString(), title);
        QCOMPARE(g.state.preview().value("bigTitle").toBool(), big);
        QCOMPARE(g.state.preview().value("facts").toStringList(), (QStringList{"2001", "Movie"}));
    }

    void backFromTheGridGoesToTheChipFirst() {
        Grid g;
        g.movies({movie("1", "A", "1", 5), movie("2", "B", "1", 6)});
        // An empty answer that comes at once, so that focusing a poster here needs nothing from
        // the provider.
        g.state.setPreviewLoader([](std::shared_ptr<const XtreamClient>, QString) -> QCoro::Task<MovieInfo> {
            co_return MovieInfo();
        });
        g.open();
        QSignalSpy chip(&g.state, &VodScreenState::focusChipRequested);
        QSignalSpy top(&g.state, &VodScreenState::gridTopRequested);
        g.state.setGridFocused(true);
        g.state.focusPoster(1);
        g.advance(250);
        QVERIFY(g.state.focused());
        // back() returns true when it has used the key itself. The first call drops the poster
        // focus, names the selected chip in its signal and sends the grid to the top; the second
        // finds nothing left to undo and returns false, so the caller can close the screen.
        QVERIFY(g.state.back());
        QVERIFY(!g.state.focused());
        QVERIFY(!g.state.gridFocused());
        QCOMPARE(chip.count(), 1);
        QCOMPARE(chip.first().first().toString(), QString("1"));
        QCOMPARE(top.count(), 1);
        QVERIFY(!g.state.back());  // the second Back leaves
    }
};

QTEST_MAIN(TestVodScreen)
#include "test_vod_screen.moc"
