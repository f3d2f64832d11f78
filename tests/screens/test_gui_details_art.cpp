// The art of the movie and series pages in the whole app on the real display:
// the provider's details name pictures that cannot be loaded, and each page
// shows the title's own picture from the list instead of an empty backdrop.
// Every address stays on 127.0.0.1. A screenshot goes to $QUNO_TEST_OUTPUT.

#include "app_screens.h"
#include "base/tasks.h"
#include "screens/movies/movie_details_screen.h"
#include "screens/movies/movie_details_state.h"
#include "screens/series/series_details_screen.h"
#include "screens/series/series_details_state.h"
#include "support/gui_rig.h"
#include "support/http_server.h"
#include "support/panel_peer.h"
#include "support/provider_peer.h"
#include "ui/kit/route_stack.h"
#include "ui/shell/app_window.h"
#include "ui/shell/navigation.h"
#include "ui/shell/root_state.h"

#include <QImage>
#include <QQuickItem>
#include <QStandardPaths>
#include <QtTest>

using namespace gui;

namespace {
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
    return pngBytes(img);
}
} // namespace

class TestGuiDetailsArt : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        useAppHarness();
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
        PanelPeer panel;
        QVERIFY(startPeers(provider, panel, "GUI3"));
        provider.pointArtAt(media.baseUrl());

        AppRun run;
        QVERIFY(run.openHome(panel.bases(), QSize(1920, 1080), true));
        AppWindow &window = run.app->window();
        AppSession &session = run.app->session();
        QVERIFY(until([&] { return session.catalog() && session.catalog()->vod() && session.catalog()->series(); }));
        RouteStack *routes = window.routes();

        const VodItem movie = session.catalog()->vod()->at(3);
        runDetached(openMovie(window.contentItem(), movie), "test");
        auto *movieState = run.topState<MovieDetailsState>("movie");
        QVERIFY(movieState);
        QVERIFY(until([&] { return !movieState->loading(); }));
        QVERIFY(movieState->backdrop() != movie.icon);  // the details name a backdrop of their own
        QQuickItem *backdrop = findItem(routes->top()->item(), "details-backdrop");
        QVERIFY(backdrop);
        QVERIFY2(until([&] { return shownPicture(backdrop) == movie.icon; }, 10000),
                 qPrintable(shownPicture(backdrop) + " " + movie.icon));
        shot(window, "details-art-fallback", 600);  // the cross-fade
        back(window, 0);
        QVERIFY(until([&] { return routes->top()->name() != "movie"; }));

        const SeriesItem series = session.catalog()->series()->at(2);
        QVERIFY(!series.backdropPath.isEmpty());
        runDetached(openSeries(window.contentItem(), series), "test");
        auto *seriesState = run.topState<SeriesDetailsState>("series");
        QVERIFY(seriesState);
        QVERIFY(until([&] { return !seriesState->loading(); }));
        QVERIFY(seriesState->backdrop() != series.backdropPath);
        backdrop = findItem(routes->top()->item(), "details-backdrop");
        QVERIFY(backdrop);
        QVERIFY2(until([&] { return shownPicture(backdrop) == series.backdropPath; }, 10000),
                 qPrintable(shownPicture(backdrop) + " " + series.backdropPath));
    }
};

QTEST_MAIN(TestGuiDetailsArt)
#include "test_gui_details_art.moc"
