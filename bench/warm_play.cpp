// A warm start in the running app against the loopback panel, provider and
// streams: the focus rests on a movie page's "Assistir" past the warm-up delay
// until the warm player is open and paused at its picture, then Return; timed from the key to
// the window's swap that carries the player's first frame (warm_play_ms).
// Beside it, in the same run, the engine's cold first frame on the same
// address: a made and tuned player whose view shows already, only the open
// timed (first_frame_vod_ms). warm_play_ratio is warm over cold. Medians of
// interleaved runs; QUNO_BENCH_SMALL=1 makes it a quick run.
//
// Run under a display (xvfb-run -a bench_warm_play).

#include "gui_app.h"
#include "bench_app.h"
#include "base/app_log.h"
#include "base/tasks.h"
#include "bench_support.h"
#include "player/native_player.h"
#include "player/playback.h"
#include "player/player.h"
#include "player/video_output.h"
#include "player/view/quno_video.h"
#include "player/vod_preload.h"
#include "player/vod_warm.h"
#include "screens/movies/movie_details_state.h"
#include "screens/playback/player_screen_state.h"
#include "support/catalog_gen.h"
#include "support/panel_peer.h"
#include "support/provider_peer.h"
#include "support/stream_server.h"
#include "support/sync_wait.h"
#include "ui/kit/route_stack.h"
#include "ui/kit/tv_keys.h"

#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <clocale>

using nlohmann::ordered_json;
using bench_support::spinUntil;

using bench_support::median;
using bench_app::focusedName;
using bench_app::press;

namespace {
constexpr int kGiveUpMs = 20000;

void pause(int ms) { spinUntil([] { return false; }, ms); }

// The first swap of `window` after `timer` started whose picture holds a frame of `bridge`.
double firstSwap(QQuickWindow *window, const std::shared_ptr<RenderBridge> &bridge, QElapsedTimer &timer,
                 const std::function<void()> &start) {
    auto shown = std::make_shared<std::atomic<double>>(-1);
    const quint64 before = bridge->frames.load();
    QObject guard;
    QObject::connect(
        window, &QQuickWindow::frameSwapped, &guard,
        [shown, bridge, before, &timer] {
            if (shown->load() < 0 && bridge->frames.load() > before) *shown = timer.nsecsElapsed() / 1e6;
        },
        Qt::DirectConnection);
    timer.start();
    start();
    spinUntil([&] { return shown->load() >= 0; }, kGiveUpMs);
    return shown->load();
}

// The engine alone on a made and tuned player with its view shown, only the open timed.
double coldEngine(QQuickWindow &window, QunoVideo *view, const QString &url) {
    auto player = createQunoPlayer();
    auto native = std::static_pointer_cast<NativePlayer>(player->platformPlayerPtr());
    const PlaybackTuning tuning = tuningFor(VideoMode::Auto, false);
    syncWait(applyMpv(player, tuning));
    // Without a sound device here: probing for one takes 0 to 100 ms at random.
    const QList<std::pair<QString, QString>> nullAudio{{"ao", "null"}};
    syncWait(native->setProperties(nullAudio));
    auto output = syncWait(tunedController(player, tuning));
    view->setController(output.get());
    pause(100);  // the view's render context is made
    QElapsedTimer timer;
    const double ms = firstSwap(&window, output->bridge(), timer, [&] {
        const Media media{url};
        runDetached(player->open(media), QStringLiteral("bench"));
    });
    view->setController(nullptr);
    pause(50);
    syncWait(player->dispose());
    return ms;
}

ordered_json deviceAnswer(const QString &listUrl) {
    ordered_json urls = ordered_json::array();
    urls.push_back({{"id", "1"}, {"url", listUrl.toStdString()}, {"name", "Bench list"}});
    return {{"status", "success"}, {"data", {{"device_key", "BENCH1"}, {"has_own_playlist", true}, {"urls", urls}}}};
}
} // namespace

int main(int argc, char **argv) {
    bench_gui::GuiApp app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    const bool small = qEnvironmentVariableIntValue("QUNO_BENCH_SMALL") == 1;
    const int runs = small ? 3 : 7;

    if (!TestStreamFiles::get().ok) bench_support::fail("warm_play", "test streams unavailable");
    QFile ts(TestStreamFiles::get().dir + QStringLiteral("/other.ts"));
    if (!ts.open(QIODevice::ReadOnly)) bench_support::fail("warm_play", "no test stream");
    const QByteArray movieBytes = ts.readAll();

    ProviderPeer provider;
    if (!provider.start()) bench_support::fail("warm_play", "the provider peer did not start");
    provider.useGeneratedCatalog(CatalogSizes::small());
    // Movies as a provider serves them: seekable.
    provider.setStreamHandler([&](const ServedRequest &req) { return ServedReply::ranged(req, movieBytes, "video/mp2t"); });
    PanelPeer panel;
    if (panel.addBase() < 0) bench_support::fail("warm_play", "the panel peer did not start");
    PanelScript info;
    info.respond = [&](const ordered_json &) { return deviceAnswer(provider.listUrl()); };
    panel.script(0, "/playlist_information", info);
    panel.script(0, "/ping", PanelScript::reply({{"status", "success"}}));

    QTemporaryDir dir;
    AppLog log;
    std::unique_ptr<RunningApp> running = bench_app::startAtHome(log, panel, dir.path(), QSize(1280, 720), "warm_play");
    AppWindow &window = running->window();
    AppSession &session = running->session();
    spinUntil([&] { return focusedName(window).startsWith(QLatin1String("card-")); }, 15000);
    TvKeys::setModoControle(true);
    RouteStack *routes = window.routes();
    const VodItem movie = session.catalog()->vod()->at(2);

    // The cold side's view, in a window of its own shown only while it plays, so
    // that the app's window stays the one the warm player's output is made in.
    QQuickWindow engineWindow;
    engineWindow.resize(1280, 720);
    auto *view = new QunoVideo(engineWindow.contentItem());
    view->setSize(QSizeF(1280, 720));

    QList<double> warm, cold;
    for (int i = 0; i < runs; ++i) {
        // Each run on a fresh page, whose play button warms the stream up.
        runDetached(openMovie(window.contentItem(), movie), QStringLiteral("bench"));
        if (!spinUntil([&] { return routes->top() && routes->top()->name() == "movie"; }, kGiveUpMs))
            bench_support::fail("warm_play", "the movie page did not open");
        auto *page = qobject_cast<MovieDetailsState *>(routes->top()->state());
        spinUntil([&] { return page && !page->loading(); }, kGiveUpMs);
        if (!spinUntil([&] { return focusedName(window) == "filme-assistir"; }, 15000))
            bench_support::fail("warm_play", "the focus did not rest on the play button");
        pause(int(VodPreload::kFocusDelayMs));
        // Warmed up: the open went out and the file has loaded as far as its picture.
        if (!spinUntil([&] {
                auto w = VodWarm::held();
                return w && w->ready && w->player->state().videoParams != VideoParams{};
            }, kGiveUpMs))
            bench_support::fail("warm_play", "the warm player did not get ready");
        pause(300);
        const auto held = VodWarm::held();
        QElapsedTimer timer;
        warm << firstSwap(&window, held->controller->bridge(), timer, [&] { press(window, Qt::Key_Return); });
        if (routes->top()->name() != "player") bench_support::fail("warm_play", "the player did not open");
        auto *player = qobject_cast<PlayerScreenState *>(routes->top()->state());
        if (!player || player->player() != held->player) bench_support::fail("warm_play", "the warm player was not taken");
        const QString url = player->player()->state().playlist.medias.value(0).uri;
        pause(500);
        while (routes->top()->name() == "player") {
            player->handleBack();
            pause(400);
        }
        spinUntil([&] { return routes->top()->name() == "movie"; }, kGiveUpMs);
        pause(400);  // past the Back rule
        press(window, Qt::Key_Escape);
        if (!spinUntil([&] { return routes->top()->name() != "movie"; }, kGiveUpMs))
            bench_support::fail("warm_play", "the movie page did not close");

        // The cold engine on the same address, with no warm player about.
        // Its output is made in the window that is active: the engine's own.
        pause(300);
        engineWindow.show();
        engineWindow.requestActivate();
        if (!spinUntil([&] { return VideoOutput::hostWindow() == &engineWindow; }, 5000))
            bench_support::fail("warm_play", "the engine's window did not become active");
        cold << coldEngine(engineWindow, view, url);
        engineWindow.hide();
        window.requestActivate();
        if (!spinUntil([&] { return VideoOutput::hostWindow() == &window; }, 5000))
            bench_support::fail("warm_play", "the app's window did not become active again");
        pause(300);
    }
    const double w = median(warm), c = median(cold);
    bench_support::figure("warm_play_ms", w, "ms");
    bench_support::figure("first_frame_vod_ms", c, "ms");
    std::printf("bench warm_play_ratio: %.2f x\n", w > 0 && c > 0 ? w / c : -1.0);
    std::fflush(stdout);
    running.reset();
    return 0;
}
