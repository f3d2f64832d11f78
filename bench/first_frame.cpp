// Time from the open command to the first video frame on screen, for the loopback
// HLS and MPEG-TS streams, our player against mpv's own command-line player in
// the same run; and for a warm player (opened paused before its view), from the
// play to the first frame on screen. Both start at the open (our Player::open, the "loadfile" sent over
// mpv's IPC socket). mpv's side ends at its own "first video frame after restart
// shown", which its window output logs once the frame is presented. Ours ends at
// the window's buffer swap that carries the frame: with the render API the engine
// logs that line as soon as our render thread takes the frame, before it is drawn
// and the window presents it, so the line alone would leave out part of what a
// viewer waits for (it is printed too, as first_frame_engine_*).
// The streams are served from a thread of their own, so neither side's wait
// depends on how busy this process's main loop is. Medians of several
// interleaved runs.
//
// Run under a display (xvfb-run -a bench_first_frame).

#include "gui_app.h"
#include "base/tasks.h"
#include "support/gui_rig.h"
#include "support/stream_server.h"
#include "support/sync_wait.h"
#include "player/native_player.h"
#include "player/playback.h"
#include "player/player.h"
#include "player/view/quno_video.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <cstdio>

#include "bench_support.h"

namespace {
constexpr int kRuns = 9;
constexpr int kGiveUpMs = 20000;

using bench_support::median;
using bench_support::spinUntil;

struct Ours {
    double onScreen = -1;  // the window swapped in a buffer with the frame
    double shown = -1;     // the engine's "first video frame after restart shown"
};

// One of ours: a ready, tuned player with its view shown; only the open is timed.
Ours ours(QunoVideo *view, const QString &url) {
    // Both sides without sound.
    const gui::TunedPlayer tuned = gui::tunedPlayer(true);
    const auto &player = tuned.player;
    const auto &output = tuned.output;
    auto native = std::static_pointer_cast<NativePlayer>(player->platformPlayerPtr());
    view->setController(output.get());
    spinUntil([] { return false; }, 100);  // the view's render context is made

    native->engine().requestLogMessages(QStringLiteral("v"));

    QElapsedTimer timer;
    Ours r;
    QObject guard;
    // On the render thread: the frame counter goes up when a new frame was drawn into
    // the view's buffer; the next swap presents it.
    auto onScreen = std::make_shared<std::atomic<double>>(-1);
    const QMetaObject::Connection swaps = QObject::connect(
        view->window(), &QQuickWindow::frameSwapped, &guard,
        [onScreen, bridge = output->bridge(), &timer] {
            if (onScreen->load() < 0 && bridge->frames.load() > 0) *onScreen = timer.nsecsElapsed() / 1e6;
        },
        Qt::DirectConnection);
    QObject::connect(player->stream(), &PlayerStream::log, &guard, [&](const QString &line) {
        if (r.shown < 0 && line.contains(QLatin1String("first video frame after restart shown")))
            r.shown = timer.nsecsElapsed() / 1e6;
    });
    timer.start();
    const Media media{url};
    runDetached(player->open(media), QStringLiteral("bench"));
    spinUntil([&] { return r.shown >= 0 && onScreen->load() >= 0; }, kGiveUpMs);
    r.onScreen = onScreen->load();
    QObject::disconnect(swaps);
    view->setController(nullptr);
    spinUntil([] { return false; }, 50);  // the render thread is done with the view
    syncWait(player->dispose());
    return r;
}

// A warm player as the details pages prepare one: tuned and opened paused with
// no view showing it; the view then takes it over and plays. Timed from the
// play to the first frame on screen.
double warm(QunoVideo *view, const QString &url) {
    const gui::TunedPlayer tuned = gui::tunedPlayer(false);
    const auto &player = tuned.player;
    const auto &output = tuned.output;
    auto native = std::static_pointer_cast<NativePlayer>(player->platformPlayerPtr());
    native->engine().requestLogMessages(QStringLiteral("v"));
    bool paused = false;
    QObject guard;
    QObject::connect(player->stream(), &PlayerStream::log, &guard, [&](const QString &line) {
        if (line.contains(QLatin1String("first video frame after restart shown"))) paused = true;
    });
    const Media media{url};
    syncWait(player->open(media, false));
    spinUntil([&] { return paused; }, kGiveUpMs);

    QElapsedTimer timer;
    auto onScreen = std::make_shared<std::atomic<double>>(-1);
    const quint64 before = output->bridge()->frames.load();
    const QMetaObject::Connection swaps = QObject::connect(
        view->window(), &QQuickWindow::frameSwapped, &guard,
        [onScreen, bridge = output->bridge(), before, &timer] {
            if (onScreen->load() < 0 && bridge->frames.load() > before) *onScreen = timer.nsecsElapsed() / 1e6;
        },
        Qt::DirectConnection);
    timer.start();
    view->setController(output.get());
    runDetached(player->play(), QStringLiteral("bench"));
    spinUntil([&] { return onScreen->load() >= 0; }, kGiveUpMs);
    const double ms = paused ? onScreen->load() : -1;
    QObject::disconnect(swaps);
    view->setController(nullptr);
    spinUntil([] { return false; }, 50);
    syncWait(player->dispose());
    return ms;
}

class MpvCli {
public:
    bool start(const QString &dir) {
        m_socketPath = dir + QStringLiteral("/mpv.sock");
        m_proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_proc.setStandardOutputFile(QProcess::nullDevice());
        m_proc.start(QStringLiteral("mpv"), {"--no-config", "--idle=yes", "--force-window=yes", "--keep-open=yes",
                                             "--ytdl=no", "--ao=null", "--geometry=640x360", "--input-ipc-server=" + m_socketPath});
        if (!m_proc.waitForStarted(5000)) return false;
        for (int i = 0; i < 100 && m_socket.state() != QLocalSocket::ConnectedState; ++i) {
            m_socket.connectToServer(m_socketPath);
            if (!m_socket.waitForConnected(100)) QThread::msleep(50);
        }
        if (m_socket.state() != QLocalSocket::ConnectedState) return false;
        QObject::connect(&m_socket, &QLocalSocket::readyRead, [this] { read(); });
        send(QJsonObject{{"command", QJsonArray{"request_log_messages", "v"}}});
        spinUntil([] { return false; }, 300);
        return true;
    }
    ~MpvCli() {
        if (m_socket.state() == QLocalSocket::ConnectedState) {
            send(QJsonObject{{"command", QJsonArray{"quit"}}});
            m_socket.flush();
        }
        if (!m_proc.waitForFinished(3000)) m_proc.kill();
    }

    double firstFrame(const QString &url) {
        m_shown = -1;
        m_timer.start();
        send(QJsonObject{{"command", QJsonArray{"loadfile", url}}});
        spinUntil([this] { return m_shown >= 0; }, kGiveUpMs);
        const double ms = m_shown;
        send(QJsonObject{{"command", QJsonArray{"stop"}}});
        spinUntil([] { return false; }, 200);
        return ms;
    }

private:
    void send(const QJsonObject &o) {
        m_socket.write(QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n');
        m_socket.flush();
    }
    void read() {
        m_buffer += m_socket.readAll();
        for (qsizetype nl; (nl = m_buffer.indexOf('\n')) >= 0;) {
            const QByteArray line = m_buffer.left(nl);
            m_buffer.remove(0, nl + 1);
            if (m_shown >= 0 || !line.contains("first video frame after restart shown")) continue;
            m_shown = m_timer.nsecsElapsed() / 1e6;
        }
    }

    QProcess m_proc;
    QLocalSocket m_socket;
    QString m_socketPath;
    QByteArray m_buffer;
    QElapsedTimer m_timer;
    double m_shown = -1;
};
} // namespace

int main(int argc, char **argv) {
    bench_gui::GuiApp app(argc, argv);

    if (!TestStreamFiles::get().ok) {
        std::fprintf(stderr, "test streams unavailable: %s\n", qPrintable(TestStreamFiles::get().error));
        return 1;
    }
    // The server lives on its own thread: made, started and destroyed there.
    gui::ServerThread<StreamServer> serverThread;
    if (!serverThread.start()) {
        std::fprintf(stderr, "the stream server did not start\n");
        return 1;
    }
    const StreamServer &server = serverThread.server();
    gui::VideoWindow window;
    QunoVideo *view = window.view;
    window.show();

    QTemporaryDir dir;
    MpvCli mpv;
    const bool haveMpv = !QStandardPaths::findExecutable(QStringLiteral("mpv")).isEmpty() && mpv.start(dir.path());
    if (!haveMpv) std::fprintf(stderr, "mpv's command-line player is not available\n");

    QList<double> oursHls, oursTs, engineHls, engineTs, mpvHls, mpvTs, warmTs;
    // Interleaved so both sides meet the same warm caches.
    for (int i = 0; i < kRuns; ++i) {
        const Ours h = ours(view, server.hlsUrl());
        oursHls << h.onScreen;
        engineHls << h.shown;
        if (haveMpv) mpvHls << mpv.firstFrame(server.hlsUrl());
        const Ours t = ours(view, server.tsUrl());
        oursTs << t.onScreen;
        engineTs << t.shown;
        warmTs << warm(view, server.tsUrl());
        if (haveMpv) mpvTs << mpv.firstFrame(server.tsUrl());
    }
    const double oh = median(oursHls), ot = median(oursTs), mh = median(mpvHls), mt = median(mpvTs);
    std::printf("bench first_frame_hls_ms: %.1f ms\n", oh);
    std::printf("bench first_frame_ts_ms: %.1f ms\n", ot);
    // Until our engine's own line (before our window has presented the frame).
    std::printf("bench first_frame_engine_hls_ms: %.1f ms\n", median(engineHls));
    std::printf("bench first_frame_engine_ts_ms: %.1f ms\n", median(engineTs));
    // A warm player taken over by its view: from play to the frame on screen.
    std::printf("bench first_frame_warm_ts_ms: %.1f ms\n", median(warmTs));
    if (haveMpv) {
        std::printf("bench mpv_first_frame_hls_ms: %.1f ms\n", mh);
        std::printf("bench mpv_first_frame_ts_ms: %.1f ms\n", mt);
        const double ratio = std::max(mh > 0 ? oh / mh : -1, mt > 0 ? ot / mt : -1);
        std::printf("bench first_frame_ratio: %.2f x\n", ratio);
    }
    std::fflush(stdout);
    return 0;
}
