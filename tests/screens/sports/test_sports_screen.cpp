// The sports screen's state over the loopback panel's "/sports" replies on
// the fake clock: the feed polled only while the screen is seen (resumed after
// the first frame, suspended while covered or paused, the same service when
// uncovered), the rows and the hero, errors and refresh, the guide requests of
// the sports channels (20 of them, 3 at a time, once each), the leagues
// dialog and "Where to watch".

#include "base/clock.h"
#include "base/latch.h"
#include "panel/panel_fixture.h"
#include "screens/sports/sports_screen_state.h"
#include "support/sync_wait.h"
#include "ui/kit/fake_dialogs.h"
#include "ui/kit/ui_strings.h"

#include <QtTest>

using nlohmann::ordered_json;

namespace {
const ordered_json kHome = {{"op", "home"}};

// A null score, null broadcasts or an empty detail leaves its key out of the object instead of
// sending a null. The default {} for broadcasts is such a null, so match("b", "scheduled",
// nullptr) has neither score nor broadcasters. Every match shares one date, which the stale-feed
// check relies on.
ordered_json match(const std::string &id, const std::string &status, ordered_json score, ordered_json broadcasts = {},
                   const std::string &detail = "") {
    ordered_json m = {{"id", id},
                      {"league", "premier-league"},
                      {"status", status},
                      {"date", "2026-01-01T18:30:00Z"},
                      {"home", {{"name", "Home " + id}}},
                      {"away", {{"name", "Away " + id}}}};
    if (!score.is_null()) m["score"] = std::move(score);
    if (!broadcasts.is_null()) m["broadcasts"] = std::move(broadcasts);
    if (!detail.empty()) m["statusDetail"] = detail;
    return m;
}

// The overlaps are deliberate: "a" is both live and today, "b" both today and upcoming. The screen
// has to drop "a" from the day row but keep "b" in both of its rows.
ordered_json feed() {
    return {{"live", ordered_json::array({match("a", "live", {{"home", 1}, {"away", 0}}, {"Arena 1"}, "62'")})},
            {"today", ordered_json::array({match("a", "live", nullptr), match("b", "scheduled", nullptr),
                                           match("c", "finished", {{"home", 2}, {"away", 2}})})},
            {"upcoming", ordered_json::array({match("b", "scheduled", nullptr), match("d", "scheduled", nullptr)})}};
}

// The ttl is in seconds while the fake clock advances in milliseconds, so the next poll falls due
// after advance(60000).
const ordered_json kFresh = {{"ttl", 60}, {"fetchedAt", "2026-01-01T00:00:00Z"}};

// With guide false the guide channel id stays empty, and the screen must then not ask for that
// channel's guide.
LiveStream live(int id, const QString &name, const QString &cat, bool guide = true) {
    LiveStream s;
    s.streamId = QString::number(id);
    s.name = name;
    s.categoryId = cat;
    if (guide) s.epgChannelId = "e" + s.streamId;
    return s;
}
} // namespace

// Each test drives a real screen state against a scripted panel and a fake clock. The
// environment's callbacks read the members below at call time, so changing the filters, catalogue
// or build in mid-test affects a screen that already exists, though its rows follow only after
// rebuild().
class TestSportsScreen : public QObject {
    Q_OBJECT
    std::unique_ptr<FakeClockGuard> m_clock;
    std::unique_ptr<FakeDialogs> m_dialogs;
    std::unique_ptr<PanelFixture> m_panel;
    std::shared_ptr<Catalog> m_catalog;
    LiveBuildPtr m_build;
    SportsFilters m_filters;
    // Stream ids in the order they were asked for, repeats included, so comparing its size with
    // that of a set of it reveals a double request.
    QStringList m_epgAsked;
    int m_epgInFlight = 0;
    // The highest number of guide requests under way at once since init(), which shows whether the
    // limit of 3 was kept.
    int m_epgMost = 0;
    // Read when a request finishes, not when it starts, so a test may set it while requests are
    // still sleeping.
    bool m_epgFails = false;
    QStringList m_opened;

    // Counts requests of every op, as the home feed, a league's matches and the league list share
    // this path.
    int asked() const { return m_panel->peer.count("/sports"); }
    // Only "op" of the query decides whether the script applies. Tests that care about league,
    // range or days must look at the recorded call. Calling it again for the same op changes what
    // later polls receive.
    void reply(const ordered_json &query, const ordered_json &body) {
        m_panel->peer.scriptWhen(0, "/sports", "op", query["op"], PanelScript::reply(body));
    }
    // Callbacks waiting for a frame run first, then the events they queued, so a poll started by
    // the first frame can get under way.
    void frame() {
        m_clock->clock.flushFrames();
        QCoreApplication::processEvents();
    }
    // Waits for the feed's request under way, if any, to be answered.
    void settle(SportsScreenState &st) {
        // The call count can rise before the reply has been handled, so tests settle before
        // reading rows. A failed QVERIFY here leaves only this helper: the test is marked failed
        // but its body goes on.
        QVERIFY(pumpUntil([&] { return !st.busy(); }));
        QCoreApplication::processEvents();
    }

    // A catalogue whose first category is a sports one with `count` channels;
    // the first two have no guide channel id.
    void channels(int count) {
        std::vector<LiveStream> streams;
        // Ids run from 1000, so channel i is "Arena i" with stream id 1000 + i, and guide ids
        // start at 1002.
        for (int i = 0; i < count; ++i) streams.push_back(live(1000 + i, "Arena " + QString::number(i), "1", i >= 2));
        // A channel outside the sports category, which must not show up in the row or its counts.
        streams.push_back(live(5000, "Rede Sol", "2"));
        m_build = std::make_shared<const LiveBuild>(LiveGroups::build(streams, {"HD"}, true));
        m_catalog = std::make_shared<Catalog>();
        m_catalog->set(CatalogPart::liveCats, std::make_shared<const std::vector<Category>>(
                                                   std::vector<Category>{{"1", "BR | Esportes"}, {"2", "Variedades"}}));
    }

    std::unique_ptr<SportsScreenState> screen() {
        SportsScreenEnv env;
        env.panel = m_panel->client.get();
        env.catalog = [this] { return m_catalog; };
        env.build = [this] { return m_build; };
        env.filters = [this] { return m_filters; };
        // The profile is constant here; the effect of changing it is covered by the tests of the
        // memoised list.
        env.profileId = [] { return QStringLiteral("main"); };
        env.qualityTags = [] { return QStringList{"HD"}; };
        env.hasClient = [] { return true; };
        // The id is taken by value because it is used again after the suspension. The captured
        // pointer lives in the lambda object and not in the coroutine's frame, so the environment
        // has to outlive any request still sleeping.
        env.shortEpg = [this](QString id, int limit) -> QCoro::Task<std::vector<ordered_json>> {
            m_epgAsked << id;
            // Counted before the first suspension, so requests started by setUp() are visible as
            // soon as it returns.
            m_epgMost = std::max(m_epgMost, ++m_epgInFlight);
            // The wait runs on the fake clock: a request stays in flight until a test advances
            // time by a second.
            co_await sleepMs(1000);
            // Released before the possible throw, so a failed request does not count as being in
            // flight for ever.
            --m_epgInFlight;
            if (m_epgFails) throw std::runtime_error("down");
            const qint64 now = Clock::get().nowSecs();
            std::vector<ordered_json> rows;
            // Half-hour programmes back to back, the first already on air. With i = 0 it began 600
            // seconds ago and ends in 1200, and with i = 1 it runs from 1200 to 3000 seconds
            // ahead.
            for (int i = 0; i < limit; ++i)
                rows.push_back({{"start_timestamp", now - 600 + i * 1800}, {"stop_timestamp", now + 1200 + i * 1800},
                                {"title", ("On " + id + " #" + QString::number(i)).toStdString()}});
            co_return rows;
        };
        env.openLive = [this](const QString &key, QQuickItem *) { m_opened << key; };
        // A constant keeps anything that draws on it repeatable from run to run.
        env.random = [] { return 0.0; };
        // The tests call appPaused() and appResumed() themselves, so the real application state
        // must not interfere.
        env.followApplication = false;
        return std::make_unique<SportsScreenState>(std::move(env));
    }

private slots:
    // The clock goes in first, so what is created after it already runs on fake time. Every test
    // starts unlocked, with a fresh home feed scripted and no catalogue; tests that need channels
    // call channels() before setUp().
    void init() {
        m_clock = std::make_unique<FakeClockGuard>();
        m_dialogs = std::make_unique<FakeDialogs>();
        m_panel = std::make_unique<PanelFixture>(QList<bool>{true});
        Strings::setLang("en");
        m_catalog.reset();
        m_build.reset();
        m_filters = SportsFilters{};
        m_filters.unlocked = true;
        m_epgAsked.clear();
        m_epgInFlight = m_epgMost = 0;
        m_epgFails = false;
        m_opened.clear();
        reply(kHome, sportsReply(feed(), kFresh));
    }
    // Torn down in the reverse order of init(), so the panel and its client are gone before the
    // fake clock is removed.
    void cleanup() {
        m_panel.reset();
        m_dialogs.reset();
        m_clock.reset();
    }

    void pollsOnlyWhileSeen() {
        auto st = screen();
        st->setUp();
        // Kept to prove later that covering the screen suspends this very service instead of
        // replacing it.
        SportsService *service = st->service();
        QVERIFY(service);
        QCoreApplication::processEvents();
        QCOMPARE(asked(), 0);  // not before the first frame
        frame();
        QVERIFY(pumpUntil([&] { return asked() == 1; }));
        settle(*st);
        QCOMPARE(st->liveMatches()->count(), 1);

        // Covered: suspended, nothing polled however long.
        st->coverPushed();
        QVERIFY(!service->active());
        // Ten minutes is ten times the ttl, so a poll that was still scheduled would surely show.
        m_clock->clock.advance(600000);
        QCoreApplication::processEvents();
        QCOMPARE(asked(), 1);
        // Uncovered: the same service polls again at once (its time has come).
        st->coverPopped();
        QCOMPARE(st->service(), service);
        QVERIFY(pumpUntil([&] { return asked() == 2; }));
        settle(*st);
        // Then on the feed's ttl.
        m_clock->clock.advance(59000);
        QCoreApplication::processEvents();
        QCOMPARE(asked(), 2);
        m_clock->clock.advance(1000);
        QVERIFY(pumpUntil([&] { return asked() == 3; }));
        settle(*st);

        // In the background, then back.
        st->appPaused();
        m_clock->clock.advance(600000);
        QCoreApplication::processEvents();
        QCOMPARE(asked(), 3);
        st->appResumed();
        // The ttl ran out during the pause, so resuming asks without any further advance of the
        // clock.
        QVERIFY(pumpUntil([&] { return asked() == 4; }));
        settle(*st);

        // Gone: no more polls, the service disposed.
        st->dispose();
        QVERIFY(service->disposed());
        m_clock->clock.advance(600000);
        QCoreApplication::processEvents();
        QCOMPARE(asked(), 4);
    }

    void rowsAndHero() {
        auto st = screen();
        st->setUp();
        frame();
        QVERIFY(pumpUntil([&] { return asked() == 1; }));
        settle(*st);
        // The live match once, in the live row; the rest of the day after it; upcoming as it comes.
        QCOMPARE(st->liveMatches()->count(), 1);
        // Today holds "a", "b" and "c". "a" is already in the live row, which leaves "b" and "c".
        QCOMPARE(st->dayMatches()->count(), 2);
        QCOMPARE(st->upcomingMatches()->count(), 2);
        QCOMPARE(st->liveTitle(), QString("Live now"));
        QCOMPARE(st->dayTitle(), QString("Game schedule"));
        QVERIFY(!st->showEmpty());
        const QVariantMap a = st->liveMatches()->data(st->liveMatches()->index(0), SportsCardModel::CardRole).toMap();
        QCOMPARE(a.value("detail").toString(), QString("62'"));
        QCOMPARE(a.value("status").toString(), QString("Live"));
        QVERIFY(a.value("lit").toBool());
        // The score is 1 to 0, so the home side is marked as leading.
        QVERIFY(a.value("home").toMap().value("lead").toBool());
        QCOMPARE(a.value("broadcasts").toString(), QString("Arena 1"));
        QCOMPARE(a.value("league").toString(), QString("Premier League"));
        const QVariantMap b = st->dayMatches()->data(st->dayMatches()->index(0), SportsCardModel::CardRole).toMap();
        // "b" has neither score nor broadcasters, so the card shows a dash and a prompt in their
        // places.
        QCOMPARE(b.value("home").toMap().value("score").toString(), QString("–"));
        QCOMPARE(b.value("broadcasts").toString(), QString("View details"));
        const QVariantMap c = st->dayMatches()->data(st->dayMatches()->index(1), SportsCardModel::CardRole).toMap();
        QVERIFY(!c.value("home").toMap().value("lead").toBool());  // a tie: neither leads
        QVERIFY(!c.value("away").toMap().value("lead").toBool());
        QCOMPARE(st->statusLine().startsWith("Updated "), true);
        QVERIFY(!st->stale());

        // The hero: the live match, until an upcoming card takes the focus.
        QCOMPARE(st->hero().value("id").toString(), QString("a"));
        // Two signals keep focus changes cheap: moving the focus announces only the hero, while
        // the signal for the rows must stay silent.
        QSignalSpy heroes(st.get(), &SportsScreenState::heroChanged);
        QSignalSpy changes(st.get(), &SportsScreenState::changed);
        st->focusMatch("d");
        QCOMPARE(st->hero().value("id").toString(), QString("d"));
        QCOMPARE(heroes.count(), 1);
        QCOMPARE(changes.count(), 0);  // the rows are left alone

        // Stale: the live row's title, the live status and detail change.
        reply(kHome, sportsReply(feed(), {{"ttl", 60}, {"stale", true}}));
        // The scripted stale reply carries no fetchedAt, hence the unknown update time in the
        // status line checked below.
        m_clock->clock.advance(60000);
        QVERIFY(pumpUntil([&] { return asked() == 2; }));
        settle(*st);
        QVERIFY(st->stale());
        QCOMPARE(st->liveTitle(), QString("Games with delayed data"));
        const QVariantMap late = st->liveMatches()->data(st->liveMatches()->index(0), SportsCardModel::CardRole).toMap();
        QCOMPARE(late.value("status").toString(), QString("Data delayed"));
        QVERIFY(!late.value("lit").toBool());
        // A minute such as 62' means nothing in delayed data, so the match's date takes its place.
        // The first day match is "b", not "a", but comparing with it works because match() gives
        // both the same date.
        QCOMPARE(late.value("detail").toString(), SportsScreenState::matchDate(st->dayList().first()));
        QVERIFY(st->statusLine().startsWith("Data delayed · Updated at an unknown time"));
    }

    void emptyFeedAndFightCards() {
        // The "upcoming" list is left out altogether, and a missing list has to count as empty
        // like the two present ones.
        reply(kHome, sportsReply({{"live", ordered_json::array()}, {"today", ordered_json::array()}}, kFresh));
        reply({{"op", "ufc.events"}},
              sportsReply(ordered_json::array({{{"name", "UFC 300"}, {"fights", {{{"a", "X"}, {"b", "Y"}}}}}}), kFresh));
        auto st = screen();
        st->setUp();
        frame();
        QVERIFY(pumpUntil([&] { return asked() == 1; }));
        settle(*st);
        QVERIFY(st->showEmpty());
        QCOMPARE(st->hero().isEmpty(), true);
        // Choosing a league asks for its own feed at once, without waiting for the home feed's
        // ttl.
        st->pickLeague("ufc", "ufc", "UFC");
        QCOMPARE(st->kicker(), QString("UFC"));
        QVERIFY(pumpUntil([&] { return asked() == 2; }));
        settle(*st);
        QVERIFY(!st->showEmpty());
        // Fight events fill their own list instead of the match rows, and they alone are enough to
        // end the empty state.
        QCOMPARE(st->fightCards().size(), 1);
        // The scripted event has a name and fights but no date.
        QCOMPARE(st->fightCards().first().toMap().value("when").toString(), QString("Time unavailable"));
        QCOMPARE(m_panel->peer.callsTo("/sports").last().data.value("op", ""), "ufc.events");
        // All games: back to the home feed, no league.
        st->showAll();
        QVERIFY(!st->hasLeague());
        QVERIFY(pumpUntil([&] { return asked() == 3; }));
        QCOMPARE(m_panel->peer.callsTo("/sports").last().data.value("op", ""), "home");
    }

    void errorsAndRefresh() {
        reply(kHome, panelErrorReply("rate_limited"));
        auto st = screen();
        st->setUp();
        frame();
        QVERIFY(pumpUntil([&] { return asked() == 1; }));
        settle(*st);
        QCOMPARE(st->errorText(), QString("Too many requests. Please wait before refreshing."));
        // While the rate limit holds, a manual refresh is refused on the client side and never
        // reaches the panel.
        QVERIFY(!st->canRefresh());
        st->refresh();  // not allowed yet: nothing asked
        QCoreApplication::processEvents();
        QCOMPARE(asked(), 1);

        reply(kHome, panelErrorReply("disabled"));
        // After an error, polling goes on by itself: a minute is enough after the rate limit, and
        // the quarter of an hour below is enough after "disabled". The test does not pin down the
        // earliest moment of either.
        m_clock->clock.advance(60000);
        QVERIFY(pumpUntil([&] { return asked() == 2; }));
        settle(*st);
        QCOMPARE(st->errorText(), QString("Sports temporarily disabled."));

        reply(kHome, sportsReply(feed(), kFresh));
        m_clock->clock.advance(900000);
        QVERIFY(pumpUntil([&] { return asked() == 3; }));
        settle(*st);
        // A good reply clears the earlier error as well as filling the rows.
        QCOMPARE(st->errorText(), QString());
        QCOMPARE(st->liveMatches()->count(), 1);
        QCOMPARE(SportsScreenState::sportsError("unavailable"), QString("Could not update games. Try again."));
    }

    void guidesOfTheSportsChannels() {
        channels(40);
        auto st = screen();
        st->setUp();
        QCOMPARE(st->sportsChannelList().size(), 40);
        // The row shows all 40 channels, while guides are asked for only the first 20 of them.
        QCOMPARE(st->channelCards()->count(), 40);
        // Of the first 20, the two without a guide channel id are never asked for.
        QCOMPARE(m_epgAsked.size(), 3);
        // 18 requests, 3 at a time and a second each, need six rounds; ten leave some slack.
        // Events are processed between the steps so that finished requests can start the next
        // ones.
        for (int i = 0; i < 10; ++i) {
            m_clock->clock.advance(1000);
            QCoreApplication::processEvents();
        }
        QTRY_COMPARE(m_epgAsked.size(), 18);
        QTRY_COMPARE(st->inFlight(), 0);
        QCOMPARE(m_epgMost, 3);
        QCOMPARE(QSet<QString>(m_epgAsked.begin(), m_epgAsked.end()).size(), 18);
        // 1000 and 1001 have no guide id, and 1020 is the twenty-first channel, just past the
        // limit.
        QVERIFY(!m_epgAsked.contains("1000") && !m_epgAsked.contains("1001") && !m_epgAsked.contains("1020"));
        const auto card = [&](int i) { return st->channelCards()->data(st->channelCards()->index(i), SportsCardModel::CardRole).toMap(); };
        QCOMPARE(card(0).value("now").toString(), QString("No guide for this channel"));
        QCOMPARE(card(2).value("now").toString(), QString("On 1002 #0"));
        // The programme on air ends 1200 seconds after the guide was answered, which is 20
        // minutes.
        QCOMPARE(card(2).value("left").toString(), QString("20 min"));
        // The card shows the category in upper case, though the catalogue says "BR | Esportes".
        QCOMPARE(card(2).value("category").toString(), QString("BR | ESPORTES"));
        QCOMPARE(st->channelCards()->data(st->channelCards()->index(2), SportsCardModel::KeyRole).toString(),
                 "sports-channel-" + st->sportsChannelList()[2]->key);

        // Covered and back: nothing asked again; the memo is not worked out again.
        const int builds = st->channelMemo().builds();
        st->coverPushed();
        st->rebuild();
        st->coverPopped();
        QCoreApplication::processEvents();
        QCOMPARE(m_epgAsked.size(), 18);
        QCOMPARE(st->channelMemo().builds(), builds);

        // A card opens its channel only while it is still a sports channel.
        const QString key = st->sportsChannelList()[5]->key;
        st->openChannel(key);
        QCOMPARE(m_opened, QStringList{key});
        m_filters.hiddenIds = {"1"};
        // The filters changed without a rebuild, so the card is still on screen. Opening therefore
        // has to check the current filters and not trust the row.
        st->openChannel(key);
        QCOMPARE(m_opened.size(), 1);
        st->rebuild();
        QCOMPARE(st->channelCards()->count(), 0);
    }

    void failedGuidesAreNotAskedAgain() {
        channels(5);
        m_epgFails = true;
        auto st = screen();
        st->setUp();
        // Five channels, less the two without a guide id, give exactly three requests, all started
        // at once.
        QCOMPARE(m_epgAsked.size(), 3);
        m_clock->clock.advance(1000);
        QTRY_COMPARE(st->inFlight(), 0);
        QTRY_COMPARE(m_epgAsked.size(), 3);
        // The failed requests are finished and slots are free, so a failure that was not
        // remembered would be asked again here.
        st->rebuild();
        QCOMPARE(m_epgAsked.size(), 3);
        QVERIFY(st->guide().isEmpty());
        // No catalogue: no channel row, nothing asked.
        m_catalog.reset();
        st->rebuild();
        QCOMPARE(st->channelCards()->count(), 0);
    }

    void whereToWatch() {
        channels(3);
        auto st = screen();
        st->setUp();
        frame();
        QVERIFY(pumpUntil([&] { return asked() == 1; }));
        settle(*st);
        // Index 1 is "Arena 1", the broadcaster named by match "a". The dialog answers with the
        // channel's key, not its name.
        const QString arena1 = st->sportsChannelList()[1]->key;

        // Choosing the channel: the live screen opens on it.
        m_dialogs->answer("where-to-watch", arena1);
        // The answer is scripted before the dialog opens, so the dialog is answered as it appears.
        st->selectMatch("a");
        QTRY_COMPARE(m_opened, QStringList{arena1});
        // This local hides the member function asked(). It refers into the list of requests, so it
        // is read only before the next dialog adds to that list.
        const DialogRequest &asked = m_dialogs->asked.last();
        QCOMPARE(asked.properties.value("title").toString(), QString("Home a × Away a"));
        QCOMPARE(asked.properties.value("broadcasts").toString(), QString("Arena 1"));
        QVERIFY(!asked.properties.value("noChannel").toBool());
        const QVariantList buttons = asked.properties.value("channels").toList();
        QCOMPARE(buttons.size(), 1);
        QCOMPARE(buttons.first().toMap().value("label").toString(), QString("Open channel · Arena 1"));
        QCOMPARE(st->hero().value("id").toString(), QString("a"));

        // Hidden while the dialog was open: it only closes.
        st->selectMatch("a");
        // No answer is scripted this time, so the dialog stays open and the filters can change
        // underneath it.
        QTRY_COMPARE(m_dialogs->waiting(), QStringList{"where-to-watch"});
        m_filters.hiddenIds = {"1"};
        m_dialogs->answer("where-to-watch", arena1);
        QTRY_VERIFY(m_dialogs->waiting().isEmpty());
        // The channel was on offer when the dialog opened but is hidden when the answer arrives,
        // so the count stays at the one opened earlier.
        QCOMPARE(m_opened.size(), 1);

        // No broadcasters: both texts.
        m_dialogs->answer("where-to-watch", QVariant());
        // An empty answer stands for closing the dialog without a choice, and "b" has no
        // broadcasters to match.
        st->selectMatch("b");
        QTRY_VERIFY(m_dialogs->waiting().isEmpty());
        QCOMPARE(m_dialogs->asked.last().properties.value("broadcasts").toString(), QString("Broadcasters not provided"));
        QVERIFY(m_dialogs->asked.last().properties.value("noChannel").toBool());
    }

    void leagues() {
        // Malformed parts must be skipped without losing the rest: the entry with a numeric slug
        // and the "nba" value that is not a list drop out, leaving La Liga and UFC.
        reply({{"op", "sports"}},
              sportsReply({{"football", {{{"slug", "la-liga"}, {"name", "La Liga"}}, {{"slug", 3}, {"name", "bad"}}}},
                           {"nba", "not a list"},
                           {"ufc", {{{"slug", "ufc"}, {"name", "UFC"}}}}}));
        reply({{"op", "football.matches"}}, sportsReply(ordered_json::array({match("x", "scheduled", nullptr)}), kFresh));
        auto st = screen();
        st->setUp();
        frame();
        QVERIFY(pumpUntil([&] { return asked() == 1; }));
        settle(*st);
        st->focusMatch("d");
        st->openLeagues();
        QTRY_VERIFY(!st->leaguesPending());
        QCOMPARE(st->leagueEntries().size(), 2);
        QCOMPARE(st->leagueEntries().first().toMap().value("label").toString(), QString("La Liga · View games"));
        m_dialogs->answer("leagues", st->leagueEntries().first());
        QTRY_COMPARE(st->league(), QString("La Liga"));
        // The three requests are the home feed, the league list and the matches of the chosen
        // league.
        QVERIFY(pumpUntil([&] { return asked() == 3; }));
        const ordered_json sent = m_panel->peer.callsTo("/sports").last().data;
        QCOMPARE(sent.value("op", ""), "football.matches");
        QCOMPARE(sent.value("league", ""), "la-liga");
        QCOMPARE(sent.value("range", ""), "upcoming");
        QCOMPARE(sent.value("days", 0), 7);
        settle(*st);
        QCOMPARE(st->dayTitle(), QString("La Liga"));
        QCOMPARE(st->dayMatches()->count(), 1);
        // The league's feed holds only "x", so the selection survives even though its match is no
        // longer listed.
        QCOMPARE(st->selected(), std::optional<QString>("d"));  // kept when a league is chosen

        // The list can't be had: the service's error or the dialog's own text.
        reply({{"op", "sports"}}, panelErrorReply(""));
        // A second screen starts without a loaded league list. It is given no frame, so opening
        // the leagues has to work before feed polling begins.
        auto other = screen();
        other->setUp();
        other->openLeagues();
        QTRY_VERIFY(!other->leaguesPending());
        // The panel's error code is empty, yet the user must still get some text.
        QVERIFY(!other->leaguesError().isEmpty());
    }

    void texts() {
        // A slug is recognised whatever its case and may have a display name of its own; in the
        // next check the dashes simply become blanks.
        QCOMPARE(SportsScreenState::leagueName("Serie-A-Italia"), QString("Serie A · Itália"));
        QCOMPARE(SportsScreenState::leagueName("Copa-Do-Brasil"), QString("Copa Do Brasil"));
        // Empty input must give a readable placeholder, as a feed may name a match before its
        // teams or time are known.
        QCOMPARE(SportsScreenState::teamName({}), QString("To be decided"));
        QCOMPARE(SportsScreenState::matchDate({}), QString("Time to be decided"));
    }
};

// Unlike the channel tests, this one runs with a GUI application where Qt GUI is linked, as the
// screen's interface refers to Qt Quick items.
QTEST_MAIN(TestSportsScreen)
#include "test_sports_screen.moc"
