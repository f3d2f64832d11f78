// The whole app on the real display against loopback peers: it passes boot,
// signs in by device address, reaches the shell, moves through the side menu
// with the keys, and Back on home asks whether to leave. Screenshots of each
// screen go to $QUNO_TEST_OUTPUT.

#include "app_screens.h"
#include "base/app_log.h"
#include "player/display_policy.h"
#include "prefs/app_prefs.h"
#include "support/gui_rig.h"
#include "support/panel_peer.h"
#include "support/provider_peer.h"
#include "support/recording_display.h"
#include "support/sync_wait.h"
#include "ui/kit/route_stack.h"
#include "ui/kit/tv_keys.h"
#include "ui/shell/app_window.h"
#include "ui/shell/root_state.h"

#include <QQuickItem>
#include <QStandardPaths>
#include <QTcpServer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

using nlohmann::ordered_json;

using gui::AppRun;
using gui::until;

namespace {
void shot(QQuickWindow &window, const QString &name) { gui::shot(window, name, 400); }  // the cross-fades

QString focusedName(QQuickWindow &window) {
    const QString name = gui::focusedName(window);
    if (!name.isEmpty() || !window.activeFocusItem()) return name;
    return QString::fromLatin1(window.activeFocusItem()->metaObject()->className());
}

quint16 closedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

ordered_json deviceAnswer(const QString &listUrl, bool withList) { return gui::deviceAnswer(listUrl, "GUI1", withList); }
} // namespace

class TestGuiApp : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        gui::useAppHarness();
    }

    void signsInAndMovesThroughTheShell() {
        ProviderPeer provider;
        QVERIFY(provider.start());
        provider.useGeneratedCatalog(CatalogSizes::small());
        PanelPeer panel;
        QVERIFY(panel.addBase() >= 0);
        // No list until the viewer says it was added; the first answer is slow
        // enough to see the boot screen.
        int asked = 0;
        PanelScript info;
        info.respond = [&asked, &provider](const ordered_json &) { return deviceAnswer(provider.listUrl(), ++asked > 1); };
        info.delayMs = 1200;
        panel.script(0, "/playlist_information", info);
        panel.script(0, "/ping", PanelScript::reply({{"status", "success"}}));

        AppRun run;
        run.start(panel.bases());
        AppWindow &window = run.app->window();
        RootState &root = run.app->root();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(root.screenKey(), QStringLiteral("boot"));
        QVERIFY2(until([&] { return window.rootObject() && focusedName(window) == "boot"; }, 5000),
                 qPrintable(focusedName(window)));
        shot(window, "boot");

        QVERIFY(until([&] { return root.screenKey() == "entry"; }));
        QVERIFY(until([&] { return focusedName(window) == "entry-submit"; }, 5000));
        shot(window, "entry");

        // "I added it, sign in": the panel now has the list.
        QTest::keyClick(&window, Qt::Key_Return);
        QVERIFY(until([&] { return root.screenKey() == "home"; }, 60000));
        // Home takes the focus on its first card.
        QVERIFY2(until([&] { return focusedName(window).startsWith(QLatin1String("card-")); }, 10000),
                 qPrintable(focusedName(window)));
        shot(window, "shell");

        // Into the menu: it lands on the current section, home.
        QTest::keyClick(&window, Qt::Key_Left);
        QVERIFY2(until([&] { return focusedName(window) == "nav-home"; }, 3000), qPrintable(focusedName(window)));
        QTest::keyClick(&window, Qt::Key_Left);  // never leaves to the left
        QCOMPARE(focusedName(window), QStringLiteral("nav-home"));
        QTest::keyClick(&window, Qt::Key_Up);  // up from the first entry: the profile button
        QCOMPARE(focusedName(window), QStringLiteral("perfil-cabecalho"));
        QTest::keyClick(&window, Qt::Key_Down);
        QCOMPARE(focusedName(window), QStringLiteral("nav-home"));
        QTest::keyClick(&window, Qt::Key_Down);
        QTest::keyClick(&window, Qt::Key_Down);
        QCOMPARE(focusedName(window), QStringLiteral("nav-live"));
        shot(window, "shell-menu");
        QTest::keyClick(&window, Qt::Key_Return);
        RouteStack *routes = window.routes();
        // The live section's screen stands alone on the root route.
        QVERIFY(until([&] { return routes->depth() == 2; }, 3000));
        QTest::qWait(400);
        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(until([&] { return routes->depth() == 1; }, 3000));

        // Back on home: into the menu first unless it is there, then the question.
        for (int i = 0; i < 3 && routes->top()->kind() != Route::Dialog; ++i) gui::back(window, 100);
        QVERIFY(until([&] { return routes->top()->kind() == Route::Dialog; }, 3000));
        shot(window, "exit-question");
    }

    // A minimised window is in the background on the desktop: the panel ping
    // stops and the app log's repeat counts are saved; shown again, the ping
    // runs again.
    void minimisedWindowIsInTheBackground() {
        ProviderPeer provider;
        QVERIFY(provider.start());
        provider.useGeneratedCatalog(CatalogSizes::small());
        PanelPeer panel;
        QVERIFY(panel.addBase() >= 0);
        panel.script(0, "/playlist_information", PanelScript::reply(deviceAnswer(provider.listUrl(), true)));
        panel.script(0, "/ping", PanelScript::reply({{"status", "success"}}));

        AppRun run;
        // A first run asks the viewer to confirm the device's list.
        QVERIFY(run.openHome(panel.bases(), QSize(1920, 1080), true));
        AppWindow &window = run.app->window();
        AppSession &session = run.app->session();
        QVERIFY(session.pingRunning());

        auto savedCount = [&]() -> int {
            const ordered_json queue = ordered_json::parse(session.prefs().appLogQueue().toStdString(), nullptr, false);
            if (!queue.is_array()) return 0;
            for (const auto &e : queue)
                if (e.is_object() && e.value("msg", "") == "shown twice") return e.value("count", 0);
            return 0;
        };
        run.log.add(AppLogKind::App, "shown twice");
        run.log.add(AppLogKind::App, "shown twice");
        QCOMPARE(savedCount(), 1);  // a repeat is saved on the way to the background

        window.showMinimized();
        QVERIFY(until([&] { return !session.pingRunning(); }, 3000));
        QVERIFY(!session.foreground());
        QCOMPARE(savedCount(), 2);

        window.showNormal();
        QVERIFY(until([&] { return session.pingRunning(); }, 3000));
        QVERIFY(session.foreground());
    }

    void unreachablePanelShowsTheIssue() {
        // Start-up applies the display policy once, before the root view: off a
        // television every orientation with the bars drawn over the app.
        RecordingDisplay display;
        resetDisplayPolicyForTests();
        DisplaySeam::install(&display);
        auto uninstall = qScopeGuard([] { DisplaySeam::install(nullptr); });
        AppRun run;
        run.start({QStringLiteral("http://127.0.0.1:%1/api").arg(closedPort())});
        QCOMPARE(display.log, (QStringList{"any", "edge"}));
        AppWindow &window = run.app->window();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(until([&] { return run.app->root().screenKey() == "issue-network"; }, 30000));
        QVERIFY(until([&] { return focusedName(window) == "issue-retry"; }, 5000));
        shot(window, "issue");
    }
};

QTEST_MAIN(TestGuiApp)
#include "test_gui_app.moc"
