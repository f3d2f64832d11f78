// The libmpv back end for real, on loopback HLS and MPEG-TS streams made with
// ffmpeg, with the video view drawing into a window (run under Xvfb).

#include "support/gui_rig.h"
#include "support/stream_server.h"
#include "support/sync_wait.h"
#include "player/native_player.h"
#include "player/playback.h"
#include "player/player.h"
#include "player/view/quno_video.h"

#include <QImage>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

#include <clocale>
#include <set>

namespace {
// Distinct colours in a grid of samples inside `rect`.
int colours(const QImage &img, const QRect &rect) {
    // The mask keeps the upper four bits of every channel, so slight decoding noise does not count
    // as a new colour: 0x81 and 0x8E both become 0x80.
    std::set<QRgb> seen;
    // The rectangle must be at least 12 pixels each way, or the integer step becomes 0. A height
    // of 320 gives a step of 26 and twelve rows; the margin of 4 keeps samples off the edges.
    for (int y = rect.top() + 4; y < rect.bottom() - 4; y += rect.height() / 12)
        for (int x = rect.left() + 4; x < rect.right() - 4; x += rect.width() / 12)
            seen.insert(img.pixel(x, y) & 0xF0F0F0);
    return int(seen.size());
}
} // namespace

class TestPlayerEngine : public QObject {
    Q_OBJECT
    StreamServer *m_server = nullptr;
    // One window serves the whole run and owns the view that m_view points to, so tests attach and
    // detach their outputs instead of making windows.
    std::unique_ptr<gui::VideoWindow> m_window;
    QunoVideo *m_view = nullptr;

    void showView(VideoOutput *out, VideoFit fit = VideoFit::Original) {
        m_view->setController(out);
        m_view->setFit(fit);
    }

private slots:
    void initTestCase() {
        // Qt wants the graphics API chosen before the first QQuickWindow is made, so this stays
        // ahead of the window below.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
        // libmpv refuses to create an engine unless numbers use the C locale, and Qt's application
        // object takes the locale from the environment. This must run before the first player.
        std::setlocale(LC_NUMERIC, "C");
        m_server = new StreamServer(this);
        QVERIFY2(m_server->start(), qPrintable(TestStreamFiles::get().error));
        m_window = std::make_unique<gui::VideoWindow>();
        m_view = m_window->view;
        QVERIFY(m_window->show());
    }

    // Runs after failed tests too, so neither an attached output nor a scripted fault is carried
    // into the next one.
    void cleanup() {
        m_view->setController(nullptr);
        m_server->clearFaults();
    }

    void playsSeeksAndStops_data() {
        QTest::addColumn<bool>("hls");
        QTest::newRow("hls") << true;
        QTest::newRow("ts") << false;
    }
    void playsSeeksAndStops() {
        QFETCH(bool, hls);
        gui::TunedPlayer rig = gui::tunedPlayer(true);
        showView(rig.output.get());
        auto &p = *rig.player;
        QSignalSpy errors(p.stream(), &PlayerStream::error);
        const Media media{hls ? m_server->hlsUrl() : m_server->tsUrl()};
        syncWait(p.open(media));
        QVERIFY(p.state().playing);
        QTRY_VERIFY_WITH_TIMEOUT(p.state().positionMs > 300, 15000);
        // The streams last about 4 s, hence the bounds of 3500 and 4500. The duration is waited
        // for separately, as it need not arrive together with the position.
        QTRY_VERIFY_WITH_TIMEOUT(p.state().durationMs > 3500, 5000);
        QVERIFY(p.state().durationMs < 4500);
        QCOMPARE(p.state().width, std::optional<int>(320));
        QCOMPARE(p.state().height, std::optional<int>(240));
        QCOMPARE(p.state().tracks.video.size(), 3);  // auto, no and the stream's
        QCOMPARE(p.state().tracks.audio.size(), 3);
        // Index 2 is the first real track, because the auto and no entries come first.
        QVERIFY(p.state().tracks.video[2].height == std::optional<int>(240));

        // Paused first, so that the position stays near the target while it is polled; a running
        // stream could move past the 300 ms allowed.
        syncWait(p.pause());
        QTRY_VERIFY(!p.state().playing);
        syncWait(p.seek(2500));
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(p.state().positionMs - 2500) < 300, 10000);
        syncWait(p.play());
        QTRY_VERIFY_WITH_TIMEOUT(p.state().completed, 10000);  // plays to its end and stays open

        // Stopping resets the state without releasing the player: duration 0, an empty playlist,
        // not playing.
        syncWait(p.stop());
        QCOMPARE(p.state().durationMs, 0);
        QVERIFY(p.state().playlist.medias.isEmpty());
        QVERIFY(!p.state().playing);
        for (const auto &e : errors) {
            // What this machine lacks (a sound device, hardware decoders) is the only complaint allowed.
            const QString text = e.first().toString();
            QVERIFY2(text.contains("audio") || text == "Could not open codec.", qPrintable(text));
        }
        syncWait(p.dispose());
    }

    void reopenDeliversNothingOfTheOldStream() {
        gui::TunedPlayer rig = gui::tunedPlayer(true);
        showView(rig.output.get());
        auto &p = *rig.player;
        const Media first{m_server->tsUrl()};
        syncWait(p.open(first));
        // The first stream is taken past 1500 ms on purpose. A late position of it would then
        // break the limit of 1500 set for the second stream below.
        QTRY_VERIFY_WITH_TIMEOUT(p.state().positionMs > 1500, 15000);

        QList<qint64> positions, durations;
        QList<std::optional<int>> widths;
        // Connected before the second open, so the reset values it delivers are the first entries
        // of the lists.
        connect(p.stream(), &PlayerStream::position, this, [&](qint64 v) { positions << v; });
        connect(p.stream(), &PlayerStream::duration, this, [&](qint64 v) { durations << v; });
        connect(p.stream(), &PlayerStream::width, this, [&](std::optional<int> v) { widths << v; });
        const Media second{m_server->otherTsUrl()};
        syncWait(p.open(second));
        // The wait ends soon after 500 ms, which keeps the new stream's own positions well below
        // 1500.
        QTRY_VERIFY_WITH_TIMEOUT(p.state().positionMs > 500 && p.state().width == 256, 15000);
        // The lambdas write into lists local to this function while their context is the test
        // object, which lives on, so they are cut off here.
        disconnect(p.stream(), nullptr, this, nullptr);

        // First the reset state, then only the new stream (6 s, 256 wide).
        QCOMPARE(positions.first(), 0);
        QCOMPARE(durations.first(), 0);
        // The leading 0 of the reset is skipped. A leftover duration of the first stream would be
        // about 4000 and fail.
        for (qint64 d : durations.mid(1)) QVERIFY2(d > 5500, qPrintable(QString::number(d)));
        for (qint64 v : positions.mid(1)) QVERIFY2(v < 1500, qPrintable(QString::number(v)));
        QVERIFY(!widths.contains(std::optional<int>(320)));
        syncWait(p.dispose());
    }

    void spareEngineServesTheNextPlayer() {
        // The spare is made in the background, so its readiness has to be polled before a player
        // is asked for.
        NativePlayer::prepareSpare();
        QTRY_VERIFY_WITH_TIMEOUT(NativePlayer::spareReady(), 10000);
        gui::TunedPlayer rig = gui::tunedPlayer(true);
        QVERIFY(!NativePlayer::spareReady());  // taken
        auto native = std::static_pointer_cast<NativePlayer>(rig.player->platformPlayerPtr());
        // Made on another thread, with the creation options of any other engine.
        const QStringList names{"keep-open", "idle", "demuxer-max-bytes", "network-timeout"};
        // The result has one optional for every name, in the order asked; the indexes below rely
        // on that.
        const auto read = syncWait(native->readProperties(names));
        QCOMPARE(read.size(), 4);
        for (const auto &v : read) QVERIFY(v.has_value());
        QVERIFY(read[0]->toBool());
        QVERIFY(read[1]->toBool());
        // 33554432 bytes are 32 MiB, the same limit the facade tests expect among the creation
        // options.
        QCOMPARE(read[2]->toLongLong(), 33554432);
        QCOMPARE(read[3]->toDouble(), 5.0);
        // Its events come to this loop: the stream plays and reports.
        showView(rig.output.get());
        const Media media{m_server->tsUrl()};
        syncWait(rig.player->open(media));
        QTRY_VERIFY_WITH_TIMEOUT(rig.player->state().positionMs > 300, 15000);
        syncWait(rig.player->dispose());
        // The next one is made while this one goes.
        QTRY_VERIFY_WITH_TIMEOUT(NativePlayer::spareReady(), 10000);
    }

    void errorsForRefusedAddresses_data() {
        QTest::addColumn<int>("status");
        QTest::newRow("404") << 404;
        QTest::newRow("403") << 403;
    }
    void errorsForRefusedAddresses() {
        QFETCH(int, status);
        m_server->setFault("/refused", StreamServer::Fault::Status, status);
        gui::TunedPlayer rig = gui::tunedPlayer(true);
        auto &p = *rig.player;
        QSignalSpy errors(p.stream(), &PlayerStream::error);
        // The address has user and password segments in its path, so a leak into an error text can
        // be searched for.
        const Media media{m_server->url("/refused/user/pass/1.ts")};
        syncWait(p.open(media));
        // open() does not throw for a refused address. The refusal shows later, as an error on the
        // stream and as playing turning false.
        QTRY_VERIFY_WITH_TIMEOUT(!errors.isEmpty(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!p.state().playing, 5000);
        for (const auto &e : errors) {
            const QString text = e.first().toString();
            QVERIFY2(!text.contains("pass"), qPrintable(text));  // the address's path stays out
        }
        syncWait(p.dispose());
    }

    void viewDrawsThePictureWithTheFit() {
        gui::TunedPlayer rig = gui::tunedPlayer(true);
        showView(rig.output.get(), VideoFit::Original);
        auto &p = *rig.player;
        const Media media{m_server->tsUrl()};
        syncWait(p.open(media));
        // Several frames are awaited so that the grab below finds a picture and not just the fill
        // colour.
        QTRY_VERIFY_WITH_TIMEOUT(rig.output->framesRendered() > 5, 15000);
        QCOMPARE(rig.output->pictureSize(), QSize(320, 240));
        // Contain: 4:3 in 16:9 → 480x360 centred, black bars at the sides.
        QCOMPARE(m_view->pictureRect(), QRectF(80, 0, 480, 360));
        QImage img = m_window->window.grabWindow();
        QVERIFY(!img.isNull());
        const qreal dpr = img.devicePixelRatio();
        // grabWindow() returns device pixels, so view coordinates are multiplied by the ratio. The
        // area runs from x 100 to 540, inside the picture's 80 to 560, and so holds no bar.
        const QRect inside(int(100 * dpr), int(20 * dpr), int(440 * dpr), int(320 * dpr));
        QVERIFY2(colours(img, inside) >= 4, "the picture area is blank");
        QCOMPARE(img.pixel(int(20 * dpr), int(180 * dpr)) & 0xFFFFFF, 0u);  // the bar is the fill colour
        // Upright: the test picture's dark time box is at the top left, its red bar below.
        const QColor top = img.pixelColor(int(100 * dpr), int(15 * dpr));
        const QColor bottom = img.pixelColor(int(100 * dpr), int(340 * dpr));
        // Checking both ends catches a picture drawn upside down, which would have the red bar at
        // the top.
        QVERIFY2(!(top.red() > 180 && top.green() < 80), qPrintable(top.name()));
        QVERIFY2(bottom.red() > 180 && bottom.green() < 80, qPrintable(bottom.name()));

        m_view->setFit(VideoFit::Zoom);
        // Zoom fills the width: 640 wide at 4:3 is 480 high, 120 more than the view's 360, so 60
        // are cut off above and below.
        QCOMPARE(m_view->pictureRect(), QRectF(0, -60, 640, 480));
        m_view->setFit(VideoFit::Stretch);
        QCOMPARE(m_view->pictureRect(), QRectF(0, 0, 640, 360));
        // Stretched, the picture reaches the left edge where the bar was.
        QTRY_VERIFY_WITH_TIMEOUT((m_window->window.grabWindow().pixel(int(20 * dpr), int(180 * dpr)) & 0xFFFFFF) != 0u, 5000);
        syncWait(p.dispose());
    }

    void viewShownAfterTheFileStillGetsThePicture() {
        // As a warm player: opened paused before any view shows it.
        gui::TunedPlayer rig = gui::tunedPlayer(false);
        auto &p = *rig.player;
        const Media media{m_server->tsUrl()};
        syncWait(p.open(media, false));
        // A known duration shows that the file has loaded although no view is attached yet.
        QTRY_VERIFY_WITH_TIMEOUT(p.state().durationMs > 0, 15000);
        showView(rig.output.get());
        syncWait(p.play());
        QTRY_VERIFY_WITH_TIMEOUT(rig.output->framesRendered() > 3, 15000);
        syncWait(p.dispose());
    }

    void disposeWhileShown() {
        gui::TunedPlayer rig = gui::tunedPlayer(true);
        // The output stays attached to the view throughout, so the release happens while the
        // window may still be drawing from it.
        showView(rig.output.get());
        const Media media{m_server->hlsUrl()};
        syncWait(rig.player->open(media));
        QTRY_VERIFY_WITH_TIMEOUT(rig.output->framesRendered() > 0, 15000);
        syncWait(rig.player->dispose());
        // By the end of dispose() the bridge between engine and view must have dropped its render
        // context, or the view would draw with an engine that is gone.
        QVERIFY(!rig.output->bridge()->ctx);
        QTest::qWait(100);  // the view keeps drawing its fill colour
    }
};

QTEST_MAIN(TestPlayerEngine)
#include "test_gui_player_engine.moc"
