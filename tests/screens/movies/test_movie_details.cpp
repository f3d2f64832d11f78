// The movie page's decisions: the age colours, the resume point and what the
// play buttons hand to the player, the kicker's running time, and every odd
// shape of movie info the provider can send.

#include "base/app_log.h"
#include "base/kv_store.h"
#include "prefs/app_prefs.h"
#include "provider/xtream_client.h"
#include "provider/xtream_login.h"
#include "screens/movies/movie_details_state.h"
#include "support/provider_peer.h"
#include "support/sync_wait.h"
#include "ui/kit/details_text.h"
#include "ui/kit/ui_strings.h"

#include <QtTest>

namespace {
// Turns the event loop until the condition holds, or gives up after `ms`. The limit is measured in
// real time, so it also works in a test that runs on the fake clock. The condition is checked
// first: one that already holds returns true without handling a single event.
bool until(const std::function<bool()> &done, int ms = 10000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Stands in for everything the movie page talks to and records what it asks for. The callbacks
// capture `this`, and the page gets bare pointers to `prefs` and `log`, so a Rig must stay where
// it is and outlive each state it opened. The tests declare it before the state for that reason.
struct Rig {
    ProviderPeer peer;
    AppLog log;
    std::unique_ptr<AppPrefs> prefs = std::make_unique<AppPrefs>(KvStore::inMemory());
    std::shared_ptr<const XtreamClient> client;
    std::shared_ptr<Catalog> catalog;
    QList<PlayRequest> played;
    QList<std::pair<QString, bool>> opened;
    QStringList searched;
    QList<std::pair<QString, qint64>> warmed;
    bool noClient = false;

    // The peer starts before the client is built, because the login is parsed from the peer's own
    // address.
    Rig() {
        peer.start();
        prefs->setListKey(QStringLiteral("L"));
        client = std::make_shared<const XtreamClient>(*XtreamLogin::fromUrl(peer.listUrl()));
    }
    std::unique_ptr<MovieDetailsState> open(VodItem item) {
        DetailsEnv e;
        e.prefs = prefs.get();
        e.log = &log;
        // The flag and the client are read at each call, not when the page is opened.
        e.client = [this] { return noClient ? nullptr : client; };
        // Null unless a test fills `catalog` before it calls `open()`.
        e.catalog = [this] { return catalog; };
        e.openPlayer = [this](PlayRequest r) { played << r; };
        e.openMovie = [this](VodItem v, bool replace) { opened << std::pair{v.streamId, replace}; };
        e.openSearch = [this](QString q) { searched << q; };
        e.preloadSend = [this](const QString &url, qint64 at) { warmed << std::pair{url, at}; };
        e.preloadDrop = [] {};
        auto s = std::make_unique<MovieDetailsState>(std::move(item), std::move(e));
        // Started here, so a test receives a page that is already loading and has to wait for
        // `loading()` to turn false.
        s->start();
        return s;
    }
};

// The poster address and the "avi" extension are the fallbacks the tests look for when the info
// reply brings no backdrop or container.
VodItem movie(const QString &id, const QString &name, const QString &cat = "1") {
    VodItem v;
    v.streamId = id;
    v.name = name;
    v.categoryId = cat;
    v.icon = QStringLiteral("http://img/") + id + ".jpg";
    v.containerExt = QStringLiteral("avi");
    v.rating = QStringLiteral("7.5");
    return v;
}
} // namespace

class TestMovieDetails : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Strings::setLang(QStringLiteral("en")); }

    void ageColours_data() {
        QTest::addColumn<QString>("age");
        QTest::addColumn<QRgb>("colour");
        QTest::addColumn<bool>("darkInk");
        QTest::newRow("L") << "L" << QRgb(0xFF2F9F3D) << false;
        QTest::newRow("lower-case l with words") << "livre l" << QRgb(0) << true;
        QTest::newRow("10") << "10" << QRgb(0xFF0089CA) << false;
        QTest::newRow("12 years") << "12 anos" << QRgb(0xFFF1CB1C) << true;
        QTest::newRow("14+") << "14+" << QRgb(0xFFF3821D) << false;
        // Letters around the number don't matter, but the number must be one the table knows:
        // "PG-13" below gets no colour.
        QTest::newRow("16 among letters") << "A16B" << QRgb(0xFFDB2C2B) << false;
        QTest::newRow("18") << "+18" << QRgb(0xFF111111) << false;
        QTest::newRow("unknown") << "PG-13" << QRgb(0) << false;
        QTest::newRow("empty") << "" << QRgb(0) << false;
    }
    void ageColours() {
        QFETCH(QString, age);
        QFETCH(QRgb, colour);
        QFETCH(bool, darkInk);
        const QColor c = ageColor(age);
        // Table colours are opaque, so their value is never 0 and 0 can mean "no table colour".
        // Such an age gets the faint fill: 0.14 * 255 = 35.7, rounded to an alpha of 36.
        if (colour) QCOMPARE(c.rgba(), colour);
        else QCOMPARE(c.alpha(), qRound(0.14 * 255));
        // "livre l" keeps "LL": no colour of the table. A faint fill shows over the dark page: light ink.
        QCOMPARE(ageInkDark(c), darkInk && colour != 0);
    }

    // Never played: Watch from 0. At 42 of 110 minutes: Continue 42 min with
    // a bar at 38 %, and From the start; neither asks. Returning from the
    // player shows the new point.
    void resumeAndPlay() {
        Rig r;
        // The release date says 1999 and the name says 1959. The page and the player's subtitle
        // are expected to show the year from the name.
        r.peer.setVodInfo("5", "{\"info\":{\"plot\":\"P\",\"genre\":\"Drama, Ação\",\"duration\":\"01:50:00\",\"releasedate\":\"1999-02-01\",\"age\":\"14\",\"backdrop_path\":[\"http:\\/\\/b\\/5.jpg\"]},\"movie_data\":{\"container_extension\":\"mkv\"}}");
        auto s = r.open(movie("5", "Rio Bravo 4K (1959)"));
        // No event has been handled since `open()`, so the reply can't have been taken in yet.
        QVERIFY(s->loading());
        QVERIFY(until([&] { return !s->loading(); }));
        QVERIFY(!s->hasResume());
        QCOMPARE(s->kicker(), QStringLiteral("Movie · 1h 50min"));
        QCOMPARE(s->title(), QStringLiteral("Rio Bravo"));
        QCOMPARE(s->tags(), QStringList{"4K"});
        QCOMPARE(s->metaTexts(), (QStringList{"1959", "Drama · Ação"}));
        QCOMPARE(s->backdrop(), QStringLiteral("http://b/5.jpg"));
        s->playPrimary();
        QCOMPARE(r.played.size(), 1);
        QCOMPARE(r.played.last().posMs(), 0);
        QVERIFY(!r.played.last().ask());
        QCOMPARE(r.played.last().title(), QStringLiteral("Rio Bravo 4K"));
        QCOMPARE(r.played.last().subtitle(), QStringLiteral("1959"));
        QVERIFY(r.played.last().url().endsWith(QStringLiteral("/movie/viewer/s3cret/5.mkv")));
        QVERIFY(!r.played.last().next());

        WatchEntry h;
        h.kind = QStringLiteral("movie");
        h.id = QStringLiteral("5");
        h.posMs = 42 * 60000;
        h.durMs = 110 * 60000;
        syncWait(r.prefs->saveHistory(h));
        // Deliberately differs from the 110 minutes in the history entry, to tell the two sources
        // apart. The kicker takes the remembered 107 (1h 47min) over the reply's 1h 50min, while
        // the bar stays on the entry's own length: 42 / 110 is 38 %, where 42 / 107 would give 39
        // %.
        syncWait(r.prefs->rememberDuration(QStringLiteral("5"), 107 * 60000));
        // The page was built before the entry was saved; this makes it read the history again.
        s->rebuild();
        QVERIFY(s->hasResume());
        QCOMPARE(s->resumeText(), QStringLiteral("42 min"));
        QCOMPARE(qRound(s->resumeProgress() * 100), 38);
        QCOMPARE(s->kicker(), QStringLiteral("Movie · 1h 47min"));
        s->playPrimary();
        QCOMPARE(r.played.last().posMs(), 42 * 60000);
        QVERIFY(!r.played.last().ask());
        s->play(0);
        QCOMPARE(r.played.last().posMs(), 0);

        // A position without a duration: no bar.
        h.durMs = 0;
        syncWait(r.prefs->saveHistory(h));
        s->rebuild();
        QVERIFY(s->hasResume());
        // -1 means "no bar", which keeps it apart from a bar at 0 %.
        QCOMPARE(s->resumeProgress(), -1.0);
    }

    // Whatever the info reply, the page shows the catalogue's values and can play.
    void oddReplies_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("kicker");
        QTest::addColumn<QString>("ext");
        QTest::newRow("unknown id answers a list") << QByteArray("[]") << "Movie" << "avi";
        QTest::newRow("an empty object") << QByteArray("{}") << "Movie" << "avi";
        QTest::newRow("null members") << QByteArray(R"({"info":null,"movie_data":null})") << "Movie" << "avi";
        QTest::newRow("info a list, data an empty object")
            << QByteArray(R"({"info":[],"movie_data":{}})") << "Movie" << "avi";
        QTest::newRow("null texts") << QByteArray(R"({"info":{"plot":null,"duration":null,"duration_secs":null,"age":null,"backdrop_path":null},"movie_data":{"container_extension":null}})")
                                    << "Movie" << "avi";
        // 5400 s is 1h 30min, so the seconds serve when there is no duration text. An empty
        // extension counts as missing and leaves "avi".
        QTest::newRow("seconds only") << QByteArray(R"({"info":{"duration_secs":5400},"movie_data":{"container_extension":""}})")
                                      << "Movie · 1h 30min" << "avi";
        QTest::newRow("not JSON") << QByteArray("Blocked") << "Movie" << "avi";
    }
    void oddReplies() {
        QFETCH(QByteArray, body);
        QFETCH(QString, kicker);
        QFETCH(QString, ext);
        Rig r;
        r.peer.setVodInfo("9", body);
        // A name without a year, so the meta line and the player's subtitle both have to be empty.
        auto s = r.open(movie("9", "Sem Ano"));
        QVERIFY(until([&] { return !s->loading(); }));
        QCOMPARE(s->kicker(), kicker);
        QCOMPARE(s->backdrop(), QStringLiteral("http://img/9.jpg"));
        QVERIFY(s->metaTexts().isEmpty());
        s->playPrimary();
        QCOMPARE(r.played.size(), 1);
        QVERIFY(r.played.last().url().endsWith("/9." + ext));
        QCOMPARE(r.played.last().subtitle(), QString());
        // Holds for every row, even the body that isn't JSON.
        QVERIFY(r.log.events().isEmpty());
    }

    // A failing request or no list: the catalogue's values, nothing logged;
    // without a client nothing plays.
    void failuresAndNoClient() {
        Rig r;
        r.peer.setFault("get_vod_info", PeerFault::withStatus(503));
        auto s = r.open(movie("3", "Filme"));
        QVERIFY(until([&] { return !s->loading(); }));
        QVERIFY(r.log.events().isEmpty());
        s->playPrimary();
        QCOMPARE(r.played.size(), 1);

        Rig n;
        // Set before `open()`, which starts the page at once. Loading still has to end without a
        // client, and the peer must see no request.
        n.noClient = true;
        auto t = n.open(movie("3", "Filme"));
        QVERIFY(until([&] { return !t->loading(); }));
        t->playPrimary();
        QVERIFY(n.played.isEmpty());
        QCOMPARE(n.peer.count("get_vod_info"), 0);
    }

    // Versions replace the page, similar titles push theirs, a cast name searches.
    void linesOpenWhatTheyShow() {
        Rig r;
        r.catalog = std::make_shared<Catalog>();
        // 1 and 2 differ only by the quality tag, so they are versions of one film. 3 shares just
        // their category and is a similar title.
        std::vector<VodItem> items{movie("1", "Rio Bravo"), movie("2", "Rio Bravo 4K"), movie("3", "Outro")};
        r.catalog->set(CatalogPart::vod, CatalogItems(std::make_shared<const std::vector<VodItem>>(items)));
        r.catalog->set(CatalogPart::vodCats, CatalogItems(std::make_shared<const std::vector<Category>>(std::vector<Category>{{"1", "Filmes"}})));
        // An empty reply, so director and cast can only come from the item.
        r.peer.setVodInfo("1", "{}");
        VodItem item = items[0];
        item.director = QStringLiteral("Ana, Bia");
        item.cast = QStringLiteral("Bia, Ana, Caio");
        auto s = r.open(item);
        QVERIFY(until([&] { return !s->loading(); }));
        QCOMPARE(s->lineOrder(), (QStringList{"buttons", "versions", "cast", "similar"}));
        QCOMPARE(s->versionLabels(), QStringList{"4K"});
        // Four names are given, but Ana is both director and cast and is listed once.
        QCOMPARE(s->cast().size(), 3);  // Ana as director, then Bia and Caio
        s->openVersion(0);
        s->openSimilar(0);
        s->openCast(0);
        // Index 0 of the versions is movie 2: the open movie isn't offered as its own version. Nor
        // does 2 come back among the similar titles, whose first is 3.
        QCOMPARE(r.opened, (QList<std::pair<QString, bool>>{{"2", true}, {"3", false}}));
        QCOMPARE(r.searched, QStringList{"Ana"});
    }

    // The buttons line with the focus warms the address it would play.
    void preloadFollowsTheButtons() {
        // Installed before the page exists, so that its timers run on the fake clock.
        FakeClockGuard clock;
        Rig r;
        r.peer.setVodInfo("5", R"({"movie_data":{"container_extension":"mkv"}})");
        auto s = r.open(movie("5", "Filme"));
        // The focus arrives while the info is still loading. The single warmed address ends in
        // "mkv", so the item's "avi" address was never sent.
        s->buttonsFocus(true);
        QVERIFY(until([&] { return !s->loading(); }));
        clock.clock.advance(1500);
        QCOMPARE(r.warmed.size(), 1);
        QVERIFY(r.warmed.last().first.endsWith("/5.mkv"));
        QCOMPARE(r.warmed.last().second, 0);
    }
};

// Needs no display, but still creates the application object whose event loop `until()` turns.
QTEST_GUILESS_MAIN(TestMovieDetails)
#include "test_movie_details.moc"
