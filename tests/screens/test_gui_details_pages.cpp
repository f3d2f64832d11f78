// The movie and series pages in the whole app on the real display, against
// the loopback provider and streams: a movie plays and the page then offers to
// continue; a series episode plays with the next one queued; the lines move
// with the keys and Back from a lower line returns to the top first.
// Screenshots of both pages go to $QUNO_TEST_OUTPUT.

#include "app_screens.h"
#include "screens/movies/movie_details_screen.h"
#include "screens/movies/movie_details_state.h"
#include "screens/playback/player_screen_state.h"
#include "screens/series/series_details_screen.h"
#include "screens/series/series_details_state.h"
#include "support/gui_rig.h"
#include "support/panel_peer.h"
#include "support/provider_peer.h"
#include "support/stream_server.h"
#include "base/tasks.h"
#include "player/video_output.h"
#include "player/vod_preload.h"
#include "player/vod_warm.h"
#include "ui/kit/route_stack.h"
#include "ui/kit/tv_keys.h"
#include "ui/shell/app_window.h"
#include "ui/shell/navigation.h"
#include "ui/shell/root_state.h"

#include <QFile>
#include <QQuickItem>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using gui::AppRun;
using gui::focusedName;
using gui::until;

namespace {
void shot(QQuickWindow &window, const QString &name) { gui::shot(window, name, 600); }  // the cross-fades
void key(QQuickWindow &window, Qt::Key k) { gui::key(window, k, 60); }
void back(QQuickWindow &window) { gui::back(window, 100); }
QQuickItem *findItem(QQuickItem *root, const QString &name) { return gui::findShown(root, name); }

// Home with the catalogue's movies, settled on its first card before a page
// is opened over it.
bool homeWithMovies(gui::AppRun &run, const QStringList &bases) {
    if (!run.openHome(bases)) return false;
    AppSession &session = run.app->session();
    if (!gui::until([&] { return session.catalog() && session.catalog()->vod(); })) return false;
    return gui::until([&] { return gui::focusedName(run.app->window()).startsWith(QLatin1String("card-")); }, 15000);
}

// The nearest named line around the focus ("linha-…").
QString focusedLine(QQuickWindow &window) {
    for (QQuickItem *i = window.activeFocusItem(); i; i = i->parentItem())
        if (i->objectName().startsWith("linha-")) return i->objectName().mid(6);
    return {};
}
} // namespace

class TestGuiDetailsPages : public QObject {
    Q_OBJECT
    ProviderPeer m_provider;
    StreamServer *m_streams = nullptr;
    PanelPeer m_panel;
    QByteArray m_ts;
    std::unique_ptr<QTemporaryDir> m_longDir;
    QByteArray m_long;
    QString m_longId;

private slots:
    void initTestCase() {
        gui::useAppHarness();
        QString error;
        m_ts = gui::testFilm(&error);  // 6 s: long enough for a saved position
        QVERIFY2(!m_ts.isEmpty(), qPrintable(error));
        QVERIFY(gui::startPeers(m_provider, m_panel, "GUI2"));
        // Half a minute of 720p for the warm-up run, like the local peers' streams.
        m_longDir = std::make_unique<QTemporaryDir>();
        QVERIFY2(gui::runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=25", "-f", "lavfi", "-i",
                                 "sine=frequency=440:sample_rate=48000", "-t", "30", "-c:v", "libx264", "-preset",
                                 "ultrafast", "-g", "50", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "96k", "-f",
                                 "mpegts", m_longDir->filePath("long.ts")},
                                &error),
                 qPrintable(error));
        QFile longTs(m_longDir->filePath("long.ts"));
        QVERIFY(longTs.open(QIODevice::ReadOnly));
        m_long = longTs.readAll();
        m_provider.setStreamHandler([this](const ServedRequest &req) {
            // The long one as a provider serves movies: seekable, so it resumes.
            if (!m_longId.isEmpty() && req.path.contains("/" + m_longId + "."))
                return ServedReply::ranged(req, m_long, "video/mp2t");
            ServedReply r;
            r.body = m_ts;
            r.headers.append(std::make_pair(QByteArray("Content-Type"), QByteArray("video/mp2t")));
            return r;
        });
    }

    // A page taken away while it is still being made leaves nothing behind
    // that goes on being made, at whatever point the Back comes.
    void quickBackFromAMoviePage() {
        AppRun run;
        QVERIFY(homeWithMovies(run, m_panel.bases()));
        AppWindow &window = run.app->window();
        AppSession &session = run.app->session();
        RouteStack *routes = window.routes();
        const int depth = routes->depth();
        QTest::failOnWarning(QRegularExpression("incubation|Cannot create delegate"));
        for (int wait = 0; wait <= 400; wait += 20) {
            runDetached(openMovie(window.contentItem(), session.catalog()->vod()->at(size_t(3 + wait / 20))), "test");
            QVERIFY(until([&] { return routes->depth() == depth + 1; }));
            QTest::qWait(wait);
            gui::back(window, 0);
            QVERIFY(until([&] { return routes->depth() == depth; }));
        }
        QTest::qWait(300);
    }

    void movieAndSeriesPages() {
        AppRun run;
        // A first run asks the viewer to confirm the device's list on the entry screen.
        QVERIFY(run.openHome(m_panel.bases()));
        AppWindow &window = run.app->window();
        AppSession &session = run.app->session();
        QVERIFY(until([&] { return session.catalog() && session.catalog()->vod() && session.catalog()->series(); }));
        RouteStack *routes = window.routes();
        TvKeys::setModoControle(true);
        // A viewer opens a title from a focused card: home has placed its focus first.
        QVERIFY(until([&] { return focusedName(window).startsWith(QLatin1String("card-")); }, 15000));

        // ---- a movie: the page, play, back to "Continue" ----
        const VodItem movie = session.catalog()->vod()->at(3);
        runDetached(openMovie(window.contentItem(), movie), "test");
        auto *movieState = run.topState<MovieDetailsState>("movie");
        QVERIFY(movieState);
        QVERIFY(until([&] { return !movieState->loading(); }));
        QVERIFY(until([&] { return focusedName(window) == "filme-assistir"; }, 5000));
        QVERIFY(!movieState->hasResume());
        shot(window, "movie-details");

        // Down goes through the lines below; Back returns to the top and the button.
        const QStringList order = movieState->lineOrder();
        QVERIFY2(order.size() >= 3, qPrintable(order.join(',')));
        key(window, Qt::Key_Down);
        QVERIFY2(focusedLine(window) == order[1], qPrintable(focusedName(window) + " " + order.join(',')));
        key(window, Qt::Key_Down);
        QCOMPARE(focusedLine(window), order[2]);
        const QString deep = focusedName(window);
        key(window, Qt::Key_Right);
        key(window, Qt::Key_Up);
        key(window, Qt::Key_Down);  // comes back to the item focused there before
        QCOMPARE(focusedLine(window), order[2]);
        key(window, Qt::Key_Left);
        QCOMPARE(focusedName(window), deep);
        shot(window, "movie-details-lower");
        back(window);
        QVERIFY(until([&] { return focusedName(window) == "filme-assistir"; }, 3000));
        QCOMPARE(routes->top()->name(), QStringLiteral("movie"));
        QQuickItem *scroll = findItem(routes->top()->item(), "details-scroll");
        QVERIFY(scroll);
        QVERIFY(until([&] { return scroll->property("contentY").toReal() < 1; }, 3000));

        key(window, Qt::Key_Return);
        QVERIFY(until([&] { return routes->top()->name() == "player"; }));
        auto *player = qobject_cast<PlayerScreenState *>(routes->top()->state());
        QVERIFY(player);
        QCOMPARE(player->request().id(), movie.streamId);
        QVERIFY(until([&] { return player->playing() && player->positionMs() > 5200; }, 30000));
        while (routes->top()->name() == "player") {
            player->handleBack();
            QTest::qWait(200);
            if (routes->top()->name() != "player") break;
        }
        QVERIFY(until([&] { return routes->top()->name() == "movie"; }));
        QVERIFY(until([&] { return movieState->hasResume(); }, 5000));
        QCOMPARE(movieState->property("hasResume").toBool(), true);
        QVERIFY(until([&] { return focusedName(window) == "filme-assistir"; }, 5000));
        shot(window, "movie-details-continue");
        back(window);
        QVERIFY(until([&] { return routes->top()->name() != "movie"; }));

        // ---- a series: an episode plays with the next one queued ----
        const SeriesItem series = session.catalog()->series()->at(2);
        runDetached(openSeries(window.contentItem(), series), "test");
        auto *seriesState = run.topState<SeriesDetailsState>("series");
        QVERIFY(seriesState);
        QVERIFY(until([&] { return !seriesState->loading(); }));
        QVERIFY(seriesState->hasSeasons());
        QVERIFY(until([&] { return focusedName(window) == "serie-assistir"; }, 5000));
        shot(window, "series-details");

        // Down to the season tabs, then into the episodes: play the second one.
        while (focusedLine(window) != "seasons") {
            const QString before = focusedName(window);
            key(window, Qt::Key_Down);
            QVERIFY2(focusedName(window) != before, qPrintable(before));
        }
        QCOMPARE(focusedName(window), QStringLiteral("temporada-0"));
        key(window, Qt::Key_Down);
        QCOMPARE(focusedName(window), QStringLiteral("episodio-0-0"));
        key(window, Qt::Key_Right);
        QCOMPARE(focusedName(window), QStringLiteral("episodio-0-1"));
        shot(window, "series-details-episodes");
        key(window, Qt::Key_Return);
        QVERIFY(until([&] { return routes->top()->name() == "player"; }));
        player = qobject_cast<PlayerScreenState *>(routes->top()->state());
        QVERIFY(player);
        QCOMPARE(player->request().id(), seriesState->info()->seasons[0].episodes[1].id);
        QVERIFY(player->hasNextLookup());
        const auto next = player->request().next()();
        QVERIFY(next);
        const auto expected = seriesState->request(0, 2);
        QVERIFY(expected);
        QCOMPARE(next->id(), expected->id());
        QVERIFY(until([&] { return player->playing() && player->positionMs() > 5200; }, 30000));
        while (routes->top()->name() == "player") {
            player->handleBack();
            QTest::qWait(200);
        }
        QVERIFY(until([&] { return routes->top()->name() == "series"; }));
        QVERIFY(until([&] { return seriesState->resume().has_value(); }, 5000));
        QVERIFY(seriesState->resume()->episode >= 1);
        QVERIFY(seriesState->primaryLabel().startsWith("Continue T") || seriesState->primaryLabel().startsWith("Continuar T"));
        shot(window, "series-details-continue");
    }

    // As a viewer plays a movie: the focus rests on the play button past the
    // warm-up delay before OK, so the player takes over the warm stream. The
    // picture comes within the player's open time, and "Continue" starts at
    // the saved position.
    void moviePlaysAfterTheWarmUp() {
        AppRun run;
        QVERIFY(homeWithMovies(run, m_panel.bases()));
        AppWindow &window = run.app->window();
        AppSession &session = run.app->session();
        RouteStack *routes = window.routes();
        TvKeys::setModoControle(true);

        const VodItem movie = session.catalog()->vod()->at(5);
        m_longId = movie.streamId;
        runDetached(openMovie(window.contentItem(), movie), "test");
        auto *page = run.topState<MovieDetailsState>("movie");
        QVERIFY(page);
        QVERIFY(until([&] { return !page->loading(); }));

        // Each try: the warm stream is open and paused before OK.
        auto playFromButton = [&](qint64 savedMs) -> PlayerScreenState * {
            if (!until([&] { return focusedName(window) == "filme-assistir"; }, 15000)) return nullptr;
            QTest::qWait(int(VodPreload::kFocusDelayMs));
            if (!until([&] { return VodWarm::held() && VodWarm::held()->ready && VodWarm::held()->startMs == savedMs; }, 15000))
                return nullptr;
            const auto warm = VodWarm::held();
            QTest::keyClick(&window, Qt::Key_Return);
            if (!until([&] { return routes->top()->name() == "player"; })) return nullptr;
            auto *player = qobject_cast<PlayerScreenState *>(routes->top()->state());
            // The view sets the screen up once it is made, over a few frames.
            if (!player || !until([&] { return player->player() != nullptr; })) return nullptr;
            if (player->player() != warm->player) return nullptr;
            return player;
        };
        auto firstFrame = [&](PlayerScreenState *player) {
            return until([&] {
                return player->ready() && player->videoOutput() && player->videoOutput()->framesRendered() > 0;
            }, int(PlayerScreenState::kOpenTimeoutMs));
        };
        auto leave = [&](PlayerScreenState *player) {
            while (routes->top()->name() == "player") {
                player->handleBack();
                QTest::qWait(200);
            }
        };

        PlayerScreenState *player = playFromButton(0);
        QVERIFY2(player, "the player did not take over the warm stream");
        QVERIFY2(firstFrame(player), qPrintable(player->errorText()));
        QVERIFY(!player->hasError());
        QVERIFY(until([&] { return player->positionMs() > 6000; }, 15000));
        leave(player);
        QVERIFY(until([&] { return routes->top()->name() == "movie" && page->hasResume(); }, 5000));
        const qint64 saved = page->resume()->posMs;
        QVERIFY(saved >= 5000);

        // "Continue": the picture again, from where the viewer stopped.
        player = playFromButton(saved);
        QVERIFY2(player, "the player did not take over the warm stream");
        QVERIFY2(firstFrame(player), qPrintable(player->errorText()));
        QVERIFY2(player->positionMs() >= saved - 1000, qPrintable(QString::number(player->positionMs())));
        leave(player);
        QVERIFY(until([&] { return routes->top()->name() == "movie"; }));
    }

    // Phone portrait: the banner over the title, episodes as lines.
    void phonePortrait() {
        AppRun run;
        QVERIFY(run.openHome(m_panel.bases(), QSize(390, 844)));
        AppWindow &window = run.app->window();
        AppSession &session = run.app->session();
        QVERIFY(until([&] { return session.catalog() && session.catalog()->series(); }));
        RouteStack *routes = window.routes();
        runDetached(openSeries(window.contentItem(), session.catalog()->series()->at(2)), "test");
        auto *state = run.topState<SeriesDetailsState>("series");
        QVERIFY(until([&] { return state && !state->loading(); }));
        QVERIFY(until([&] { return findItem(routes->top()->item(), "episode-line-0"); }, 5000));
        QVERIFY(findItem(routes->top()->item(), "details-banner"));
        shot(window, "series-details-phone");
    }
};

QTEST_MAIN(TestGuiDetailsPages)
#include "test_gui_details_pages.moc"
