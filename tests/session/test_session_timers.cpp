// The session over time: ping and lifecycle, featured titles, messages, the
// update check, and the scope through which views find the session.

#include "session_fixture.h"

#include "session/lifecycle_watch.h"
#include "session/session_scope.h"
#include "session/update_settings.h"

#include <QtTest>

namespace {
// The extra brace level under "movies" makes an array holding one object; with one level fewer it
// would become a plain object. The empty series list is spelled ordered_json::array() because bare
// braces would not give an empty array.
ordered_json featuredData(const char *title) {
    return {{"movies", {{{"id", 1}, {"title", title}}}}, {"series", ordered_json::array()}};
}

// A complete offer in which the tests vary just the version and the channel. The digest is 64
// characters, the length of a SHA-256 in hex; no test here downloads the file, so it need not
// match any content.
ordered_json offerJson(const std::string &version, const std::string &channel = "beta") {
    return {{"version", version},     {"build", 7},          {"size", 1024},
            {"sha256", std::string(64, 'a')}, {"path", "/files/quno.apk"}, {"product", "quno"},
            {"channel", channel}};
}

// Holds the update settings for the length of a test and puts the default back on leaving it, also
// when a failed check returns early, so one test's channel can't leak into the next. Declare it
// before the fixture: locals are destroyed in reverse order, so the session is gone before the
// settings change back.
struct UpdateChannel {
    explicit UpdateChannel(std::optional<QString> channel, bool enabled = true) {
        // The third argument stays false here. The test that waits for checks to start by
        // themselves passes true and brings its own reset.
        updateOverrideForTests(std::move(channel), enabled, false);
    }
    ~UpdateChannel() { updateOverrideForTests(std::nullopt); }
};
} // namespace

// Qt Test runs each private slot as a test, and a slot whose name ends in _data supplies the rows
// for its namesake. Tests move the fixture's clock by hand, while the panel's replies travel
// through the event loop, hence the pairing of advance() with until().
class TestSessionTimers : public QObject {
    Q_OBJECT
private slots:
    void pingRunsFromHomeWhileInTheForeground() {
        SessionFixture fx;
        fx.answerOneList();
        fx.panel.script(0, "/ping", PanelScript::reply({{"status", "success"}}));
        AppSession &s = fx.make();
        fx.startSettled();
        QVERIFY(s.pingRunning());
        // Stopping one millisecond short and then adding it pins the exact period: no call at
        // kPingMs - 1, the first at kPingMs.
        fx.clock().advance(AppSession::kPingMs - 1);
        QCOMPARE(fx.calls("/ping"), 0);
        fx.clock().advance(1);
        QVERIFY(fx.until([&] { return fx.calls("/ping") == 1; }));

        // Added before onBackground(), because going to the background is the moment at which the
        // log is written to the prefs.
        fx.log.add(AppLogKind::App, "something broke");
        s.onBackground();
        QVERIFY(!s.pingRunning());
        QVERIFY(s.prefs().appLogQueue().contains("something broke"));  // persisted on background
        // Two whole periods pass so that a timer still running would have fired, and
        // processEvents() gives such a tick the chance to be seen before the count is compared.
        fx.clock().advance(2 * AppSession::kPingMs);
        QCoreApplication::processEvents();
        QCOMPARE(fx.calls("/ping"), 1);

        s.onForeground();
        QVERIFY(s.pingRunning());
        // Returning to the foreground starts a full new period. The time spent in the background
        // neither brings the next ping forward nor is made up for with extra calls.
        fx.clock().advance(AppSession::kPingMs - 1);
        QCoreApplication::processEvents();
        QCOMPARE(fx.calls("/ping"), 1);
        fx.clock().advance(1);
        QVERIFY(fx.until([&] { return fx.calls("/ping") == 2; }));
    }

    // The ping needs two things at once, the home phase and the foreground. The test takes away
    // one at a time and checks that neither is enough alone.
    void listIssueAndBackgroundStopThePing() {
        SessionFixture fx;
        fx.answerOneList();
        AppSession &s = fx.make();
        // Called before the start, so home is reached with the session already in the background
        // and nothing later tells it so again.
        s.onBackground();
        fx.startSettled();
        QCOMPARE(s.phase(), Phase::home);
        QVERIFY(!s.pingRunning());  // home reached in the background
        s.onForeground();
        QVERIFY(s.pingRunning());
        // With the list refused, retry() leaves home for listIssue while the app is still in
        // front, so it is the change of phase that stops the ping.
        fx.provider.setAuth(PeerAuth::refused);
        fx.finish(s.retry());
        QCOMPARE(s.phase(), Phase::listIssue);
        QVERIFY(!s.pingRunning());
        s.onForeground();
        QVERIFY(!s.pingRunning());  // only from home
    }

    // The window's visibility and the application's state are judged together. Losing the focus
    // gives ApplicationInactive with the window still shown, which must not count as background.
    void lostFocusIsNotBackground_data() {
        QTest::addColumn<int>("visibility");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("background");
        QTest::newRow("shown, active") << int(QWindow::Windowed) << int(Qt::ApplicationActive) << false;
        QTest::newRow("lost focus") << int(QWindow::Windowed) << int(Qt::ApplicationInactive) << false;
        QTest::newRow("full screen, lost focus") << int(QWindow::FullScreen) << int(Qt::ApplicationInactive) << false;
        // The state is the same as in the "lost focus" row, so the minimised window alone turns
        // the answer to true.
        QTest::newRow("minimised") << int(QWindow::Minimized) << int(Qt::ApplicationInactive) << true;
        // A hidden window counts even while the application is reported active.
        QTest::newRow("hidden") << int(QWindow::Hidden) << int(Qt::ApplicationActive) << true;
        // Here the state decides: suspended means background although the window is still listed
        // as shown.
        QTest::newRow("suspended") << int(QWindow::Windowed) << int(Qt::ApplicationSuspended) << true;
    }
    void lostFocusIsNotBackground() {
        QFETCH(int, visibility);
        QFETCH(int, state);
        QFETCH(bool, background);
        QCOMPARE(LifecycleWatch::inBackground(QWindow::Visibility(visibility), Qt::ApplicationState(state)),
                 background);
    }

    // Stored titles are shown at once, and a new request depends on their language and age. The
    // steps are a wrong language, then the right language at 5 h, then at 6 h.
    void featuredTitlesFollowTheirFreshness() {
        SessionFixture fx;
        fx.answerOneList();
        fx.panel.script(0, "/home_featured", PanelScript::reply(success(featuredData("Fresh"))));
        auto store = fx.newStore();
        // Put into the store before the session is built over it, so the session has "en" as its
        // language from the beginning.
        store->put("lang", QStringLiteral("en"));
        AppSession &s = fx.make(std::move(store));
        // Saved with the current time, so the titles are as new as they can be. What makes the
        // start ask again is that they are in "pt" while the session wants "en".
        fx.finish(s.prefs().setHomeFeatured(featuredData("Old"), "pt", fx.clock().now()));
        QCOMPARE(s.featured().movies.value(0).title, QString("Old"));
        fx.startSettled();
        // The wait covers a featured reply that arrives after the start has settled. Once the
        // stored language has changed, the new titles are in place too.
        QVERIFY(fx.until([&] { return s.prefs().homeFeaturedLang() == "en"; }));
        QCOMPARE(fx.calls("/home_featured"), 1);
        QCOMPARE(fx.lastData("/home_featured").value("lang", ""), "en");
        QCOMPARE(s.featured().movies.value(0).title, QString("Fresh"));

        // The right language, 5 h old: not asked again.
        fx.clock().advance(5 * 3600 * 1000LL);
        fx.finish(s.retry());
        QCOMPARE(fx.calls("/home_featured"), 1);
        // 6 h old and the last try long ago: asked.
        fx.clock().advance(3600 * 1000LL);
        fx.finish(s.retry());
        QVERIFY(fx.until([&] { return fx.calls("/home_featured") == 2; }));
    }

    // A reply without picks counts as a failed try and blocks the next one for half an hour:
    // retry() at 29 min sends nothing, and at 29 + 1 = 30 min it asks again.
    void failedFeaturedRequestWaits30Minutes() {
        SessionFixture fx;
        fx.answerOneList();
        fx.panel.script(0, "/home_featured", PanelScript::reply({{"status", "success"}}));  // no picks
        AppSession &s = fx.make();
        fx.startSettled();
        QVERIFY(fx.until([&] { return fx.calls("/home_featured") == 1; }));
        fx.clock().advance(29 * 60 * 1000);
        fx.finish(s.retry());
        QCOMPARE(fx.calls("/home_featured"), 1);
        fx.clock().advance(60 * 1000);
        fx.finish(s.retry());
        QVERIFY(fx.until([&] { return fx.calls("/home_featured") == 2; }));
        // The replies brought no titles and there were none stored, so the list stays empty after
        // both tries.
        QVERIFY(s.featured().isEmpty());
    }

    // nextMessage() yields the first message in the panel's order that may still be shown, and
    // closing it uncovers the following one. The "gone" message stands first but its end date has
    // passed, so "once" is the first result.
    void messagesAreShownByTheirRules() {
        SessionFixture fx;
        ordered_json data = deviceData({listJson("1", fx.listUrl())});
        data["messages"] = {{{"id", "gone"}, {"title", "Old"}, {"body", "b"}, {"until", "2020-01-01T00:00:00Z"}},
                            {{"id", "once"}, {"title", "Once"}, {"body", "b"}, {"frequency", "once"}},
                            {{"id", "often"}, {"title", "Often"}, {"body", "b"}}};
        fx.answerLists(data);
        auto first = fx.newStore();
        // The session takes over the store, so this plain pointer is good only as long as the
        // session lives.
        KvStore *kept = first.get();
        AppSession &s = fx.make(std::move(first));
        fx.startSettled();
        QCOMPARE(s.nextMessage()->id, QString("once"));
        fx.finish(s.closeMessage(*s.nextMessage()));
        QCOMPARE(s.nextMessage()->id, QString("often"));
        fx.finish(s.closeMessage(*s.nextMessage()));
        QCOMPARE(s.nextMessage(), std::nullopt);
        // Closing "often" leaves no lasting trace: just the id of the message with frequency
        // "once" is stored, which is why "often" returns in the next run.
        QCOMPARE(s.prefs().msgSeen(), QStringList{"once"});

        // Next run over the same store: the once-message stays closed, the other comes back.
        auto again = KvStore::inMemory();
        // The copy has to be made before session.reset(), which ends the session that was given
        // the first store; after it neither `kept` nor `s` may be used.
        for (const QString &k : kept->keys()) again->put(k, *kept->value(k));
        fx.session.reset();
        AppSession &next = fx.make(std::move(again));
        fx.startSettled();
        QCOMPARE(next.nextMessage()->id, QString("often"));
    }

    void noticeIsTakenOnce() {
        SessionFixture fx;
        fx.answerOneList();
        AppSession &s = fx.make();
        QCOMPARE(s.takeNotice(), std::nullopt);
    }

    // Without a channel even a check asked for by the viewer ends before a request, and so do the
    // start and the return to the foreground.
    void updateCheckWithoutChannelNeverAsks() {
        SessionFixture fx(true);
        fx.answerOneList();
        AppSession &s = fx.make();
        QCOMPARE(fx.finish(s.checkUpdate(true)), UpdateCheckResult::channelNotConfigured);
        fx.startSettled();
        s.onForeground();
        QCoreApplication::processEvents();
        QCOMPARE(fx.calls("/app_update"), 0);
        // Set while the session already exists, and the next check answers differently, so the
        // settings are read at the check and not once at construction. A channel with the switch
        // off gives its own verdict.
        UpdateChannel off("beta", false);
        QCOMPARE(fx.finish(s.checkUpdate(true)), UpdateCheckResult::disabled);
        QCOMPARE(fx.calls("/app_update"), 0);
    }

    // The "reply" column holds a short key, not a body; the test below turns it into the panel's
    // answer.
    void updateCheckVerdicts_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("verdict");
        QTest::newRow("newer offer") << "newer" << int(UpdateCheckResult::available);
        // The offers "1.0" and "1.0.1" lie on either side of the limit: the first is no newer than
        // the running app, the second is.
        QTest::newRow("same version") << "same" << int(UpdateCheckResult::noOffer);
        // A null update is a proper answer meaning there is nothing new. An answer without the
        // key, in the "no update key" row, counts as failed.
        QTest::newRow("no update") << "null" << int(UpdateCheckResult::noOffer);
        QTest::newRow("unreadable offer") << "bad" << int(UpdateCheckResult::failed);
        // Version 2.0 would be new enough, but it is marked "stable" while "beta" was asked for,
        // so it is turned down for its channel.
        QTest::newRow("other channel") << "foreign" << int(UpdateCheckResult::incompatible);
        QTest::newRow("status not ok") << "error" << int(UpdateCheckResult::failed);
        QTest::newRow("no update key") << "nokey" << int(UpdateCheckResult::failed);
        QTest::newRow("panel lacks the request") << "missing" << int(UpdateCheckResult::unsupported);
        QTest::newRow("panel down") << "500" << int(UpdateCheckResult::failed);
    }
    void updateCheckVerdicts() {
        QFETCH(QString, reply);
        QFETCH(int, verdict);
        UpdateChannel channel("beta");
        SessionFixture fx(true);
        // At most one of the conditions below changes this body. For "nokey" and "500" it goes out
        // as it stands, and for "missing" it is not scripted at all.
        ordered_json body = {{"status", "ok"}};
        if (reply == "newer") body["update"] = offerJson("1.0.1");
        if (reply == "same") body["update"] = offerJson("1.0");
        if (reply == "null") body["update"] = nullptr;
        if (reply == "bad") body["update"] = {{"version", "x"}};
        if (reply == "foreign") body["update"] = offerJson("2.0", "stable");
        // The body carries a usable offer on purpose: the status must be enough to refuse it.
        if (reply == "error") body = {{"status", "error"}, {"update", offerJson("2.0")}};
        if (reply != "missing")
            fx.panel.script(0, "/app_update", PanelScript::reply(body, reply == "500" ? 500 : 200));
        AppSession &s = fx.make();
        // An offer from an earlier check, there to show what a new verdict does to it. The newer
        // answer replaces 1.5 with 1.0.1 although that is lower, and "same" and "foreign" remove
        // it.
        s.updateOffer().set(AppUpdate::fromJson(offerJson("1.5")));
        const UpdateCheckResult r = fx.finish(s.checkUpdate(true));
        QCOMPARE(int(r), verdict);
        QVERIFY(!s.updateBusy());
        if (reply == "newer") QCOMPARE(s.updateOffer().version(), QString("1.0.1"));
        if (reply == "foreign" || reply == "same") QVERIFY(!s.updateOffer().present());
        if (reply != "missing") {
            const auto sent = fx.lastData("/app_update");
            QCOMPARE(sent.value("channel", ""), "beta");
            QCOMPARE(sent.value("product", ""), "quno");
            QCOMPARE(sent.value("lang", ""), "en");
            QVERIFY(!sent.contains("abi"));  // the desktop has no processor type
        }
    }

    // An error of the app's own code inside the check (here a listener of the
    // offer) still gives the verdict "failed", and the app log keeps it.
    void updateCheckErrorReachesTheAppLog() {
        UpdateChannel channel("beta");
        SessionFixture fx(true);
        fx.panel.script(0, "/app_update", PanelScript::reply({{"status", "ok"}, {"update", offerJson("2.0")}}));
        AppSession &s = fx.make();
        // Sender and receiver live in one thread, so the lambda runs inside the emit and its
        // exception travels up into the check that was setting the offer.
        QObject::connect(&s.updateOffer(), &UpdateOffer::changed, &s,
                         [] { throw std::runtime_error("offer listener broke"); });
        QCOMPARE(fx.finish(s.checkUpdate(true)), UpdateCheckResult::failed);
        // The busy mark has to be dropped on the error path as well, or later checks would end as
        // busy.
        QVERIFY(!s.updateBusy());
        const QList<AppLogEvent> &events = fx.log.events();
        QVERIFY(std::any_of(events.begin(), events.end(), [](const AppLogEvent &e) {
            return e.kind == AppLogKind::App && e.msg.contains("offer listener broke");
        }));
    }

    // The scripted answer would give "available"; the fixture made with false has a panel without
    // TLS, so the check fails before anything is sent.
    void updateCheckOnlyOverTls() {
        UpdateChannel channel("beta");
        SessionFixture fx(false);
        fx.panel.script(0, "/app_update", PanelScript::reply({{"status", "ok"}, {"update", offerJson("2.0")}}));
        AppSession &s = fx.make();
        QCOMPARE(fx.finish(s.checkUpdate(true)), UpdateCheckResult::failed);
        QCOMPARE(fx.calls("/app_update"), 0);
    }

    // Counted from the first check: at 5 h an automatic check is too early and the viewer's own
    // goes through, which restarts the 6 h. The postponing is then tested at 11 h and the required
    // update at 23 h.
    void updateCheckSchedule() {
        UpdateChannel channel("beta");
        SessionFixture fx(true);
        fx.panel.script(0, "/app_update", PanelScript::reply({{"status", "ok"}, {"update", offerJson("2.0")}}));
        AppSession &s = fx.make();
        // Without an argument this is an automatic check, bound by the interval and the
        // postponing; true stands for the viewer asking.
        QCOMPARE(fx.finish(s.checkUpdate()), UpdateCheckResult::available);
        // Not due again for 6 h unless the viewer asks.
        fx.clock().advance(5 * 3600 * 1000LL);
        QCOMPARE(fx.finish(s.checkUpdate()), UpdateCheckResult::deferred);
        QCOMPARE(fx.calls("/app_update"), 1);
        QCOMPARE(fx.finish(s.checkUpdate(true)), UpdateCheckResult::available);
        QCOMPARE(fx.calls("/app_update"), 2);

        // Postponed: automatic checks keep it hidden for a day, the viewer's check does not.
        fx.finish(s.snoozeUpdate(*s.updateOffer().value()));
        QVERIFY(!s.updateOffer().present());
        QCOMPARE(s.prefs().updateSnoozedVersion(), QString("2.0"));
        // This is 6 h after the last request, so the interval no longer holds the check back and
        // the deferral comes from the postponed version.
        fx.clock().advance(6 * 3600 * 1000LL);
        QCOMPARE(fx.finish(s.checkUpdate()), UpdateCheckResult::deferred);
        QVERIFY(!s.updateOffer().present());
        QCOMPARE(fx.finish(s.checkUpdate(true)), UpdateCheckResult::available);

        // A required update is never hidden by the postponing.
        ordered_json required = offerJson("2.0");
        required["required"] = true;
        fx.panel.script(0, "/app_update", PanelScript::reply({{"status", "ok"}, {"update", required}}));
        fx.clock().advance(6 * 3600 * 1000LL);
        // Postponed anew, so that at the next check the postponing is just 6 h old, well within
        // its day. The required mark is then the one reason for the offer to appear.
        fx.finish(s.snoozeUpdate(*s.updateOffer().value()));
        fx.clock().advance(6 * 3600 * 1000LL);
        QCOMPARE(fx.finish(s.checkUpdate()), UpdateCheckResult::available);

        s.onBackground();
        // The background holds back even the viewer's check.
        QCOMPARE(fx.finish(s.checkUpdate(true)), UpdateCheckResult::deferred);
    }

    void updateCheckRunsOnThePanelsAnswerForegroundAndPeriodically() {
        updateOverrideForTests(QString("beta"), true, true);
        // UpdateChannel passes false as the third argument, so this test needs a reset of its own.
        // It stands before the fixture to outlive the session.
        struct Reset {
            ~Reset() { updateOverrideForTests(std::nullopt); }
        } reset;
        SessionFixture fx(true);
        // The panel answers with no lists at all, so the check has to follow from the answer
        // itself and not from a list being loaded.
        fx.answerLists(deviceData(ordered_json::array(), false));
        fx.panel.script(0, "/app_update", PanelScript::reply({{"status", "ok"}, {"update", offerJson("2.0")}}));
        AppSession &s = fx.make();
        fx.startSettled();
        QVERIFY(fx.until([&] { return s.updateOffer().present(); }));
        QCOMPARE(fx.calls("/app_update"), 1);
        // Emptied so that the offer seen at the end can come only from the second request.
        s.updateOffer().clear();
        s.onBackground();
        s.onForeground();  // not due yet
        QCoreApplication::processEvents();
        QCOMPARE(fx.calls("/app_update"), 1);
        // The periodic check comes every 30 min and asks once the 6 h have passed.
        fx.clock().advance(6 * 3600 * 1000LL);
        QVERIFY(fx.until([&] { return fx.calls("/app_update") == 2; }));
        QVERIFY(fx.until([&] { return s.updateOffer().present(); }));
    }

    void updateChecksDoNotOverlap() {
        UpdateChannel channel("beta");
        SessionFixture fx(true);
        PanelScript slow = PanelScript::reply({{"status", "ok"}, {"update", nullptr}});
        // Keeps the first request on its way long enough for the second check to find it
        // unfinished. The second gets "busy" straight away and does not wait for the first one's
        // result.
        slow.delayMs = 150;
        fx.panel.script(0, "/app_update", slow);
        AppSession &s = fx.make();
        auto first = launch(s.checkUpdate(true));
        QCOMPARE(fx.finish(s.checkUpdate(true)), UpdateCheckResult::busy);
        QVERIFY(fx.until([&] { return first.done(); }));
        QCOMPARE(first.get(), UpdateCheckResult::noOffer);
        QVERIFY(!s.updateBusy());
    }

    // The order of origins starts at the base that last answered and wraps around, so a download
    // begins with a host known to work.
    void fallbackOriginsStartAtTheLastGoodBase() {
        FakeClockGuard guard;
        PanelPeer peer;
        // Even indexes are https and odd ones http, two per host, so index 3 is the http base of
        // the second host.
        for (int i = 0; i < 6; ++i) peer.addBase(i % 2 == 0);
        // Only the second host's http base answers.
        peer.script(3, "/ping", PanelScript::reply({{"status", "success"}}));
        AppLog log;
        AppSessionOptions options;
        options.panelBases = peer.bases();
        options.panelSsl = peer.clientSsl();
        options.brandSource.address.clear();
        AppSession s(QString(), log, PlatformInfo::desktop(), std::make_unique<AppPrefs>(KvStore::inMemory()),
                     options);
        const QStringList before = s.updateFallbackOrigins();
        QCOMPARE(before.size(), 6);
        QVERIFY(before.first().startsWith("https://127.0.0.1:"));
        PanelPostOptions o;
        // The request is pinned to base 3, so the last good base changes without the others having
        // to fail first.
        o.pin = 3;
        QVERIFY(syncWait(s.panel().post("/ping", o)).body);
        QCOMPARE(s.panel().lastGoodBase(), std::optional<int>(3));
        const QStringList origins = s.updateFallbackOrigins();
        QStringList expected;
        // For i from 0 to 5 the index runs 3, 4, 5, 0, 1, 2.
        for (int i = 0; i < 6; ++i) expected << peer.base((3 + i) % 6).chopped(4);  // without "/api"
        QCOMPARE(origins, expected);
    }

    // of() finds the session for a view and registers it for rebuilding, while read() just finds
    // it. Both look up through the parents, here from the view over `page` to the covered `root`.
    void scopeOfRebuildsAndReadDoesNot() {
        SessionFixture fx;
        AppSession &s = fx.make();
        QObject root;
        SessionScope scope(&s);
        scope.cover(&root);
        // Each child is declared after its parent and so destroyed before it; in the other order
        // the parent would try to delete an object on the stack.
        QObject page(&root);
        QObject watcher(&page);
        QObject reader(&page);
        int rebuilt = 0;
        QCOMPARE(&SessionScope::of(&watcher, [&] { ++rebuilt; }), &s);
        QCOMPARE(&SessionScope::of(&watcher, [&] { ++rebuilt; }), &s);  // one registration per view
        QCOMPARE(&SessionScope::read(&reader), &s);
        s.notify();
        s.setEntryMode("partner");
        // One rebuild for notify() and one for setEntryMode(). If the second of() had registered
        // the view again, the count would be 4.
        QCOMPARE(rebuilt, 2);
        QCOMPARE(scope.dependents(), 1);
        // It has no parent, so the search ends without meeting a covered object and throws.
        QObject outside;
        QVERIFY_THROWS_EXCEPTION(std::logic_error, SessionScope::read(&outside));
    }
};

QTEST_GUILESS_MAIN(TestSessionTimers)
#include "test_session_timers.moc"
