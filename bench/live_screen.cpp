// The live screen on the generated catalogue: opening it to its first channel
// rows drawn (live_open_ms); zapping in full screen from the tune that follows a
// channel-up key, after the zap delay, to the new channel's first frame on
// screen over loopback HLS (zap_ms), beside the engine alone opening the same
// stream on a made and tuned player (first_frame_hls_ms) as zap_ratio; and the
// frame times while Down is held through 500 rows (live_scroll_frame_p95_ms),
// against a plain list of the same rows with text-only delegates in the same
// window (live_scroll_plain_p95_ms, live_scroll_ratio); the longest the main
// loop was held while the screen opened (live_max_block_ms; the first run
// also loads the QML types, live_max_block_warm_ms leaves it out).
// QUNO_BENCH_SMALL=1 makes it a quick run on the small catalogue.
//
// Run under a display (xvfb-run -a bench_live_screen).

#include "gui_app.h"
#include "base/tasks.h"
#include "bench_support.h"
#include "live/live_build.h"
#include "player/native_player.h"
#include "player/playback.h"
#include "player/player.h"
#include "player/view/quno_video.h"
#include "prefs/app_prefs.h"
#include "base/kv_store.h"
#include "provider/xtream_json.h"
#include "screens/live/live_screen_state.h"
#include "support/catalog_gen.h"
#include "support/gui_rig.h"
#include "support/http_server.h"
#include "support/stream_server.h"
#include "support/sync_wait.h"
#include "ui/kit/tv_keys.h"
#include "ui/shell/app_window.h"

#include "bench_gui.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>
#include <clocale>
#include <cstdio>

#include "bench_support.h"

namespace {
constexpr int kGiveUpMs = 20000;
using bench_support::median;
using bench_support::spinUntil;

// From `timer`'s start to the swap that shows the first frame of what `player`
// opens now. That frame is the one the engine reports as "first video frame after
// restart shown" (said while our render thread takes it, read here a little
// later): the first swap carrying a new frame from shortly before the line came.
// The old address's frames stop well before (its end, the new open and the first
// decode come between). A line read late only makes the figure longer.
double restartSwap(QQuickWindow *window, const std::shared_ptr<Player> &player, const std::shared_ptr<RenderBridge> &bridge,
                   QElapsedTimer &timer) {
    constexpr double kLineLagMs = 20;
    auto swaps = std::make_shared<std::vector<double>>();
    auto mutex = std::make_shared<std::mutex>();
    auto last = std::make_shared<quint64>(bridge->frames.load());
    QObject guard;
    QObject::connect(
        window, &QQuickWindow::frameSwapped, &guard,
        [swaps, mutex, last, bridge, &timer] {
            const quint64 f = bridge->frames.load();
            if (f == *last) return;
            *last = f;
            std::lock_guard g(*mutex);
            swaps->push_back(timer.nsecsElapsed() / 1e6);
        },
        Qt::DirectConnection);
    double line = -1;
    QObject::connect(player->stream(), &PlayerStream::log, &guard, [&](const QString &text) {
        if (line < 0 && text.contains(QLatin1String("first video frame after restart shown"))) line = timer.nsecsElapsed() / 1e6;
    });
    double shown = -1;
    spinUntil([&] {
        if (line < 0) return false;
        std::lock_guard g(*mutex);
        for (double at : *swaps)
            if (at >= line - kLineLagMs) {
                shown = at;
                return true;
            }
        return false;
    }, kGiveUpMs);
    QObject::disconnect(window, &QQuickWindow::frameSwapped, &guard, nullptr);
    return shown;
}

// The engine's lines at the level that reports the first frame, or back to errors only.
void verboseLog(const std::shared_ptr<Player> &player, bool on) {
    auto native = std::static_pointer_cast<NativePlayer>(player->platformPlayerPtr());
    native->engine().requestLogMessages(on ? QStringLiteral("v") : NativePlayerConfig().logLevel);
}

// The first swap after `ready` holds and the output has drawn a frame more than `after`.
double swapAfter(QQuickWindow *window, const std::function<VideoOutput *()> &output, const std::function<bool()> &ready,
                 QElapsedTimer &timer) {
    double shown = -1;
    quint64 base = 0;
    bool armed = false;
    QObject guard;
    QObject::connect(window, &QQuickWindow::frameSwapped, &guard, [&] {
        VideoOutput *o = output();
        if (shown >= 0 || !o) return;
        if (!armed) {
            if (!ready()) return;
            armed = true;
            base = o->framesRendered();
            return;
        }
        if (o->framesRendered() > base) shown = timer.nsecsElapsed() / 1e6;
    });
    spinUntil([&] {
        if (window) window->update();
        return shown >= 0;
    }, kGiveUpMs);
    return shown;
}

double engineAlone(QunoVideo *view, const QString &url, double *reopenMs = nullptr) {
    const gui::TunedPlayer tuned = gui::tunedPlayer(true);
    const auto &player = tuned.player;
    const auto &output = tuned.output;
    view->setController(output.get());
    view->setVisible(true);
    spinUntil([] { return false; }, 100);
    QElapsedTimer timer;
    timer.start();
    Media media;
    media.uri = url;
    runDetached(player->open(media), QStringLiteral("bench"));
    const double ms = swapAfter(view->window(), [&] { return output.get(); }, [] { return true; }, timer);
    // The same player opening another address while it plays, as a zap does.
    if (reopenMs) {
        spinUntil([] { return false; }, 300);
        verboseLog(player, true);
        QElapsedTimer again;
        again.start();
        Media next;
        next.uri = url + QStringLiteral("?again");
        runDetached(player->open(next), QStringLiteral("bench"));
        *reopenMs = restartSwap(view->window(), player, output->bridge(), again);
        verboseLog(player, false);
    }
    view->setController(nullptr);
    view->setVisible(false);
    spinUntil([] { return false; }, 50);
    syncWait(player->dispose());
    return ms;
}

QQuickItem *findItem(QQuickItem *root, const QString &name) {
    return root ? root->findChild<QQuickItem *>(name) : nullptr;
}
} // namespace

int main(int argc, char **argv) {
    bench_gui::GuiApp app(argc, argv);
    const bool small = qEnvironmentVariableIsSet("QUNO_BENCH_SMALL");
    const int runs = small ? 3 : 7;
    const CatalogSizes sizes = CatalogSizes::forBench();

    if (!TestStreamFiles::get().ok) {
        std::fprintf(stderr, "test streams unavailable: %s\n", qPrintable(TestStreamFiles::get().error));
        return 1;
    }
    // Every channel address is the one HLS stream, served from its own thread.
    const QString hlsDir = TestStreamFiles::get().dir + QStringLiteral("/hls");
    gui::ServerThread<LoopbackHttpServer> server;
    const bool served = server.start([hlsDir](LoopbackHttpServer &http) {
        http.setHandler([hlsDir](const ServedRequest &req) {
            QString name = req.path.section(QLatin1Char('/'), -1);
            if (name.contains(QLatin1String(".."))) return ServedReply::text("no", 404);
            if (name.endsWith(QLatin1String(".m3u8"))) name = QStringLiteral("index.m3u8");
            QFile f(hlsDir + QLatin1Char('/') + name);
            if (!f.open(QIODevice::ReadOnly)) return ServedReply::text("no", 404);
            return ServedReply::text(f.readAll(), 200,
                                     name.endsWith(".m3u8") ? "application/vnd.apple.mpegurl" : "video/mp2t");
        });
    });
    if (!served) {
        std::fprintf(stderr, "the stream server did not start\n");
        return 1;
    }
    const QString base = server.server().baseUrl();
    newPlayer() = gui::silentPlayer;
    TvKeys::setModoControle(true);

    // The catalogue.
    auto parsedLive = parseCatalogPart(CatalogPart::live, generateLiveStreams(sizes.live, sizes.liveCats));
    auto parsedCats = parseCatalogPart(CatalogPart::liveCats, generateCategories(QStringLiteral("live"), sizes.liveCats));
    if (!parsedLive || !parsedCats) {
        std::fprintf(stderr, "generated catalogue did not parse\n");
        return 1;
    }
    auto catalog = std::make_shared<Catalog>();
    catalog->set(CatalogPart::live, parsedLive->items);
    catalog->set(CatalogPart::liveCats, parsedCats->items);
    QStringList tags{"FHD", "HD", "SD", "4K", "UHD"};
    LiveGroups::sortByLength(tags);
    const LiveBuildPtr build = std::make_shared<const LiveBuild>(LiveGroups::build(*catalog->live(), tags, true));
    // Fresh for each run: a zap marks channels recent, and a screen with recent
    // channels opens on them instead of on the long first category.
    std::unique_ptr<AppPrefs> prefs;
    const auto freshPrefs = [&] {
        prefs = std::make_unique<AppPrefs>(KvStore::inMemory());
        prefs->setListKey(QStringLiteral("B"));
        syncWait(prefs->setStreamFormat(StreamFormat::Hls));
    };

    const auto envFor = [&] {
        LiveScreenEnv env;
        env.prefs = prefs.get();
        env.catalog = [catalog] { return catalog; };
        env.build = [build] { return build; };
        env.account = [base]() -> std::optional<LiveUrlAccount> {
            return LiveUrlAccount{base, base, QStringLiteral("u"), QStringLiteral("p")};
        };
        env.followApplication = false;
        return env;
    };

    AppWindow window;
    gui::showWindow(window, QSize(1920, 1080));
    // The engine's own view lives in a window of its own.
    gui::VideoWindow engineWindow(QSize(640, 360), false);
    engineWindow.show();
    QunoVideo *view = engineWindow.view;

    QList<double> opens, blocks, zaps, engine, reopens, frames, plainFrames;
    bench_gui::PlainList plain;
    for (int run = 0; run < runs; ++run) {
        freshPrefs();
        double reopen = -1;
        engine << engineAlone(view, base + QStringLiteral("/live/u/p/1.m3u8"), &reopen);
        reopens << reopen;

        // Open: from the state's making to the swap that shows the first rows.
        bench_support::StallMeter meter;
        meter.start();
        QElapsedTimer timer;
        timer.start();
        auto state = std::make_unique<LiveScreenState>(std::nullopt, envFor());
        window.setInitialProperties({{QStringLiteral("state"), QVariant::fromValue<QObject *>(state.get())}});
        window.setSource(QUrl(QStringLiteral("qrc:/Quno/Screens/Live/LiveScreen.qml")));
        QQuickItem *list = findItem(window.rootObject(), QStringLiteral("live-list"));
        double opened = -1;
        {
            QObject guard;
            QObject::connect(&window, &QQuickWindow::frameSwapped, &guard, [&] {
                auto *content = list ? list->property("contentItem").value<QQuickItem *>() : nullptr;
                if (opened < 0 && content && list->property("count").toInt() > 0 && !content->childItems().isEmpty())
                    opened = timer.nsecsElapsed() / 1e6;
            });
            spinUntil([&] { return opened >= 0; }, kGiveUpMs);
        }
        opens << opened;
        blocks << meter.stopMs();

        // Zap: full screen on a playing channel, channel up, the tune, the first new frame.
        spinUntil([&] { return state->playing(); }, kGiveUpMs);
        state->enterFull();
        // The same window size as the engine's own, so both pay the same for a frame.
        window.resize(640, 360);
        spinUntil([] { return false; }, 300);
        const QString before = state->group() ? state->group()->key : QString();
        verboseLog(state->player(), true);
        // Timed from the tune, which comes at the end of the zap delay.
        QElapsedTimer zapTimer;
        QObject tuned;
        QObject::connect(state.get(), &LiveScreenState::changed, &tuned, [&] {
            if (!zapTimer.isValid() && state->group() && state->group()->key != before) zapTimer.start();
        });
        state->onKey(Qt::Key_ChannelUp);
        spinUntil([&] { return zapTimer.isValid(); }, kGiveUpMs);
        zaps << restartSwap(&window, state->player(), state->videoOutput()->bridge(), zapTimer);
        verboseLog(state->player(), false);

        // Scroll: Down held through 500 rows, one key per frame.
        window.resize(1920, 1080);
        state->exitFull();
        spinUntil([] { return false; }, 300);
        state->focusRow(state->list().value(0));
        spinUntil([] { return false; }, 200);
        const int rows = std::min<int>(500, int(state->list().size()) - 1);
        frames << bench_gui::heldKeyFrames(window, Qt::Key_Down, rows);
        const QRectF place = list ? list->mapRectToScene(QRectF(0, 0, list->width(), list->height())) : QRectF();
        const int count = int(state->list().size());
        window.setSource(QUrl());
        state.reset();
        spinUntil([] { return false; }, 300);

        // The plain list of the same rows, in the same window.
        if (!plain.load(window, false, count, QSizeF(place.width(), 72), place)) {
            std::fprintf(stderr, "the plain list did not load\n");
            return 1;
        }
        spinUntil([] { return false; }, 200);
        plainFrames << bench_gui::heldKeyFrames(window, Qt::Key_Down, rows);
        window.setSource(QUrl());
        spinUntil([] { return false; }, 300);
    }
    const double p95 = bench_gui::percentile(frames, 0.95);
    const double plainP95 = bench_gui::percentile(plainFrames, 0.95);
    const double z = median(zaps), e = median(engine);
    std::printf("bench live_channels: %d channels\n", int(build->byKey.size()));
    std::printf("bench live_open_ms: %.1f ms\n", median(opens));
    std::printf("bench zap_ms: %.1f ms\n", z);
    std::printf("bench first_frame_hls_ms: %.1f ms\n", e);
    std::printf("bench zap_ratio: %.2f x\n", z > 0 && e > 0 ? z / e : -1.0);
    std::printf("bench engine_reopen_ms: %.1f ms\n", median(reopens));
    std::printf("bench live_scroll_frame_p95_ms: %.1f ms\n", p95);
    std::printf("bench live_scroll_plain_p95_ms: %.1f ms\n", plainP95);
    std::printf("bench live_scroll_ratio: %.2f x\n", p95 > 0 && plainP95 > 0 ? p95 / plainP95 : -1.0);
    std::printf("bench live_scroll_frame_median_ms: %.1f ms\n", bench_gui::percentile(frames, 0.5));
    std::printf("bench live_scroll_plain_median_ms: %.1f ms\n", bench_gui::percentile(plainFrames, 0.5));
    std::printf("bench live_max_block_ms: %.1f ms\n", *std::max_element(blocks.begin(), blocks.end()));
    std::printf("bench live_max_block_warm_ms: %.1f ms\n", bench_gui::warmBlock(blocks));
    std::fflush(stdout);
    return 0;
}
