/*
 * Tests sports replies in two ways: parsed directly into matches, logos, status keys and UFC
 * events, and through a running service that polls, backs off, caches and shuts down. The service
 * tests create a fake clock first, then a Sports that scripts the panel's replies by op, and move
 * time by hand to when a poll falls due. Gated scripts hold a reply back, so that another call, a
 * suspend or a dispose can happen while its request is in flight. Replies still travel through the
 * event loop, so a test must pump or syncWait before it compares results.
 */
#include "base/clock.h"
#include "panel/sports_service.h"
#include "panel_fixture.h"
#include "support/sync_wait.h"

#include <QSignalSpy>
#include <QtTest>

#include <deque>

using nlohmann::ordered_json;

namespace {
// The double braces matter: the JSON library turns a list of pairs with text keys into an object,
// so this is {"op": "home"} and reply() can look up query["op"].
const ordered_json kHome = {{"op", "home"}};
const ordered_json kLeaguesQuery = {{"op", "sports"}};

// A side of a match in the panel's shape. The logo goes in as given, relative or absolute, because
// resolving it is the parser's work.
ordered_json team(const std::string &name, const std::string &logo) { return {{"name", name}, {"logo", logo}}; }

// Mixes good and malformed values so that one parse covers many rules. The channel list refers to
// matches by id, once as the number 42 and otherwise as the text "m1"; it also has a blank channel
// name and a matchIds that is a text instead of a list. Tests that just need a valid home reply
// use it too, and rely on it giving one live match.
ordered_json homeData() {
    return {{"live", ordered_json::array({{{"id", "m1"},
                                           {"league", " Serie A "},
                                           {"status", "LIVE"},
                                           {"date", "2026-01-01T18:30:00Z"},
                                           {"home", team("Alfa", "/img/a.png")},
                                           {"away", team("Beta", "http://cdn.example/b.png")},
                                           {"score", {{"home", 2}, {"away", 1.5}}},
                                           {"broadcasts", {"Sol HD", " ", 7, "Sol HD"}}}})},
            {"today", ordered_json::array({{{"id", 42},
                                            {"status", "scheduled"},
                                            {"date", "not a date"},
                                            {"home", team("Gama", "https://logos.example/g.png")},
                                            {"away", "nobody"},
                                            {"score", {{"home", "3"}}}},
                                           "not a match"})},
            {"upcoming", "not a list"},
            {"channels", ordered_json::array({{{"channel", " Arena "}, {"matchIds", {42, "m1"}}},
                                              {{"channel", "Sol HD"}, {"matchIds", {"m1"}}},
                                              {{"channel", ""}, {"matchIds", {42}}},
                                              {{"channel", "Rede"}, {"matchIds", "m1"}}})}};
}

// A service over one http base (never asked: https only) and one https base.
struct Sports {
    // Members are built in declaration order, so panel and randoms exist before the service that
    // gets the client pointer and a callback into this object. On destruction the service goes
    // first. Keep service declared last.
    Sports() : panel({false, true}), service(panel.client.get(), [this] { return nextRandom(); }) {}
    // Supplies the service's jitter. Queued numbers are used up in order; an empty queue gives 0,
    // so tests that queue none see exact delays such as 60000 ms.
    double nextRandom() {
        if (randoms.empty()) return 0;
        const double r = randoms.front();
        randoms.pop_front();
        return r;
    }
    // Scripts base 1, the https one, for requests whose op matches; the query's other keys play no
    // part in the match. Tests call it again with the same op to change the next answer.
    void reply(const ordered_json &query, PanelScript s) { panel.peer.scriptWhen(1, "/sports", "op", query["op"], s); }
    void reply(const ordered_json &query, const ordered_json &body) { reply(query, PanelScript::reply(body)); }
    // Counts requests, not replies: a request whose reply is still held by a gate is already
    // included.
    int asked() const { return panel.peer.count("/sports"); }
    // Runs the poll that is due after `ms` and waits for its reply.
    void pollAfter(FakeClock &clock, qint64 ms) {
        // The count is taken before time moves, because advancing the clock is what makes the poll
        // due. Waiting for exactly one more request and an idle service means the new result is in
        // place on return. A failed QVERIFY leaves just this helper, so the calling test carries
        // on with its next line.
        const int before = asked();
        clock.advance(ms);
        QVERIFY(pumpUntil([&] { return asked() == before + 1 && !service.busy(); }));
    }
    // Milliseconds until the next poll on the monotonic clock. It dereferences nextAt(), so a poll
    // time must be set, as it is after a success or a failure but not after dispose().
    qint64 delayLeft() const { return *service.nextAt() - Clock::get().monotonicMs(); }

    PanelFixture panel;
    std::deque<double> randoms;
    SportsService service;
};
} // namespace

class TestSportsService : public QObject {
    Q_OBJECT
private slots:
    void homeReplyIsRead() {
        // The meta values are awkward on purpose: a fractional ttl, and a text where stale should
        // be a boolean.
        const ordered_json body =
            sportsReply(homeData(), {{"fetchedAt", "2026-01-01T00:00:00Z"}, {"ttl", 90.9}, {"stale", "yes"}});
        const auto home = SportsHome::parse(body, "https://panel.example:8443/api");
        QVERIFY(home);
        // The fraction is cut off, not rounded: 90.9 gives 90, where rounding would give 91.
        QCOMPARE(home->ttl, 90);
        // The text "yes" does not count as true, and unlike a ttl of the wrong type it does not
        // fail the reply.
        QVERIFY(!home->stale);
        QCOMPARE(home->fetchedAt->toUTC(), QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC));
        // The instant is kept but expressed in local time, which is why the date checks convert
        // back with toUTC() and hold in whatever time zone the test runs.
        QCOMPARE(home->fetchedAt->timeSpec(), Qt::LocalTime);
        // A list of the wrong type is read as empty and leaves the other lists intact.
        QVERIFY(home->upcoming.isEmpty());

        QCOMPARE(home->live.size(), 1);
        const SportsMatch &m = home->live[0];
        QCOMPARE(m.id, "m1");
        QCOMPARE(m.league, "Serie A");
        QVERIFY(m.isLive());
        QCOMPARE(m.statusKey(), "sports_status_live");
        QCOMPARE(m.date->toUTC(), QDateTime(QDate(2026, 1, 1), QTime(18, 30), Qt::UTC));
        QCOMPARE(m.home.logo, "https://panel.example:8443/img/a.png");  // on the answering host
        QCOMPARE(m.away.logo, "");                                        // not https
        QCOMPARE(*m.homeScore, 2.0);
        QCOMPARE(*m.awayScore, 1.5);
        // The match's own broadcasts come first: the blank, the number 7 and the repeated "Sol HD"
        // are dropped. Then the channels that list "m1" are added, "Arena" trimmed and new, "Sol
        // HD" already present. "Rede" stays out because its matchIds is not a list.
        QCOMPARE(m.broadcasts, (QStringList{"Sol HD", "Arena"}));

        QCOMPARE(home->today.size(), 1);  // the string element is skipped
        const SportsMatch &n = home->today[0];
        // The id is empty for display, yet the channel lookup below still finds this match by the
        // raw number 42.
        QCOMPARE(n.id, "");  // a number read as a text
        QVERIFY(!n.date);
        QCOMPARE(n.home.logo, "https://logos.example/g.png");
        QCOMPARE(n.away.name, "");
        // A score given as the text "3" is not converted, and the missing away score stays unset
        // instead of becoming 0.
        QVERIFY(!n.homeScore && !n.awayScore);
        QCOMPARE(n.broadcasts, QStringList{"Arena"});  // matched by the number
        QCOMPARE(n.statusKey(), "sports_status_scheduled");

        // Without meta: ttl 60, no fetchedAt; a ttl of another type fails the reply.
        QCOMPARE(SportsHome::parse(sportsReply(homeData(), nullptr), "")->ttl, 60);
        // The same ttl as a text rejects everything, although the data is good. The service tests
        // below rely on this to provoke an "unavailable" error.
        QVERIFY(!SportsHome::parse(sportsReply(homeData(), {{"ttl", "60"}}), ""));
        QVERIFY(SportsHome::parse(sportsReply(homeData(), {{"stale", true}}), "")->stale);
    }

    // Each row gives a logo, the base that answered and the expected address, where an empty
    // address means the logo is dropped.
    void logos_data() {
        QTest::addColumn<QString>("logo");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("address");
        QTest::newRow("relative path") << "/img/x.png" << "https://p.example/api" << "https://p.example/img/x.png";
        // The trailing slash decides the result: with "/api/" the file lands below api, whereas a
        // base ending in "/api" would have its last segment replaced.
        QTest::newRow("relative to the path") << "x.png" << "https://p.example/api/" << "https://p.example/api/x.png";
        QTest::newRow("http dropped") << "http://p.example/x.png" << "https://p.example/api" << "";
        // The scheme is judged after resolving, so a harmless looking path is dropped when its
        // base is http.
        QTest::newRow("relative on an http base") << "/x.png" << "http://p.example/api" << "";
        QTest::newRow("no host") << "https:///x.png" << "https://p.example/api" << "";
        QTest::newRow("unreadable") << "https://exa mple.com/%zz" << "https://p.example/api" << "";
        QTest::newRow("no base") << "/x.png" << "" << "";
        QTest::newRow("other scheme") << "javascript:alert(1)" << "https://p.example/api" << "";
    }
    void logos() {
        QFETCH(QString, logo);
        QFETCH(QString, base);
        QFETCH(QString, address);
        // The match has nothing but a home side, so this also needs fromJson to cope with a
        // missing id, date, score and away team.
        const ordered_json match = {{"home", team("A", logo.toStdString())}};
        QCOMPARE(SportsMatch::fromJson(match, base).home.logo, address);
    }

    // Several spellings share one key, and live must agree with the live key: halftime counts as
    // live, while postponed and unknown statuses do not.
    void statusKeys_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("live");
        QTest::newRow("in progress") << "In_Progress" << "sports_status_live" << true;
        QTest::newRow("halftime") << "halftime" << "sports_status_live" << true;
        QTest::newRow("not started") << "NOT_STARTED" << "sports_status_scheduled" << false;
        QTest::newRow("final") << "final" << "sports_status_finished" << false;
        QTest::newRow("postponed") << "postponed" << "sports_status_postponed" << false;
        QTest::newRow("canceled") << "canceled" << "sports_status_cancelled" << false;
        QTest::newRow("other") << "delayed" << "sports_status_unknown" << false;
    }
    void statusKeys() {
        QFETCH(QString, status);
        QFETCH(QString, key);
        QFETCH(bool, live);
        SportsMatch m;
        // The status is set directly, without fromJson, so mixed case such as "In_Progress" has to
        // be handled by statusKey() and isLive() themselves.
        m.status = status;
        QCOMPARE(m.statusKey(), key);
        QCOMPARE(m.isLive(), live);
    }

    // A blank event name falls back to "UFC", and an offset in the date is honoured: 02:00+01:00
    // is 01:00 UTC.
    void ufcEvents() {
        const ordered_json event = {
            {"name", "  "},
            {"date", "2026-02-01T02:00:00+01:00"},
            {"fights", ordered_json::array({{{"fighters", {{{"name", "Ana"}}, {{"name", " Bia "}}}}},
                                            {{"fighters", ordered_json::array()}},
                                            {{"fighters", {ordered_json::object(), {{"name", 3}}}}},
                                            {{"fighters", {"not an object"}}},
                                            "not a fight"})}};
        const SportsUfcEvent e = SportsUfcEvent::fromJson(event);
        QCOMPARE(e.name, "UFC");
        QCOMPARE(e.date->toUTC(), QDateTime(QDate(2026, 2, 1), QTime(1, 0), Qt::UTC));
        // Five entries give two lines. Names are trimmed and joined, and fighters without a text
        // name show as dashes. An entry with no fighter object, or one that is not an object
        // itself, gives no line.
        QCOMPARE(e.fights, (QStringList{QString::fromUtf8("Ana × Bia"), QString::fromUtf8("– × –")}));
    }

    void requestAndPollDelays() {
        FakeClockGuard fake;
        Sports s;
        // One number is drawn for each of the seven replies below, successes and "disabled"
        // included, even where it does not show in the delay. That is why the last failure gets
        // 0.2. Adding or removing a poll shifts the numbers for those after it.
        s.randoms = {0.5, 0, 1, 0, 0, 0, 0.2};
        // A server failure with an empty error code has no reason to pass on, so the service
        // reports "unavailable".
        s.reply(kHome, PanelScript::reply(panelErrorReply(""), 500));
        // The spy must exist before resume(), or the change to busy would be missed and the count
        // of 2 would not hold.
        QSignalSpy changed(&s.service, &SportsService::changed);
        s.service.resume();
        QVERIFY(pumpUntil([&] { return s.asked() == 1 && !s.service.busy(); }));
        QCOMPARE(s.panel.peer.calls(0).size(), 0);  // https bases only
        const PanelPeerCall &call = s.panel.peer.calls(1)[0];
        QVERIFY(call.v2);
        QCOMPARE(call.data["op"], "home");
        QVERIFY(call.data.contains("mac_address"));
        QCOMPARE(*s.service.lastError(), "unavailable");
        QCOMPARE(s.delayLeft(), (60 + 8) * 1000);  // 0.5 of 15 s rounds to 8
        QCOMPARE(changed.count(), 2);                 // busy, then the result

        // Failures double the delay: 120, then 240 (jitter 0 and 15 s).
        s.reply(kHome, panelErrorReply("rate_limited"));
        // The time passed here and in the polls below is the delay just checked, so each step also
        // shows that the poll fires when exactly that much time has gone by.
        s.pollAfter(fake.clock, 68000);
        QCOMPARE(*s.service.lastError(), "rate_limited");
        QCOMPARE(s.delayLeft(), 120000);
        s.reply(kHome, sportsReply(ordered_json::array()));  // "home" data must be an object
        s.pollAfter(fake.clock, 120000);
        QCOMPARE(*s.service.lastError(), "unavailable");
        // 240 s from the third failure in a row, plus the full 15 s because the random number is
        // 1.
        QCOMPARE(s.delayLeft(), 255000);
        QCOMPARE(s.service.failures(), 3);

        // A success polls after its ttl, 60 s at least.
        s.reply(kHome, sportsReply(homeData(), {{"ttl", 30}}));
        s.pollAfter(fake.clock, 255000);
        QVERIFY(!s.service.lastError());
        QCOMPARE(s.service.failures(), 0);
        QCOMPARE(s.service.home()->live.size(), 1);
        QCOMPARE(s.delayLeft(), 60000);
        s.reply(kHome, sportsReply(homeData(), {{"ttl", 300}}));
        s.pollAfter(fake.clock, 60000);
        QCOMPARE(s.delayLeft(), 300000);

        // "disabled" waits 900 s; the last good home survives.
        s.reply(kHome, panelErrorReply("disabled"));
        s.pollAfter(fake.clock, 300000);
        QCOMPARE(*s.service.lastError(), "disabled");
        // A fixed wait in place of the 60 s of a first failure. It still counts as a failure,
        // which the last step shows.
        QCOMPARE(s.delayLeft(), 900000);
        QVERIFY(s.service.home());
        // The kept home had no fetchedAt, which alone makes a home stale, as staleness() shows.
        QVERIFY(s.service.stale());

        // A ttl of another type fails the whole reply: the second failure in a row.
        s.reply(kHome, sportsReply(homeData(), {{"ttl", true}}));
        s.pollAfter(fake.clock, 900000);
        QCOMPARE(*s.service.lastError(), "unavailable");
        // Second failure: 120 s, plus 0.2 of 15 s, which is 3 s.
        QCOMPARE(s.delayLeft(), 123000);
    }

    // The service stays inactive until resume(), so due times are recorded but no timer acts on
    // them. Requests up to then come from the explicit refresh() calls.
    void refreshOnlyWhenDue() {
        FakeClockGuard fake;
        Sports s;
        s.reply(kHome, sportsReply(homeData(), {{"ttl", 120}}));
        syncWait(s.service.refresh());  // inactive: requests, arms nothing
        QCOMPARE(s.asked(), 1);
        QVERIFY(!s.service.canRefresh());
        // 200 s is well past the ttl of 120 s, so an armed timer would have sent a second request
        // here.
        fake.clock.advance(200000);
        QCOMPARE(s.asked(), 1);
        syncWait(s.service.refresh());  // due now
        QCOMPARE(s.asked(), 2);
        syncWait(s.service.refresh());  // not due: nothing sent
        QCOMPARE(s.asked(), 2);
        s.service.resume();             // not due: waits for the poll
        QCOMPARE(s.asked(), 2);
        // No time has passed since the second reply, so resume() has to arm the poll for the full
        // 120 s that remain.
        s.pollAfter(fake.clock, 120000);
    }

    void staleness() {
        FakeClockGuard fake;  // 2026-01-01 00:00 UTC
        Sports s;
        QVERIFY(!s.service.stale());  // no home
        // The panel fetched this 30 s before the fake clock's start, so the home is already 30 s
        // old when it arrives. Age counts from fetchedAt, not from arrival.
        s.reply(kHome, sportsReply(homeData(), {{"ttl", 60}, {"fetchedAt", "2025-12-31T23:59:30Z"}}));
        syncWait(s.service.refresh());
        QVERIFY(!s.service.stale());
        fake.clock.advance(30000);
        QVERIFY(!s.service.stale());  // exactly ttl seconds
        // At 61 s the age exceeds the ttl; the limit itself still counted as fresh.
        fake.clock.advance(1000);
        QVERIFY(s.service.stale());
        // The clock is now 91 s past the first reply, so the refresh below is due and really sends
        // a request.
        fake.clock.advance(60000);
        s.reply(kHome, sportsReply(homeData(), {{"ttl", 60}}));  // no fetchedAt
        syncWait(s.service.refresh());
        QVERIFY(s.service.stale());
    }

    void selectDuringBackoffKeepsTheError() {
        FakeClockGuard fake;
        Sports s;
        s.reply(kHome, panelErrorReply("rate_limited"));
        s.service.resume();
        QVERIFY(pumpUntil([&] { return s.asked() == 1 && !s.service.busy(); }));

        const ordered_json football = {{"op", "football.matches"}, {"league", "bra.1"}, {"range", "upcoming"}, {"days", 7}};
        s.reply(football, sportsReply(ordered_json::array({{{"id", "f1"}, {"status", "finished"}}}), {{"ttl", 120}}));
        // The new query takes effect at once but is not sent: select() must not get round the
        // back-off. The failed request left a poll armed, and that poll carries the new query.
        syncWait(s.service.select(football));
        QCOMPARE(s.asked(), 1);  // still in the back-off
        QCOMPARE(*s.service.lastError(), "rate_limited");
        QVERIFY(!s.service.home());
        s.pollAfter(fake.clock, 60000);
        const PanelPeerCall call = s.panel.peer.callsTo("/sports").last();
        QCOMPARE(call.data["op"], "football.matches");
        QCOMPARE(call.data["league"], "bra.1");
        QCOMPARE(call.data["days"], 7);
        // This op answers with a bare list instead of an object, and its matches go into today
        // whatever their status or range, here a finished one.
        QCOMPARE(s.service.home()->today.size(), 1);
        QVERIFY(!s.service.lastError());

        // The same query again, keys in another order, only refreshes (not due: nothing).
        syncWait(s.service.select({{"days", 7}, {"range", "upcoming"}, {"league", "bra.1"}, {"op", "football.matches"}}));
        QCOMPARE(s.service.home()->today.size(), 1);
        QCOMPARE(s.asked(), 2);

        // Without an error a new query goes at once; ufc events are read from the list.
        const ordered_json ufc = {{"op", "ufc.events"}};
        s.reply(ufc, sportsReply(ordered_json::array({{{"name", "UFC 400"}, {"fights", ordered_json::array()}}})));
        syncWait(s.service.select(ufc));
        QCOMPARE(s.asked(), 3);
        QCOMPARE(s.service.ufcEvents().size(), 1);
        // A home still exists for a UFC query, but the matches of the previous query are gone from
        // it.
        QVERIFY(s.service.home()->today.isEmpty());
        // "ufc.events" with an object is the wrong shape.
        s.reply(ufc, sportsReply(ordered_json::object()));
        // The reply had no ttl, so the default of 60 s sets the time of this poll.
        s.pollAfter(fake.clock, 60000);
        QCOMPARE(*s.service.lastError(), "unavailable");
    }

    void leagueFailureDropsTheHomeReply() {
        FakeClockGuard fake;
        Sports s;
        PanelScript home = PanelScript::reply(sportsReply(homeData()));
        // The gate is set before reply() because the script is passed by value. The copy shares
        // the gate, so the test can still open it later.
        home.gate = std::make_shared<ReplyGate>();
        s.reply(kHome, home);
        s.reply(kLeaguesQuery, panelErrorReply("rate_limited"));
        s.service.resume();
        // Once the gate holds a reply, the request has reached the panel, so the league load below
        // really overlaps it.
        QVERIFY(pumpUntil([&] { return home.gate->held() == 1; }));
        QVERIFY(s.service.busy());

        // The league load does not wait for the home request; it would hang here if it did, as the
        // gate is still closed. Its failure counts for the whole service and sets the back-off.
        QVERIFY(!syncWait(s.service.leagues()));
        QCOMPARE(*s.service.lastError(), "rate_limited");
        QCOMPARE(s.service.failures(), 1);
        const qint64 nextAt = *s.service.nextAt();

        home.gate->open();
        // The late home reply ends the busy state but changes nothing else. Accepting it would
        // clear the error and cut short the back-off that the panel asked for through the league
        // request.
        QVERIFY(pumpUntil([&] { return !s.service.busy(); }));
        QVERIFY(!s.service.home());
        QCOMPARE(*s.service.nextAt(), nextAt);
        QCOMPARE(*s.service.lastError(), "rate_limited");

        // The next poll is the one the league failure armed.
        s.reply(kHome, sportsReply(homeData()));
        s.pollAfter(fake.clock, 60000);
        QVERIFY(s.service.home());
    }

    // The service is never resumed here, so advancing by whole days fires no polls and asked()
    // counts just the league loads.
    void leaguesAreKeptADay() {
        FakeClockGuard fake;
        Sports s;
        const ordered_json data = {{"football", {{{"slug", "bra.1"}, {"name", "Serie A"}}}}};
        s.reply(kLeaguesQuery, sportsReply(data));
        QCOMPARE(*syncWait(s.service.leagues()), data);
        fake.clock.advance(SportsService::kLeaguesFreshMs - 1);
        QCOMPARE(*syncWait(s.service.leagues()), data);
        QCOMPARE(s.asked(), 1);
        // At exactly kLeaguesFreshMs the list is too old, one millisecond after it was still
        // served from the cache.
        fake.clock.advance(1);
        QVERIFY(syncWait(s.service.leagues()));
        QCOMPARE(s.asked(), 2);
        QCOMPARE(s.panel.peer.callsTo("/sports")[0].data["op"], "sports");

        // Two loads at once share one request.
        fake.clock.advance(SportsService::kLeaguesFreshMs);
        PanelScript held = PanelScript::reply(sportsReply(data));
        held.gate = std::make_shared<ReplyGate>();
        s.reply(kLeaguesQuery, held);
        auto a = s.service.leagues();
        auto b = s.service.leagues();
        QVERIFY(pumpUntil([&] { return held.gate->held() == 1; }));
        held.gate->open();
        // Both callers get the list, though the third request was the last one sent.
        QVERIFY(syncWait(std::move(a)) && syncWait(std::move(b)));
        QCOMPARE(s.asked(), 3);

        // In an error back-off the list is not asked for.
        Sports t;
        t.reply(kHome, panelErrorReply("rate_limited"));
        t.reply(kLeaguesQuery, sportsReply(data));
        syncWait(t.service.refresh());
        QVERIFY(!syncWait(t.service.leagues()));
        QCOMPARE(t.asked(), 1);
    }

    // Here the order is the other way round from leagueFailureDropsTheHomeReply(): a league load
    // under way holds back a refresh, but a home request does not hold back a league load.
    void refreshWaitsForALeagueLoad() {
        FakeClockGuard fake;
        Sports s;
        PanelScript held = PanelScript::reply(sportsReply({{"nba", ordered_json::array()}}));
        held.gate = std::make_shared<ReplyGate>();
        s.reply(kLeaguesQuery, held);
        s.reply(kHome, sportsReply(homeData()));
        auto leagues = s.service.leagues();
        QVERIFY(pumpUntil([&] { return held.gate->held() == 1; }));
        auto refresh = s.service.refresh();
        QCOMPARE(s.asked(), 1);  // waits for the league load
        // The gate has to open before the refresh is awaited, since the refresh cannot finish
        // while the league reply is held.
        held.gate->open();
        syncWait(std::move(refresh));
        QCOMPARE(s.asked(), 2);
        QVERIFY(s.service.home());
        QVERIFY(syncWait(std::move(leagues)));
    }

    void suspendDropsTheReplyInFlight() {
        FakeClockGuard fake;
        Sports s;
        PanelScript home = PanelScript::reply(sportsReply(homeData()));
        home.gate = std::make_shared<ReplyGate>();
        s.reply(kHome, home);
        s.service.resume();
        QVERIFY(pumpUntil([&] { return home.gate->held() == 1; }));
        s.service.suspend();
        // suspend() ends the busy state at once, without waiting for the request it gives up on.
        QVERIFY(!s.service.busy() && !s.service.active());
        home.gate->open();
        // The client notes the answering base just before the reply reaches the service.
        QVERIFY(pumpUntil([&] { return s.panel.client->lastGoodBase().has_value(); }));
        QVERIFY(!s.service.home());
        QVERIFY(!s.service.busy());

        // Resuming asks at once: nothing was due.
        s.reply(kHome, sportsReply(homeData()));
        // The dropped reply left no due time behind, so resume() does not wait as it does in
        // refreshOnlyWhenDue().
        s.service.resume();
        QVERIFY(pumpUntil([&] { return s.service.home().has_value(); }));
        QCOMPARE(s.asked(), 2);
    }

    void disposeDuringARequest() {
        FakeClockGuard fake;
        Sports s;
        PanelScript home = PanelScript::reply(sportsReply(homeData()));
        home.gate = std::make_shared<ReplyGate>();
        s.reply(kHome, home);
        PanelScript leagues = PanelScript::reply(panelErrorReply("rate_limited"));
        // Both scripts share one gate, so a single open() lets the two replies go after dispose().
        leagues.gate = home.gate;
        s.reply(kLeaguesQuery, leagues);
        s.service.resume();
        auto load = s.service.leagues();
        QVERIFY(pumpUntil([&] { return home.gate->held() == 2; }));
        s.service.dispose();
        home.gate->open();
        // A caller waiting for the leagues must still get an answer after dispose(), an empty one,
        // or it would wait for ever.
        QVERIFY(!syncWait(std::move(load)));
        QVERIFY(pumpUntil([&] { return s.panel.client->lastGoodBase().has_value(); }));
        // The client has noted its base, but replies may still be on their way to the service, so
        // some more rounds of events give them the chance to do damage before the checks.
        for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
        QVERIFY(!s.service.home());
        QVERIFY(!s.service.lastError());  // the league failure came too late to count
        QVERIFY(!s.service.nextAt());
        // An hour is far beyond the first back-off, so a timer left armed would add a request to
        // the two.
        fake.clock.advance(3600000);
        for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
        QCOMPARE(s.asked(), 2);
    }

    void disposeEndsAllWork() {
        FakeClockGuard fake;
        Sports s;
        s.reply(kHome, sportsReply(homeData(), {{"ttl", 60}}));
        int notified = 0;
        QObject::connect(&s.service, &SportsService::changed, [&] { ++notified; });
        s.service.resume();
        QVERIFY(pumpUntil([&] { return s.service.home().has_value(); }));
        s.service.dispose();
        // Counted after dispose(), so a notification from dispose() itself would be allowed; the
        // calls that follow must cause none.
        const int before = notified;
        fake.clock.advance(3600000);
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
        QCOMPARE(s.asked(), 1);
        s.service.resume();
        // These calls must still complete after dispose(), though they send nothing; a task that
        // never finished would hang the test here.
        syncWait(s.service.refresh());
        syncWait(s.service.select({{"op", "nba.games"}}));
        QVERIFY(!syncWait(s.service.leagues()));
        QCOMPARE(s.asked(), 1);
        QCOMPARE(notified, before);
    }
};

// Needs an event loop but no window system. The include below brings in the generated code for the
// Q_OBJECT class defined in this source file.
QTEST_GUILESS_MAIN(TestSportsService)
#include "test_sports_service.moc"
