// The series page's decisions: the next episode, the episode display values,
// the resume point and the requests it hands to the player, and every odd
// shape of series info the provider can send.

#include "base/app_log.h"
#include "base/kv_store.h"
#include "prefs/app_prefs.h"
#include "provider/xtream_client.h"
#include "provider/xtream_login.h"
#include "screens/series/episode_display.h"
#include "screens/series/series_details_state.h"
#include "session/episode_requests.h"
#include "support/provider_peer.h"
#include "support/sync_wait.h"
#include "ui/kit/ui_strings.h"

#include <QSignalSpy>
#include <QtTest>

using Pos = std::optional<std::pair<int, int>>;
// Lets the pair travel through the test table's columns as a QVariant. The alias is needed because
// the commas in the full type would split the macro's argument.
Q_DECLARE_METATYPE(Pos)

namespace {
// Runs the event loop while it waits, since the loopback replies and the queued work are delivered
// there. The condition is tested before the time, so one that already holds returns true without
// handling events. False means the time ran out.
bool until(const std::function<bool()> &done, int ms = 10000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Season 2 stands before season 1 in the text, so the page has to sort them. Episode 11 has no
// container extension and 22 has no title, which the request test uses for the default values. Two
// titles carry the series name in front, which the subtitles leave out.
const QByteArray kTwoSeasons = R"({"info":{"name":"Casa","plot":"Uma casa.","cast":"Ana, Bia","director":"Caio"},
 "episodes":{"2":[{"id":"21","episode_num":1,"title":"Casa - Volta","container_extension":"mkv"},
                  {"id":"22","episode_num":2},{"id":"23","episode_num":3},{"id":"24","episode_num":4,"title":"Fim"}],
             "1":[{"id":"11","episode_num":1,"title":"Casa - Piloto","info":{"duration":"00:45:00"}},
                  {"id":"12","episode_num":2}]}})";

// A test declares its Rig before the page state, so the state is destroyed first. That order is
// needed: the environment holds raw pointers to the preferences and the log, and functions that
// capture the rig.
struct Rig {
    ProviderPeer peer;
    AppLog log;
    std::unique_ptr<AppPrefs> prefs = std::make_unique<AppPrefs>(KvStore::inMemory());
    std::shared_ptr<const XtreamClient> client;
    QList<PlayRequest> played;
    bool noClient = false;

    // The peer starts before its list address is read. The list key is set before a test stores
    // history or marks, so that they are written and read under the same list.
    Rig() {
        peer.start();
        prefs->setListKey(QStringLiteral("L"));
        client = std::make_shared<const XtreamClient>(*XtreamLogin::fromUrl(peer.listUrl()));
    }
    // `noClient` is looked at when the page asks for the client, so a test sets it before open().
    // There is no catalogue, requests to the player are collected in `played`, and preloading does
    // nothing.
    DetailsEnv env() {
        DetailsEnv e;
        e.prefs = prefs.get();
        e.log = &log;
        e.client = [this] { return noClient ? nullptr : client; };
        e.catalog = [] { return nullptr; };
        e.openPlayer = [this](PlayRequest r) { played << r; };
        e.preloadSend = [](const QString &, qint64) {};
        e.preloadDrop = [] {};
        return e;
    }
    // start() runs here, so the page is already loading when the caller gets it. The cover is what
    // the play requests are later expected to show as their picture.
    std::unique_ptr<SeriesDetailsState> open(const QString &id = "7") {
        SeriesItem item;
        item.seriesId = id;
        item.name = QStringLiteral("Casa (2019)");
        item.cover = QStringLiteral("http://img/cover.jpg");
        auto s = std::make_unique<SeriesDetailsState>(item, env());
        s->start();
        return s;
    }
    // True after a failed load too; tests check failed() separately.
    static bool settled(const SeriesDetailsState &s) { return !s.loading(); }
};
} // namespace

class TestSeriesDetails : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { Strings::setLang(QStringLiteral("en")); }

    // `counts` holds the number of episodes per season, and all positions count from 0. With {3,
    // 2}, season 0 and episode 2 is the last of its season, so the next is {1, 0}.
    void nextEpisode_data() {
        QTest::addColumn<QList<int>>("counts");
        QTest::addColumn<int>("season");
        QTest::addColumn<int>("episode");
        QTest::addColumn<Pos>("next");
        QTest::newRow("same season") << QList<int>{3, 2} << 0 << 1 << Pos({0, 2});
        QTest::newRow("last of a season: first of the next") << QList<int>{3, 2} << 0 << 2 << Pos({1, 0});
        QTest::newRow("skips empty seasons") << QList<int>{1, 0, 0, 4} << 0 << 0 << Pos({3, 0});
        QTest::newRow("last of the last season") << QList<int>{3, 2} << 1 << 1 << Pos();
        // A season index outside the list, above or below, gives no next episode instead of
        // reading past the end.
        QTest::newRow("season out of range") << QList<int>{3} << 1 << 0 << Pos();
        QTest::newRow("negative season") << QList<int>{3} << -1 << 0 << Pos();
        QTest::newRow("only empty seasons after") << QList<int>{2, 0} << 0 << 1 << Pos();
    }
    void nextEpisode() {
        QFETCH(QList<int>, counts);
        QFETCH(int, season);
        QFETCH(int, episode);
        QFETCH(Pos, next);
        QCOMPARE(nextEpisodeAt(counts, season, episode), next);
    }

    void episodeValues_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<QString>("title");
        QTest::addColumn<std::optional<EpisodeMark>>("mark");
        QTest::addColumn<QString>("meta");
        QTest::addColumn<double>("progress");  // -1: no bar
        QTest::addColumn<bool>("watched");
        QTest::addColumn<QString>("shownTitle");
        using M = std::optional<EpisodeMark>;
        // The mark is a position, a duration and a watched flag, in milliseconds: 1200000 is 20
        // min and 2700000 is 45 min, so 25 min are left and the bar stands at about 0.44.
        QTest::newRow("resumable at 20 of 45") << "en" << 0 << "Pilot" << M(EpisodeMark{1200000, 2700000, false})
                                               << "45 min · 25 min left" << 1200000.0 / 2700000 << false << "Pilot";
        QTest::newRow("the same in Portuguese") << "pt" << 0 << "Pilot" << M(EpisodeMark{1200000, 2700000, false})
                                                << "45 min · faltam 25 min" << 1200000.0 / 2700000 << false << "Pilot";
        // 2565000 of 2700000 is 95 %. A watched episode shows its duration but no bar and no time
        // left. The empty title becomes "Episode 7" from the number set in the test body.
        QTest::newRow("watched to 95 %") << "en" << 0 << "" << M(EpisodeMark{2565000, 2700000, true}) << "45 min" << -1.0
                                         << true << "Episode 7";
        QTest::newRow("no mark, minutes 0") << "en" << 0 << "X" << M() << "" << -1.0 << false << "X";
        QTest::newRow("no mark, minutes from the info") << "en" << 52 << "X" << M() << "52 min" << -1.0 << false << "X";
        // A duration of 900 ms is no usable measurement, so the 30 minutes from the info are
        // shown.
        QTest::newRow("a mark shorter than a second") << "en" << 30 << "X" << M(EpisodeMark{0, 900, false}) << "30 min"
                                                      << -1.0 << false << "X";
        // The limit itself: a position of exactly 10000 ms doesn't count as started, so there is
        // no bar and no time left, though the measured hour is still shown.
        QTest::newRow("not past 10 s") << "en" << 0 << "X" << M(EpisodeMark{10000, 3600000, false}) << "1h" << -1.0
                                       << false << "X";
    }
    void episodeValues() {
        QFETCH(QString, lang);
        QFETCH(int, minutes);
        QFETCH(QString, title);
        QFETCH(std::optional<EpisodeMark>, mark);
        QFETCH(QString, meta);
        QFETCH(double, progress);
        QFETCH(bool, watched);
        QFETCH(QString, shownTitle);
        Strings::setLang(lang);
        Episode e;
        e.number = 7;
        e.title = title;
        e.minutes = minutes;
        const EpisodeDisplay d = episodeDisplay(e, mark, QStringLiteral("http://fallback"));
        // The language goes back to English before the comparisons, because a failing QCOMPARE
        // leaves the function at once and would leave Portuguese set for the tests after it.
        Strings::setLang(QStringLiteral("en"));
        QCOMPARE(d.meta, meta);
        // An absent progress becomes -1, the value the table uses for no bar.
        QCOMPARE(d.progress.value_or(-1.0), progress);
        QCOMPARE(d.watched, watched);
        QCOMPARE(d.title, shownTitle);
        QCOMPARE(d.image, QStringLiteral("http://fallback"));
    }

    // Padded to two digits; longer numbers are kept whole.
    void badges() {
        QCOMPARE(episodeBadge(7), QStringLiteral("EP 07"));
        QCOMPARE(episodeBadge(123), QStringLiteral("EP 123"));
    }

    // What the page shows for every shape of reply: it never fails to offer a way on.
    void oddReplies_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<int>("seasons");
        QTest::addColumn<QString>("label");
        QTest::newRow("two seasons keyed by text") << kTwoSeasons << false << 2 << "Watch T1:E1";
        // A reply that is not a JSON object counts as a failed load. An object without episodes,
        // as in the rows below, is a successful load with nothing to play.
        QTest::newRow("unknown id answers a list") << QByteArray("[]") << true << 0 << "Watch";
        QTest::newRow("not JSON") << QByteArray("<html>") << true << 0 << "Watch";
        QTest::newRow("an empty object") << QByteArray("{}") << false << 0 << "Watch";
        QTest::newRow("episodes an empty object, seasons missing")
            << QByteArray(R"({"seasons":[],"info":{},"episodes":{}})") << false << 0 << "Watch";
        QTest::newRow("episodes an empty list") << QByteArray(R"({"episodes":[]})") << false << 0 << "Watch";
        // A null episode number falls back to the place in the list, so the single episode is E1,
        // and the null title and extension don't remove it.
        QTest::newRow("null fields everywhere")
            << QByteArray(R"({"info":null,"episodes":{"1":[{"id":"5","episode_num":null,"title":null,"container_extension":null}]}})")
            << false << 1 << "Watch T1:E1";
        // Episode b names no season and is put in season 1, ahead of season 2, so the label is
        // T1:E3 although a comes first in the list.
        QTest::newRow("a plain list grouped by season")
            << QByteArray(R"({"episodes":[{"id":"a","season":2,"episode_num":1},{"id":"b","episode_num":3}]})") << false << 2
            << "Watch T1:E3";
        // The key "x" is read as season 0, which sorts before season 1. The page then offers
        // T0:E1.
        QTest::newRow("season keys that are no numbers and seasons 0 and 1")
            << QByteArray(R"({"episodes":{"x":[{"id":"z","episode_num":1}],"1":[{"id":"o","episode_num":1}]}})") << false << 2
            << "Watch T0:E1";
        // A season without episodes is left out, so there is no season to choose and no episode
        // row.
        QTest::newRow("a season of nothing but an empty object")
            << QByteArray(R"({"episodes":{"1":{}}})") << false << 0 << "Watch";
    }
    void oddReplies() {
        QFETCH(QByteArray, body);
        QFETCH(bool, failed);
        QFETCH(int, seasons);
        QFETCH(QString, label);
        Rig r;
        r.peer.setSeriesInfo("7", body);
        auto s = r.open();
        // Still loading: the reply can't have been handled, as the event loop hasn't run since
        // open().
        QVERIFY(s->loading());
        QVERIFY(until([&] { return Rig::settled(*s); }));
        QCOMPARE(s->failed(), failed);
        QCOMPARE(s->seasonLabels().size(), seasons);
        QCOMPARE(s->primaryLabel(), label);
        // The retry line and the episodes line appear just when they are of use: the first after a
        // failure, the second with at least one season.
        QCOMPARE(s->lineOrder().contains("retry"), failed);
        QCOMPARE(s->lineOrder().contains("episodes"), seasons > 0);
        // A failure writes one log event. An empty but valid reply writes none.
        QCOMPARE(r.log.events().size(), failed ? 1 : 0);
        if (failed) {
            QCOMPARE(r.log.events().first().kind, QStringLiteral("load_error"));
            QCOMPARE(r.log.events().first().where, QStringLiteral("series_info"));
        }
        // Without seasons the primary button opens no player.
        s->playPrimary();
        QCOMPARE(r.played.size(), seasons > 0 ? 1 : 0);
    }

    // A failed load: the retry button takes the focus after a frame; "Try
    // again" shows loading, asks for the primary button and loads again.
    void retryAfterFailure() {
        Rig r;
        // The fault applies to one request, so the first load gets status 500 and the second gets
        // the two seasons.
        r.peer.setFault("get_series_info", PeerFault::withStatus(500).once());
        r.peer.setSeriesInfo("7", kTwoSeasons);
        auto s = r.open();
        // Both spies are connected before the event loop runs again, so the focus requests that
        // follow the reply are counted.
        QSignalSpy retryFocus(s.get(), &SeriesDetailsState::focusRetryRequested);
        QSignalSpy watchFocus(s.get(), &SeriesDetailsState::focusWatchRequested);
        QVERIFY(until([&] { return s->failed(); }));
        QVERIFY(r.log.events().first().msg.startsWith("seriesInfo: "));
        QVERIFY(until([&] { return retryFocus.size() == 1; }));
        s->retry();
        // retry() is back in the loading state before it returns, which keeps the wait below from
        // ending on the old failure.
        QVERIFY(s->loading());
        QVERIFY(until([&] { return Rig::settled(*s) && watchFocus.size() == 1; }));
        QVERIFY(!s->failed());
        QCOMPARE(s->seasonLabels().size(), 2);
        // One request failed and one succeeded; the retry asked just once.
        QCOMPARE(r.peer.count("get_series_info"), 2);
    }

    // No list open: nothing asked, nothing failed, nothing to play.
    void withoutClient() {
        Rig r;
        // Set before open(), because the page asks for its client while loading.
        r.noClient = true;
        auto s = r.open();
        QVERIFY(until([&] { return Rig::settled(*s); }));
        QVERIFY(!s->failed());
        QVERIFY(!s->hasSeasons());
        // With no season there is nothing for the primary button to start, so it is shown as
        // inert.
        QVERIFY(s->primaryInert());
        QCOMPARE(r.peer.count("get_series_info"), 0);
        s->playPrimary();
        QVERIFY(r.played.isEmpty());
    }

    // Never watched: T1:E1 from 0 with the player asking. Continued at episode
    // 4 of season 2: that one from its position without asking, the page on
    // season 2 landing on episode 4 until an episode is played from the row.
    void resumeAndRequests() {
        Rig r;
        r.peer.setSeriesInfo("7", kTwoSeasons);
        {
            // This page lives in its own block and is gone before the history is written. The one
            // opened later reads the stored history from the start.
            auto s = r.open();
            QVERIFY(until([&] { return Rig::settled(*s); }));
            // season() is an index, so 0 is season 1. A preferred episode of -1 means that there
            // is none.
            QCOMPARE(s->season(), 0);
            QCOMPARE(s->preferEpisode(), -1);
            s->playPrimary();
            QCOMPARE(r.played.size(), 1);
            const PlayRequest &p = r.played.last();
            QCOMPARE(p.id(), QStringLiteral("11"));
            QCOMPARE(p.posMs(), 0);
            QVERIFY(p.ask());
            QCOMPARE(p.title(), QStringLiteral("Casa"));
            QCOMPARE(p.subtitle(), QStringLiteral("T1:E1 · Piloto"));
            QCOMPARE(p.image(), QStringLiteral("http://img/cover.jpg"));
            // Episode 11 came without a container extension, so its address ends in mp4.
            QVERIFY(p.url().endsWith(QStringLiteral("/series/viewer/s3cret/11.mp4")));
        }
        // 12 minutes into 40. Episode 24 is the last one of season 2, which also leaves it without
        // a next episode.
        WatchEntry h;
        h.kind = QStringLiteral("episode");
        h.id = QStringLiteral("24");
        h.seriesId = QStringLiteral("7");
        h.posMs = 720000;
        h.durMs = 2400000;
        syncWait(r.prefs->saveHistory(h));
        // A resumable mark for episode 21, at 10 of 40 minutes. It has no history entry of its
        // own, so the resume point stays at 24.
        syncWait(r.prefs->saveEpisodeMark(QStringLiteral("7"), QStringLiteral("21"), false, 2400000, 600000));
        auto s = r.open();
        QVERIFY(until([&] { return Rig::settled(*s); }));
        QCOMPARE(s->primaryLabel(), QStringLiteral("Continue T2:E4"));
        // Index 1 is season 2 and index 3 is episode 4, the one with id 24.
        QCOMPARE(s->season(), 1);
        QCOMPARE(s->initialEpisode(), 3);
        QCOMPARE(s->preferEpisode(), 3);
        s->playPrimary();
        // Copied, because playFromRow() below appends to `played`, and a reference into the list
        // might not survive that.
        const PlayRequest p = r.played.last();
        QCOMPARE(p.id(), QStringLiteral("24"));
        QCOMPARE(p.posMs(), 720000);
        QVERIFY(!p.ask());
        QCOMPARE(p.subtitle(), QStringLiteral("T2:E4 · Fim"));
        // next() gives a function, and the second call runs it. The following episode is worked
        // out at that moment and may be absent.
        QVERIFY(!p.next()());  // the last episode of the last season

        // From the row, episode 1 of season 2: asks, starts at 0, queues episode 2.
        s->playFromRow(0);
        const PlayRequest q = r.played.last();
        QCOMPARE(q.id(), QStringLiteral("21"));
        QVERIFY(q.ask());
        // Episode 21 has a mark at 600000, yet a start from the row begins at 0 and leaves the
        // question to the player.
        QCOMPARE(q.posMs(), 0);
        QVERIFY(q.url().endsWith(QStringLiteral("/21.mkv")));
        const auto next = q.next()();
        QVERIFY(next);
        QCOMPARE(next->id(), QStringLiteral("22"));
        // Episode 22 has no title, so the subtitle is the season and episode alone, without the
        // separator.
        QCOMPARE(next->subtitle(), QStringLiteral("T2:E2"));
        QVERIFY(!next->ask());
        // Playing from the row ends the preference for episode 4, and the row then starts at its
        // first episode.
        QCOMPARE(s->preferEpisode(), -1);
        QCOMPARE(s->initialEpisode(), 0);

        // The next one of the last episode of season 1 is the first of season 2,
        // starting at its resumable mark.
        const auto last1 = s->request(0, 1);
        const auto n = last1->next()();
        QCOMPARE(n->id(), QStringLiteral("21"));
        // Unlike the start from the row, moving on to the same episode takes its mark of 10
        // minutes as the position.
        QCOMPARE(n->posMs(), 600000);

        // A history entry without a stored mark makes a mark, not watched.
        const auto mark = episodeMarkOf(*r.prefs, QStringLiteral("7"), QStringLiteral("24"));
        QCOMPARE(mark, (EpisodeMark{720000, 2400000, false}));
        // episodes() lists the season shown, here season 2. The 2400000 ms are 40 min, and with 12
        // of them played 28 are left.
        QCOMPARE(s->episodes().at(3).toMap().value("meta").toString(), QStringLiteral("40 min · 28 min left"));

        // Indices that are not there give nothing.
        QVERIFY(!s->request(5, 0));
        QVERIFY(!s->request(0, 9));
    }

    // A history entry whose episode is gone: no resume point.
    void resumeOfAMissingEpisode() {
        Rig r;
        r.peer.setSeriesInfo("7", kTwoSeasons);
        WatchEntry h;
        h.kind = QStringLiteral("episode");
        // Neither season has an episode 99. The page then behaves as for a series never watched
        // and offers the first episode.
        h.id = QStringLiteral("99");
        h.seriesId = QStringLiteral("7");
        h.posMs = 720000;
        syncWait(r.prefs->saveHistory(h));
        auto s = r.open();
        QVERIFY(until([&] { return Rig::settled(*s); }));
        QVERIFY(!s->resume());
        QCOMPARE(s->primaryLabel(), QStringLiteral("Watch T1:E1"));
    }

    // Leaving while the info is on its way: nothing is applied.
    void leavingDuringTheLoad() {
        Rig r;
        // The reply is held back for 300 ms, so dispose() runs while the request is still open.
        r.peer.setFault("get_series_info", PeerFault::of(PeerFault::Slow, 300));
        auto s = r.open();
        s->dispose();
        // Twice the delay, with events handled meanwhile, so the late reply has time to arrive.
        // Without this wait the checks would pass before there was anything to ignore.
        QTest::qWait(600);
        QVERIFY(!s->info());
        QVERIFY(!s->failed());
    }
};

// Runs on a core application without a display: the page state is tested here without its view.
QTEST_GUILESS_MAIN(TestSeriesDetails)
#include "test_series_details.moc"
