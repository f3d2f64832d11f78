// Time from a play request to the first video frame on screen with the full-screen
// player (its view built, its player made and tuned, the stream opened), beside
// the engine alone on a player that is already made and tuned, only the open
// timed, in the same run on the same loopback HLS stream. Both end at the
// window's buffer swap that carries the first frame. Medians of interleaved runs;
// QUNO_BENCH_SMALL=1 makes it a quick run.
//
// Run under a display (xvfb-run -a bench_player_open).

#include "gui_app.h"
#include "base/tasks.h"
#include "bench_support.h"
#include "player/native_player.h"
#include "player/playback.h"
#include "player/player.h"
#include "player/view/quno_video.h"
#include "screens/playback/player_screen_state.h"
#include "support/gui_rig.h"
#include "support/stream_server.h"
#include "support/sync_wait.h"
#include "ui/shell/app_window.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <cstdio>

#include "bench_support.h"

namespace {
constexpr int kGiveUpMs = 20000;
using bench_support::median;
using bench_support::spinUntil;

// First frame on screen: a swap after the output has drawn a frame.
double firstSwap(QQuickWindow *window, const std::function<VideoOutput *()> &output, QElapsedTimer &timer) {
    auto shown = std::make_shared<std::atomic<double>>(-1);
    std::shared_ptr<RenderBridge> bridge;
    QObject guard;
    QMetaObject::Connection swaps;
    auto hook = [&] {
        if (bridge || !output()) return;
        bridge = output()->bridge();
        swaps = QObject::connect(
            window, &QQuickWindow::frameSwapped, &guard,
            [shown, b = bridge, &timer] {
                if (shown->load() < 0 && b->frames.load() > 0) *shown = timer.nsecsElapsed() / 1e6;
            },
            Qt::DirectConnection);
    };
    spinUntil([&] {
        hook();
        return shown->load() >= 0;
    }, kGiveUpMs);
    QObject::disconnect(swaps);
    return shown->load();
}

double engineAlone(QunoVideo *view, const QString &url) {
    // Without a sound device on this machine: both sides play without sound.
    const gui::TunedPlayer tuned = gui::tunedPlayer(false);
    const auto &player = tuned.player;
    const auto &output = tuned.output;
    view->setController(output.get());
    view->setVisible(true);
    spinUntil([] { return false; }, 100);  // the view's render context is made
    QElapsedTimer timer;
    timer.start();
    const Media media{url};
    runDetached(player->open(media), QStringLiteral("bench"));
    const double ms = firstSwap(view->window(), [&] { return output.get(); }, timer);
    view->setController(nullptr);
    view->setVisible(false);
    spinUntil([] { return false; }, 50);
    syncWait(player->dispose());
    return ms;
}

double playerScreen(AppWindow &window, const QString &url) {
    QElapsedTimer timer;
    timer.start();
    PlayerScreenEnv env;
    env.followApplication = false;
    auto state = std::make_unique<PlayerScreenState>(
        PlayRequest(QStringLiteral("movie"), QStringLiteral("b1"), QStringLiteral("Bench"), url), env);
    window.setInitialProperties({{QStringLiteral("state"), QVariant::fromValue<QObject *>(state.get())}});
    window.setSource(QUrl(QStringLiteral("qrc:/Quno/Screens/Playback/PlayerScreen.qml")));
    const double ms = firstSwap(&window, [&] { return state->videoOutput(); }, timer);
    window.setSource(QUrl());
    state.reset();
    spinUntil([] { return false; }, 200);
    return ms;
}
} // namespace

int main(int argc, char **argv) {
    bench_gui::GuiApp app(argc, argv);
    const bool small = qEnvironmentVariableIntValue("QUNO_BENCH_SMALL") == 1;
    const int runs = small ? 3 : 9;

    if (!TestStreamFiles::get().ok) {
        std::fprintf(stderr, "test streams unavailable: %s\n", qPrintable(TestStreamFiles::get().error));
        return 1;
    }
    // The server lives on its own thread, so neither side's wait depends on this loop.
    gui::ServerThread<StreamServer> server;
    if (!server.start()) {
        std::fprintf(stderr, "the stream server did not start\n");
        return 1;
    }
    const QString url = server.server().hlsUrl();
    newPlayer() = gui::silentPlayer;

    AppWindow window;
    gui::showWindow(window, QSize(640, 360));
    // The engine's own view lives in a window of its own.
    gui::VideoWindow engineWindow(QSize(640, 360), false);
    engineWindow.show();
    QunoVideo *view = engineWindow.view;

    QList<double> screen, engine;
    // Interleaved so both sides meet the same warm caches.
    for (int i = 0; i < runs; ++i) {
        engine << engineAlone(view, url);
        screen << playerScreen(window, url);
    }
    const double s = median(screen), e = median(engine);
    std::printf("bench player_open_ms: %.1f ms\n", s);
    std::printf("bench first_frame_hls_ms: %.1f ms\n", e);
    std::printf("bench player_overhead_ratio: %.2f x\n", e > 0 && s > 0 ? s / e : -1.0);
    std::fflush(stdout);
    return 0;
}
