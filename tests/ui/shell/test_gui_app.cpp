// The whole app on the real display against loopback peers: it passes boot,
// signs in by device address, reaches the shell, moves through the side menu
// with the keys, and Back on home asks whether to leave. Screenshots of each
// screen go to $QUNO_TEST_OUTPUT.

#include "app_screens.h"
#include "base/app_log.h"
#include "player/display_policy.h"
#include "prefs/app_prefs.h"
#include "support/panel_peer.h"
#include "support/provider_peer.h"
#include "support/recording_display.h"
#include "support/sync_wait.h"
#include "ui/kit/route_stack.h"
#include "ui/kit/tv_keys.h"
#include "ui/shell/app_window.h"
#include "ui/shell/root_state.h"

#include <QDir>
#include <QElapsedTimer>
#include <QQuickItem>
#include <QStandardPaths>
#include <QTcpServer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

using nlohmann::ordered_json;

namespace {
bool until(const std::function<bool()> &done, int ms = 20000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QTest::qWait(20);
    }
    return true;
}

void shot(QQuickWindow &window, const QString &name) {
    QTest::qWait(400);  // let the cross-fades end
    const QString dir = qEnvironmentVariable("QUNO_TEST_OUTPUT", QDir::tempPath());
    QDir().mkpath(dir);
    const QImage image = window.grabWindow();
    QVERIFY2(!image.isNull(), "no picture of the window");
    QVERIFY(image.save(dir + "/" + name + ".png"));
}

QString focusedName(QQuickWindow &window) {
    for (QQuickItem *i = window.activeFocusItem(); i; i = i->parentItem())
        if (!i->objectName().isEmpty()) return i->objectName();
    return window.activeFocusItem() ? QString::fromLatin1(window.activeFocusItem()->metaObject()->className()) : QString();
}

quint16 closedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

ordered_json deviceAnswer(const QString &listUrl, bool withList) {
    ordered_json urls = ordered_json::array();
    if (withList) urls.push_back({{"id", "1"}, {"url", listUrl.toStdString()}, {"name", "Test list"}});
    return {{"status", "success"},
            {"data", {{"device_key", "GUI1"}, {"has_own_playlist", withList}, {"urls", urls}}}};
}

struct Running {
    QTemporaryDir dir;
    AppLog log;
    std::unique_ptr<RunningApp> app;

    void start(QStringList panelBases) {
        StartOptions o;
        wireAppScreens(o);
        AppSessionOptions s;
        s.panelBases = std::move(panelBases);
        s.brandSource.address.clear();
        o.session = s;
        o.prefsPath = dir.path() + "/prefs.sqlite";
        o.listsFolder = dir.path() + "/lists";
        o.artFolder = dir.path() + "/art";
        o.windowSize = QSize(1920, 1080);
        app = syncWait(startApp(log, o));
    }
    ~Running() {
        app.reset();
        removeErrorHooks();
    }
};
} // namespace

class TestGuiApp : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        qputenv("QUNO_TEST_HARNESS", "true");
        QStandardPaths::setTestModeEnabled(true);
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

        Running run;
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
        for (int i = 0; i < 3 && routes->top()->kind() != Route::Dialog; ++i) {
            QTest::qWait(400);  // past the 350 ms Back rule
            QTest::keyClick(&window, Qt::Key_Escape);
            QTest::qWait(100);
        }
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

        Running run;
        run.start(panel.bases());
        AppWindow &window = run.app->window();
        AppSession &session = run.app->session();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // A first run asks the viewer to confirm the device's list.
        QVERIFY(until([&] { return run.app->root().screenKey() == "entry"; }, 60000));
        QVERIFY(until([&] { return focusedName(window) == "entry-submit"; }, 5000));
        QTest::keyClick(&window, Qt::Key_Return);
        QVERIFY(until([&] { return run.app->root().screenKey() == "home"; }, 60000));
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
        Running run;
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
