// The session's start, the phase decision from the panel's answer, and sign-in.

#include "session_fixture.h"

#include <QtTest>

// The tests script what the panel and the provider will answer, make a session, run its start and
// check the phase that comes out. Answers must be in place before the request they belong to, and
// a later script for the same path takes the place of the earlier one, which some tests use to
// change the panel's mind halfway. Sign-in calls return a text key when they fail and nullopt when
// they succeed.
class TestSessionPhases : public QObject {
    Q_OBJECT
private slots:
    // The kind column picks the setup in the test below. The phase is compared as text, and issue
    // stays empty unless the phase is listIssue.
    void panelAnswerDecidesThePhase_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("phase");
        QTest::addColumn<QString>("issue");
        QTest::newRow("panel unreachable") << "no panel" << "network" << "";
        QTest::newRow("answer without data") << "no data" << "listIssue" << "invalid";
        QTest::newRow("no list yet") << "pending" << "entry" << "";
        // The panel says that there are lists but sends none, which is shown as expired; an empty
        // answer without that claim leads to the entry screen.
        QTest::newRow("lists announced, none sent") << "noList" << "listIssue" << "expired";
        QTest::newRow("list address without password") << "bad url" << "listIssue" << "invalid";
        QTest::newRow("provider refuses") << "refused" << "listIssue" << "refused";
        QTest::newRow("account expired") << "expired" << "listIssue" << "expired";
        QTest::newRow("answer is no list") << "notAList" << "listIssue" << "invalid";
        QTest::newRow("provider does not answer") << "down" << "listIssue" << "down";
        QTest::newRow("list opens") << "ok" << "home" << "";
    }
    void panelAnswerDecidesThePhase() {
        QFETCH(QString, kind);
        QFETCH(QString, phase);
        QFETCH(QString, issue);
        SessionFixture fx;
        if (kind == "no panel") {
            // Replaces the fixture's panel with an address nobody listens on, so the question
            // fails before there is an answer to judge.
            fx.options.panelBases = {QString("http://127.0.0.1:%1/api").arg(closedPort())};
        } else if (kind == "no data") {
            fx.panel.script(0, "/playlist_information", PanelScript::reply({{"status", "success"}}));
        } else if (kind == "pending") {
            fx.answerLists(deviceData(ordered_json::array(), false));
        } else if (kind == "noList") {
            fx.answerLists(deviceData(ordered_json::array(), true));
        } else if (kind == "bad url") {
            // The provider itself is running; the missing password alone makes the list invalid.
            fx.answerLists(deviceData({listJson("1", fx.provider.baseUrl() + "/get.php?username=u")}));
        } else if (kind == "down") {
            fx.answerLists(deviceData(
                {listJson("1", QString("http://127.0.0.1:%1/get.php?username=u&password=p").arg(closedPort()))}));
        } else {
            // These kinds share one good list and differ in how the provider answers the sign-in.
            // For "ok" none of the three applies, so the provider accepts it.
            if (kind == "refused") fx.provider.setAuth(PeerAuth::refused);
            if (kind == "expired") fx.provider.setAuth(PeerAuth::expired);
            if (kind == "notAList") fx.provider.setAuth(PeerAuth::notAList);
            fx.answerOneList();
        }
        AppSession &s = fx.make();
        // Making the session does not decide anything; the phase stays at boot until the start
        // runs.
        QCOMPARE(s.phase(), Phase::boot);
        fx.startSettled();
        QCOMPARE(s.phaseName(), phase);
        QCOMPARE(s.issueCode(), issue);
        if (phase == "home") {
            QVERIFY(s.catalog());
            QCOMPARE(s.steps().value("server"), QString("connected"));
            QCOMPARE(s.steps().value("live"), QString("300"));
            // The step shows one sum over the three groups of categories, 30 in all.
            QCOMPARE(s.steps().value("cats"), QString::number(12 + 10 + 8));
            QCOMPARE(s.steps().value("ready"), QString("1"));
            QCOMPARE(s.deviceKey(), QString("K1"));
            // The key from the panel is also stored, so that it is there for the next run.
            QCOMPARE(s.prefs().deviceKey(), QString("K1"));
            QCOMPARE(s.prefs().playlistId(), QString("1"));
            QCOMPARE(s.activePlaylistId(), QString("1"));
            QVERIFY(s.canRemoveList());
            QVERIFY(!s.macAddress().isEmpty());
        } else {
            QVERIFY(!s.catalog());
        }
        if (kind == "down") QCOMPARE(fx.calls("/playlist_route"), 1);  // asked once: the panel knows the list
    }

    // An empty stored column means that no mode was saved. A saved mode counts only if the panel
    // allows it; with both allowed and none saved, partner comes first.
    void entryModeFollowsTheAllowedWays_data() {
        QTest::addColumn<QString>("options");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("mode");
        QTest::newRow("both, none stored") << "both" << "" << "partner";
        QTest::newRow("both, mac stored") << "both" << "mac" << "mac";
        QTest::newRow("both, partner stored") << "both" << "partner" << "partner";
        QTest::newRow("partner only") << "partner" << "mac" << "partner";
        // For this row the test adds no login_options at all, so it also shows that mac alone is
        // allowed when the panel does not say.
        QTest::newRow("mac only") << "mac" << "partner" << "mac";
    }
    void entryModeFollowsTheAllowedWays() {
        QFETCH(QString, options);
        QFETCH(QString, stored);
        QFETCH(QString, mode);
        SessionFixture fx;
        ordered_json data = deviceData(ordered_json::array(), false);
        if (options == "both") data["login_options"] = {{"mac", true}, {"partner", true}};
        if (options == "partner") data["login_options"] = {{"partner", true}};
        fx.answerLists(data);
        // The store has to be filled before the session is made, because it is handed over to it
        // below.
        auto store = fx.newStore();
        // With nothing stored the entry is left out, which is the state before a first sign-in.
        if (!stored.isEmpty()) store->put("login_mode", stored);
        AppSession &s = fx.make(std::move(store));
        fx.startSettled();
        QCOMPARE(s.phase(), Phase::entry);
        QCOMPARE(s.entryMode(), mode);
    }

    void secondRetryWhileAskingDoesNothing() {
        SessionFixture fx;
        PanelScript slow = PanelScript::reply(success(deviceData(ordered_json::array(), false)));
        // Keeps the first question open long enough for the second retry to come in while it is
        // running.
        slow.delayMs = 150;
        fx.panel.script(0, "/playlist_information", slow);
        AppSession &s = fx.make();
        auto first = launch(s.retry());
        // The flag is set before launch() returns, so a second call cannot slip in before the
        // first has marked itself.
        QVERIFY(s.asking());
        fx.finish(s.retry());  // returns at once
        QVERIFY(fx.until([&] { return first.done(); }));
        // Checked after the first retry has ended, so a second question would have been counted by
        // now.
        QCOMPARE(fx.calls("/playlist_information"), 1);
        QVERIFY(!s.asking());
        fx.finish(s.retry());  // a later retry runs again
        QCOMPARE(fx.calls("/playlist_information"), 2);
    }

    void freshInstallWithMacListWaitsForTheViewer() {
        SessionFixture fx;
        fx.answerOneList();
        // The argument makes this a new installation, for which a known list is not opened without
        // the viewer's consent.
        AppSession &s = fx.make(true);
        QVERIFY(s.prefs().freshInstall());
        fx.startSettled();
        QCOMPARE(s.phase(), Phase::entry);
        QCOMPARE(s.entryMode(), QString("mac"));
        // The list came by the device address and not by a partner sign-in, so there is nothing to
        // sign out of.
        QCOMPARE(fx.calls("/partner_logout"), 0);
        QCOMPARE(fx.provider.count(""), 0);  // no list opened

        // The same panel answer as at the start now opens the list, because asking by hand
        // confirms the installation.
        const auto key = fx.finish(s.macRetry());
        QCOMPARE(key, std::nullopt);
        QCOMPARE(s.phase(), Phase::home);
        QVERIFY(!s.prefs().freshInstall());
        QCOMPARE(s.prefs().loginMode(), QString("mac"));
    }

    void freshInstallWithPartnerListsLogsOutOncePerRun() {
        SessionFixture fx;
        ordered_json data = deviceData({listJson("1", fx.listUrl())});
        // Marks the lists as coming from a partner sign-in, which a new installation must not
        // simply take over.
        data["login_source"] = "partner";
        data["login_options"] = {{"mac", true}, {"partner", true}};
        fx.answerLists(data);
        fx.panel.script(0, "/partner_logout", PanelScript::reply({{"status", "success"}}));
        AppSession &s = fx.make(true);
        fx.startSettled();
        QCOMPARE(s.phase(), Phase::entry);
        QCOMPARE(s.entryMode(), QString("partner"));
        // The panel still sends the partner lists, so the session reaches the same decision again,
        // but must not send a second sign-out.
        fx.finish(s.retry());
        QCOMPARE(s.phase(), Phase::entry);
        // The entry screen does not show whether the sign-out has arrived, so the test waits for
        // it before counting exactly one.
        QVERIFY(fx.until([&] { return fx.calls("/partner_logout") >= 1; }));
        QCOMPARE(fx.calls("/partner_logout"), 1);
        QCOMPARE(fx.lastData("/partner_logout").value("device_key", ""), "K1");
        QVERIFY(s.partnerLogoutSent());
    }

    void macRetryAnswers() {
        SessionFixture fx;
        fx.answerLists(deviceData(ordered_json::array(), false));
        AppSession &s = fx.make();
        fx.startSettled();
        // Set to partner so that the check for mac below shows a real change made by the retry.
        s.setEntryMode("partner");
        QCOMPARE(fx.finish(s.macRetry()), std::optional<QString>("login_mac_not_found"));
        QCOMPARE(s.phase(), Phase::entry);
        QCOMPARE(s.entryMode(), QString("mac"));

        // From here on the panel answers first without data and then with a server error. Neither
        // says that the list was not found, so the general text is given.
        fx.panel.script(0, "/playlist_information", PanelScript::reply({{"status", "success"}}));
        QCOMPARE(fx.finish(s.macRetry()), std::optional<QString>("login_err_generic"));
        fx.panel.script(0, "/playlist_information", PanelScript::reply({}, 500));
        QCOMPARE(fx.finish(s.macRetry()), std::optional<QString>("login_err_generic"));
    }

    void macRetryIsBoundedBy15Seconds() {
        SessionFixture fx;
        fx.answerLists(deviceData(ordered_json::array(), false));
        AppSession &s = fx.make();
        fx.startSettled();
        PanelScript hang;
        hang.hang = true;
        fx.panel.script(0, "/playlist_information", hang);
        auto run = launch(s.macRetry());
        // The start has asked once already, so the second call is the one from the retry. The
        // clock must not move before it has arrived.
        QVERIFY(fx.until([&] { return fx.calls("/playlist_information") >= 2; }));
        // The answer hangs for good, so only the bound can end the retry.
        fx.clock().advance(15000);
        QVERIFY(fx.until([&] { return run.done(); }));
        QCOMPARE(run.get(), std::optional<QString>("login_err_generic"));
    }

    // The sign-in's 15 s bound passes as the first base's exchange times out:
    // the next base is never asked, so no late success there can make this a
    // partner device behind the failure the screen shows.
    void partnerLoginEndsAtItsBound() {
        SessionFixture fx;
        QVERIFY(fx.panel.addBase() > 0);
        fx.options.panelBases = fx.panel.bases();
        fx.answerLists(deviceData(ordered_json::array(), false));
        AppSession &s = fx.make();
        fx.startSettled();
        QCOMPARE(s.phase(), Phase::entry);
        // Remembered before the sign-in, to show at the end that the failed attempt did not change
        // which base is preferred.
        const std::optional<int> lastGood = s.panel().lastGoodBase();
        PanelScript hanging;
        // The gate stays closed in this test, so the first base never answers.
        hanging.gate = std::make_shared<ReplyGate>();
        fx.panel.script(0, "/partner_login", hanging);
        // The second base would sign in at once. If it were asked, the session would open list 7
        // and the checks below would fail.
        fx.panel.script(1, "/partner_login", PanelScript::reply(success(deviceData({listJson("7", fx.listUrl())}))));
        auto run = launch(s.partnerLogin("AB1", "u", "p"));
        QVERIFY(fx.until([&] { return fx.panel.count("/partner_login") == 1; }));
        fx.clock().advance(15000);
        QVERIFY(fx.until([&] { return run.done(); }));
        QCOMPARE(run.get(), std::optional<QString>("login_err_generic"));
        // The screen has its answer by now, but a request could still follow, so the test waits a
        // while and expects none.
        QVERIFY(!fx.until([&] { return fx.panel.count("/partner_login") > 1; }, 500));
        QCOMPARE(s.phase(), Phase::entry);
        QCOMPARE(s.panel().lastGoodBase(), lastGood);
    }

    // Bases that reset the connection at the first question: each is asked
    // once, never again on a new connection, and the third one answers.
    void resetConnectionsAreNotAskedAgain() {
        SessionFixture fx;
        for (int i = 1; i < 3; ++i) QVERIFY(fx.panel.addBase() > 0);
        fx.options.panelBases = fx.panel.bases();
        PanelScript reset;
        reset.resetConnection = true;
        fx.panel.script(0, "/playlist_information", reset);
        // Two bases in a row reset the connection, so the session has to move on twice before it
        // gets an answer.
        fx.panel.script(1, "/playlist_information", reset);
        fx.panel.script(2, "/playlist_information",
                        PanelScript::reply(success(deviceData({listJson("1", fx.listUrl())}))));
        AppSession &s = fx.make();
        fx.startSettled();
        QCOMPARE(s.phase(), Phase::home);
        for (int i = 0; i < 3; ++i) {
            // Counted for each base on its own: a total of three could also come from one base
            // asked twice and another left out.
            int asked = 0;
            // Other calls reach the same bases, so just this path is counted.
            for (const PanelPeerCall &c : fx.panel.calls(i)) asked += c.path == "/playlist_information";
            QCOMPARE(asked, 1);
        }
    }

    // The first five rows are refused before a request is made. In the reply column a text in
    // angle brackets picks a special answer, and another text is sent as the panel's error code.
    void partnerLoginAnswersTextKeys_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("pass");
        QTest::addColumn<QString>("reply");  // panel error code, "" for no request
        QTest::addColumn<QString>("key");
        QTest::newRow("hyphen in code") << "AB-1" << "u" << "p" << "" << "login_err_code_format";
        // The code is made of letters only, so it is refused for its length.
        QTest::newRow("21 letters") << QString(21, 'a') << "u" << "p" << "" << "login_err_code_format";
        QTest::newRow("empty password") << "AB1" << "u" << "" << "" << "login_err_empty";
        // Blanks are removed before the check, so a user name of two blanks counts as empty.
        QTest::newRow("blank user") << "AB1" << "  " << "p" << "" << "login_err_empty";
        QTest::newRow("empty code") << "" << "u" << "p" << "" << "login_err_empty";
        QTest::newRow("known code") << "AB1" << "u" << "p" << "invalid_credentials" << "login_err_invalid_credentials";
        QTest::newRow("blocked") << "AB1" << "u" << "p" << "device_blocked" << "login_err_device_blocked";
        // The text key is not simply built from the panel's code: an unknown code gives the
        // general text, so no key without a translation reaches the screen.
        QTest::newRow("unknown code") << "AB1" << "u" << "p" << "weird" << "login_err_generic";
        // The panel reports success but its data holds no list, so there would be nothing to open.
        QTest::newRow("no own list") << "AB1" << "u" << "p" << "<no own list>" << "login_err_generic";
        QTest::newRow("panel fails") << "AB1" << "u" << "p" << "<500>" << "login_err_generic";
    }
    void partnerLoginAnswersTextKeys() {
        QFETCH(QString, code);
        QFETCH(QString, user);
        QFETCH(QString, pass);
        QFETCH(QString, reply);
        QFETCH(QString, key);
        SessionFixture fx;
        fx.answerLists(deviceData(ordered_json::array(), false));
        if (reply == "<no own list>")
            fx.panel.script(0, "/partner_login", PanelScript::reply(success(deviceData({}, false))));
        else if (reply == "<500>")
            fx.panel.script(0, "/partner_login", PanelScript::reply({}, 500));
        else
            fx.panel.script(0, "/partner_login",
                            PanelScript::reply({{"status", "error"}, {"code", reply.toStdString()}}, 403));
        AppSession &s = fx.make();
        fx.startSettled();
        QCOMPARE(fx.finish(s.partnerLogin(code, user, pass)), std::optional<QString>(key));
        // Shows that bad input does not reach the panel, and that a failed sign-in is not
        // repeated.
        QCOMPARE(fx.calls("/partner_login"), reply.isEmpty() ? 0 : 1);
        QCOMPARE(s.phase(), Phase::entry);
    }

    void partnerLoginDisabledLeavesOnlyMac() {
        SessionFixture fx;
        ordered_json data = deviceData(ordered_json::array(), false);
        // Demo is off from the start, so the check below can show that the refusal changes the
        // partner option and leaves the other two as they were.
        data["login_options"] = {{"mac", true}, {"partner", true}, {"demo", false}};
        fx.answerLists(data);
        fx.panel.script(0, "/partner_login",
                        PanelScript::reply({{"status", "error"}, {"code", "login_disabled"}}, 403));
        AppSession &s = fx.make();
        fx.startSettled();
        QCOMPARE(s.entryMode(), QString("partner"));
        // The blanks around the code and the user name must be gone in the request, which is
        // checked below.
        QCOMPARE(fx.finish(s.partnerLogin(" AB1 ", " u ", "p")), std::optional<QString>("login_err_login_disabled"));
        QVERIFY(s.loginOptions().mac);
        QVERIFY(!s.loginOptions().partner);
        QVERIFY(!s.loginOptions().demo);
        // With partner no longer allowed, the entry screen has to move to the one way that is
        // left.
        QCOMPARE(s.entryMode(), QString("mac"));
        const auto sent = fx.lastData("/partner_login");
        QCOMPARE(sent.value("partner_code", ""), "AB1");
        QCOMPARE(sent.value("username", ""), "u");
        // The stored mode keeps the viewer's last choice, although the screen now shows mac.
        QCOMPARE(s.prefs().loginMode(), QString("partner"));
    }

    void partnerLoginOpensTheList() {
        SessionFixture fx;
        fx.answerLists(deviceData(ordered_json::array(), false));
        ordered_json data = deviceData({listJson("7", fx.listUrl())});
        data["login_source"] = "partner";
        fx.panel.script(0, "/partner_login", PanelScript::reply(success(data)));
        // A new installation without lists: unlike the case where the panel already has partner
        // lists, no sign-out comes first.
        AppSession &s = fx.make(true);
        fx.startSettled();
        QCOMPARE(fx.finish(s.partnerLogin("AB1", "u", "p")), std::nullopt);
        QCOMPARE(s.phase(), Phase::home);
        QVERIFY(!s.prefs().freshInstall());  // the sign-in confirmed the installation
        // The list comes from the sign-in's own answer; the panel's other answer still has none.
        QCOMPARE(s.currentList()->id, QString("7"));
        QVERIFY(!s.canRemoveList());  // partner lists are not removed from here
    }

    void logoutPartnerLeavesTheList() {
        SessionFixture fx;
        ordered_json data = deviceData({listJson("1", fx.listUrl())});
        data["login_source"] = "partner";
        fx.answerLists(data);
        AppSession &s = fx.make();
        fx.startSettled();
        // The installation is not new here, so partner lists open straight away and no sign-out is
        // sent.
        QCOMPARE(s.phase(), Phase::home);
        fx.settleBackground();
        // Worked out while the list is open, because the sign-in data it is made from belongs to
        // the open list.
        const QString cache = fx.dir.path() + "/lists/" + ListSync::listKey(*s.login());
        QVERIFY(fx.until([&] { return QDir(cache).exists(); }));

        fx.panel.script(0, "/partner_logout", PanelScript::reply({{"status", "error"}, {"code", "x"}}, 400));
        // A refused sign-out must change nothing: the list stays open with its catalogue, so the
        // viewer can try again.
        QCOMPARE(fx.finish(s.logoutPartner()), std::optional<QString>("logout_err"));
        QCOMPARE(s.phase(), Phase::home);
        QVERIFY(s.catalog());

        fx.panel.script(0, "/partner_logout", PanelScript::reply(success(deviceData({}, false))));
        QCOMPARE(fx.finish(s.logoutPartner()), std::nullopt);
        QCOMPARE(s.phase(), Phase::entry);
        QVERIFY(!s.catalog());
        QVERIFY(!s.client());
        // The folder is removed in the background, so it may still be there when the sign-out
        // returns.
        QVERIFY(fx.until([&] { return !QDir(cache).exists(); }));
    }

    void demoOpensTheDemoList() {
        SessionFixture fx;
        ordered_json data = deviceData(ordered_json::array(), false);
        // The demo address points to the working provider, so the demo opens like any other list.
        data["demo_url"] = fx.listUrl().toStdString();
        fx.answerLists(data);
        AppSession &s = fx.make(true);
        fx.startSettled();
        QVERIFY(s.canDemo());
        QCOMPARE(s.prefs().demoUrl(), fx.listUrl());
        fx.finish(s.startDemo());
        QCOMPARE(s.phase(), Phase::home);
        QVERIFY(s.demo());
        // Choosing the demo confirms a new installation, just as a sign-in does.
        QVERIFY(!s.prefs().freshInstall());
        // The panel did not send the demo as a list, so it has no id, and without an id it cannot
        // be removed.
        QCOMPARE(s.activePlaylistId(), QString());
        QVERIFY(!s.canRemoveList());
    }

    void entryNavigationRemembersThePhase() {
        SessionFixture fx;
        fx.answerOneList();
        AppSession &s = fx.make();
        // No screen was left for the entry screen yet, so there is nothing to go back to.
        QVERIFY(!s.entryGoBack());
        fx.startSettled();
        // The first argument is the phase to return to, and the second sets the mode to show.
        s.openEntry(Phase::home, QString("partner"));
        QCOMPARE(s.phase(), Phase::entry);
        QCOMPARE(s.entryMode(), QString("partner"));
        QVERIFY(s.pingRunning());  // opening the entry screen keeps the timers
        QVERIFY(s.entryGoBack());
        QCOMPARE(s.phase(), Phase::home);
        // Going back uses up the remembered phase, so a second call does nothing.
        QVERIFY(!s.entryGoBack());
    }

    void activePlaylistIdNeedsAListThePanelKnows() {
        SessionFixture fx;
        fx.answerLists(deviceData(ordered_json::array(), false));
        auto store = fx.newStore();
        // An id from an earlier run. The panel's answer holds no lists, so the stored value must
        // not be passed on as the active one.
        store->put("playlist_id", QStringLiteral("9"));
        AppSession &s = fx.make(std::move(store));
        fx.startSettled();
        QCOMPARE(s.activePlaylistId(), QString());
    }

    void appLogRedactsTheOpenListsSecrets() {
        SessionFixture fx;
        fx.answerOneList();
        AppSession &s = fx.make();
        fx.startSettled();
        // The message is added after the list is open, since the log can hide only values it has
        // been told about.
        fx.log.add(AppLogKind::App, "failed for " + fx.provider.username() + " with " + fx.provider.password() +
                                        " on " + s.macAddress());
        // Reads the stored event and not the text passed in, so it sees what the log keeps. The
        // user name is not part of the check.
        const QString msg = fx.log.events().last().msg;
        QVERIFY2(!msg.contains(fx.provider.password()) && !msg.contains(s.macAddress()), qPrintable(msg));
        QVERIFY(fx.log.attached());
    }
};

QTEST_GUILESS_MAIN(TestSessionPhases)
#include "test_session_phases.moc"
