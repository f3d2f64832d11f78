#pragma once
// What the tests and benchmarks on the real display share: waiting on the
// loop, finding items and the focus, keys as a remote sends them and pictures
// of the window; the whole app started on a temporary folder against the
// loopback peers; fixture pages in the app's window; and the players, video
// windows, clocks and stream servers of the playback tests.

#include "base/app_log.h"
#include "base/clock.h"
#include "platform/app_start.h"
#include "support/http_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMetaObject>
#include <QQuickWindow>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>

class AppWindow;
class PanelPeer;
class Player;
class ProviderPeer;
class QQmlComponent;
class QQuickItem;
class QunoVideo;
class RunningApp;
class VideoOutput;

namespace gui {

// ---- Waiting and looking

// Spins the loop in steps of 20 ms until `done` or `ms` have passed.
bool until(const std::function<bool()> &done, int ms = 20000);
// The nearest named item around the focus.
QString focusedName(QQuickWindow &window);
// The name of the focusable holding the focus.
QString focusedFocusable(QQuickWindow &window);
bool focusInside(QQuickWindow &window, const QString &name);
QQuickItem *findItem(QQuickItem *root, const QString &name);
// As findItem, among the visible items only.
QQuickItem *findShown(QQuickItem *root, const QString &name);
// $QUNO_TEST_OUTPUT (or the temporary folder), with `folder` below it, made.
QString outputDir(const QString &folder = QString());
// Saves a picture of the window as NAME.png in the output, after `settleMs`
// for the fades to end; fails the test when it cannot.
void shot(QQuickWindow &window, const QString &name, int settleMs = 700);
// Saves a picture of the window as NAME.png in the output's `folder`, at once;
// false when there was none or it could not be saved.
bool saveShot(QQuickWindow &window, const QString &folder, const QString &name, QImage *image = nullptr);

// A key, then the pause a remote leaves before the next one.
void key(QQuickWindow &window, Qt::Key k, int pauseMs = 120);
// Back once the 350 ms Back rule has passed, then a pause.
void back(QQuickWindow &window, int afterMs = 150);

// ---- Loopback peers

// The whole app under test: the harness's start-up, and the test folders for its files.
void useAppHarness();
// The provider with the small generated catalogue and the panel's first base
// for a device with that one list (serveDevice).
bool startPeers(ProviderPeer &provider, PanelPeer &panel, const std::string &deviceKey);

// The panel's answer for a device with the one list at `listUrl` (or none).
nlohmann::ordered_json deviceAnswer(const QString &listUrl, const std::string &deviceKey, bool withList = true);
// Scripts the panel's first base with that answer and a ping that succeeds.
void serveDevice(PanelPeer &panel, const QString &listUrl, const std::string &deviceKey);
// Points the generated catalogue's art hosts at `origin`.
QByteArray pointedAt(QByteArray body, const QByteArray &origin);
QByteArray pngBytes(const QImage &image);
ServedReply pngReply(const QImage &image);
// A picture for any address, its colour from the path: plain posters, or with
// the path written on it and wide where the address is a backdrop's.
ServedReply plainPicture(const ServedRequest &request);
ServedReply labelledPicture(const ServedRequest &request);
// The 6 s test film (other.ts), empty with `error` set when it could not be made.
QByteArray testFilm(QString *error = nullptr);
// Every stream of the provider plays the test film.
bool serveTestFilm(ProviderPeer &provider, QString *error = nullptr);

// ---- The whole app

// The entry point's options against `panelBases`, with its store, lists and
// pictures in `folder`.
StartOptions appOptions(QStringList panelBases, const QString &folder, QSize size = QSize(1920, 1080));

// The app as the entry point starts it, on a folder of its own.
struct AppRun {
    QTemporaryDir dir;
    AppLog log;
    std::unique_ptr<RunningApp> app;

    AppRun();
    ~AppRun();
    void start(QStringList panelBases, QSize size = QSize(1920, 1080));
    // Waits for home, confirming the device's list on the entry screen of a
    // first run; with `entryFirst` the entry screen must come.
    bool reachHome(bool entryFirst = false);
    // Starts, waits for the window to show, then for home.
    bool openHome(QStringList panelBases, QSize size = QSize(1920, 1080), bool entryFirst = false);
    // The state of the top route once a route of that name is on top; none if none came.
    template <typename T>
    T *topState(const QString &name) {
        return qobject_cast<T *>(topStateObject(name));
    }

private:
    QObject *topStateObject(const QString &name);
};

// ---- Fixture pages in the app's window

QQmlComponent *fixture(AppWindow &window, const char *qml);
void pushFixture(AppWindow &window, const char *qml, const QString &name);
// Sizes and shows the window; false if it was never exposed.
bool showWindow(QQuickWindow &window, QSize size);
// Builds the root view, then shows the window.
bool showRoot(AppWindow &window, QSize size);
// Lets posted events, frames and timers run: frames, `advanceMs` on the fake
// clock (past the Back window), `realMs` of real time for the views' own fades.
void settle(FakeClock &clock, int advanceMs, int realMs);

// ---- Playback

// Runs ffmpeg; false with the start of its output in `error`.
bool runFfmpeg(const QStringList &args, QString *error);
// `seconds` of a test picture with sound as HLS in 1 s segments:
// PREFIXindex.m3u8 and PREFIXseg000.ts ... in `dir`.
bool makeHls(const QString &dir, const QString &size, int seconds, const QString &prefix, QString *error);
// A player from the factory that plays without sound (this machine has no
// sound device); the option is queued before anything the caller sends.
std::shared_ptr<Player> silentPlayer();
// A made and tuned player without sound, with its video output.
struct TunedPlayer {
    std::shared_ptr<Player> player;
    std::shared_ptr<VideoOutput> output;
};
TunedPlayer tunedPlayer(bool live);

// A plain window holding one video view over all of it (hidden until asked).
struct VideoWindow {
    QQuickWindow window;
    QunoVideo *view = nullptr;
    explicit VideoWindow(QSize size = QSize(640, 360), bool viewShown = true);
    bool show();
};

// A fake clock that follows real time while the loop spins and jumps on
// demand, so a watchdog of many seconds costs none.
class FollowedClock {
public:
    FollowedClock() { m_real.start(); }
    FakeClock &clock() { return m_guard.clock; }
    // Spins the loop, the clock following, frames run, until `done` or `ms`.
    bool spinUntil(const std::function<bool()> &done, int ms);
    void spin(int ms) { spinUntil([] { return false; }, ms); }
    void jump(qint64 ms);

private:
    FakeClockGuard m_guard;
    QElapsedTimer m_real;
    qint64 m_followed = 0;
};

// A server made, started and destroyed on a thread of its own, so that no
// wait of the main loop holds up its replies.
template <typename Server>
class ServerThread {
public:
    ServerThread() {
        m_thread.start();
        m_place.moveToThread(&m_thread);
    }
    ~ServerThread() {
        QMetaObject::invokeMethod(&m_place, [this] { m_server.reset(); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    // Makes the server there, lets `setUp` prepare it, and starts it.
    bool start(const std::function<void(Server &)> &setUp = {}) {
        bool started = false;
        QMetaObject::invokeMethod(
            &m_place,
            [&] {
                m_server = std::make_unique<Server>();
                if (setUp) setUp(*m_server);
                started = m_server->start();
            },
            Qt::BlockingQueuedConnection);
        return started;
    }
    Server &server() { return *m_server; }

private:
    QThread m_thread;
    QObject m_place;
    std::unique_ptr<Server> m_server;
};

} // namespace gui
