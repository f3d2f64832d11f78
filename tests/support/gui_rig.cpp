/*
 * Drives the real window, the whole app and the players from a test, and reports most failures as
 * false, null or an empty value for the caller to check. Nearly all waiting goes through one
 * polling loop that keeps events running, so key presses, route changes and replies can take
 * effect between checks. A whole-app run scripts the loopback peers first, builds options on a
 * temporary folder, starts the app and then steps from the entry screen to home. Playback helpers
 * build silent players, and the clock helpers advance fake time before they flush frames.
 */
#include "support/gui_rig.h"

#include "app_screens.h"
#include "base/tasks.h"
#include "player/native_player.h"
#include "player/playback.h"
#include "player/player.h"
#include "player/view/quno_video.h"
#include "support/catalog_gen.h"
#include "support/panel_peer.h"
#include "support/provider_peer.h"
#include "support/stream_server.h"
#include "support/sync_wait.h"
#include "ui/kit/focusable.h"
#include "ui/kit/route_stack.h"
#include "ui/shell/app_window.h"
#include "ui/shell/root_state.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QQmlComponent>
#include <QQuickItem>
#include <QStandardPaths>
#include <QtTest>

namespace gui {

// The condition is tested before the time, so one that already holds returns without spinning the
// loop. The limit is checked between waits, so a failing call can overrun it by a 20 ms step plus
// the cost of the condition.
bool until(const std::function<bool()> &done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QTest::qWait(20);
    }
    return true;
}

// Climbs from the item with the active focus through its visual parents, skipping unnamed ones.
// Empty when nothing has the focus or no ancestor is named.
QString focusedName(QQuickWindow &window) {
    for (QQuickItem *i = window.activeFocusItem(); i; i = i->parentItem())
        if (!i->objectName().isEmpty()) return i->objectName();
    return {};
}

QString focusedFocusable(QQuickWindow &window) {
    Focusable *f = Focusable::around(window.activeFocusItem());
    return f ? f->objectName() : QString();
}

bool focusInside(QQuickWindow &window, const QString &name) {
    for (QQuickItem *i = window.activeFocusItem(); i; i = i->parentItem())
        if (i->objectName() == name) return true;
    return false;
}

namespace {
// Depth first, a parent before its children, so with duplicate names the first in child order
// wins. A hidden match does not end a visible-only search, which goes on below it and through its
// siblings.
QQuickItem *find(QQuickItem *root, const QString &name, bool shownOnly) {
    if (!root) return nullptr;
    if (root->objectName() == name && (!shownOnly || root->isVisible())) return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = find(child, name, shownOnly)) return found;
    return nullptr;
}
} // namespace

QQuickItem *findItem(QQuickItem *root, const QString &name) { return find(root, name, false); }

QQuickItem *findShown(QQuickItem *root, const QString &name) { return find(root, name, true); }

QString outputDir(const QString &folder) {
    QString dir = qEnvironmentVariable("QUNO_TEST_OUTPUT", QDir::tempPath());
    if (!folder.isEmpty()) dir += QLatin1Char('/') + folder;
    QDir().mkpath(dir);
    return dir;
}

// A failed check returns from this function alone: the test is marked failed, but the caller
// carries on with its next statement.
void shot(QQuickWindow &window, const QString &name, int settleMs) {
    QTest::qWait(settleMs);
    const QImage image = window.grabWindow();
    QVERIFY2(!image.isNull(), "no picture of the window");
    QVERIFY(image.save(outputDir() + QLatin1Char('/') + name + QStringLiteral(".png")));
}

// The grabbed picture is handed out before saving, so the caller has it even when the file cannot
// be written; it is null when the grab failed.
bool saveShot(QQuickWindow &window, const QString &folder, const QString &name, QImage *image) {
    const QImage grabbed = window.grabWindow();
    if (image) *image = grabbed;
    return !grabbed.isNull() && grabbed.save(outputDir(folder) + QLatin1Char('/') + name + QStringLiteral(".png"));
}

void key(QQuickWindow &window, Qt::Key k, int pauseMs) {
    QTest::keyClick(&window, k);
    QTest::qWait(pauseMs);
}

void back(QQuickWindow &window, int afterMs) {
    QTest::qWait(400);  // past the 350 ms Back rule
    QTest::keyClick(&window, Qt::Key_Escape);
    QTest::qWait(afterMs);
}

// Both settings hold for the whole process, so call this before anything looks up the variable or
// a standard path.
void useAppHarness() {
    qputenv("QUNO_TEST_HARNESS", "true");
    QStandardPaths::setTestModeEnabled(true);
}

bool startPeers(ProviderPeer &provider, PanelPeer &panel, const std::string &deviceKey) {
    // The provider must be running before its list address is read below. If it fails to start, no
    // panel base is added.
    if (!provider.start() || panel.addBase() < 0) return false;
    provider.useGeneratedCatalog(CatalogSizes::small());
    serveDevice(panel, provider.listUrl(), deviceKey);
    return true;
}

nlohmann::ordered_json deviceAnswer(const QString &listUrl, const std::string &deviceKey, bool withList) {
    // Made an array explicitly, so that a device without a list gets an empty array in the answer
    // instead of null.
    nlohmann::ordered_json urls = nlohmann::ordered_json::array();
    if (withList) urls.push_back({{"id", "1"}, {"url", listUrl.toStdString()}, {"name", "Test list"}});
    return {{"status", "success"},
            {"data", {{"device_key", deviceKey}, {"has_own_playlist", withList}, {"urls", urls}}}};
}

void serveDevice(PanelPeer &panel, const QString &listUrl, const std::string &deviceKey) {
    panel.script(0, "/playlist_information", PanelScript::reply(deviceAnswer(listUrl, deviceKey)));
    panel.script(0, "/ping", PanelScript::reply({{"status", "success"}}));
}

// JSON may write a slash plain or as \/, so each host is replaced in both spellings, and the new
// origin is put in with the spelling it replaces.
QByteArray pointedAt(QByteArray body, const QByteArray &origin) {
    QByteArray escaped = origin;
    escaped.replace("/", "\\/");
    for (const QByteArray &host : {QByteArray("https://image.tmdb.example"), QByteArray("http://img.provider.example")}) {
        body.replace(host, origin);
        QByteArray e = host;
        e.replace("/", "\\/");
        body.replace(e, escaped);
    }
    return body;
}

QByteArray pngBytes(const QImage &image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

ServedReply pngReply(const QImage &image) {
    ServedReply r;
    r.body = pngBytes(image);
    r.headers.append({QByteArray("Content-Type"), QByteArray("image/png")});
    return r;
}

ServedReply plainPicture(const ServedRequest &request) {
    // The hash picks the hue, so equal paths give equal colours: a hash of 725 gives 725 % 360 =
    // 5. Two different paths can still share a hue.
    const uint h = qHash(request.path);
    QImage image(300, 450, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(int(h % 360), 120, 150));
    return pngReply(image);
}

ServedReply labelledPicture(const ServedRequest &request) {
    const QString path = request.path;
    // A path with /w1280/ in it, or with any segment starting with v, gets 640 by 360; the rest
    // get the 300 by 450 poster shape.
    const bool wide = path.contains("/w1280/") || path.contains("/v");
    QImage image(wide ? 640 : 300, wide ? 360 : 450, QImage::Format_RGB32);
    const uint h = qHash(path);
    image.fill(QColor::fromHsv(int(h % 360), 120, 150));
    QPainter p(&image);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(28);
    p.setFont(f);
    p.drawText(image.rect().adjusted(16, 16, -16, -16), Qt::AlignLeft | Qt::AlignBottom | Qt::TextWordWrap, path);
    p.end();
    return pngReply(image);
}

QByteArray testFilm(QString *error) {
    const TestStreamFiles &files = TestStreamFiles::get();
    QFile ts(files.dir + "/other.ts");
    // Two failures are told apart: the film could not be made, which passes on the maker's own
    // error, or it was made but does not open.
    if (!files.ok || !ts.open(QIODevice::ReadOnly)) {
        if (error) *error = files.ok ? QStringLiteral("other.ts does not open") : files.error;
        return {};
    }
    return ts.readAll();
}

bool serveTestFilm(ProviderPeer &provider, QString *error) {
    const QByteArray body = testFilm(error);
    if (body.isEmpty()) return false;
    // The handler keeps its own copy of the bytes, so the file is read once. It ignores the
    // request, so a Range header still gets the whole film with status 200.
    provider.setStreamHandler([body](const ServedRequest &) {
        ServedReply r;
        r.body = body;
        r.headers.append({QByteArray("Content-Type"), QByteArray("video/mp2t")});
        return r;
    });
    return true;
}

AppRun::AppRun() = default;

AppRun::~AppRun() {
    // The app goes first, while its log and folder still exist and the error hooks are still in
    // place.
    app.reset();
    removeErrorHooks();
}

StartOptions appOptions(QStringList panelBases, const QString &folder, QSize size) {
    StartOptions o;
    wireAppScreens(o);
    AppSessionOptions s;
    s.panelBases = std::move(panelBases);
    s.brandSource.address.clear();
    // The session options are copied here, so a later change to the local ones would not reach the
    // app.
    o.session = s;
    o.prefsPath = folder + QStringLiteral("/prefs.sqlite");
    o.listsFolder = folder + QStringLiteral("/lists");
    o.artFolder = folder + QStringLiteral("/art");
    o.windowSize = size;
    return o;
}

void AppRun::start(QStringList panelBases, QSize size) {
    // On a second call the new app starts before the old one is destroyed, both on the same
    // folder.
    app = syncWait(startApp(log, appOptions(std::move(panelBases), dir.path(), size)));
}

// Home counts at once unless the entry screen is required. The waits add up to about 60 + 5 + 60 =
// 125 seconds in the worst case.
bool AppRun::reachHome(bool entryFirst) {
    QQuickWindow &w = app->window();
    RootState &root = app->root();
    if (!until([&] { return root.screenKey() == "entry" || (!entryFirst && root.screenKey() == "home"); }, 60000))
        return false;
    if (root.screenKey() == "entry") {
        // Return goes to whatever holds the focus, so the key has to wait until the submit button
        // has it.
        if (!until([&] { return focusedName(w) == "entry-submit"; }, 5000)) return false;
        QTest::keyClick(&w, Qt::Key_Return);
    }
    return until([&] { return root.screenKey() == "home"; }, 60000);
}

bool AppRun::openHome(QStringList panelBases, QSize size, bool entryFirst) {
    start(std::move(panelBases), size);
    return QTest::qWaitForWindowExposed(&app->window()) && reachHome(entryFirst);
}

// Waits up to the default 20 seconds. The caller's cast also gives null when the state is of
// another type, so null does not prove that the route never came.
QObject *AppRun::topStateObject(const QString &name) {
    RouteStack *routes = app->window().routes();
    if (!until([&] { return routes->top() && routes->top()->name() == name; })) return nullptr;
    return routes->top()->state();
}

// The window owns the component. QML errors are printed and the component is returned all the
// same, so a broken fixture shows up in the log first.
QQmlComponent *fixture(AppWindow &window, const char *qml) {
    auto *c = new QQmlComponent(window.engine(), &window);
    c->setData(qml, QUrl(QStringLiteral("memory:/fixture.qml")));
    if (c->isError()) qWarning() << c->errors();
    return c;
}

void pushFixture(AppWindow &window, const char *qml, const QString &name) {
    window.routes()->push((new Route(Route::Page, name))->withComponent(fixture(window, qml)));
}

bool showWindow(QQuickWindow &window, QSize size) {
    window.resize(size);
    window.show();
    return QTest::qWaitForWindowExposed(&window);
}

bool showRoot(AppWindow &window, QSize size) {
    window.loadRoot();
    return showWindow(window, size);
}

void settle(FakeClock &clock, int advanceMs, int realMs) {
    // Events can ask for frames and frames can post new events, so three rounds let short chains
    // finish before the clock moves.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        clock.flushFrames();
    }
    clock.advance(advanceMs);
    QTest::qWait(realMs);
    clock.flushFrames();
    QCoreApplication::processEvents();
}

bool runFfmpeg(const QStringList &args, QString *error) {
    QProcess p;
    // ffmpeg writes its errors to standard error; merging the channels lets the single read below
    // pick them up. If the program cannot start, the error text is empty.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("ffmpeg"), QStringList{"-hide_banner", "-loglevel", "error", "-y"} + args);
    const bool done = p.waitForFinished(120000) && p.exitCode() == 0;
    if (!done && error) *error = QString::fromUtf8(p.readAll()).left(400);
    return done;
}

bool makeHls(const QString &dir, const QString &size, int seconds, const QString &prefix, QString *error) {
    const QString folder = dir + QLatin1Char('/');
    // The generated sources are endless, so -t sets the length. A key frame every 25 frames at 25
    // per second gives one each second, which lets segments be cut at 1 s. List size 0 keeps every
    // segment in the playlist, so 6 seconds list about six.
    return runFfmpeg({"-f", "lavfi", "-i", "testsrc2=size=" + size + ":rate=25", "-f", "lavfi", "-i",
                      "sine=frequency=500:sample_rate=44100", "-t", QString::number(seconds), "-c:v", "libx264",
                      "-preset", "ultrafast", "-g", "25", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "32k", "-f",
                      "hls", "-hls_time", "1", "-hls_list_size", "0", "-hls_playlist_type", "vod",
                      "-hls_segment_filename", folder + prefix + "seg%03d.ts", folder + prefix + "index.m3u8"},
                     error);
}

namespace {
const QList<std::pair<QString, QString>> kNullAudio{{QStringLiteral("ao"), QStringLiteral("null")}};
}

std::shared_ptr<Player> silentPlayer() {
    auto player = createQunoPlayer();
    // The cast is unchecked: the factory must be making native players when this is called, not
    // those of another back end.
    auto native = std::static_pointer_cast<NativePlayer>(player->platformPlayerPtr());
    // The player is passed as a parameter because the coroutine keeps its parameters alive,
    // whereas captures would die with the temporary lambda at the first suspension.
    runDetached([](std::shared_ptr<NativePlayer> n) -> QCoro::Task<> {
        const int applied = co_await n->setProperties(kNullAudio);
        Q_UNUSED(applied);
    }(native), QStringLiteral("test"));
    return player;
}

// Each step is waited for, unlike in the silent player: tuning, then the null audio output, then
// the video output made from the same tuning. The player is therefore fully set up on return.
TunedPlayer tunedPlayer(bool live) {
    TunedPlayer r;
    r.player = createQunoPlayer();
    const PlaybackTuning tuning = tuningFor(VideoMode::Auto, live);
    syncWait(applyMpv(r.player, tuning));
    // Without a sound device a file whose video is off would end, and probing
    // for one takes 0 to 100 ms at random.
    auto native = std::static_pointer_cast<NativePlayer>(r.player->platformPlayerPtr());
    syncWait(native->setProperties(kNullAudio));
    r.output = syncWait(tunedController(r.player, tuning));
    return r;
}

VideoWindow::VideoWindow(QSize size, bool viewShown) {
    window.resize(size);
    // The window's content item is the parent and so owns the view. Its size is set once and does
    // not follow later resizes of the window.
    view = new QunoVideo(window.contentItem());
    view->setSize(QSizeF(size));
    view->setVisible(viewShown);
}

bool VideoWindow::show() {
    return showWindow(window, window.size());
}

bool FollowedClock::spinUntil(const std::function<bool()> &done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        const qint64 now = m_real.elapsed();
        // Advances by the real time since the last step: at 130 ms with 100 already followed, by
        // 30. Time spent outside this loop is caught up in the first step of the next spin.
        m_guard.clock.advance(now - m_followed);
        m_followed = now;
        m_guard.clock.flushFrames();
    }
    return true;
}

// The followed time is left alone, so a jump comes on top of real time: after 100 ms followed and
// a jump of 30000, a spin at 130 ms real brings the total advance to 30130.
void FollowedClock::jump(qint64 ms) {
    m_guard.clock.advance(ms);
    m_guard.clock.flushFrames();
    QCoreApplication::processEvents();
}

} // namespace gui
