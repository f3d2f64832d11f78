// The partner sign-in form in the whole app on the real display, against the
// loopback panel, driven by keys as a viewer does: typed text stays in its
// field, each confirm moves one field on (with the system keyboard and with
// the television's on-screen one), a focused field or button is scrolled into
// view, and the busy submit button keeps the focus and ignores OK.

#include "app_screens.h"
#include "support/gui_rig.h"
#include "support/panel_peer.h"
#include "ui/kit/route_stack.h"
#include "ui/kit/tv_keys.h"
#include "ui/kit/ui_strings.h"
#include "ui/shell/app_window.h"
#include "ui/shell/root_state.h"

#include <QQuickItem>
#include <QStandardPaths>
#include <QtTest>

using nlohmann::ordered_json;

using gui::findItem;
using gui::until;

namespace {
QString focusedName(QQuickWindow &window) { return gui::focusedFocusable(window); }

// Whether `item` lies wholly inside the visible part of `area`.
bool seenIn(QQuickItem *item, QQuickItem *area) {
    const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    const QRectF a = area->mapRectToScene(QRectF(0, 0, area->width(), area->height()));
    return a.contains(r.adjusted(1, 1, -1, -1));
}

// Keys a step apart, as a remote sends them; also lets the focus moves and
// the keyboard's open and close run.
void key(QQuickWindow &window, Qt::Key k) { gui::key(window, k, 150); }

// Typing on a physical keyboard, a key a character.
void typeKeys(QQuickWindow &window, const char *text) {
    for (const char *c = text; *c; ++c) QTest::keyClick(&window, *c);
}

void typeOnKeyboard(QQuickWindow &window, const QString &text) {
    for (QChar c : text) {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(&window, &down);
    }
}

// The on-screen keyboard: from "q", down to its bottom row and right to OK.
void confirmKeyboard(QQuickWindow &window) {
    for (int i = 0; i < 3; ++i) key(window, Qt::Key_Down);
    for (int i = 0; i < 6; ++i) key(window, Qt::Key_Right);
    QCOMPARE(focusedName(window), QStringLiteral("L:6"));
    key(window, Qt::Key_Return);
    QTest::qWait(450);  // a press that closed a keyboard opens none for a while
}
} // namespace

class TestGuiEntryForm : public QObject {
    Q_OBJECT
    PanelPeer m_panel;

    // The entry screen with the partner form, the code field focused.
    void openForm(gui::AppRun &run, QSize size = QSize(1920, 1080)) {
        run.start(m_panel.bases(), size);
        QQuickWindow &w = run.app->window();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(until([&] { return run.app->root().screenKey() == "entry"; }, 30000));
        QVERIFY2(until([&] { return focusedName(w) == "login-code"; }, 5000), qPrintable(focusedName(w)));
        QTest::qWait(300);
    }

private slots:
    void initTestCase() {
        gui::useAppHarness();
        QVERIFY(m_panel.addBase() >= 0);
        // No list yet: both ways in are offered, the partner form first.
        m_panel.script(0, "/playlist_information",
                       PanelScript::reply({{"status", "success"},
                                           {"data",
                                            {{"device_key", "GUI5"},
                                             {"has_own_playlist", false},
                                             {"urls", ordered_json::array()},
                                             {"login_options", {{"mac", true}, {"partner", true}}}}}}));
        m_panel.script(0, "/ping", PanelScript::reply({{"status", "success"}}));
        PanelScript refused = PanelScript::reply(panelErrorReply("invalid_credentials"));
        refused.delayMs = 1500;
        m_panel.script(0, "/partner_login", refused);
    }

    void init() {
        m_panel.clearCalls();
        Strings::setIsTv(false);
    }

    void cleanup() { Strings::setIsTv(false); }

    // With the system keyboard: text typed at once stays, Return moves one
    // field on, and the busy button keeps the focus and ignores OK.
    void systemKeyboardChain() {
        gui::AppRun run;
        openForm(run);
        QQuickWindow &w = run.app->window();
        QQuickItem *code = findItem(w.contentItem(), "login-code");
        typeKeys(w, "AB12");
        QCOMPARE(code->property("text").toString(), QStringLiteral("AB12"));
        key(w, Qt::Key_Return);
        QCOMPARE(focusedName(w), QStringLiteral("login-user"));
        typeKeys(w, "ana");
        key(w, Qt::Key_Return);
        QCOMPARE(focusedName(w), QStringLiteral("login-pass"));
        typeKeys(w, "secret");
        key(w, Qt::Key_Down);
        QCOMPARE(focusedName(w), QStringLiteral("entry-submit"));

        key(w, Qt::Key_Return);
        QVERIFY(until([&] { return m_panel.count("/partner_login") == 1; }, 5000));
        QCOMPARE(focusedName(w), QStringLiteral("entry-submit"));
        key(w, Qt::Key_Return);  // busy: nothing more is sent
        QCOMPARE(focusedName(w), QStringLiteral("entry-submit"));
        // The refusal puts the focus on the password.
        QVERIFY(until([&] { return focusedName(w) == "login-pass"; }, 10000));
        QCOMPARE(m_panel.count("/partner_login"), 1);
        const ordered_json sent = m_panel.callsTo("/partner_login").value(0).data;
        QCOMPARE(QString::fromStdString(sent.value("partner_code", "")), QStringLiteral("AB12"));
        QCOMPARE(QString::fromStdString(sent.value("username", "")), QStringLiteral("ana"));
    }

    // On a television: OK on a field opens the on-screen keyboard, its OK
    // moves the focus one field on, and whatever takes the focus is seen (a
    // screen low enough for the form to run past its bottom).
    void onScreenKeyboardChain() {
        gui::AppRun run;
        openForm(run, QSize(1024, 400));
        QQuickWindow &w = run.app->window();
        Strings::setIsTv(true);
        TvKeys::setModoControle(true);
        QTest::qWait(300);
        RouteStack *routes = run.app->window().routes();
        QQuickItem *area = findItem(w.contentItem(), "login-code");
        while (area && !area->inherits("QQuickFlickable")) area = area->parentItem();
        QVERIFY(area);
        QCOMPARE(focusedName(w), QStringLiteral("login-code"));

        key(w, Qt::Key_Return);
        QVERIFY(until([&] { return routes->top()->kind() == Route::Keyboard; }, 3000));
        typeOnKeyboard(w, "AB12");
        confirmKeyboard(w);
        QVERIFY(until([&] { return routes->top()->kind() != Route::Keyboard; }, 3000));
        QTest::qWait(300);
        QCOMPARE(findItem(w.contentItem(), "login-code")->property("text").toString(), QStringLiteral("AB12"));
        QCOMPARE(focusedName(w), QStringLiteral("login-user"));

        key(w, Qt::Key_Return);
        QVERIFY(until([&] { return routes->top()->kind() == Route::Keyboard; }, 3000));
        typeOnKeyboard(w, "ana");
        confirmKeyboard(w);
        QTest::qWait(300);
        QCOMPARE(focusedName(w), QStringLiteral("login-pass"));

        // Down through the rest of the form: each focused part comes into view.
        for (const char *name : {"login-pass", "entry-submit"}) {
            QTRY_COMPARE(focusedName(w), QString::fromLatin1(name));
            QQuickItem *item = findItem(w.contentItem(), QString::fromLatin1(name));
            QVERIFY2(until([&] { return seenIn(item, area); }, 2000), name);
            key(w, Qt::Key_Down);
        }
    }
};

QTEST_MAIN(TestGuiEntryForm)
#include "test_gui_entry_form.moc"
