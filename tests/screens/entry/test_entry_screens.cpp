// The state objects of the boot, entry and issue screens and of the update
// prompt and host, without a window.

#include "screens/entry/boot_state.h"
#include "screens/entry/entry_state.h"
#include "screens/entry/issue_state.h"
#include "screens/entry/update_host.h"
#include "screens/entry/update_prompt.h"
#include "session/session_fixture.h"
#include "ui/kit/fake_dialogs.h"
#include "ui/kit/ui_strings.h"
#include "ui/kit/video_screens.h"

#include <QtTest>

namespace {
using Steps = QMap<QString, QString>;

// An installer whose answers the test sets, counting the calls.
struct ScriptedInstaller final : UpdateInstaller {
    // Every answer starts as false, so a test switches on only the steps it wants to succeed.
    bool can = false, installs = false, opens = false;
    int installCalls = 0;
    // Reads the member at each call, so a test can grant the permission halfway through.
    QCoro::Task<bool> canInstall() override { co_return can; }
    QCoro::Task<bool> install(QString) override {
        // Counted before the answer, so a failed install counts as well.
        ++installCalls;
        co_return installs;
    }
    QCoro::Task<bool> openInstallSettings() override { co_return opens; }
};

// Only the required flag varies between tests; it decides whether the prompt may be put off.
AppUpdate offerOf(bool required) {
    AppUpdate u;
    u.version = QStringLiteral("1.2.0");
    u.required = required;
    u.size = 10;
    return u;
}

// Runs detached work and posted events until nothing is left to do.
void drain() {
    // One pass can post events that only the next one handles, hence the repeats. The 20 passes
    // are a bound and not a wait: processEvents returns when nothing is pending, so work that
    // depends on real time may not be finished.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
}
} // namespace

// The rule functions of the boot, entry and issue states are checked straight from tables, without
// a session. The rest drives live state objects, either on a session from SessionFixture or with
// scripted UpdateActions. Where a test must see a task's result it uses syncWait; where work is
// started by press or back and left running, it calls drain before looking.
class TestEntryScreens : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before every test and data row. The expected texts below are English, so
    // the language must not depend on an earlier test or on the system.
    void init() { Strings::setLang(QStringLiteral("en")); }

    void bootRowsFollowTheStepMap_data() {
        QTest::addColumn<Steps>("steps");
        QTest::addColumn<QStringList>("values");    // per row, "" when absent
        QTest::addColumn<int>("current");           // row with the spinner, -1 none
        QTest::addColumn<double>("progress");
        QTest::addColumn<bool>("ready");
        QTest::newRow("nothing yet") << Steps{} << QStringList{"", "", "", "", ""} << 0 << 0.0 << false;
        // Two steps are present, so the spinner sits on row 2, movies, the first row without a
        // step. The count 12345 is shown grouped as 12,345.
        QTest::newRow("server and a live count")
            << Steps{{"server", "connected"}, {"live", "12345"}}
            << QStringList{"connected", "12,345", "", "", ""} << 2 << 0.4 << false;
        // The values "bg" and "fail" become phrases, while "x1" is not a number and is shown as it
        // came. Every row has its step, so none keeps the spinner.
        QTest::newRow("background and failed parts")
            << Steps{{"server", "connected"}, {"live", "3"}, {"movies", "bg"}, {"series", "fail"}, {"cats", "x1"}}
            << QStringList{"connected", "3", "in the background", "not loaded", "x1"} << -1 << 1.0 << false;
        // "ready" is a step without a row of its own: the list stays at five rows.
        QTest::newRow("ready")
            << Steps{{"server", "connected"}, {"live", "1"}, {"movies", "2"}, {"series", "3"}, {"cats", "4"}, {"ready", "1"}}
            << QStringList{"connected", "1", "2", "3", "4"} << -1 << 1.0 << true;
    }
    void bootRowsFollowTheStepMap() {
        QFETCH(Steps, steps);
        QFETCH(QStringList, values);
        QFETCH(int, current);
        const auto rows = BootState::rowsFor(steps);
        QCOMPARE(rows.size(), 5);
        QStringList keys, got;
        int spinner = -1;
        for (int i = 0; i < rows.size(); ++i) {
            keys << rows[i].key;
            got << rows[i].value;
            // A row is done once its key is in the map, whatever the value, so a part that failed
            // to load counts as done.
            QCOMPARE(rows[i].done, steps.contains(rows[i].key));
            // Keeps the index of the row marked current; -1 remains when there is none, as the
            // table expects.
            if (rows[i].current) spinner = i;
        }
        QCOMPARE(keys, (QStringList{"server", "live", "movies", "series", "cats"}));
        QCOMPARE(got, values);
        QCOMPARE(spinner, current);
    }

    // Digits are grouped in threes from the right, with a comma for "en" and a point for "pt". The
    // language is an argument here, so one row checks both without touching the global setting.
    void countsGetTheLanguagesSeparator_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("en");
        QTest::addColumn<QString>("pt");
        QTest::newRow("small") << "999" << "999" << "999";
        QTest::newRow("thousands") << "12345" << "12,345" << "12.345";
        QTest::newRow("millions") << "1234567" << "1,234,567" << "1.234.567";
        // A single character that is not a digit leaves the whole text unchanged.
        QTest::newRow("not a number") << "12a45" << "12a45" << "12a45";
    }
    void countsGetTheLanguagesSeparator() {
        QFETCH(QString, value);
        QFETCH(QString, en);
        QFETCH(QString, pt);
        QCOMPARE(BootState::countText(value, "en"), en);
        QCOMPARE(BootState::countText(value, "pt"), pt);
    }

    // For login_err_empty the first blank field in the order code, user, password gets the focus,
    // and a field holding only a space counts as blank. Errors that name a field go straight to
    // it, and those that no field can mend go to the submit button.
    void signInErrorsMoveTheFocus_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("codeError");
        QTest::addColumn<QString>("focus");
        QTest::newRow("code with a hyphen") << "login_err_code_format" << "ab-1" << "u" << true << "code";
        QTest::newRow("unknown partner") << "login_err_partner_not_found" << "ab1" << "u" << true << "code";
        QTest::newRow("nothing typed") << "login_err_empty" << " " << "" << true << "code";
        QTest::newRow("no user name") << "login_err_empty" << "ab1" << " " << false << "user";
        // Code and user are both filled, so the password is the only field left to blame, although
        // focusFor is never given it.
        QTest::newRow("no password") << "login_err_empty" << "ab1" << "u" << false << "pass";
        QTest::newRow("wrong password") << "login_err_invalid_credentials" << "ab1" << "u" << false << "pass";
        QTest::newRow("no list yet") << "login_mac_not_found" << "" << "" << false << "submit";
        QTest::newRow("blocked device") << "login_err_device_blocked" << "ab1" << "u" << false << "submit";
    }
    void signInErrorsMoveTheFocus() {
        QFETCH(QString, key);
        QFETCH(QString, code);
        QFETCH(QString, user);
        QFETCH(bool, codeError);
        QFETCH(QString, focus);
        // codeErrorFor does not take the user name: for login_err_empty the code field is marked
        // only when the code itself is blank.
        QCOMPARE(EntryState::codeErrorFor(key, code), codeError);
        QCOMPARE(EntryState::focusFor(key, code, user), focus);
    }

    // The text is cut into seven pieces in reading order, with placeholders flagged as values and
    // the text between them not. A name without an entry, such as {other}, keeps its braces and is
    // still flagged as a value.
    void placeholdersBecomePieces() {
        const QVariantList pieces = EntryState::rich("Open {url} and press {btn}; {other}.", {{"url", "x.tv"}, {"btn", "OK"}});
        QStringList texts;
        QList<bool> values;
        for (const QVariant &p : pieces) {
            texts << p.toMap().value("text").toString();
            values << p.toMap().value("value").toBool();
        }
        QCOMPARE(texts, (QStringList{"Open ", "x.tv", " and press ", "OK", "; ", "{other}", "."}));
        QCOMPARE(values, (QList<bool>{false, true, false, true, false, true, false}));
    }

    // The device way when the panel still has no list: the message shows and
    // the focus returns to the submit button; the screen stays usable.
    void deviceSignInWithoutAListShowsTheMessage() {
        SessionFixture fx;
        // The panel answers with an empty array of lists, which makes the session settle in the
        // entry phase. The answer is set before the session starts.
        fx.answerLists(deviceData(ordered_json::array(), false));
        AppSession &s = fx.make();
        fx.startSettled();
        QCOMPARE(s.phase(), Phase::entry);
        EntryState entry;
        entry.setSession(&s);
        // The spy records only signals sent after it is created, so it has to exist before the
        // submit.
        QSignalSpy focus(&entry, &EntryState::focusRequested);
        // Three empty fields select the device way, so the outcome is the message about the
        // missing list and not one about empty fields.
        fx.finish(entry.submitTask({}, {}, {}));
        QCOMPARE(entry.error(), QStringLiteral("We have not found a list for this device yet."));
        QVERIFY(!entry.busy());
        QCOMPARE(focus.size(), 1);
        QCOMPARE(focus.at(0).at(0).toString(), QStringLiteral("submit"));
        QCOMPARE(entry.submitLabel(), QStringLiteral("I added it, sign in"));
    }

    // Every row starts with retry and ends with exit; the case decides what stands between them.
    void issueButtonsFitTheCase_data() {
        QTest::addColumn<bool>("network");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("partnerSource");
        QTest::addColumn<bool>("partnerAllowed");
        QTest::addColumn<bool>("demo");
        QTest::addColumn<QStringList>("buttons");
        // A network problem hides the other ways even though both the partner and the demo are
        // allowed here.
        QTest::newRow("network") << true << "" << false << true << true << QStringList{"retry", "exit"};
        QTest::newRow("device list down") << false << "down" << false << true << false << QStringList{"retry", "other", "exit"};
        QTest::newRow("device list refused, demo") << false << "refused" << false << false << true
                                                   << QStringList{"retry", "other", "demo", "exit"};
        // A partner list offers logout where a refused or unreachable device list offers other.
        QTest::newRow("partner list") << false << "invalid" << true << true << false << QStringList{"retry", "logout", "exit"};
        // With an expired list and partners allowed, the partner button takes the place that
        // logout has in the row above.
        QTest::newRow("expired, partner allowed") << false << "expired" << true << true << true
                                                  << QStringList{"retry", "partner", "demo", "exit"};
        QTest::newRow("expired device list") << false << "expired" << false << false << false << QStringList{"retry", "exit"};
    }
    void issueButtonsFitTheCase() {
        QFETCH(bool, network);
        QFETCH(QString, code);
        QFETCH(bool, partnerSource);
        QFETCH(bool, partnerAllowed);
        QFETCH(bool, demo);
        QFETCH(QStringList, buttons);
        QCOMPARE(IssueState::buttonsFor(network, code, partnerSource, partnerAllowed, demo), buttons);
    }

    void listDownExplainsAndOffersAnotherList() {
        SessionFixture fx;
        // Set before the session starts, so its first check of the list fails and the start
        // settles on the issue phase.
        fx.provider.setAuth(PeerAuth::down);
        fx.answerOneList();
        AppSession &s = fx.make();
        fx.startSettled();
        QCOMPARE(s.phase(), Phase::listIssue);
        IssueState issue;
        issue.setSession(&s);
        QVERIFY(!issue.network());
        // value(0) gives an empty text when there is no paragraph, so a missing one fails the
        // comparison instead of reading past the end.
        QCOMPARE(issue.paragraphs().value(0),
                 QStringLiteral("The list server did not respond. The list may have expired."));
        QVERIFY(issue.paragraphs().value(1).contains(s.siteUrl()));
        QCOMPARE(issue.buttons().value(1).toMap().value("id").toString(), QStringLiteral("other"));
        QCOMPARE(issue.deviceKey(), QStringLiteral("K1"));
        // Choosing another list moves to the entry phase but keeps the way back: entryGoBack
        // returns true and the issue phase is restored.
        issue.press("other");
        QCOMPARE(s.phase(), Phase::entry);
        QVERIFY(s.entryGoBack());
        QCOMPARE(s.phase(), Phase::listIssue);
    }

    void exitClosesWithoutAsking() {
        FakeDialogs dialogs;
        SessionFixture fx;
        // No panel answers on a closed port, so the issue is a network one. The address has to be
        // in the options before make() builds the session.
        fx.options.panelBases = {QString("http://127.0.0.1:%1/api").arg(closedPort())};
        AppSession &s = fx.make();
        fx.startSettled();
        IssueState issue;
        issue.setSession(&s);
        QVERIFY(issue.network());
        QCOMPARE(issue.steps().size(), 2);
        issue.press("exit");
        QCOMPARE(dialogs.appCloses, 1);
        QVERIFY(dialogs.asked.isEmpty());
    }

    // ---- the update prompt ----
    void promptStates_data() {
        // The columns downloads, can and installs are gates passed in that order, and the first
        // false one decides the stage: failed, permission or installFailed. With all three true
        // the stage is installing. The manual flag only turns permission into permissionManual,
        // which drops the settings button.
        QTest::addColumn<bool>("required");
        QTest::addColumn<bool>("downloads");
        QTest::addColumn<bool>("can");
        QTest::addColumn<bool>("installs");
        QTest::addColumn<bool>("manual");
        QTest::addColumn<QString>("stage");
        QTest::addColumn<QStringList>("buttons");
        QTest::newRow("download fails") << false << false << false << false << false << "failed"
                                        << QStringList{"retry", "later"};
        QTest::newRow("no permission") << false << true << false << false << false << "permission"
                                       << QStringList{"settings", "install", "later"};
        QTest::newRow("no permission, by hand") << false << true << false << false << true << "permissionManual"
                                                << QStringList{"install", "later"};
        QTest::newRow("installer opens") << false << true << true << true << false << "installing"
                                         << QStringList{"install", "later"};
        QTest::newRow("installer fails") << false << true << true << false << false << "installFailed"
                                         << QStringList{"retry", "later"};
        // A required offer has no later button, and after a single failure it has no continue
        // button either.
        QTest::newRow("required, failed once") << true << false << false << false << false << "failed"
                                               << QStringList{"retry"};
    }
    void promptStates() {
        QFETCH(bool, required);
        QFETCH(bool, downloads);
        QFETCH(bool, can);
        QFETCH(bool, installs);
        QFETCH(bool, manual);
        QFETCH(QString, stage);
        QFETCH(QStringList, buttons);
        auto installer = std::make_shared<ScriptedInstaller>();
        installer->can = can;
        installer->installs = installs;
        UpdateActions a;
        a.download = [downloads](UpdateActions::Progress p) -> QCoro::Task<std::optional<QString>> {
            // Progress is reported even in the rows where the download then fails, and the stage
            // must still end as failed.
            p(0.5);
            co_return downloads ? std::optional<QString>("/tmp/u.apk") : std::nullopt;
        };
        a.installer = installer;
        a.manualInstall = manual;
        UpdatePromptState prompt(offerOf(required), a);
        // Before anything starts, only an optional offer can be put off.
        QCOMPARE(prompt.buttonIds(), (required ? QStringList{"go"} : QStringList{"go", "later"}));
        // Waits for the download, the permission check and the install together, so the stage read
        // next is the final one.
        syncWait(prompt.start());
        QCOMPARE(prompt.stageName(), stage);
        QCOMPARE(prompt.buttonIds(), buttons);
    }

    void requiredOfferOffersContinueAfterTwoAttempts() {
        FakeDialogs dialogs;
        int dismissed = 0;
        UpdateActions a;
        // An empty result stands for a failed download, so each start() here uses up one attempt.
        a.download = [](UpdateActions::Progress) -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; };
        a.dismiss = [&dismissed] { ++dismissed; };
        UpdatePromptState prompt(offerOf(true), a);
        QCOMPARE(prompt.buttons().value(0).toMap().value("label").toString(), QStringLiteral("Update now"));
        syncWait(prompt.start());
        QCOMPARE(prompt.buttonIds(), QStringList{"retry"});
        // Back on a required offer asks whether to leave the app.
        prompt.back();
        // back() leaves its work running, so the question appears only after events are processed.
        // It stays unanswered, and the next attempt must run all the same.
        drain();
        QCOMPARE(dialogs.waiting().size(), 1);
        syncWait(prompt.start());
        QCOMPARE(prompt.attempts(), 2);
        QCOMPARE(prompt.buttonIds(), (QStringList{"retry", "continue"}));
        // Continuing closes the prompt through dismiss, exactly once, and does not snooze the
        // offer.
        prompt.press("continue");
        QVERIFY(prompt.closed());
        QCOMPARE(dismissed, 1);
        QVERIFY(!prompt.snoozed());
    }

    void downloadProgressAndBackOnAnOptionalOffer() {
        bool snoozed = false;
        // Holds the download open, so the test can look at the downloading stage for as long as it
        // needs.
        std::shared_ptr<Latch> release = std::make_shared<Latch>();
        UpdatePromptState *seen = nullptr;
        UpdateActions a;
        // The captured latch lives in the closure and not in the coroutine frame, so the closure
        // must stay alive while the download waits on it.
        a.download = [release](UpdateActions::Progress p) -> QCoro::Task<std::optional<QString>> {
            p(0.4567);
            co_await *release;
            co_return std::nullopt;
        };
        a.snooze = [&snoozed]() -> QCoro::Task<> {
            snoozed = true;
            co_return;
        };
        UpdatePromptState prompt(offerOf(false), a);
        seen = &prompt;
        // press() returns while the download is still waiting. Using syncWait on start() here
        // would never return, because the latch is opened further down by this same function.
        prompt.press("go");
        drain();
        QCOMPARE(seen->stageName(), QStringLiteral("downloading"));
        // The percentage is cut, not rounded: 0.4567 shows as 45% and not 46%.
        QCOMPARE(prompt.statusText(), QStringLiteral("Downloading… 45%"));
        QCOMPARE(prompt.buttonIds(), QStringList{"later"});
        // A second press while the download runs does nothing.
        prompt.press("go");
        QCOMPARE(prompt.attempts(), 1);
        // On an optional offer back means later: it snoozes and closes without waiting for the
        // download.
        prompt.back();
        drain();
        QVERIFY(snoozed);
        QVERIFY(prompt.closed());
        // The download now ends with a failure after the prompt has closed. The stage must stay as
        // it was, since a late result may not change a closed prompt.
        release->set();
        drain();
        QCOMPARE(prompt.stageName(), QStringLiteral("downloading"));
    }

    // The permission is missing at first, so start() stops after the download without calling
    // install.
    void resumingWithThePermissionInstalls() {
        auto installer = std::make_shared<ScriptedInstaller>();
        installer->installs = true;
        UpdateActions a;
        a.download = [](UpdateActions::Progress) -> QCoro::Task<std::optional<QString>> { co_return QString("/tmp/u.apk"); };
        a.installer = installer;
        UpdatePromptState prompt(offerOf(false), a);
        syncWait(prompt.start());
        QCOMPARE(prompt.stageName(), QStringLiteral("permission"));
        // Open settings failing leads to the steps by hand.
        syncWait(prompt.openSettings());
        QCOMPARE(prompt.stageName(), QStringLiteral("permissionManual"));
        // Stands for the user granting the permission outside the app before coming back to the
        // prompt.
        installer->can = true;
        syncWait(prompt.resumeInstall());
        QCOMPARE(prompt.stageName(), QStringLiteral("installing"));
        // One call in total shows that neither the first start nor the failed settings step
        // reached the installer. The attempt count still being 1 shows that resuming did not begin
        // a new attempt.
        QCOMPARE(installer->installCalls, 1);
        QCOMPARE(prompt.attempts(), 1);
    }

    void hostWaitsForVideoScreensAndShowsOnce() {
        FakeClockGuard guard;
        UpdateOffer offer;
        int shows = 0;
        std::shared_ptr<Latch> closed = std::make_shared<Latch>();
        // The host receives a pointer to the offer, which is declared first and so outlives it.
        UpdateHost host(&offer, [](const AppUpdate &) { return UpdateActions(); },
                        [&shows, closed](AppUpdate, UpdateActions) -> QCoro::Task<> {
                            ++shows;
                            // The prompt counts as open until this task ends, so the latch decides
                            // when it closes.
                            co_await *closed;
                        });
        // Held in an optional so that reset() can end the lease in the middle of the test.
        std::optional<VideoScreenLease> live;
        live.emplace();
        offer.set(offerOf(false));
        // Frame callbacks run first and the work they start is drained after. The pair is repeated
        // after each change, so that a count of 0 means the host held back and not that it had no
        // chance to act.
        guard.clock.flushFrames();
        drain();
        QCOMPARE(shows, 0);
        QVERIFY(!host.showing());
        live.reset();
        guard.clock.flushFrames();
        drain();
        QCOMPARE(shows, 1);
        // A change while the prompt is open opens no second one.
        offer.set(offerOf(true));
        guard.clock.flushFrames();
        drain();
        QCOMPARE(shows, 1);
        // The offer still stands when the prompt closes: it comes back.
        closed->set();
        drain();
        guard.clock.flushFrames();
        drain();
        // Closing the prompt did not withdraw the offer, so the host shows it again after the next
        // frame.
        QCOMPARE(shows, 2);
    }
};

QTEST_GUILESS_MAIN(TestEntryScreens)
#include "test_entry_screens.moc"
