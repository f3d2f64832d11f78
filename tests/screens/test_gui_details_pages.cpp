// The movie and series pages in the whole app on the real display, against
// the loopback provider and streams: a movie plays and the page then offers to
// continue; a series episode plays with the next one queued; the lines move
// with the keys and Back from a lower line returns to the top first.
// Screenshots of both pages go to $QUNO_TEST_OUTPUT.

#include "app_screens.h"
#include "base/app_log.h"
#include "screens/movies/movie_details_screen.h"
#include "screens/movies/movie_details_state.h"
#include "screens/playback/player_screen_state.h"
#include "screens/series/series_details_screen.h"
#include "screens/series/series_details_state.h"
#include "support/panel_peer.h"
#include "support/provider_peer.h"
#include "support/stream_server.h"
#include "support/sync_wait.h"
#include "base/tasks.h"
#include "player/video_output.h"
#include "player/vod_preload.h"
#include "player/vod_warm.h"
#include "ui/kit/route_stack.h"
#include "ui/kit/tv_keys.h"
#include "ui/shell/app_window.h"
#include "ui/shell/navigation.h"
#include "ui/shell/root_state.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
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

void shot(QQuickWindow &window, const QString &name) {
    QTest::qWait(600);  // let the cross-fades end
    const QString dir = qEnvironmentVariable("QUNO_TEST_OUTPUT", QDir::tempPath());
    QDir().mkpath(dir);
    const QImage image = window.grabWindow();
    QVERIFY2(!image.isNull(), "no picture of the window");
    QVERIFY(image.save(dir + "/" + name + ".png"));
}

QString focusedName(QQuickWindow &window) {
    for (QQuickItem *i = window.activeFocusItem(); i; i = i->parentItem())
        if (!i->objectName().isEmpty()) return i->objectName();
    return {};
}

// The nearest named line around the focus ("linha-…").
QString focusedLine(QQuickWindow &window) {
    for (QQuickItem *i = window.activeFocusItem(); i; i = i->parentItem())
        if (i->objectName().startsWith("linha-")) return i->objectName().mid(6);
    return {};
}

QQuickItem *findItem(QQuickItem *root, const QString &name) {
    if (!root) return nullptr;
    if (root->objectName() == name && root->isVisible()) return root;
    for (QQuickItem *c : root->childItems())
        if (QQuickItem *f = findItem(c, name)) return f;
    return nullptr;
}

void key(QQuickWindow &window, Qt::Key k) {
    QTest::keyClick(&window, k);
    QTest::qWait(60);
}

void back(QQuickWindow &window) {
    QTest::qWait(400);  // past the 350 ms Back rule
    QTest::keyClick(&window, Qt::Key_Escape);
    QTest::qWait(100);
}

ordered_json deviceAnswer(const QString &listUrl) {
    ordered_json urls = ordered_json::array();
    urls.push_back({{"id", "1"}, {"url", listUrl.toStdString()}, {"name", "Test list"}});
    return {{"status", "success"}, {"data", {{"device_key", "GUI2"}, {"has_own_playlist", true}, {"urls", urls}}}};
}

struct Running {
    QTemporaryDir dir;
    AppLog log;
    std::unique_ptr<RunningApp> app;

    void start(QStringList panelBases, QSize size = QSize(1920, 1080)) {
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
        o.windowSize = size;
        app = syncWait(startApp(log, o));
    }
    ~Running() {
        app.reset();
        removeErrorHooks();
    }
};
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
        qputenv("QUNO_TEST_HARNESS", "true");
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY2(TestStreamFiles::get().ok, qPrintable(TestStreamFiles::get().error));
        QFile ts(TestStreamFiles::get().dir + "/other.ts");  // 6 s: long enough for a saved position
        QVERIFY(ts.open(QIODevice::ReadOnly));
        m_ts = ts.readAll();
        QVERIFY(m_provider.start());
        m_provider.useGeneratedCatalog(CatalogSizes::small());
        // Half a minute of 720p for the warm-up run, like the local peers' streams.
        m_longDir = std::make_unique<QTemporaryDir>();
        QProcess ffmpeg;
        ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
        ffmpeg.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                "testsrc2=size=1280x720:rate=25", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000",
                                "-t", "30", "-c:v", "libx264", "-preset", "ultrafast", "-g", "50", "-pix_fmt", "yuv420p",
                                "-c:a", "aac", "-b:a", "96k", "-f", "mpegts", m_longDir->filePath("long.ts")});
        QVERIFY(ffmpeg.waitForFinished(120000) && ffmpeg.exitCode() == 0);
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
        QVERIFY(m_panel.addBase() >= 0);
        PanelScript info;
        info.respond = [this](const ordered_json &) { return deviceAnswer(m_provider.listUrl()); };
        m_panel.script(0, "/playlist_information", info);
        m_panel.script(0, "/ping", PanelScript::reply({{"status", "success"}}));
    }

    void movieAndSeriesPages() {
        Running run;
        run.start(m_panel.bases());
        AppWindow &window = run.app->window();
        AppSession &session = run.app->session();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        RootState &root = run.app->root();
        // A first run asks the viewer to confirm the device's list on the entry screen.
        QVERIFY(until([&] { return root.screenKey() == "home" || root.screenKey() == "entry"; }, 60000));
        if (root.screenKey() == "entry") {
            QVERIFY(until([&] { return focusedName(window) == "entry-submit"; }, 5000));
            QTest::keyClick(&window, Qt::Key_Return);
        }
        QVERIFY(until([&] { return root.screenKey() == "home"; }, 60000));
        QVERIFY(until([&] { return session.catalog() && session.catalog()->vod() && session.catalog()->series(); }));
        RouteStack *routes = window.routes();
        TvKeys::setModoControle(true);
        // A viewer opens a title from a focused card: home has placed its focus first.
        QVERIFY(until([&] { return focusedName(window).startsWith(QLatin1String("card-")); }, 15000));

        // ---- a movie: the page, play, back to "Continue" ----
        const VodItem movie = session.catalog()->vod()->at(3);
        runDetached(openMovie(window.contentItem(), movie), "test");
        QVERIFY(until([&] { return routes->top() && routes->top()->name() == "movie"; }));
        auto *movieState = qobject_cast<MovieDetailsState *>(routes->top()->state());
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
        QVERIFY(until([&] { return routes->top() && routes->top()->name() == "series"; }));
        auto *seriesState = qobject_cast<SeriesDetailsState *>(routes->top()->state());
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
        Running run;
        run.start(m_panel.bases());
        AppWindow &window = run.app->window();
        AppSession &session = run.app->session();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        RootState &root = run.app->root();
        QVERIFY(until([&] { return root.screenKey() == "home" || root.screenKey() == "entry"; }, 60000));
        if (root.screenKey() == "entry") {
            QVERIFY(until([&] { return focusedName(window) == "entry-submit"; }, 5000));
            QTest::keyClick(&window, Qt::Key_Return);
        }
        QVERIFY(until([&] { return root.screenKey() == "home"; }, 60000));
        QVERIFY(until([&] { return session.catalog() && session.catalog()->vod(); }));
        // Home has settled on its first card before the page is opened over it.
        QVERIFY(until([&] { return focusedName(window).startsWith(QLatin1String("card-")); }, 15000));
        RouteStack *routes = window.routes();
        TvKeys::setModoControle(true);

        const VodItem movie = session.catalog()->vod()->at(5);
        m_longId = movie.streamId;
        runDetached(openMovie(window.contentItem(), movie), "test");
        QVERIFY(until([&] { return routes->top() && routes->top()->name() == "movie"; }));
        auto *page = qobject_cast<MovieDetailsState *>(routes->top()->state());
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
            if (!player || player->player() != warm->player) return nullptr;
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
        Running run;
        run.start(m_panel.bases(), QSize(390, 844));
        AppWindow &window = run.app->window();
        AppSession &session = run.app->session();
        RootState &root = run.app->root();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(until([&] { return root.screenKey() == "home" || root.screenKey() == "entry"; }, 60000));
        if (root.screenKey() == "entry") {
            QVERIFY(until([&] { return focusedName(window) == "entry-submit"; }, 5000));
            QTest::keyClick(&window, Qt::Key_Return);
        }
        QVERIFY(until([&] { return root.screenKey() == "home"; }, 60000));
        QVERIFY(until([&] { return session.catalog() && session.catalog()->series(); }));
        RouteStack *routes = window.routes();
        runDetached(openSeries(window.contentItem(), session.catalog()->series()->at(2)), "test");
        QVERIFY(until([&] { return routes->top() && routes->top()->name() == "series"; }));
        auto *state = qobject_cast<SeriesDetailsState *>(routes->top()->state());
        QVERIFY(until([&] { return state && !state->loading(); }));
        QVERIFY(until([&] { return findItem(routes->top()->item(), "episode-line-0"); }, 5000));
        QVERIFY(findItem(routes->top()->item(), "details-banner"));
        shot(window, "series-details-phone");
    }
};

QTEST_MAIN(TestGuiDetailsPages)
#include "test_gui_details_pages.moc"
