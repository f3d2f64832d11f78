// The art of the movie and series pages in the whole app on the real display:
// the provider's details name pictures that cannot be loaded, and each page
// shows the title's own picture from the list instead of an empty backdrop.
// Every address stays on 127.0.0.1. A screenshot goes to $QUNO_TEST_OUTPUT.

#include "app_screens.h"
#include "base/app_log.h"
#include "base/tasks.h"
#include "screens/movies/movie_details_screen.h"
#include "screens/movies/movie_details_state.h"
#include "screens/series/series_details_screen.h"
#include "screens/series/series_details_state.h"
#include "support/http_server.h"
#include "support/panel_peer.h"
#include "support/provider_peer.h"
#include "support/sync_wait.h"
#include "ui/kit/route_stack.h"
#include "ui/shell/app_window.h"
#include "ui/shell/navigation.h"
#include "ui/shell/root_state.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QQuickItem>
#include <QStandardPaths>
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

QString focusedName(QQuickWindow &window) {
    for (QQuickItem *i = window.activeFocusItem(); i; i = i->parentItem())
        if (!i->objectName().isEmpty()) return i->objectName();
    return {};
}

QQuickItem *findNamed(QQuickItem *root, const QString &name) {
    if (!root) return nullptr;
    if (root->objectName() == name) return root;
    for (QQuickItem *c : root->childItems())
        if (QQuickItem *f = findNamed(c, name)) return f;
    return nullptr;
}

// The address of the picture a backdrop shows, empty while it shows none.
QString shownPicture(QQuickItem *backdrop) {
    if (!backdrop) return {};
    for (QQuickItem *c : backdrop->childItems()) {
        if (c->property("pictureShown").toBool()) return c->property("shownUrl").toString();
        const QString inner = shownPicture(c);
        if (!inner.isEmpty()) return inner;
    }
    return {};
}

QByteArray png() {
    QImage img(64, 96, QImage::Format_RGB32);
    img.fill(QColor(40, 120, 90));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
}

ordered_json deviceAnswer(const QString &listUrl) {
    ordered_json urls = ordered_json::array();
    urls.push_back({{"id", "1"}, {"url", listUrl.toStdString()}, {"name", "Test list"}});
    return {{"status", "success"}, {"data", {{"device_key", "GUI3"}, {"has_own_playlist", true}, {"urls", urls}}}};
}

struct Running {
    QTemporaryDir dir;
    AppLog log;
    std::unique_ptr<RunningApp> app;

    void start(QStringList panelBases) {
        StartOptions o;
        wireAppScreens(o);
        const auto screens = o.screens;
        o.screens = [screens](AppSession &s) {
            if (screens) screens(s);
            installMovieDetails(s);
            installSeriesDetails(s);
        };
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

class TestGuiDetailsArt : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        qputenv("QUNO_TEST_HARNESS", "true");
        QStandardPaths::setTestModeEnabled(true);
    }

    void pagesFallBackToTheListsPicture() {
        // The list's pictures load; the details' own ones are missing.
        LoopbackHttpServer media;
        QVERIFY(media.start());
        const QByteArray picture = png();
        media.setHandler([&picture](const ServedRequest &r) {
            if (r.path.startsWith("/img/t/p/")) return ServedReply::text(picture, 200, "image/png");
            return ServedReply::text("not found", 404);
        });
        ProviderPeer provider;
        QVERIFY(provider.start());
        provider.useGeneratedCatalog(CatalogSizes::small());
        provider.pointArtAt(media.baseUrl());
        PanelPeer panel;
        QVERIFY(panel.addBase() >= 0);
        panel.script(0, "/playlist_information", PanelScript::reply(deviceAnswer(provider.listUrl())));
        panel.script(0, "/ping", PanelScript::reply({{"status", "success"}}));

        Running run;
        run.start(panel.bases());
        AppWindow &window = run.app->window();
        AppSession &session = run.app->session();
        RootState &root = run.app->root();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(until([&] { return root.screenKey() == "entry"; }, 60000));
        QVERIFY(until([&] { return focusedName(window) == "entry-submit"; }, 5000));
        QTest::keyClick(&window, Qt::Key_Return);
        QVERIFY(until([&] { return root.screenKey() == "home"; }, 60000));
        QVERIFY(until([&] { return session.catalog() && session.catalog()->vod() && session.catalog()->series(); }));
        RouteStack *routes = window.routes();

        const VodItem movie = session.catalog()->vod()->at(3);
        runDetached(openMovie(window.contentItem(), movie), "test");
        QVERIFY(until([&] { return routes->top() && routes->top()->name() == "movie"; }));
        auto *movieState = qobject_cast<MovieDetailsState *>(routes->top()->state());
        QVERIFY(movieState);
        QVERIFY(until([&] { return !movieState->loading(); }));
        QVERIFY(movieState->backdrop() != movie.icon);  // the details name a backdrop of their own
        QQuickItem *backdrop = findNamed(routes->top()->item(), "details-backdrop");
        QVERIFY(backdrop);
        QVERIFY2(until([&] { return shownPicture(backdrop) == movie.icon; }, 10000),
                 qPrintable(shownPicture(backdrop) + " " + movie.icon));
        QTest::qWait(600);  // the cross-fade
        const QString dir = qEnvironmentVariable("QUNO_TEST_OUTPUT", QDir::tempPath());
        QDir().mkpath(dir);
        QVERIFY(window.grabWindow().save(dir + "/details-art-fallback.png"));
        QTest::qWait(400);  // past the 350 ms Back rule
        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(until([&] { return routes->top()->name() != "movie"; }));

        const SeriesItem series = session.catalog()->series()->at(2);
        QVERIFY(!series.backdropPath.isEmpty());
        runDetached(openSeries(window.contentItem(), series), "test");
        QVERIFY(until([&] { return routes->top() && routes->top()->name() == "series"; }));
        auto *seriesState = qobject_cast<SeriesDetailsState *>(routes->top()->state());
        QVERIFY(seriesState);
        QVERIFY(until([&] { return !seriesState->loading(); }));
        QVERIFY(seriesState->backdrop() != series.backdropPath);
        backdrop = findNamed(routes->top()->item(), "details-backdrop");
        QVERIFY(backdrop);
        QVERIFY2(until([&] { return shownPicture(backdrop) == series.backdropPath; }, 10000),
                 qPrintable(shownPicture(backdrop) + " " + series.backdropPath));
    }
};

QTEST_MAIN(TestGuiDetailsArt)
#include "test_gui_details_art.moc"
