// The search screen's state over a seeded session on the fake clock: when it
// searches, the caps and orders of the three result lists, the live walk's
// set keys and blocked categories, the debounce and the keypad, the person
// search and its generation, the memo, the narrowing of a longer query, and
// the trending cards.

#include "provider/related_titles.h"
#include "provider/titles.h"
#include "screens/search/search_screen_state.h"
#include "session/session_fixture.h"
#include "support/catalog_gen.h"
#include "ui/kit/ui_strings.h"

#include <QAbstractItemModelTester>
#include <QtTest>

namespace {
// The catalogue shares its parts as pointers to constant lists, so a part is replaced as a whole
// and not edited in place. The vector is moved in, not copied.
CategoryList cats(std::vector<Category> list) { return std::make_shared<const std::vector<Category>>(std::move(list)); }

// The category id decides whether a channel may show: the live test hides category 4, and category
// 3 has an adult name. `num` repeats the id.
LiveStream channel(const QString &id, const QString &name, const QString &cat) {
    LiveStream s;
    s.streamId = id;
    s.name = name;
    s.categoryId = cat;
    s.num = id;
    return s;
}

// Ids must be numeric text, since toLongLong() gives 0 for anything else. `added` follows the id,
// so a higher id means a later addition. The default category 11 is the plain "Action" one; a TMDB
// id is given just where a test matches by it.
VodItem movie(const QString &id, const QString &name, const QString &cat = "11", const QString &tmdb = {}) {
    VodItem m;
    m.streamId = id;
    m.name = name;
    m.categoryId = cat;
    m.icon = "http://img/m" + id + ".jpg";
    m.added = id.toLongLong();
    m.tmdbId = tmdb;
    m.year = titleYear(name);
    return m;
}

// `lastModified` comes from the id, which the trending test relies on: ids 1, 2 and 3 come out as
// s3, s2, s1. No TMDB id is set here, so a credited series has to be found by other fields, such
// as its name.
SeriesItem show(const QString &id, const QString &name, const QString &cat = "20") {
    SeriesItem s;
    s.seriesId = id;
    s.name = name;
    s.categoryId = cat;
    s.cover = "http://img/s" + id + ".jpg";
    s.lastModified = id.toLongLong();
    s.year = titleYear(name);
    return s;
}

// The same wrapping as cats(), for movies, series and channels. Calls with a braced list name T,
// because it can't be deduced from nested braces.
template <typename T>
std::shared_ptr<const std::vector<T>> list(std::vector<T> items) {
    return std::make_shared<const std::vector<T>>(std::move(items));
}

// Member order matters: members are destroyed in reverse, so the model testers go before the state
// whose models they watch, and the state goes before the fixture that owns its session.
struct Search {
    SessionFixture fx;
    SearchScreenState state;
    std::unique_ptr<QAbstractItemModelTester> liveTester, titleTester;

    // Start-up and background work settle first, and then the catalogue parts are replaced, so
    // that a load still running can't overwrite the lists set here. With `opened` false the state
    // has no session yet, and a test can change the data before the first build.
    explicit Search(bool opened = true) {
        fx.answerOneList();
        fx.make();
        fx.startSettled();
        fx.settleBackground();
        Catalog &c = *fx.session->catalog();
        c.set(CatalogPart::liveCats, cats({{"1", "News"}, {"2", "Sports"}, {"3", "Adultos 24h"}, {"4", "Hidden"}}));
        c.set(CatalogPart::live, list<LiveStream>({channel("1", "Globo HD", "1"), channel("2", "Globo FHD", "2"),
                                                   channel("3", "Globo Noite", "3"), channel("4", "Globo Rio", "4"),
                                                   channel("5", "Record", "1")}));
        c.set(CatalogPart::vodCats, cats({{"10", "Adult"}, {"11", "Action"}}));
        std::vector<VodItem> movies;
        // A hundred matches against a cap of 40, so the cap and the order of the kept ones both
        // show.
        for (int i = 1; i <= 100; ++i) movies.push_back(movie(QString::number(i), QString("Hero %1").arg(i)));
        movies.push_back(movie("500", "Matrix (1999)", "11", "603"));
        // The adult movie stands last, behind a hundred other "Hero" titles. A search for "hero"
        // fills its 40 places before reaching it; "hot hero" matches it alone.
        movies.push_back(movie("501", "Hot Hero", "10"));
        c.set(CatalogPart::vod, list(movies));
        c.set(CatalogPart::seriesCats, cats({{"20", "Drama"}}));
        c.set(CatalogPart::series, list<SeriesItem>({show("7", "Dark (2017)"), show("8", "Hero Academy")}));
        fx.session->notify();
        if (opened) open();
    }
    // The testers are attached after the session, and from then on they check the consistency of
    // both card models at their changes.
    void open() {
        state.setSession(fx.session.get());
        liveTester = std::make_unique<QAbstractItemModelTester>(state.liveCards());
        titleTester = std::make_unique<QAbstractItemModelTester>(state.titleCards());
    }
    AppSession &session() { return *fx.session; }
    // Submits and lets the sliced work end.
    void search(const QString &text) {
        state.submit(text);
        settle();
    }
    // Returns at once when no search is running, as after a query too short to search.
    void settle() { QVERIFY(fx.until([&] { return !state.searching(); })); }
    QStringList titleKeys() {
        QStringList out;
        for (const CardRow &r : state.titleCards()->rows()) out << r.key;
        return out;
    }
    // Reads the groups from the results and not from the cards, so a test can compare the names
    // with the card count separately.
    QStringList liveNames() const {
        QStringList out;
        for (const LiveGroupPtr &g : state.results().live) out << g->name;
        return out;
    }
};
} // namespace

class TestSearchScreen : public QObject {
    Q_OBJECT
private slots:
    void init() { Strings::setLang(QStringLiteral("en")); }

    void searchesFromTwoFoldedCharactersWithCappedLists() {
        Search s;
        // One folded character is below the minimum of two: the screen stays on trending and the
        // results stay empty.
        s.search("h");
        QVERIFY(!s.state.searchMode());
        QCOMPARE(s.state.kicker(), QString("Trending now"));
        QVERIFY(s.state.results().movies.empty());

        // The spaces are trimmed and "HÉ" folds to two characters that match the start of "Hero".
        // The query and the heading keep the accent and the capitals as typed; folding serves the
        // matching alone.
        s.search("  HÉ ");
        QVERIFY(s.state.searchMode());
        QCOMPARE(s.state.query(), QString("HÉ"));
        QCOMPARE(s.state.heading(), QString("\u201CHÉ\u201D"));
        // 100 "Hero" movies: the first 40 in catalogue order; the adult one is never reached.
        QCOMPARE(int(s.state.results().movies.size()), 40);
        QCOMPARE(s.state.results().movies.front().streamId, QString("1"));
        QCOMPARE(s.state.results().movies.back().streamId, QString("40"));
        // Movie cards first, then the series.
        QCOMPARE(s.titleKeys().size(), 41);
        // "Hero Academy" is the one series that matches, so the cards are 40 movies and then s8,
        // 41 in all.
        QCOMPARE(s.titleKeys().last(), QString("s8"));
        QCOMPARE(s.state.line(), QString("41 results"));

        s.search("zzz");
        QCOMPARE(s.state.line(), QString("Nothing found for “zzz”"));
        QVERIFY(s.titleKeys().isEmpty());
    }

    void liveGroupsOncePerSetKeyAndBlockedCategoriesLeftOut() {
        Search s;
        // Category 4 holds "Globo Rio". The preference is stored first and then notify() tells the
        // state to look at it again.
        s.fx.finish(s.session().prefs().setHiddenCategories("live", {"4"}));
        s.session().notify();
        s.search("globo");
        // HD and FHD share one set key; the adult category is locked, the hidden one hidden.
        QCOMPARE(s.liveNames(), QStringList{"Globo"});
        QCOMPARE(s.state.liveCards()->count(), 1);
        // Unlocking starts a new search of the current query by itself, without a submit, so the
        // test just waits for it to end. "Globo Noite" from category 3 then joins the list.
        s.session().setAdultUnlocked(true);
        s.settle();
        QCOMPARE(s.liveNames(), (QStringList{"Globo", "Globo Noite"}));
        // The adult movie too, now that the lock is off.
        s.search("hot hero");
        QCOMPARE(s.titleKeys(), QStringList{"m501"});
    }

    // The delays are times on the fake clock, so the test can stop one millisecond before the
    // limit without really waiting.
    void keypadAndTypingSubmitOnceAfterTheDebounce_data() {
        QTest::addColumn<bool>("tv");
        QTest::addColumn<int>("delayMs");
        QTest::newRow("desktop") << false << 650;
        QTest::newRow("television") << true << 1100;
    }
    void keypadAndTypingSubmitOnceAfterTheDebounce() {
        QFETCH(bool, tv);
        QFETCH(int, delayMs);
        Search s;
        s.state.setTv(tv);
        // Deleting from an empty text leaves it empty.
        s.state.key("delete");
        QCOMPARE(s.state.text(), QString());
        s.state.key("D");
        s.fx.clock().advance(delayMs - 1);
        // The second key comes 1 ms before the first would submit and starts the wait again. On
        // the desktop: D at 0, A at 649, still no query at 1298, and "DA" is submitted at 1299.
        s.state.key("A");
        QCOMPARE(s.state.text(), QString("DA"));
        s.fx.clock().advance(delayMs - 1);
        QCOMPARE(s.state.query(), QString());
        s.fx.clock().advance(1);
        QCOMPARE(s.state.query(), QString("DA"));
        s.settle();
        // "DA" matches "Dark" and none of the movies.
        QCOMPARE(s.titleKeys(), QStringList{"s7"});
        s.state.key("space");
        s.state.key("clear");
        QCOMPARE(s.state.text(), QString());
        // A submission cancels the typing debounce.
        s.state.key("X");
        s.state.submit("hero");
        // A full delay passes after the submit. Had the typing of "X" still been pending, it would
        // have replaced "hero" here.
        s.fx.clock().advance(delayMs);
        QCOMPARE(s.state.query(), QString("hero"));
    }

    void personCreditsAddTitlesAndAnOlderReplyIsDropped() {
        Search s;
        // The credit id 603 equals the TMDB id of movie 500. The credit for Dark has id 5, which
        // the seeded series doesn't carry, yet s7 is expected too.
        const ordered_json matrix = ordered_json::array({{{"id", 603}, {"title", "Matrix"}, {"year", 1999}}});
        const ordered_json dark = ordered_json::array({{{"id", 5}, {"title", "Dark"}, {"year", 2017}}});
        s.fx.panel.script(0, "/person_search", PanelScript::reply(personSearchReply(matrix, dark)));
        // Opening with a name searches at once; the reply adds the credited titles.
        s.state.open("Keanu Reeves");
        QCOMPARE(s.state.query(), QString("Keanu Reeves"));
        QVERIFY(s.fx.until([&] { return s.titleKeys() == QStringList({"m500", "s7"}); }));
        QCOMPARE(s.fx.calls("/person_search"), 1);

        // A reply held back until a newer submission was answered comes too late.
        PanelScript held = PanelScript::reply(personSearchReply(matrix, dark));
        held.gate = std::make_shared<ReplyGate>();
        s.fx.panel.script(0, "/person_search", held);
        s.state.submit("Keanu");
        // A new submission drops the credits of the previous person at once, before its own reply
        // arrives.
        QVERIFY(s.state.credits().isEmpty());
        // The request must be waiting at the gate before the next reply is scripted; otherwise it
        // could be answered by the empty reply and nothing would arrive late.
        QVERIFY(s.fx.until([&] { return held.gate->held() == 1; }));
        s.fx.panel.script(0, "/person_search", PanelScript::reply(personSearchReply(ordered_json::array(),
                                                                                    ordered_json::array())));
        s.state.submit("Nobody Here");
        // The three calls are "Keanu Reeves", "Keanu" and "Nobody Here".
        QVERIFY(s.fx.until([&] { return s.fx.calls("/person_search") == 3; }));
        held.gate->open();
        // Waiting on a search for the same name gives the late reply time to arrive. Checking
        // right after opening the gate could pass just because nothing had come in yet.
        s.fx.finish(s.session().people().search("Keanu", "en"));
        s.settle();
        QVERIFY(s.state.credits().isEmpty());
        QVERIFY(s.titleKeys().isEmpty());
    }

    void theMemoAnswersRepeatedInputsWithoutSearching() {
        Search s;
        s.search("hero");
        // Counts are compared with this starting value, so searches run before it don't matter.
        const int runs = s.state.searchesRun();
        s.session().notify();
        s.search("hero ");
        // "her" is the one new input, hence runs + 1. "hero " trims to a query already answered,
        // and the last "hero" is still remembered although "her" came between.
        s.search("her");
        s.search("hero");
        QCOMPARE(s.state.searchesRun(), runs + 1);
        QCOMPARE(s.state.results().movies.size(), size_t(40));
        // A changed input is searched again.
        s.fx.finish(s.session().prefs().setHiddenCategories("movie", {"11"}));
        s.session().notify();
        s.settle();
        QCOMPARE(s.state.searchesRun(), runs + 2);
        QVERIFY(s.state.results().movies.empty());
    }

    // The index and the narrowing of longer queries give what a plain walk
    // over the same catalogue gives, for every step of typing.
    void longerQueriesMatchAsAPlainWalk() {
        Search s;
        Catalog &c = *s.session().catalog();
        // The seed fixes the generated catalogue, so a failing query can be repeated with the same
        // data.
        const CatalogSizes n = CatalogSizes::small();
        c.set(CatalogPart::vod, Catalog::build(u"vod", generateVodStreams(n.vod, n.vodCats, n.seed)));
        c.set(CatalogPart::vodCats, Catalog::build(u"vod_cats", generateCategories("vod", n.vodCats, n.seed)));
        c.set(CatalogPart::series, Catalog::build(u"series", generateSeries(n.series, n.seriesCats, n.seed)));
        c.set(CatalogPart::seriesCats, Catalog::build(u"series_cats", generateCategories("series", n.seriesCats, n.seed)));
        // The plain walk below knows nothing of blocked categories, so the lock must be off for
        // both sides to see the same titles.
        s.session().setAdultUnlocked(true);
        s.session().notify();
        const VodList movies = c.vod();
        const SeriesList series = c.series();
        QVERIFY(movies->size() > 500 && series->size() > 100);
        // The reference: a walk in catalogue order with the same matching function and the same
        // cap of 40 per list, movies before series.
        const auto plain = [&](const QString &q) {
            QStringList out, shows;
            for (const VodItem &m : *movies)
                if (out.size() < 40 && matchesCatalogText(q, m.name, m.cast, m.director)) out << "m" + m.streamId;
            for (const SeriesItem &sr : *series)
                if (shows.size() < 40 && matchesCatalogText(q, sr.name, sr.cast, sr.director)) shows << "s" + sr.seriesId;
            return out + shows;
        };
        // Six folded characters without the year, so that left(6) below is a full word and gives
        // five queries, of lengths 2 to 6.
        const auto longTitle = [](const auto &item) { return foldText(splitYear(item.name).first).size() >= 6; };
        // Starting at the middle picks a title away from the front of the list. The result is
        // dereferenced unchecked, so the generated data must hold a long title in the second half.
        const VodItem &probe = *std::find_if(movies->begin() + qsizetype(movies->size() / 2), movies->end(), longTitle);
        // The first cast name is used, so matching by cast is covered as well as matching by
        // title.
        const SeriesItem &cast = *std::find_if(series->begin(), series->end(), [](const SeriesItem &sr) {
            return sr.cast.section(u',', 0, 0).trimmed().size() >= 6;
        });
        for (const QString &word : {foldText(splitYear(probe.name).first).left(6),
                                    foldText(cast.cast.section(u',', 0, 0).trimmed())}) {
            // Starts at 2, the shortest query that searches. Each step adds one character to the
            // query before it, which is the case where earlier matches can be narrowed.
            for (int len = 2; len <= word.size(); ++len) {
                const QString q = word.left(len);
                s.search(q);
                QStringList got;
                for (const VodItem &m : s.state.results().movies) got << "m" + m.streamId;
                for (const SeriesItem &sr : s.state.results().series) got << "s" + sr.seriesId;
                QCOMPARE(got, plain(q));
            }
        }
    }

    void trendingAlternatesMoviesAndSeries() {
        // Not opened yet: the catalogue and the stored picks must be in place before the state
        // builds its trending cards.
        Search s(false);
        std::vector<VodItem> movies;
        ordered_json picks = ordered_json::array();
        for (int i = 1; i <= 12; ++i) {
            // Movie i has TMDB id 100 + i, the same as its pick, so pick 101 leads to m1.
            movies.push_back(movie(QString::number(i), QString("Pick %1").arg(i), "11", QString::number(100 + i)));
            picks.push_back({{"id", 100 + i}, {"title", QString("Pick %1").arg(i).toStdString()}});
        }
        Catalog &c = *s.session().catalog();
        c.set(CatalogPart::vod, list(movies));
        c.set(CatalogPart::series, list<SeriesItem>({show("1", "A"), show("2", "B"), show("3", "C")}));
        // The picks are stored for "en", the language set in init(), and stamped with the fake
        // clock's present time. The series picks are left empty, so the series cards come from the
        // catalogue, the latest modified first.
        s.fx.finish(s.session().prefs().setHomeFeatured({{"movies", picks}, {"series", ordered_json::array()}}, "en",
                                                        s.fx.clock().now()));
        s.open();
        // Ten of the twelve movies and all three series make 13. The kinds alternate until the
        // series run out after s1, and the remaining movies follow.
        QVERIFY(s.fx.until([&] { return s.state.titleCards()->count() == 13; }));
        QCOMPARE(s.titleKeys(), (QStringList{"m1", "s3", "m2", "s2", "m3", "s1", "m4", "m5", "m6", "m7", "m8", "m9",
                                             "m10"}));
        QCOMPARE(s.state.line(), QString("Most watched this week"));
        // The backdrop is the picture of the first card, m1.
        QCOMPARE(s.state.backdrop(), QString("http://img/m1.jpg"));
    }
};

QTEST_MAIN(TestSearchScreen)
#include "test_search_screen.moc"
