// The programme guide screen: pushing the guide of a channel with 7 days of 48
// programmes (from a loopback provider on its own thread) to its rows drawn
// (epg_screen_open_ms), and the longest the main loop was held meanwhile
// (epg_screen_max_block_ms, without the waits for the render thread at each
// frame, which epg_screen_max_gap_with_frame_waits_ms keeps), medians over the runs.
// QUNO_BENCH_SMALL=1 makes it a quick run.
//
// Run under a display (xvfb-run -a bench_epg_screen).

#include "gui_app.h"
#include "bench_support.h"
#include "provider/xtream_client.h"
#include "screens/epg/epg_screen.h"
#include "support/catalog_gen.h"
#include "support/http_server.h"
#include "ui/kit/route_stack.h"
#include "ui/kit/tv_keys.h"
#include "ui/shell/app_window.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <clocale>

using namespace bench_support;

namespace {
constexpr int kGiveUpMs = 20000;
constexpr int kDays = 7;

QQuickItem *findNamed(QQuickItem *root, const QString &prefix) {
    if (!root) return nullptr;
    for (QQuickItem *child : root->childItems()) {
        if (child->objectName().startsWith(prefix) && child->isVisible()) return child;
        if (QQuickItem *found = findNamed(child, prefix)) return found;
    }
    return nullptr;
}
} // namespace

int main(int argc, char **argv) {
    bench_gui::GuiApp app(argc, argv);
    const int runs = qEnvironmentVariableIsSet("QUNO_BENCH_SMALL") ? 3 : 9;

    // The guide: from three days back, half-hour programmes, 7 days of them.
    const qint64 from = QDateTime::currentSecsSinceEpoch() / 1800 * 1800 - 3 * 86400;
    const QByteArray guide = generateEpg(7, kDays * 48, from);

    QThread serverThread;
    serverThread.start();
    QObject serverPlace;
    serverPlace.moveToThread(&serverThread);
    std::unique_ptr<LoopbackHttpServer> server;
    bool served = false;
    QMetaObject::invokeMethod(
        &serverPlace,
        [&] {
            server = std::make_unique<LoopbackHttpServer>();
            server->setHandler([guide](const ServedRequest &) { return ServedReply::json(guide); });
            served = server->start();
        },
        Qt::BlockingQueuedConnection);
    const auto stopServer = qScopeGuard([&] {
        QMetaObject::invokeMethod(&serverPlace, [&] { server.reset(); }, Qt::BlockingQueuedConnection);
        serverThread.quit();
        serverThread.wait();
    });
    if (!served) fail("epg_screen", "the provider did not start");
    const XtreamClient client(XtreamLogin{server->baseUrl(), QStringLiteral("u"), QStringLiteral("p")});

    auto group = std::make_shared<LiveGroup>();
    LiveStream stream;
    stream.streamId = QStringLiteral("7");
    stream.name = QStringLiteral("Canal Sete HD");
    stream.epgChannelId = QStringLiteral("sete");
    stream.archive = true;
    stream.archiveDays = kDays;
    group->variants = {std::make_shared<LiveVariant>(stream, QStringLiteral("HD"))};
    group->firstVariant = group->variants.first();
    group->key = QStringLiteral("g|1|CANAL SETE");
    group->name = group->base = QStringLiteral("Canal Sete");
    group->archive = true;

    const auto env = [&] {
        EpgScreenEnv e;
        e.hasClient = [] { return true; };
        e.fullEpg = [&client](QString id) { return client.fullEpg(std::move(id)); };
        e.account = [&client]() -> std::optional<LiveUrlAccount> {
            return LiveUrlAccount{client.login().server, client.base(), client.login().username,
                                  client.login().password};
        };
        return e;
    };

    TvKeys::setModoControle(true);
    AppWindow window;
    window.resize(1920, 1080);
    window.loadRoot();
    window.show();
    if (!spinUntil([&] { return window.isExposed(); }, 5000)) fail("epg_screen", "no window");
    spinUntil([] { return false; }, 500);

    // The main loop waits on the render thread while a frame is handed over
    // (from afterAnimating, on this thread, until the render thread has
    // synchronised); on Xvfb that wait is the previous frame's swap, paced by
    // the display, not work of the screen. It is taken out of the gaps.
    QElapsedTimer clock;
    clock.start();
    std::atomic<qint64> waitFrom{-1}, waited{0};
    QObject::connect(&window, &QQuickWindow::afterAnimating, &window, [&] { waitFrom = clock.nsecsElapsed(); },
                     Qt::DirectConnection);
    QObject::connect(&window, &QQuickWindow::afterSynchronizing, &window, [&] {
        const qint64 from = waitFrom.exchange(-1);
        if (from >= 0) waited += clock.nsecsElapsed() - from;
    }, Qt::DirectConnection);

    QList<double> opens, blocks, gaps;
    for (int run = 0; run < runs; ++run) {
        Route *route = nullptr;
        // The loop's longest hold: gaps between turns of a 1 ms timer.
        qint64 lastTick = 0, lastWaited = 0, worst = 0, worstGap = 0, start = 0;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed(), w = waited;
            worstGap = std::max(worstGap, now - lastTick);
            worst = std::max(worst, now - lastTick - (w - lastWaited));
            lastTick = now;
            lastWaited = w;
        });

        double opened = -1;
        {
            QObject guard;
            QObject::connect(&window, &QQuickWindow::frameSwapped, &guard, [&] {
                if (opened >= 0 || !route || !route->item()) return;
                QQuickItem *row = findNamed(route->item(), QStringLiteral("epg-row-"));
                if (row && row->isVisible() && row->width() > 0) opened = (clock.nsecsElapsed() - start) / 1e6;
            });
            start = lastTick = clock.nsecsElapsed();
            lastWaited = waited;
            ticker.start();
            route = makeEpgRoute(group, env());
            window.routes()->push(route);
            spinUntil([&] {
                window.update();
                return opened >= 0;
            }, kGiveUpMs);
            ticker.stop();
        }
        if (opened < 0) fail("epg_screen", "the rows were not drawn");
        opens << opened;
        blocks << worst / 1e6;
        gaps << worstGap / 1e6;
        window.routes()->pop();
        spinUntil([] { return false; }, 400);
    }
    figure("epg_screen_open_ms", median(opens), "ms");
    figure("epg_screen_max_block_ms", median(blocks), "ms");
    figure("epg_screen_max_gap_with_frame_waits_ms", median(gaps), "ms");
    return 0;
}
