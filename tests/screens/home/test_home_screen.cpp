// The home screen's state over a seeded session: which rows exist and what
// their cards and heroes hold, the hero's delay and details art, and the
// panel's messages with the notice toast after them.

#include "screens/home/home_screen_state.h"
#include "session/session_fixture.h"
#include "ui/kit/fake_dialogs.h"
#include "ui/kit/ui_strings.h"

#include <QtTest>

namespace {
// The fake provider takes raw reply bytes, so a JSON value is written out as compact text first.
QByteArray rows(const ordered_json &value) { return QByteArray::fromStdString(value.dump()); }

// Moves the list into a shared read-only vector, the form in which Catalog::set() takes a part
// here.
CategoryList cats(std::vector<Category> list) { return std::make_shared<const std::vector<Category>>(std::move(list)); }
// An empty num stands for a channel without a number, which changes the card's subtitle.
LiveStream channel(const char *id, const char *name, const char *cat, const char *num, const char *icon = "") {
    LiveStream s;
    s.streamId = id;
    s.name = name;
    s.categoryId = cat;
    s.num = num;
    s.icon = icon;
    return s;
}
VodItem movie(const char *id, const char *name, const char *cat, qint64 added, const char *rating = "") {
    VodItem m;
    m.streamId = id;
    m.name = name;
    m.categoryId = cat;
    m.icon = QStringLiteral("http://img/%1.jpg").arg(id);
    m.added = added;
    m.rating = rating;
    m.containerExt = "mkv";
    return m;
}

// Replaces the open catalogue's six parts.
void seed(Catalog &c) {
    // Category 1 is adult by its name and comes first, so a row that merely took the first
    // category would show it.
    c.set(CatalogPart::liveCats, cats({{"1", "XXX Night"}, {"2", "News"}}));
    c.set(CatalogPart::live, LiveList(std::make_shared<const std::vector<LiveStream>>(std::vector<LiveStream>{
                                 channel("1", "Hot One", "1", "1"), channel("2", "News 24", "2", "7", "http://img/n.png"),
                                 channel("3", "Sport", "2", ""), channel("4", "Porn Night", "2", "9")})));
    c.set(CatalogPart::vodCats, cats({{"10", "Adult"}, {"11", "Action"}}));
    // The adult movie has the latest added value, 900. Without the adult filter it would lead the
    // recently added row, ahead of 300 and 200.
    c.set(CatalogPart::vod, VodList(std::make_shared<const std::vector<VodItem>>(std::vector<VodItem>{
                                movie("1", "Secret (2001)", "10", 900), movie("2", "Hero (2020)", "11", 300, "7.5"),
                                movie("3", "Calm", "11", 200)})));
    c.set(CatalogPart::seriesCats, cats({{"20", "Drama"}}));
    // Cover and backdrop are the same picture on purpose: the hero must not show the cover as if
    // it were wide art.
    SeriesItem show;
    show.seriesId = "5";
    show.name = "Show (2019)";
    show.categoryId = "20";
    show.cover = "http://img/s5.jpg";
    show.backdropPath = "http://img/s5.jpg";
    show.plot = "Old plot";
    show.lastModified = 50;
    c.set(CatalogPart::series, SeriesList(std::make_shared<const std::vector<SeriesItem>>(std::vector<SeriesItem>{show})));
}

// The title is the kind and the id run together, such as "episode55". The entry carries no
// picture, so any art on its card has to come from the catalogue.
WatchEntry entry(const QString &kind, const QString &id, const QString &seriesId, qint64 pos, qint64 dur,
                 const QString &subtitle = {}) {
    WatchEntry e;
    e.kind = kind;
    e.id = id;
    e.seriesId = seriesId;
    e.title = kind + id;
    e.subtitle = subtitle;
    e.posMs = pos;
    e.durMs = dur;
    return e;
}

// The state is declared after the fixture and is therefore destroyed first, while the session it
// was given still exists.
struct Home {
    SessionFixture fx;
    HomeScreenState state;

    // The device reply has to be in place before the session is made and started. Seeding waits
    // until the background work has settled, and notify() then tells listeners about the new
    // parts. Without a catalogue, seeding is skipped.
    explicit Home(const ordered_json &extra = ordered_json::object(), bool seeded = true) {
        ordered_json data = deviceData({listJson("1", fx.listUrl())});
        // Keys are replaced whole at the top level, not merged: an extra "lists" would drop the
        // default list.
        for (auto it = extra.begin(); it != extra.end(); ++it) data[it.key()] = it.value();
        fx.answerLists(data);
        fx.make();
        fx.startSettled();
        fx.settleBackground();
        if (seeded && fx.session->catalog()) {
            seed(*fx.session->catalog());
            fx.session->notify();
        }
    }
    AppSession &session() { return *fx.session; }
    // Kept out of the constructor so that a test can store history or picks before the state first
    // sees the session.
    void open() { state.setSession(fx.session.get()); }
    QStringList titles() const {
        QStringList out;
        // A loading row is marked with "…", so one list comparison checks titles, order and
        // loading together.
        for (const HomeRow &r : state.rows()) out << r.title + (r.loading ? "…" : "");
        return out;
    }
    // Matches the bare title, without the loading mark. The reference points into the state's
    // rows, so look a row up again after anything that rebuilds them.
    const HomeRow &row(const QString &title) const {
        for (const HomeRow &r : state.rows())
            if (r.title == title) return r;
        // Throwing ends the test at a missing row, where there would be no valid reference to
        // return.
        throw std::runtime_error("no such row");
    }
    static QStringList keys(const HomeRow &r) {
        QStringList out;
        for (const HomeItem &i : r.items) out << i.key;
        return out;
    }
};
} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data supplies the rows for the test
// with the same stem.
class TestHomeScreen : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test and data row. The expected titles and labels below are the English
    // ones.
    void init() { Strings::setLang(QStringLiteral("en")); }

    void rowsOfASeededCatalogue() {
        Home h;
        AppSession &s = h.session();
        // Newest first: a missing movie, an episode, a watched movie, an adult movie.
        h.fx.finish(s.prefs().saveHistory(entry("movie", "1", "", 1000, 2000)));
        // One minute watched of ten: progress is 60000 / 600000 = 0.1, and the 540000 ms remaining
        // become "9 min left".
        h.fx.finish(s.prefs().saveHistory(entry("movie", "2", "", 60000, 600000)));
        // Position and duration are both zero, which covers an episode whose length is unknown. It
        // is tied to the seeded show by series id 5.
        h.fx.finish(s.prefs().saveHistory(entry("episode", "55", "5", 0, 0, "S1 E2")));
        h.fx.finish(s.prefs().saveHistory(entry("movie", "999", "", 1, 2)));
        h.open();

        QCOMPARE(h.titles(), (QStringList{"Continue watching", "Live TV", "Featured movies", "Featured series",
                                          "Recently added movies", "Recently added series"}));

        const HomeRow &resume = h.row("Continue watching");
        // The last saved entry comes first. Movie 999 is not in the catalogue and movie 1 is
        // adult, so two of the four entries remain.
        QCOMPARE(Home::keys(resume), (QStringList{"hepisode55", "hmovie2"}));
        QVERIFY(resume.wide);
        const HomeItem &episode = resume.items[0];
        // The entry has no art of its own; this is the cover of series 5.
        QCOMPARE(episode.art, QString("http://img/s5.jpg"));
        QCOMPARE(episode.subtitle, QString("S1 E2"));
        QCOMPARE(episode.hero.kicker, QString("Continue watching · S1 E2"));
        QCOMPARE(episode.hero.left, QString());  // no duration
        // Progress holds a value even with a zero duration, so the division by it must be avoided.
        QCOMPARE(*episode.progress, 0.0);
        QCOMPARE(episode.hero.info.kind, HomeAction::Kind::none);
        const HomeItem &movie = resume.items[1];
        QCOMPARE(movie.subtitle, QString("Movie"));
        QCOMPARE(movie.art, QString("http://img/2.jpg"));
        QCOMPARE(movie.hero.left, QString("9 min left"));
        QCOMPARE(*movie.progress, 0.1);
        QCOMPARE(movie.hero.actionLabel, QString("Resume"));
        QCOMPARE(movie.hero.info.kind, HomeAction::Kind::movie);

        // The adult category is passed over, and an adult name in a plain one.
        const HomeRow &live = h.row("Live TV");
        // Of four channels, "Hot One" falls out by its category and "Porn Night" by its own name.
        QCOMPARE(live.items.size(), size_t(2));
        QCOMPARE(live.items[0].subtitle, QString("Live TV · 7"));
        QCOMPARE(live.items[1].subtitle, QString("Live TV"));
        // The letter in front keeps keys apart: movie 2 is "m2" on a catalogue card and "hmovie2"
        // on its history card.
        QVERIFY(live.items[0].key.startsWith('l'));
        QVERIFY(live.items[0].hero.live);

        // No picks: the first category without an adult name, unranked.
        const HomeRow &featured = h.row("Featured movies");
        QCOMPARE(Home::keys(featured), (QStringList{"m2", "m3"}));
        QVERIFY(!featured.ranked);
        const HomeItem &hero = featured.items[0];
        // The year in brackets is cut from the title and shown as a separate field: "Hero (2020)"
        // gives "Hero" and "2020".
        QCOMPARE(hero.title, QString("Hero"));
        QCOMPARE(hero.year, QString("2020"));
        QCOMPARE(hero.metaText(), QString("· 2020 · Movie"));
        QCOMPARE(hero.hero.meta, (QStringList{"2020", "Movie"}));
        QCOMPARE(Home::keys(h.row("Recently added movies")), (QStringList{"m2", "m3"}));
        QVERIFY(h.row("Recently added movies").newBadges);

        // A series whose backdrop is its cover shows no hero art.
        const HomeItem &show = h.row("Featured series").items[0];
        QCOMPARE(show.key, QString("s5"));
        QCOMPARE(show.backdrop, QString("http://img/s5.jpg"));
        QCOMPARE(show.hero.art, QString());
        QCOMPARE(show.hero.description, QString("Old plot"));

        // The default hero is the first card of the first row, with its row's kicker.
        const auto d = h.state.shownHero();
        QVERIFY(d);
        QCOMPARE(d->title, QString("episode55"));
        // The row's plain kicker replaces the card's own, which also names the episode.
        QCOMPARE(d->kicker, QString("Continue watching"));
        QCOMPARE(d->kickerIcon, QString("recent"));

        // The adult history entry stays out after the PIN, too.
        s.setAdultUnlocked(true);
        // Movie 1 is the oldest entry, so if it came back it would stand after "hmovie2".
        QCOMPARE(Home::keys(h.row("Continue watching")), (QStringList{"hepisode55", "hmovie2"}));
    }

    // The ranked flag depends on picks being stored, not on their being found: a title missing
    // from the catalogue still ranks both rows.
    void picksRankBothFeaturedRows_data() {
        QTest::addColumn<QString>("pick");
        QTest::addColumn<bool>("ranked");
        QTest::newRow("no picks") << QString() << false;
        QTest::newRow("a movie pick") << QString("Hero") << true;
        QTest::newRow("a pick not in the catalogue") << QString("Nowhere") << true;
    }
    void picksRankBothFeaturedRows() {
        QFETCH(QString, pick);
        QFETCH(bool, ranked);
        Home h;
        if (!pick.isEmpty()) {
            // The doubled braces make "movies" a list holding one object. The series list is left
            // empty to show that movie picks alone also rank the series row.
            const ordered_json featured = {{"movies", {{{"id", 7}, {"title", pick.toStdString()}, {"year", 2020}}}},
                                           {"series", ordered_json::array()}};
            h.fx.finish(h.session().prefs().setHomeFeatured(featured, "en", h.fx.clock().now()));
        }
        h.open();
        QCOMPARE(h.row("Featured movies").ranked, ranked);
        QCOMPARE(h.row("Featured series").ranked, ranked);
        // The series row falls back to its first category either way.
        QCOMPARE(Home::keys(h.row("Featured series")), QStringList{"s5"});
        // With "Nowhere" no pick matches, and the row still starts with the first movie of the
        // plain category.
        QCOMPARE(Home::keys(h.row("Featured movies")).first(), QString("m2"));
    }

    void aRowsColumnStaysOnItsCardWhenCardsChange() {
        Home h;
        h.open();
        QCOMPARE(Home::keys(h.row("Featured movies")), (QStringList{"m2", "m3"}));
        // Column 1 is "m3". The state has to remember the card and not just the number, or the
        // focus would land on the inserted "m4".
        h.state.setColumn("Featured movies", 1);
        // A movie added before the focused one.
        h.session().catalog()->set(CatalogPart::vod, VodList(std::make_shared<const std::vector<VodItem>>(std::vector<VodItem>{
            movie("2", "Hero (2020)", "11", 300), movie("4", "New", "11", 100), movie("3", "Calm", "11", 200)})));
        // Setting a part and notifying are separate steps; the rows are compared after the
        // notification.
        h.session().notify();
        // "m4" has the lowest added value yet stands second: this row keeps the catalogue's order
        // and does not sort by date.
        QCOMPARE(Home::keys(h.row("Featured movies")), (QStringList{"m2", "m4", "m3"}));
        QCOMPARE(h.state.column("Featured movies"), 2);
    }

    void pendingMoviesGiveALoadingRow() {
        Home h;
        h.open();
        auto cat = h.session().catalog();
        cat->set(CatalogPart::vod, VodList(std::make_shared<const std::vector<VodItem>>()));
        // An empty list alone would give no row; the pending mark is what turns it into a loading
        // one.
        cat->addPending("vod");
        // A new state: nothing taken over yet.
        HomeScreenState fresh;
        fresh.setSession(&h.session());
        QStringList titles;
        for (const HomeRow &r : fresh.rows()) titles << r.title + (r.loading ? "…" : "");
        // Just the featured row stands in for the movies while they load; the recently added row
        // is absent until it has cards.
        QCOMPARE(titles, (QStringList{"Live TV", "Featured movies…", "Featured series", "Recently added series"}));
        // The movies part failed: no longer pending, nothing to show.
        cat->removePending("vod");
        cat->addFailed("vod");
        h.session().notify();
        titles.clear();
        for (const HomeRow &r : fresh.rows()) titles << r.title;
        QCOMPARE(titles, (QStringList{"Live TV", "Featured series", "Recently added series"}));
    }

    void noCatalogueGivesNoRows() {
        SessionFixture fx;
        // Home always supplies one list, so the fixture is set up by hand here with none.
        fx.answerLists(deviceData(ordered_json::array()));
        fx.make();
        fx.startSettled();
        HomeScreenState state;
        state.setSession(fx.session.get());
        QVERIFY(state.rows().empty());
        QVERIFY(!state.shownHero());
    }

    void heroFollowsFocusAfterItsDelayAndFillsInArt() {
        Home h;
        // Both replies are set before the state opens, because choosing the first movie also leads
        // to a request for its neighbour.
        h.fx.provider.setVodInfo("2", rows({{"info", {{"backdrop_path", {"http://img/b2.jpg"}}, {"plot", "A plot"}}}}));
        h.fx.provider.setVodInfo("3", rows({{"info", {{"plot", "Calm plot"}}}}));
        h.open();
        QVERIFY(h.state.shownHero()->live);  // the live row comes first

        h.state.setHero("Featured movies", "m2");
        // The focused row changes at once, while the hero waits for the timer.
        QCOMPARE(h.state.focusedRow(), QString("Featured movies"));
        // Stopping one millisecond short and then adding it pins the delay exactly.
        h.fx.clock().advance(HomeScreenState::kHeroDelayMs - 1);
        QVERIFY(!h.state.chosenHero());
        h.fx.clock().advance(1);
        QCOMPARE(h.state.chosenHero()->title, QString("Hero"));
        QCOMPARE(h.state.chosenHero()->kicker, QString("Featured movies"));
        QCOMPARE(h.state.chosenHero()->kickerIcon, QString("star"));

        // The details arrive: the hero and the card take the art; the next card is asked for.
        QSignalSpy art(&h.state, &HomeScreenState::artArrived);
        // Waiting on the art itself lets the asynchronous reply arrive, however many event loop
        // turns it takes.
        QVERIFY(h.fx.until([&] { return h.state.chosenHero()->art == "http://img/b2.jpg"; }));
        QCOMPARE(h.state.chosenHero()->description, QString("A plot"));
        QCOMPARE(art.value(0).value(0).toString(), QString("m2"));
        // The card's art is read through resolveArt(), which applies the details fetched since the
        // row was built.
        QCOMPARE(h.state.resolveArt(h.row("Featured movies").items[0]).backdrop, QString("http://img/b2.jpg"));
        // The second set of details is for "m3", fetched ahead although it was never focused.
        QVERIFY(h.fx.until([&] { return h.state.movieInfoCount() == 2; }));
        QCOMPARE(h.fx.provider.count("get_vod_info"), 2);

        // Focus moving on before its timer: only the last card becomes the hero.
        h.state.setHero("Recently added movies", "m3");
        h.state.setHero("Live TV", h.row("Live TV").items[1].key);
        // One delay after the last focus change is enough, and the "m3" choice it overtook must
        // not appear.
        h.fx.clock().advance(HomeScreenState::kHeroDelayMs);
        QCOMPARE(h.state.chosenHero()->title, QString("Sport"));
        // One request per title.
        h.fx.finish(h.state.movieArt("2"));
        // Asking again for movie 2 is answered from the details already held, so the count stays
        // at two.
        QCOMPARE(h.fx.provider.count("get_vod_info"), 2);
    }

    void detailsAfterTheViewerMovedOnLeaveTheHero() {
        Home h;
        h.fx.provider.setSeriesInfo("5", rows({{"info", {{"backdrop_path", {"http://img/b5.jpg"}}, {"plot", "New plot"}}}}));
        h.open();
        h.state.setHero("Live TV", h.row("Live TV").items[0].key);
        h.fx.clock().advance(HomeScreenState::kHeroDelayMs);
        // The series details are requested after the hero has moved to a channel, so they arrive
        // for a card that is no longer shown.
        h.fx.finish(h.state.seriesArt("5"));
        QCOMPARE(h.state.chosenHero()->title, QString("News 24"));
        QCOMPARE(h.state.seriesInfoCount(), 1);
        // The fetched picture and plot replace the cover and "Old plot" on the card, though the
        // hero stays as it was.
        const HomeItem show = h.state.resolveArt(h.row("Featured series").items[0]);
        QCOMPARE(show.backdrop, QString("http://img/b5.jpg"));
        QCOMPARE(show.hero.description, QString("New plot"));
    }

    void messagesComeOneAfterAnotherAndTheNoticeLast() {
        ordered_json extra;
        // The second message has an empty body and must still be shown. The order of the list is
        // the order expected on screen.
        extra["messages"] = {{{"id", "a"}, {"title", "First"}, {"body", "b1"}, {"level", "warning"}},
                             {{"id", "b"}, {"title", "Second"}, {"body", ""}},
                             {{"id", "c"}, {"title", "Third"}, {"body", "b3"}}};
        Home h(extra);
        // A refresh leaves its outcome as the session's notice.
        h.fx.finish(h.session().refreshList());
        FakeDialogs dialogs;
        h.open();
        // The message delay counts from the first frame, so nothing is due before this call.
        h.state.firstFrame();
        QStringList shown;
        for (const QString &title : {"First", "Second", "Third"}) {
            h.fx.clock().advance(HomeScreenState::kMessageDelayMs - 1);
            // Lets queued work run before the check, so that a dialog opened too early would be
            // counted.
            QCoreApplication::processEvents();
            QCOMPARE(dialogs.asked.size(), shown.size());
            h.fx.clock().advance(1);
            QVERIFY(h.fx.until([&] { return dialogs.asked.size() == shown.size() + 1; }));
            const DialogRequest &r = dialogs.asked.last();
            QCOMPARE(r.width, 900.0);
            QCOMPARE(r.properties.value("title").toString(), QString(title));
            shown << title;
            // The notice has been waiting since the refresh and must hold back while messages
            // remain.
            QVERIFY(dialogs.toasts.isEmpty());
            dialogs.answer("message", true);
            // The answer is handled asynchronously. The clock may move on only once the session
            // has dropped this message, or the gap would pass before its timer had started.
            QVERIFY(h.fx.until([&] { return !h.session().nextMessage() || h.session().nextMessage()->title != title; }));
            // The gap comes on top of the next message's own delay. After the third message it
            // leads to the toast instead.
            h.fx.clock().advance(HomeScreenState::kMessageGapMs);
        }
        QVERIFY(h.fx.until([&] { return dialogs.toasts.size() == 1; }));
        QCOMPARE(dialogs.toasts.first().first, QString("List updated."));
        QCOMPARE(dialogs.asked.size(), 3);
        // Showing the toast has taken the notice from the session, so it cannot appear a second
        // time.
        QCOMPARE(h.session().takeNotice(), std::nullopt);
    }
};

// Runs on a core application without a window system, so the state under test must not need one.
QTEST_GUILESS_MAIN(TestHomeScreen)
#include "test_home_screen.moc"
