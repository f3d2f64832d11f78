// Opening a list: routes to the server, the stale-cache and user refreshes,
// changing, removing, part retry and the grouped live catalogue.

#include "session_fixture.h"
#include "base/background.h"
#include "provider/catalog_cache.h"

#include <QDir>
#include <QtTest>

namespace {
// A list whose own server does not answer; the panel may give a route to the provider.
QString downListUrl(quint16 port) {
    // The address carries a user name and a password, so it counts as a valid list and fails as
    // "down". Without the password it would be "invalid" before a connection is tried.
    return QString("http://127.0.0.1:%1/get.php?username=viewer&password=s3cret").arg(port);
}
// Builds a successful panel answer from the given fields. They are copied over the body, so a
// field called status would replace "success".
PanelScript route(ordered_json fields) {
    ordered_json body = {{"status", "success"}};
    for (auto &[k, v] : fields.items()) body[k] = v;
    return PanelScript::reply(body);
}
} // namespace

// Each test scripts the panel and the provider first, then makes the session and starts it,
// because the start already asks both. Time-outs and lifetimes run on the fixture's clock, which
// moves when a test advances it. The until() calls wait for real network traffic in between, so a
// test first waits for a request to arrive and then moves the clock past its limit.
class TestSessionList : public QObject {
    Q_OBJECT
private slots:
    // The fn column picks the helper, and arg is read by "with" alone. An empty out means that the
    // input was refused.
    void routeHelpers_data() {
        QTest::addColumn<QString>("fn");
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("arg");
        QTest::addColumn<QString>("out");
        // Blanks around the host go and letters become small, while the port stays.
        QTest::newRow("host cleaned") << "clean" << "  Edge.Example.COM:8080 " << "" << "edge.example.com:8080";
        // The colons inside the brackets belong to the address, so just the last one starts the
        // port.
        QTest::newRow("ipv6 host") << "clean" << "[::1]:80" << "" << "[::1]:80";
        QTest::newRow("host with path") << "clean" << "edge.example.com/x" << "" << "";
        QTest::newRow("host with user-info") << "clean" << "u:p@edge.example.com" << "" << "";
        // The highest port is 65535, so six digits cannot be one.
        QTest::newRow("six-digit port") << "clean" << "edge.example.com:123456" << "" << "";
        QTest::newRow("query in host") << "clean" << "edge.example.com?a=1" << "" << "";
        QTest::newRow("url authority") << "authority" << "HTTPS://Edge.Example.com:81/path?q" << "" << "edge.example.com:81";
        // In a URL all that stands before the @ is user-info, so the real host here is
        // edge.example.com and not evil.example. The helper refuses the whole address instead of
        // picking one of them.
        QTest::newRow("url with user-info") << "authority" << "http://evil.example:80@edge.example.com/" << "" << "";
        QTest::newRow("not an address") << "authority" << "ftp://edge.example.com" << "" << "";
        // A new host without a port takes over port 8080, and the path stays as well.
        QTest::newRow("keeps the old port") << "with" << "http://old.example:8080/base" << "new.example" << "http://new.example:8080/base";
        QTest::newRow("new port replaces") << "with" << "http://old.example:8080" << "new.example:9090" << "http://new.example:9090";
        QTest::newRow("no old port") << "with" << "https://old.example/p" << "new.example" << "https://new.example/p";
        // A base without a scheme cannot be split into its parts, so it comes back unchanged.
        QTest::newRow("server not an address") << "with" << "old.example" << "new.example" << "old.example";
    }
    void routeHelpers() {
        QFETCH(QString, fn);
        QFETCH(QString, in);
        QFETCH(QString, arg);
        QFETCH(QString, out);
        // The three names must match the fn column exactly; a row with another name would run no
        // check and still pass.
        if (fn == "clean") QCOMPARE(AppSession::cleanHost(in), out);
        if (fn == "authority") QCOMPARE(AppSession::authorityOf(in), out);
        if (fn == "with") QCOMPARE(AppSession::withAuthority(in, arg), out);
    }

    // The own server is down; the panel's route leads to the provider and is used
    // first later on, but the panel is asked once per list and run.
    void routeIsAskedOnceAndUsedFirstWhileItLives() {
        SessionFixture fx;
        const quint16 dead = closedPort();
        fx.answerLists(deviceData({listJson("1", downListUrl(dead))}));
        // The route names the provider that does answer, and its lifetime of 120 seconds is sent
        // as text.
        fx.panel.script(0, "/playlist_route",
                        route({{"host", QString("127.0.0.1:%1").arg(fx.provider.port()).toStdString()},
                               {"ttl", "120"}}));
        AppSession &s = fx.make();
        fx.startSettled();
        QCOMPARE(s.phase(), Phase::home);
        QCOMPARE(fx.calls("/playlist_route"), 1);
        const auto asked = fx.lastData("/playlist_route");
        QCOMPARE(asked.value("playlist_id", ""), "1");
        QCOMPARE(asked.value("device_key", ""), "K1");
        // The list's address names the closed port, so this base can only have come from the
        // route.
        QCOMPARE(s.client()->base(), fx.provider.baseUrl());
        // An empty action counts the sign-ins at the provider. The try at the closed port never
        // got there, so there is just one.
        QCOMPARE(fx.provider.count(""), 1);

        // Within its lifetime the route goes first: one sign-in, no new question.
        fx.finish(s.retry());
        QCOMPARE(s.phase(), Phase::home);
        QCOMPARE(fx.provider.count(""), 2);
        QCOMPARE(fx.calls("/playlist_route"), 1);

        // Expired: the own server is tried, and the panel is not asked again.
        fx.clock().advance(121 * 1000);
        fx.finish(s.retry());
        // With the route expired, the own server dead and the one question already used, no way to
        // the list is left.
        QCOMPARE(s.phase(), Phase::listIssue);
        QCOMPARE(s.issueCode(), QString("down"));
        QCOMPARE(fx.calls("/playlist_route"), 1);
    }

    // Every panel host hangs: the route question ends at its 10 s bound, the
    // issue screen shows, and no base is asked after that.
    void routeQuestionEndsAtItsBound() {
        SessionFixture fx;
        // Five bases are added to the one the fixture has, which makes six. At 8 seconds for each
        // exchange, going through them all would take 48 seconds without the bound.
        for (int i = 1; i < 6; ++i) QVERIFY(fx.panel.addBase() > 0);
        fx.options.panelBases = fx.panel.bases();
        fx.answerLists(deviceData({listJson("1", downListUrl(closedPort()))}));
        PanelScript hanging;
        // This test never opens the gate, so every route question stays unanswered.
        hanging.gate = std::make_shared<ReplyGate>();
        for (int i = 0; i < 6; ++i) fx.panel.script(i, "/playlist_route", hanging);
        AppSession &s = fx.make();
        // The start is launched and not awaited, because it can end only after the clock has been
        // moved further down.
        auto started = launch(s.start());
        QVERIFY(fx.until([&] { return fx.panel.count("/playlist_route") == 1; }));
        // The first exchange uses 8 of the 10 seconds, so the second base is left with 2 and is
        // cut off in the middle of its own exchange.
        fx.clock().advance(8000);  // the first base's exchange ends
        QVERIFY(fx.until([&] { return fx.panel.count("/playlist_route") == 2; }));
        fx.clock().advance(2000);  // the bound
        QVERIFY(fx.until([&] { return started.done(); }));
        QCOMPARE(s.phase(), Phase::listIssue);
        QCOMPARE(s.issueCode(), QString("down"));
        // Where each later base's exchange would have begun and ended.
        for (int step = 0; step < 5; ++step) {
            fx.clock().advance(8000);
            QVERIFY(!fx.until([&] { return fx.panel.count("/playlist_route") > 2; }, 300));
        }
    }

    // The fixture's own helper: background work that never ends fails the
    // test instead of letting it carry on.
    void settleBackgroundFailsOnTimeOut() {
        SessionFixture fx;
        fx.answerOneList();
        fx.provider.setFault("get_series", PeerFault::of(PeerFault::Hang));
        AppSession &s = fx.make();
        auto started = launch(s.start());
        // The live channels and the categories must be in before the clock moves, so that the time
        // spent is the wait for the background parts.
        QVERIFY(fx.until([&] { return s.steps().contains("live") && s.steps().contains("cats"); }));
        fx.clock().advance(ListSync::kBackgroundWaitMs);  // home does not wait for it
        QVERIFY(fx.until([&] { return started.done(); }));
        QCOMPARE(s.phase(), Phase::home);
        // The mark applies to the next check that runs, which has to be the failing one inside
        // settleBackground(). If the helper made no check, the mark would fall on
        // QVERIFY(!settled) below, which passes, and the test would fail as an unexpected pass.
        QEXPECT_FAIL("", "the series part never arrives", Continue);
        const bool settled = fx.settleBackground(300);
        QVERIFY(!settled);
    }

    // The %1 in both columns is filled with the provider's port when the test runs, as that port
    // is not known here.
    void routeAnswersThatAreRefused_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("used");
        QTest::newRow("host with path, url used") << "127.0.0.1:%1/evil" << "http://127.0.0.1:%1/x" << true;
        QTest::newRow("host with user-info, url used") << "x@127.0.0.1:%1" << "http://127.0.0.1:%1" << true;
        // The host has a blank in it and the url carries user-info, so both are refused and no
        // route remains.
        QTest::newRow("both foreign") << "a b:%1" << "http://u:p@127.0.0.1:%1/" << false;
        // An empty host makes the test script an error answer instead of a route.
        QTest::newRow("not a success") << "" << "" << false;
    }
    void routeAnswersThatAreRefused() {
        QFETCH(QString, host);
        QFETCH(QString, url);
        QFETCH(bool, used);
        SessionFixture fx;
        fx.answerLists(deviceData({listJson("1", downListUrl(closedPort()))}));
        const QString port = QString::number(fx.provider.port());
        if (host.isEmpty())
            fx.panel.script(0, "/playlist_route", PanelScript::reply({{"status", "error"}}));
        else
            fx.panel.script(0, "/playlist_route",
                            route({{"host", host.arg(port).toStdString()}, {"url", url.arg(port).toStdString()}}));
        AppSession &s = fx.make();
        fx.startSettled();
        QCOMPARE(s.phase(), used ? Phase::home : Phase::listIssue);
        // Counting sign-ins shows that a refused route was not even tried, which the phase alone
        // would not tell.
        QCOMPARE(fx.provider.count("") > 0, used);
    }

    // The secs column is the lifetime the session should use: 3600 for a value that is zero,
    // negative or no number, and 86400, one day, as the upper limit. The fraction 90.7 becomes 90.
    void routeLifetime_data() {
        QTest::addColumn<QString>("ttl");
        QTest::addColumn<int>("secs");
        QTest::newRow("zero") << "0" << 3600;
        QTest::newRow("negative") << "-5" << 3600;
        QTest::newRow("no number") << "soon" << 3600;
        QTest::newRow("above the cap") << "100000" << 86400;
        QTest::newRow("fraction") << "90.7" << 90;
    }
    void routeLifetime() {
        QFETCH(QString, ttl);
        QFETCH(int, secs);
        SessionFixture fx;
        fx.answerLists(deviceData({listJson("1", downListUrl(closedPort()))}));
        fx.panel.script(0, "/playlist_route",
                        route({{"host", QString("127.0.0.1:%1").arg(fx.provider.port()).toStdString()},
                               {"ttl", ttl.toStdString()}}));
        AppSession &s = fx.make();
        fx.startSettled();
        QCOMPARE(s.phase(), Phase::home);
        const int before = fx.provider.count("");
        // The first retry comes one second before the end and the second one second after it. For
        // 90 that is at 89 and at 91 seconds.
        fx.clock().advance(qint64(secs) * 1000 - 1000);
        fx.finish(s.retry());
        QCOMPARE(fx.provider.count(""), before + 1);  // still the route
        // The retry just made used the route, but that did not extend it: the lifetime still
        // counts from the panel's answer.
        fx.clock().advance(2000);
        fx.finish(s.retry());
        QCOMPARE(s.phase(), Phase::listIssue);
    }

    void noRouteQuestionForDemoOrUnknownLists() {
        SessionFixture fx;
        ordered_json data = deviceData(ordered_json::array(), false);
        // The demo address comes in a field of its own while the array of lists is empty, so the
        // session has no list id it could ask a route for.
        data["demo_url"] = downListUrl(closedPort()).toStdString();
        fx.answerLists(data);
        AppSession &s = fx.make();
        fx.startSettled();
        fx.finish(s.startDemo());
        QCOMPARE(s.phase(), Phase::listIssue);
        QCOMPARE(s.issueCode(), QString("down"));
        QCOMPARE(fx.calls("/playlist_route"), 0);
    }

    // A cache older than an hour is refreshed on the boot screen for at most 60 s.
    void staleCacheRefreshIsCappedAt60Seconds() {
        SessionFixture fx;
        fx.answerOneList();
        {
            AppSession &first = fx.make();
            fx.startSettled();
            // The cache is complete only after the background parts, and the second run needs one
            // to fall back on.
            fx.settleBackground();
            QVERIFY(first.catalog()->savedAt());
        }
        // The first session must be gone before another runs on the same fixture. The reference to
        // it ended with the block above.
        fx.session.reset();
        fx.clock().advance(2 * 3600 * 1000);
        // Set after the first run, so the cache is whole and only the refresh hangs.
        fx.provider.setFault("get_live_streams", PeerFault::of(PeerFault::Hang));
        // Drops the requests of the first run; otherwise the count further down would already be
        // above zero.
        fx.provider.clearRequests();
        AppSession &s = fx.make();
        auto run = launch(s.start());
        QVERIFY(fx.until([&] { return s.refreshing(); }));
        // While the refresh is running, the live step is not reported from the cache.
        QVERIFY(!s.steps().contains("live"));
        // Half of the 60 seconds: the boot screen must still be up. The second half then ends the
        // refresh.
        fx.clock().advance(30000);
        QVERIFY(fx.until([&] { return fx.provider.count("get_live_streams") > 0; }));
        QCOMPARE(s.phase(), Phase::boot);
        fx.clock().advance(30000);
        QVERIFY(fx.until([&] { return run.done(); }));
        QCOMPARE(s.phase(), Phase::home);
        QVERIFY(!s.refreshing());
        QCOMPARE(s.steps().value("live"), QString("300"));  // the cached counts, reported as arrived
        QCOMPARE(s.steps().value("cats"), QString("30"));
        // After the failed refresh the cached catalogue is used and no longer counts as stale,
        // although its data is still two hours old.
        QVERIFY(!s.listSync().stale());
        bool logged = false;
        // Looks through all events, because others may have been logged after this one.
        for (const auto &e : fx.log.events()) logged |= e.msg == "refresh on open failed: cache";
        QVERIFY(logged);
    }

    void userRefreshSetsTheNotice() {
        SessionFixture fx;
        fx.answerOneList();
        AppSession &s = fx.make();
        fx.startSettled();
        fx.settleBackground();
        QVERIFY(s.pingRunning());

        QCOMPARE(fx.finish(s.refreshList()), true);
        QCOMPARE(s.phase(), Phase::home);
        QCOMPARE(s.takeNotice(), std::optional<QString>("list_updated"));
        // Taking the notice also clears it, so a message is shown once.
        QCOMPARE(s.takeNotice(), std::nullopt);
        QVERIFY(s.pingRunning());

        // One failing part is enough to make the whole refresh fail.
        fx.provider.setFault("get_vod_streams", PeerFault::withStatus(500));
        QCOMPARE(fx.finish(s.refreshList()), false);
        QCOMPARE(s.phase(), Phase::home);
        QCOMPARE(s.takeNotice(), std::optional<QString>("list_update_failed"));
        QCOMPARE(s.catalog()->vodCount(), 800);  // the cached catalogue stays
        QCOMPARE(s.steps().value("movies"), QString("800"));

        // The entry screen is opened over home. The list is still open then, but a refresh is
        // refused because the phase is no longer home.
        s.openEntry(Phase::home);
        QCOMPARE(fx.finish(s.refreshList()), false);  // only from home
    }

    void backgroundPartsShowOnTheBootScreen() {
        SessionFixture fx;
        fx.answerOneList();
        // One part hangs and the other fails at once, to show that neither keeps home from
        // opening.
        fx.provider.setFault("get_vod_streams", PeerFault::of(PeerFault::Hang));
        fx.provider.setFault("get_series", PeerFault::withStatus(500));
        AppSession &s = fx.make();
        auto run = launch(s.start());
        QVERIFY(fx.until([&] { return s.steps().contains("live") && s.steps().contains("cats"); }));
        // Nothing else ends the wait for the hanging films, so the clock has to pass the limit.
        fx.clock().advance(ListSync::kBackgroundWaitMs);
        QVERIFY(fx.until([&] { return run.done(); }));
        QCOMPARE(s.phase(), Phase::home);
        QCOMPARE(s.steps().value("movies"), QString("bg"));
        // Both are right: it depends on whether the failure was taken in before home opened.
        QVERIFY(s.steps().value("series") == "bg" || s.steps().value("series") == "fail");
    }

    void retryCatalogPart() {
        SessionFixture fx;
        fx.answerOneList();
        AppSession &s = fx.make();
        QCOMPARE(fx.finish(s.retryCatalogPart("vod")), false);  // no list open
        fx.startSettled();
        fx.settleBackground();
        // Set after the catalogue was loaded, so the retry is what meets the error.
        fx.provider.setFault("get_vod_streams", PeerFault::withStatus(500));
        QCOMPARE(fx.finish(s.retryCatalogPart("vod")), false);
        bool logged = false;
        for (const auto &e : fx.log.events()) logged |= e.msg == "vod: retry failed" && e.where == "list_retry";
        // The place is checked as well, so that a failure logged while the list was opening cannot
        // be taken for this one.
        QVERIFY(logged);
        fx.provider.clearFaults();
        QCOMPARE(fx.finish(s.retryCatalogPart("vod")), true);
    }

    void secondChangeOvertakesTheFirst() {
        SessionFixture fx;
        // The second list gets a provider of its own, so the requests of the two changes can be
        // told apart.
        ProviderPeer other;
        other.start();
        other.useGeneratedCatalog(CatalogSizes::small());
        const ordered_json a = listJson("1", fx.listUrl(), "A");
        const ordered_json b = listJson("2", other.listUrl(), "B");
        fx.answerLists(deviceData({a, b}));
        AppSession &s = fx.make();
        fx.startSettled();
        QCOMPARE(s.currentList()->id, QString("1"));
        // The start has signed in here already, so the check further down compares with this
        // count.
        const int before = fx.provider.count("");

        auto first = launch(s.changeList(*PanelList::fromJson(b)));
        // Launched while the first change is still open, and back to the list that was open
        // before. The later call has to win even though it names the current list.
        auto second = launch(s.changeList(*PanelList::fromJson(a)));
        QVERIFY(fx.until([&] { return first.done() && second.done(); }));
        QCOMPARE(s.phase(), Phase::home);
        QCOMPARE(s.currentList()->id, QString("1"));
        QCOMPARE(s.prefs().playlistId(), QString("1"));
        QCOMPARE(s.client()->base(), fx.provider.baseUrl());
        // One more sign-in, made by the second change. The first change asked its own provider for
        // no streams, so it was stopped before loading its catalogue.
        QCOMPARE(fx.provider.count(""), before + 1);
        QCOMPARE(other.count("get_live_streams"), 0);
    }

    // A failed opening leaves no provider client behind: signing out or
    // removing the list then leaves the cache of the list open before alone.
    void leavingAfterAFailedOpeningKeepsThePreviousCache_data() {
        QTest::addColumn<bool>("signOut");
        QTest::newRow("sign out") << true;
        QTest::newRow("remove list") << false;
    }
    void leavingAfterAFailedOpeningKeepsThePreviousCache() {
        QFETCH(bool, signOut);
        SessionFixture fx;
        ProviderPeer other;
        other.start();
        // The second provider refuses the sign-in, so opening its list fails after the first list
        // was closed.
        other.setAuth(PeerAuth::refused);
        const ordered_json a = listJson("1", fx.listUrl(), "A");
        const ordered_json b = listJson("2", other.listUrl(), "B");
        fx.answerLists(deviceData({a, b}));
        // Both ways of leaving get the same answer, a success without lists, so the rest of the
        // test is the same for both rows.
        fx.panel.script(0, signOut ? "/partner_logout" : "/playlist_remove",
                        PanelScript::reply(success(deviceData({}, false))));
        AppSession &s = fx.make();
        fx.startSettled();
        fx.settleBackground();
        // The folder name is made from the sign-in data in the address of the first list, so it
        // can be worked out without asking the session.
        const QString cacheA = CatalogCache::folderFor(fx.dir.path() + "/lists",
                                                       ListSync::listKey(*XtreamLogin::fromUrl(fx.listUrl())));
        QVERIFY(QDir(cacheA).exists());

        fx.finish(s.changeList(*PanelList::fromJson(b)));
        QCOMPARE(s.phase(), Phase::listIssue);
        // The first list's client must be gone too. If it were kept, leaving would take that list
        // for the open one and drop its cache.
        QVERIFY(!s.client());
        const auto answer = signOut ? fx.finish(s.logoutPartner()) : fx.finish(s.removeList());
        QCOMPARE(answer, std::nullopt);
        QCOMPARE(s.phase(), Phase::entry);
        // The background runner takes one job at a time: a drop queued before ends before this one.
        QVERIFY(fx.finish(runInBackground([] { return true; })));
        QVERIFY(QDir(cacheA).exists());
    }

    // The key column is the text the viewer gets. An empty key stands for success, and rows that
    // need no error code leave code empty.
    void removeListAnswers_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("key");
        QTest::newRow("not yet available") << 404 << "" << "remove_soon";
        QTest::newRow("bad device key") << 400 << "invalid_device_key" << "remove_err_device";
        QTest::newRow("too many") << 429 << "too_many_attempts" << "remove_err_many";
        QTest::newRow("partner list") << 403 << "partner_list" << "fl_remove_err_partner";
        // A code the session does not know gives the general text, as does a server error without
        // a code.
        QTest::newRow("other code") << 400 << "x" << "remove_err";
        QTest::newRow("server error") << 500 << "" << "remove_err";
        QTest::newRow("removed") << 200 << "" << "";
    }
    void removeListAnswers() {
        QFETCH(int, status);
        QFETCH(QString, code);
        QFETCH(QString, key);
        SessionFixture fx;
        fx.answerOneList();
        if (status == 404) {
            fx.panel.setKnowsPlain(0, false);  // version 2 only: not found
        } else if (status == 200) {
            fx.panel.script(0, "/playlist_remove", PanelScript::reply(success(deviceData({}, false))));
        } else {
            fx.panel.script(0, "/playlist_remove",
                            PanelScript::reply({{"status", "error"}, {"code", code.toStdString()}}, status));
        }
        AppSession &s = fx.make();
        fx.startSettled();
        QVERIFY(s.canRemoveList());
        const auto answer = fx.finish(s.removeList());
        // A success comes back as nullopt. It is turned into an empty string here to match the
        // empty key of the last row.
        QCOMPARE(answer.value_or(QString()), key);
        QCOMPARE(fx.lastData("/playlist_remove").value("playlist_id", ""), "1");
        // After a 404 the session knows that the panel cannot remove lists yet, and stops offering
        // it.
        if (status == 404) QVERIFY(!s.canRemoveList());
        // Any failure leaves the list open on the home screen; only a success leads to the entry
        // screen.
        QCOMPARE(s.phase(), key.isEmpty() ? Phase::entry : Phase::home);
    }

    void liveBuildIsCachedByIdentity() {
        SessionFixture fx;
        fx.answerOneList();
        AppSession &s = fx.make();
        // Before a list is open there is an empty build and not a null pointer, so readers can use
        // the result without a check.
        const LiveBuildPtr empty = s.liveBuild();
        QVERIFY(empty->byStreamId.isEmpty());
        // The pointers are compared, so this shows that the same object came back and not just one
        // with equal content.
        QCOMPARE(s.liveBuild(), empty);
        fx.startSettled();
        const LiveBuildPtr built = s.liveBuild();
        QVERIFY(built != empty);
        QVERIFY(!built->byStreamId.isEmpty());
        QCOMPARE(s.liveBuild(), built);
        // The grouping setting is part of what a build depends on, so changing it must give a new
        // object.
        fx.finish(s.prefs().setGrouping(false));
        const LiveBuildPtr ungrouped = s.liveBuild();
        QVERIFY(ungrouped != built);
        QCOMPARE(s.liveBuild(), ungrouped);
    }

    // The live channels are grouped while the list opens, so the first home or
    // live screen reads them without grouping them at once.
    void liveChannelsAreGroupedBeforeHome() {
        SessionFixture fx;
        fx.answerOneList();
        AppSession &s = fx.make();
        // Filled at the first change that shows home and not overwritten later, so a build made
        // after that moment cannot hide a late one.
        std::optional<bool> readyAtHome;
        // Connected before the start, as the first change to home happens during it.
        QObject::connect(&s, &AppSession::changed, &s, [&] {
            if (s.phase() == Phase::home && !readyAtHome) readyAtHome = s.liveBuildReady();
        });
        fx.startSettled();
        QCOMPARE(s.phase(), Phase::home);
        QCOMPARE(readyAtHome, std::optional<bool>(true));
        QVERIFY(!s.liveBuild()->byStreamId.isEmpty());
        // A change of the key afterwards: the next reader groups again.
        fx.finish(s.prefs().setGrouping(false));
        QVERIFY(!s.liveBuildReady());
        // Called for its effect: reading the build is what groups the channels again.
        s.liveBuild();
        QVERIFY(s.liveBuildReady());
    }

    void qualityTagsLongestFirst() {
        SessionFixture fx;
        AppSession &s = fx.make();
        const QStringList tags = s.qualityTags();
        QCOMPARE(tags.size(), 24);
        // These three have nine characters each, so they share the first place. A longer tag comes
        // before a shorter one inside it, as "FHD" before "HD".
        QCOMPARE(tags.mid(0, 3), (QStringList{"HD ALT 01", "HD ALT 02", QString::fromUtf8("FHD H265\u00b2")}));
        // The list has 24 tags, so this takes the last three, each with two characters.
        QCOMPARE(tags.mid(21), (QStringList{"HD", "SD", "4K"}));
        // Tags set by the user replace the built-in ones and are sorted by length too: SD was
        // given first and comes out last.
        fx.finish(s.prefs().setQualityTags({"SD", "FHD"}));
        QCOMPARE(s.qualityTags(), (QStringList{"FHD", "SD"}));
    }
};

QTEST_GUILESS_MAIN(TestSessionList)
#include "test_session_list.moc"
