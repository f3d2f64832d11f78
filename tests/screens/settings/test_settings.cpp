// The settings screen's state over a session at home against the loopback
// panel and provider, the fake clock and fake dialogs: which menu items show,
// the focus and Back flow, each panel's write and the notify after it (two
// quick category choices both count), the PIN change and reset, the account
// texts, the update-check texts, sign-out and list removal, the lists panel;
// and the history panel's filters and guarded removal.

#include "base/app_version.h"
#include "screens/settings/history_panel_state.h"
#include "screens/settings/settings_state.h"
#include "session/session_fixture.h"
#include "session/update_settings.h"
#include "ui/kit/fake_dialogs.h"
#include "ui/kit/route_stack.h"
#include "ui/kit/tv_keys.h"
#include "ui/kit/ui_strings.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

namespace {
// Bundles a started session, fake dialogs and the screen's state, wired as the tests need them.
// Members are destroyed in reverse order: the tester goes before the menu model it watches, and
// the state before the fixture that holds its session, so keep this order.
struct Settings {
    SessionFixture fx;
    FakeDialogs dialogs;
    SettingsState state;
    std::unique_ptr<QAbstractItemModelTester> tester;

    // Called without data, `data` is a JSON null and the fixture answers with its one-list login;
    // otherwise the given login is served. `settle` set to false skips the wait for background
    // work, for tests that read only what is there once the session has started.
    explicit Settings(ordered_json data = {}, bool settle = true) {
        if (data.is_null()) fx.answerOneList();
        else fx.answerLists(std::move(data));
        // The order matters: the answers are scripted before the session exists, the session is
        // started before the state gets it, and the state has it before the model tester looks at
        // the menu.
        fx.make();
        fx.startSettled();
        if (settle) fx.settleBackground();
        state.setSession(fx.session.get());
        // From here on the tester checks the menu model's signals and row counts at each change,
        // so a test can fail on a bad insert or remove it never mentions.
        tester = std::make_unique<QAbstractItemModelTester>(state.menu());
    }
    AppSession &session() { return *fx.session; }
    AppPrefs &prefs() { return fx.session->prefs(); }
    QStringList menuKeys() {
        QStringList out;
        for (const KeyedList::Row &r : state.menu()->rows()) out << r.key;
        return out;
    }
    // Gives an empty string for a row that is not in the menu, so comparing with a real text such
    // as "None" also proves that the row exists.
    QString menuValue(SettingsState::Item item) {
        const int i = state.menu()->indexOf(SettingsState::menuKey(item));
        return i < 0 ? QString() : state.menu()->get(i).value("value").toString();
    }
    // Ids come in catalogue order, which the hidden-category test relies on. Any kind other than
    // "live" reads the film categories.
    QStringList categoryIds(const QString &kind) {
        QStringList out;
        const CategoryList &cats = kind == "live" ? session().catalog()->liveCats() : session().catalog()->vodCats();
        for (const Category &c : *cats) out << c.id;
        return out;
    }
    // Answers the PIN steps in order; a null answer is Back.
    void pinSteps(const QVariantList &answers) {
        // The change runs as a launched task, because it stops at each question and the answers
        // must be fed from outside while it waits.
        auto run = launch(state.runChangePin());
        for (const QVariant &a : answers) {
            // Waits for either outcome: the next question is open, or the run ended early and will
            // ask nothing more.
            QVERIFY(fx.until([&] { return run.done() || dialogs.waiting().contains("pin_step"); }));
            // Without this an answer left over after an early end would be given to a question
            // nobody asked.
            if (run.done()) break;
            dialogs.answer("pin_step", a);
        }
        // The last answer only resumes the run; storing the PIN may still take turns of the event
        // loop, so callers read the result after this.
        QVERIFY(fx.until([&] { return run.done(); }));
    }
};
} // namespace

// Tests that need a session build their own Settings and drive the state directly, with no window.
// What the view would do, such as reporting that the panel has the focus, the test does by calling
// the setter itself.
class TestSettings : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and each data row. Language and key mode are
    // static and some tests change them, so without this reset the expected English texts would
    // depend on the order of the tests.
    void init() {
        Strings::setLang(QStringLiteral("en"));
        TvKeys::setModoControle(false);
    }

    void menuRules_data() {
        // `lists` is how many lists the login carries, `listed` whether the menu should then offer
        // the row for switching between them.
        QTest::addColumn<int>("lists");
        QTest::addColumn<bool>("listed");
        QTest::newRow("one list") << 1 << false;
        QTest::newRow("two lists") << 2 << true;
        QTest::newRow("three lists") << 3 << true;
    }
    void menuRules() {
        QFETCH(int, lists);
        QFETCH(bool, listed);
        SessionFixture probe;  // its provider serves every list
        ordered_json urls = ordered_json::array();
        // Only the first list has a name. With `lists` at 3 the loop adds ids 2 and 3 without one,
        // which lets the test see the numbered label.
        urls.push_back(listJson("1", probe.listUrl(), "One"));
        for (int i = 2; i <= lists; ++i) urls.push_back(listJson(QString::number(i), probe.listUrl(), ""));
        Settings settings(deviceData(urls), false);
        Settings *s = &settings;
        // The comparison covers order as well as presence: ten rows with one list, eleven with
        // more, the extra one sitting between refresh and account.
        QStringList want{"set-language", "set-parental", "set-hideLive", "set-hideMovies", "set-hideSeries",
                         "set-live", "set-history", "set-refresh"};
        if (listed) want << "set-lists";
        want << "set-account" << "set-profiles";
        QCOMPARE(s->menuKeys(), want);
        QCOMPARE(s->state.selectedName(), QString("language"));
        QCOMPARE(s->state.menu()->get(0).value("selected").toBool(), true);
        if (listed) {
            const int i = s->state.menu()->indexOf("set-lists");
            // The menu row's subtitle is the name of the list in use, here the first.
            QCOMPARE(s->state.menu()->get(i).value("subtitle").toString(), QString("One"));
            s->state.activateMenu(SettingsState::lists_);
            QCOMPARE(s->state.lists()->count(), lists);
            QCOMPARE(s->state.lists()->get(0).value("selected").toBool(), true);
            // An unnamed list still gets a readable label, made of the translated word and its
            // number.
            QCOMPARE(s->state.lists()->get(1).value("label").toString(), QString("Lists 2"));
        }
    }

    void hiddenLabels_data() {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("text");
        QTest::newRow("none") << 0 << "None";
        QTest::newRow("one") << 1 << "1 hidden";
        QTest::newRow("three") << 3 << "3 hidden";
    }
    void hiddenLabels() {
        QFETCH(int, n);
        QFETCH(QString, text);
        QCOMPARE(SettingsState::hiddenLabel(n), text);
    }

    // The nine results lead to seven texts: busy reads like deferred, and unsupported like failed.
    void updateTexts_data() {
        QTest::addColumn<UpdateCheckResult>("result");
        QTest::addColumn<QString>("key");
        QTest::newRow("no channel") << UpdateCheckResult::channelNotConfigured << "fl_upd_channel_missing";
        QTest::newRow("incompatible") << UpdateCheckResult::incompatible << "fl_upd_incompatible";
        QTest::newRow("disabled") << UpdateCheckResult::disabled << "fl_upd_disabled";
        QTest::newRow("available") << UpdateCheckResult::available << "fl_upd_available";
        QTest::newRow("none") << UpdateCheckResult::noOffer << "fl_upd_none";
        QTest::newRow("busy") << UpdateCheckResult::busy << "fl_upd_deferred";
        QTest::newRow("deferred") << UpdateCheckResult::deferred << "fl_upd_deferred";
        QTest::newRow("unsupported") << UpdateCheckResult::unsupported << "fl_upd_check_failed";
        QTest::newRow("failed") << UpdateCheckResult::failed << "fl_upd_check_failed";
    }
    void updateTexts() {
        QFETCH(UpdateCheckResult, result);
        QFETCH(QString, key);
        // Both sides are translated in the same language, so this checks which text a result picks
        // and not its wording.
        QCOMPARE(SettingsState::updateText(result), ::tr(key));
    }

    // `back()` returns true when the state used the key itself and false when the route should
    // handle it. The test walks through the wide layout, then the narrow one, where an open panel
    // takes Back even without the focus.
    void focusAndBack() {
        Settings s;
        QSignalSpy enter(&s.state, &SettingsState::enterPanel);
        QSignalSpy row(&s.state, &SettingsState::showMenuRow);
        // The panel follows the focus down the menu.
        s.state.focusItem(SettingsState::parental);
        QCOMPARE(s.state.selectedName(), QString("parental"));
        // Wide, focus on the menu: Back is the route's.
        QVERIFY(!s.state.back());
        // OK in key mode moves into the panel once the frame is drawn.
        TvKeys::setModoControle(true);
        s.state.activateMenu(SettingsState::live);
        // Nothing is signalled yet: the move waits for the frame, which the fake clock holds until
        // it is flushed.
        QCOMPARE(enter.size(), 0);
        s.fx.clock().flushFrames();
        QCOMPARE(enter.size(), 1);
        // Stands in for the view, which would report that the focus arrived in the panel. Back in
        // the wide layout depends on this flag.
        s.state.setPanelFocused(true);
        QVERIFY(s.state.back());
        QCOMPARE(row.size(), 1);
        QCOMPARE(row[0][0].toString(), QString("set-live"));
        QCOMPARE(row[0][1].toBool(), true);
        // Outside remote mode on the desktop, Back from the panel leaves.
        TvKeys::setModoControle(false);
        // The panel still counts as focused from the step above; only the key mode changed, and
        // that alone hands Back to the route.
        QVERIFY(!s.state.back());

        // Narrow: Back closes the open panel first and centres its row.
        s.state.setWide(false);
        s.state.activateMenu(SettingsState::history);
        QVERIFY(s.state.panelOpen());
        // Clears the flag so that the next Back can only be taken because of the open panel.
        s.state.setPanelFocused(false);
        QVERIFY(s.state.back());
        QVERIFY(!s.state.panelOpen());
        // Unlike the wide case, where the row signal was there right after `back()`, this one is
        // read after a flushed frame. The count of 2 includes the earlier signal.
        s.fx.clock().flushFrames();
        QCOMPARE(row.size(), 2);
        QCOMPARE(row[1][0].toString(), QString("set-history"));
        QCOMPARE(row[1][2].toBool(), true);
        // With the panel closed there is nothing left to close, so the second Back goes to the
        // route.
        QVERIFY(!s.state.back());
    }

    void languageRedrawsInTheNewLanguage() {
        Settings s;
        // Created after the session has started, so it counts only the notify caused by the
        // language change.
        QSignalSpy notified(&s.session(), &AppSession::changed);
        QCOMPARE(s.menuValue(SettingsState::language), QString("English"));
        s.fx.finish(s.state.setLanguage("pt"));
        QCOMPARE(s.prefs().lang(), QString("pt"));
        QCOMPARE(Strings::lang(), QString("pt"));
        QCOMPARE(notified.size(), 1);
        QCOMPARE(s.menuValue(SettingsState::language), QString("Português"));
        // Row titles must be built again as well as values: a menu that kept its old rows would
        // still say "Language" here.
        QCOMPARE(s.state.menu()->get(0).value("title").toString(), QString("Idioma"));
    }

    // Two choices made before the panel was rebuilt both count.
    void hiddenCategoriesFromTheStoredList() {
        Settings s;
        s.state.activateMenu(SettingsState::hideLive);
        const QStringList ids = s.categoryIds("live");
        // The test uses the third id, so a shorter catalogue must stop it here.
        QVERIFY(ids.size() >= 3);
        QCOMPARE(s.state.categories()->count(), ids.size());
        QSignalSpy notified(&s.session(), &AppSession::changed);
        // Both flips start before either is awaited. If the second worked from what the panel
        // showed, it would write a list without the first choice; each has to start from the
        // stored list.
        auto first = launch(s.state.flipCategory("live", ids[2]));
        auto second = launch(s.state.flipCategory("live", ids[0]));
        QVERIFY(s.fx.until([&] { return first.done() && second.done(); }));
        // One notify for each flip; they are not merged.
        QCOMPARE(notified.size(), 2);
        // Catalogue order, whatever the order of the choices.
        QCOMPARE(s.prefs().hiddenCategories("live"), (QStringList{ids[0], ids[2]}));
        QCOMPARE(s.menuValue(SettingsState::hideLive), QString("2 hidden"));
        // A checked row means the category is hidden: the first was flipped, the second was not.
        QCOMPARE(s.state.categories()->get(0).value("checked").toBool(), true);
        QCOMPARE(s.state.categories()->get(1).value("checked").toBool(), false);
        // An id whose category left the catalogue goes at the next change.
        s.fx.finish(s.prefs().setHiddenCategories("live", {ids[0], "gone"}));
        s.fx.finish(s.state.flipCategory("live", ids[0]));
        // Flipping the only known id off leaves just "gone", which is dropped too. An empty result
        // removes the stored key instead of saving an empty list, so nothing hidden looks the same
        // as never set.
        QVERIFY(!s.prefs().store().value(s.prefs().scoped("hidden_live")).has_value());
        QCOMPARE(s.menuValue(SettingsState::hideLive), QString("None"));
    }

    void streamFormatAndGrouping() {
        Settings s;
        s.state.activateMenu(SettingsState::live);
        QCOMPARE(s.state.streamFormat(), int(StreamFormat::Auto));
        QCOMPARE(s.menuValue(SettingsState::live), QString("Automatic"));
        s.fx.finish(s.state.setFormat(StreamFormat::Ts));
        // The stored form is the short text "ts", separate from the label "MPEG-TS" in the menu.
        QCOMPARE(s.prefs().store().text("stream_format").value_or(QString()), QString("ts"));
        QCOMPARE(s.menuValue(SettingsState::live), QString("MPEG-TS"));
        // Never stored: on, and the first change stores off.
        QVERIFY(s.state.grouping());
        s.fx.finish(s.state.flipGrouping());
        // Comparing with an optional tells a stored false from a missing value, which would read
        // as on.
        QCOMPARE(s.prefs().store().boolean("live_grouping"), std::optional<bool>(false));
        QVERIFY(!s.state.grouping());
        // The help text follows the focus between the options and the toggle.
        QVERIFY(!s.state.groupingFocused());
        s.state.focusGrouping();
        QVERIFY(s.state.groupingFocused());
        s.state.focusFormat();
        QVERIFY(!s.state.groupingFocused());
    }

    // `steps` is how many questions were asked. In "confirmation differs", 5831 passes, 1234 is
    // the new PIN and 4321 does not match it, so three questions are asked and 5831 stays. A null
    // QVariant stands for Back.
    void changePin_data() {
        QTest::addColumn<QVariantList>("answers");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("steps");
        QTest::newRow("changed") << QVariantList{"5831", "1234", "1234"} << "1234" << 3;
        // The fake dialog hands over whatever it is given, so the wrong PIN reaches `runChangePin`
        // itself, which stops after one question without storing anything.
        QTest::newRow("wrong current PIN") << QVariantList{"1111"} << "5831" << 1;
        QTest::newRow("confirmation differs") << QVariantList{"5831", "1234", "4321"} << "5831" << 3;
        QTest::newRow("back at the new PIN") << QVariantList{"5831", QVariant()} << "5831" << 2;
    }
    void changePin() {
        QFETCH(QVariantList, answers);
        QFETCH(QString, stored);
        QFETCH(int, steps);
        Settings s;
        // Set before the change, so the check at the end can show that changing the PIN does not
        // lock again, unlike the reset in `forgotPinResetsAndRelocks`.
        s.session().setAdultUnlocked(true);
        s.pinSteps(answers);
        QCOMPARE(s.prefs().parentalPin(), stored);
        QCOMPARE(s.dialogs.asked.size(), steps);
        QCOMPARE(s.dialogs.asked[0].properties.value("text").toString(),
                 QString("Current PIN · Enter the current PIN and choose a new 4-digit one."));
        // Only a completed change shows a toast; a wrong PIN, a mismatch and Back all end
        // silently.
        QCOMPARE(s.dialogs.toasts.size(), stored == "1234" ? 1 : 0);
        if (!s.dialogs.toasts.isEmpty()) QCOMPARE(s.dialogs.toasts[0].first, QString("PIN changed."));
        // A change leaves the unlocked flag alone.
        QVERIFY(s.session().adultUnlocked());
    }

    void forgotPinResetsAndRelocks() {
        Settings s;
        s.fx.finish(s.prefs().setParentalPin("1234"));
        s.session().setAdultUnlocked(true);
        // The answer is laid down before the run starts, so the question finds it ready and the
        // run can finish in one go.
        s.dialogs.answer("forgot_pin", false);
        s.fx.finish(s.state.runForgotPin());
        QCOMPARE(s.prefs().parentalPin(), QString("1234"));
        QVERIFY(s.session().adultUnlocked());
        s.dialogs.answer("forgot_pin", true);
        s.fx.finish(s.state.runForgotPin());
        QCOMPARE(s.prefs().parentalPin(), QString("5831"));
        // A reset locks adult content again, and this happens only after a yes: the refused
        // question above left both PIN and flag as they were.
        QVERIFY(!s.session().adultUnlocked());
        // Counts over both runs, so it also proves that the refused one showed no toast.
        QCOMPARE(s.dialogs.toasts.size(), 1);
        QCOMPARE(s.dialogs.toasts[0].first, QString("PIN reset to 5831."));
    }

    void accountTextsOfAMacLogin() {
        Settings s;
        QCOMPARE(s.state.partnerLine(), QString());
        QVERIFY(!s.state.showLogout());
        QVERIFY(s.state.showRemove());
        QCOMPARE(s.state.macText(), DeviceIdentity::display(s.session().macAddress()));
        QCOMPARE(s.state.keyText(), QString("K1"));
        QCOMPARE(s.state.accountCopyText(), "MAC address: " + s.state.macText() + "\nDevice key: K1");
        QCOMPARE(s.state.versionText(), appVersion() + " · " + appPlatformName(false, false));
        QVERIFY(!s.state.versionText().contains("Android"));
        // No notify is sent after this switch, so the copied text has to be put together in the
        // current language at the time of the call.
        Strings::setLang("pt");
        QCOMPARE(s.state.accountCopyText(), "Endereço MAC: " + s.state.macText() + "\nChave do aparelho: K1");
    }

    void accountTextsOfAPartnerLogin() {
        SessionFixture probe;
        ordered_json data = deviceData({listJson("1", probe.listUrl())});
        data["login_source"] = "partner";
        data["partner_name"] = "Acme";
        data["device_key"] = "";
        Settings s(data);
        QCOMPARE(s.state.partnerLine(), QString("Partner: Acme"));
        // A partner login swaps the two account actions: it offers sign-out and no list removal,
        // the reverse of the MAC login.
        QVERIFY(s.state.showLogout());
        QVERIFY(!s.state.showRemove());
        QCOMPARE(s.state.keyText(), QString("—"));
        // Refused: the note stands and the login stays.
        s.fx.panel.script(0, "/partner_logout", PanelScript::reply({{"status", "error"}, {"code", "x"}}, 400));
        s.dialogs.answer("logout", true);
        s.fx.finish(s.state.runLogout());
        QCOMPARE(s.state.accountNote(), QString("Could not sign out right now. Try again."));
        // The flag has to drop on a refusal too, or the screen would go on showing a sign-out in
        // progress.
        QVERIFY(!s.state.loggingOut());
        QCOMPARE(s.session().phase(), Phase::home);
        // Signed out: the session leaves home.
        s.fx.panel.script(0, "/partner_logout", PanelScript::reply(success(deviceData({}, false))));
        s.dialogs.answer("logout", true);
        s.fx.finish(s.state.runLogout());
        // The note from the refused attempt is gone after the successful one.
        QCOMPARE(s.state.accountNote(), QString());
        QCOMPARE(s.session().phase(), Phase::entry);
    }

    // With no update channel the check answers at once.
    void updateCheck() {
        Settings s;
        updateOverrideForTests(QString());
        QSignalSpy reveal(&s.state, &SettingsState::revealUpdateNote);
        s.fx.finish(s.state.runCheckUpdate());
        QCOMPARE(s.state.updateNote(), QString("QUNO update channel is not configured."));
        QVERIFY(!s.state.checkingUpdate());
        s.fx.clock().flushFrames();
        // Asks the view to bring the note into sight; read after a flushed frame.
        QCOMPARE(reveal.size(), 1);
        // A check the panel cannot answer (this one is plain, the check wants a
        // secure one) ends in its text too, and the button comes back.
        updateOverrideForTests(QStringLiteral("stable"), true);
        s.fx.finish(s.state.runCheckUpdate());
        QCOMPARE(s.state.updateNote(), QString("Unable to check for updates. Try again."));
        QVERIFY(!s.state.checkingUpdate());
        // The override is set through a free function and outlives this test's Settings, so it is
        // lifted for the tests that follow.
        updateOverrideForTests(std::nullopt);
    }

    void removalNotKnownYet() {
        Settings s;
        s.fx.panel.setKnowsPlain(0, false);  // version 2 only: not found
        QSignalSpy row(&s.state, &SettingsState::showMenuRow);
        s.state.activateMenu(SettingsState::account);
        s.dialogs.answer("remove_list", false);
        s.fx.finish(s.state.runRemoveList());
        // A no at the question ends the run before any request is sent.
        QCOMPARE(s.fx.calls("/playlist_remove"), 0);
        s.dialogs.answer("remove_list", true);
        s.fx.finish(s.state.runRemoveList());
        QCOMPARE(s.state.accountNote(), QString("Available soon."));
        // Once the panel has shown that it does not know the request, the button is withdrawn and
        // the note explains why.
        QVERIFY(!s.state.showRemove());
        s.fx.clock().flushFrames();
        // The focus cannot stay on a button that has gone, so it is sent back to the account row.
        // The spy covers the refused run too, which sent no such signal.
        QCOMPARE(row.size(), 1);
        QCOMPARE(row[0][0].toString(), QString("set-account"));
    }

    void choosingAnotherListClosesTheScreen() {
        SessionFixture probe;
        Settings s(deviceData({listJson("1", probe.listUrl(), "A"), listJson("2", probe.listUrl(), "B")}));
        RouteStack routes;
        // The state closes its screen through this global navigator, so a real stack is installed
        // with a root page beneath the settings.
        TvKeys::setBackNavigator(&routes);
        routes.push(new Route(Route::Page, "root"));
        routes.push(new Route(Route::Page, "settings"));
        s.state.activateMenu(SettingsState::lists_);
        s.state.chooseList(s.session().currentList()->id);
        // Choosing the list already in use does nothing, and the screen stays open.
        QCOMPARE(routes.depth(), 2);
        const QString other = s.session().currentList()->id == "1" ? "2" : "1";
        s.state.chooseList(other);
        // The screen closes at once, while the switch to the other list is still going on; the
        // wait below is for the session to come home again.
        QCOMPARE(routes.depth(), 1);
        QVERIFY(s.fx.until([&] { return s.session().currentList()->id == other && s.session().phase() == Phase::home; }));
        // The navigator points at a local stack, so it must be cleared before the function ends
        // and the stack is destroyed.
        TvKeys::setBackNavigator(nullptr);
    }

    void historyFiltersAndRows() {
        Settings s;
        WatchEntry m{"movie", "m1", {}, "Alpha", "", "", 0, 0, 0};
        WatchEntry e{"episode", "e1", "s1", "", "S1 E2", "", 0, 0, 0};
        WatchEntry o{"trailer", "t1", {}, "Clip", "", "", 0, 0, 0};
        // Saved in the reverse of the order expected below: the panel lists the newest first, so
        // the film saved last comes out on top.
        s.fx.finish(s.prefs().saveHistory(o));
        s.fx.finish(s.prefs().saveHistory(e));
        s.fx.finish(s.prefs().saveHistory(m));
        const LiveStream &first = s.session().catalog()->live()->front();
        // An id the catalogue does not have, to show that a recent channel keeps its row after
        // leaving the list.
        s.fx.finish(s.prefs().addRecentLive("99999"));
        s.fx.finish(s.prefs().addRecentLive(first.streamId));
        HistoryPanelState h;
        QAbstractItemModelTester tester(h.rows());
        h.setSession(&s.session());
        auto keys = [&] {
            QStringList out;
            for (const KeyedList::Row &r : h.rows()->rows()) out << r.key;
            return out;
        };
        // Watched titles come first and live channels after them, each group newest first. A key
        // is the kind and the id, so equal ids of two kinds stay apart.
        QCOMPARE(keys(), (QStringList{"movie:m1", "episode:e1", "trailer:t1", "live:" + first.streamId, "live:99999"}));
        QCOMPARE(h.rows()->get(0).value("subtitle").toString(), QString("Movies"));
        QCOMPARE(h.rows()->get(1).value("title").toString(), QString("e1"));
        QCOMPARE(h.rows()->get(1).value("subtitle").toString(), QString("Series · S1 E2"));
        // A kind that is neither film nor episode reads "Series" here, yet the series filter below
        // lists only the episode.
        QCOMPARE(h.rows()->get(2).value("subtitle").toString(), QString("Series"));
        QCOMPARE(h.rows()->get(3).value("title").toString(),
                 s.session().liveBuild()->byStreamId.value(first.streamId)->name);
        QCOMPARE(h.rows()->get(4).value("title").toString(), QString("Channel 99999"));
        h.setFilter("movies");
        QCOMPARE(keys(), QStringList{"movie:m1"});
        h.setFilter("series");
        QCOMPARE(keys(), QStringList{"episode:e1"});
        h.setFilter("live");
        QCOMPARE(keys(), (QStringList{"live:" + first.streamId, "live:99999"}));
        QVERIFY(h.canClear());
    }

    // `remove` takes a live id or a watched entry, then the title for the question. The test runs
    // it cancelled, overtaken by a list change, confirmed, and with neither id nor entry, which
    // clears all.
    void historyRemoveIsGuarded() {
        Settings s;
        s.fx.finish(s.prefs().addRecentLive("7"));
        s.fx.finish(s.prefs().addRecentLive("8"));
        HistoryPanelState h;
        h.setSession(&s.session());
        QSignalSpy removed(&h, &HistoryPanelState::removed);
        QSignalSpy notified(&s.session(), &AppSession::changed);
        // Cancelled: nothing goes.
        s.dialogs.answer("history_remove", false);
        s.fx.finish(h.remove(QString("8"), std::nullopt, "Channel 8"));
        QCOMPARE(s.prefs().recentsLive(), (QStringList{"8", "7"}));
        QVERIFY(s.dialogs.toasts.isEmpty());
        // The list changed while the question was open: nothing goes.
        auto run = launch(h.remove(QString("8"), std::nullopt, "Channel 8"));
        // The list key must change while the question is open, so the test waits for it first.
        QVERIFY(s.fx.until([&] { return s.dialogs.waiting().contains("history_remove"); }));
        QVERIFY(h.busy());
        // An open question also blocks clearing, so two removals cannot overlap.
        QVERIFY(!h.canClear());
        const QString key = s.prefs().listKey();
        s.prefs().setListKey("other");
        s.dialogs.answer("history_remove", true);
        QVERIFY(s.fx.until([&] { return run.done(); }));
        // Put back before the recents are read, so the check looks at the list the question was
        // about.
        s.prefs().setListKey(key);
        QCOMPARE(s.prefs().recentsLive(), (QStringList{"8", "7"}));
        // Covers both runs so far: neither the cancelled nor the overtaken one may notify.
        QCOMPARE(notified.size(), 0);
        QVERIFY(!h.busy());
        // Confirmed: written, notified, focus back to the filters, toast.
        s.dialogs.answer("history_remove", true);
        s.fx.finish(h.remove(QString("8"), std::nullopt, "Channel 8"));
        QCOMPARE(s.dialogs.asked.last().properties.value("text").toString(),
                 QString("Remove “Channel 8” from recents and erase its saved position on this device?"));
        QCOMPARE(s.prefs().recentsLive(), QStringList{"7"});
        QCOMPARE(notified.size(), 1);
        QCOMPARE(removed.size(), 1);
        QCOMPARE(s.dialogs.toasts.last().first, QString("History updated."));
        // Clear all.
        s.dialogs.answer("history_clear", true);
        s.fx.finish(h.remove(std::nullopt, std::nullopt, QString()));
        QVERIFY(s.prefs().recentsLive().isEmpty());
        // The panel emptied its rows by itself after the clearing; the test did not set the
        // session again.
        QCOMPARE(h.rows()->count(), 0);
        QVERIFY(!h.canClear());
    }
};

// Supplies `main` with an application object. The class with Q_OBJECT is declared in this source
// and not in a header, so its moc output has to be included after it.
QTEST_MAIN(TestSettings)
#include "test_settings.moc"
