// The live screen for real: libmpv drawing into the screen's view on a window
// (run under Xvfb) over loopback HLS channels made with ffmpeg. Opens the
// screen, zaps three channels, survives a channel whose stream is cut, and
// checks the focus rules that depend on the view (Back from a row to its chip
// and out, Up from the first row, Right on a row). Then, as a route in the
// app's window with its keys: the resolution choice of a two-height channel
// and the guide across window resizes. The timers run on a fake clock that
// follows real time. Screenshots go to $QUNO_TEST_OUTPUT.

#include "base/app_log.h"
#include "base/clock.h"
#include "base/kv_store.h"
#include "base/tasks.h"
#include "player/native_player.h"
#include "prefs/app_prefs.h"
#include "screens/live/live_screen.h"
#include "screens/live/live_screen_state.h"
#include "player/samsung_player.h"
#include "player/tizen_samsung_transport.h"
#include "player/view/player_video.h"
#include "support/back_end_rig.h"
#include "support/gui_rig.h"
#include "support/http_server.h"
#include "support/sync_wait.h"
#include "ui/kit/route_stack.h"
#include "ui/kit/theme.h"
#include "ui/kit/tv_keys.h"
#include "ui/kit/ui_strings.h"
#include "ui/shell/app_window.h"

#include <QDir>
#include <QFile>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QtTest>

#include <clocale>

namespace {
// A 60 s stream in 1 s HLS segments, and the same at a lower height ("lo").
struct Hls {
    QTemporaryDir dir;
    bool ok = false;
    QString error;
    Hls() {
        ok = gui::makeHls(dir.path(), QStringLiteral("320x180"), 60, QString(), &error) &&
             gui::makeHls(dir.path(), QStringLiteral("160x90"), 60, QStringLiteral("lo-"), &error);
    }
};

// Serves every channel "/live/u/p/<id>.m3u8" from the one stream, each with its
// own segment names, so one channel can be cut alone. A channel among `twoHeights`
// gets a master playlist of both renditions.
class Channels {
public:
    explicit Channels(const QString &dir) : m_dir(dir) {
        m_http.setHandler([this](const ServedRequest &req) { return serve(req); });
    }
    bool start() { return m_http.start(); }
    QString base() const { return m_http.baseUrl(); }
    void cut(const QString &id, int fromSegment) {
        m_cutId = id;
        m_cutFrom = fromSegment;
    }
    void heal() { m_cutId.clear(); }
    QStringList asked;
    QSet<QString> twoHeights;

private:
    ServedReply serve(const ServedRequest &req) {
        if (!req.path.startsWith(QLatin1String("/live/u/p/"))) return ServedReply::text("not found", 404);
        const QString name = req.path.section(QLatin1Char('/'), -1);
        if (name.contains(QLatin1String(".."))) return ServedReply::text("not found", 404);
        asked << name;
        if (name.endsWith(QLatin1String(".m3u8"))) {
            const QString stem = name.chopped(5);
            if (twoHeights.contains(stem)) {
                const QByteArray id = stem.toUtf8();
                return ServedReply::text("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=400000,RESOLUTION=320x180\n" + id +
                                             "-hi.m3u8\n#EXT-X-STREAM-INF:BANDWIDTH=150000,RESOLUTION=160x90\n" + id +
                                             "-lo.m3u8\n",
                                         200, "application/vnd.apple.mpegurl");
            }
            const bool lo = stem.endsWith(QLatin1String("-lo"));
            const QByteArray id = stem.section(QLatin1Char('-'), 0, 0).toUtf8();
            QFile f(m_dir + (lo ? QStringLiteral("/lo-index.m3u8") : QStringLiteral("/index.m3u8")));
            if (!f.open(QIODevice::ReadOnly)) return ServedReply::text("not found", 404);
            QByteArray body = f.readAll();
            body.replace(lo ? "lo-seg" : "seg", id + (lo ? "-lo-seg" : "-seg"));
            return ServedReply::text(body, 200, "application/vnd.apple.mpegurl");
        }
        const QString id = name.section(QLatin1Char('-'), 0, 0);
        const QString seg = name.section(QLatin1Char('-'), 1);
        if (!m_cutId.isEmpty() && id == m_cutId && seg.mid(3, 3).toInt() >= m_cutFrom)
            return ServedReply::text("gone", 404);
        QFile f(m_dir + QLatin1Char('/') + seg);
        if (!f.open(QIODevice::ReadOnly)) return ServedReply::text("not found", 404);
        return ServedReply::text(f.readAll(), 200, "video/mp2t");
    }

    QString m_dir;
    LoopbackHttpServer m_http;
    QString m_cutId;
    int m_cutFrom = 0;
};

LiveStream channel(int id, const QString &name, const QString &cat) {
    LiveStream s;
    s.streamId = QString::number(id);
    s.name = name;
    s.categoryId = cat;
    s.num = QString::number(id);
    s.epgChannelId = QStringLiteral("ch%1").arg(id);
    return s;
}
} // namespace

class TestGuiLiveScreen : public QObject {
    Q_OBJECT
    std::unique_ptr<gui::FollowedClock> m_clock;
    std::unique_ptr<Hls> m_hls;
    std::unique_ptr<Channels> m_channels;
    std::unique_ptr<AppPrefs> m_prefs;
    AppLog m_log;
    std::shared_ptr<Catalog> m_catalog = std::make_shared<Catalog>();
    LiveBuildPtr m_build;
    std::unique_ptr<QQuickView> m_view;
    std::unique_ptr<LiveScreenState> m_state;
    // The app's window with its navigation, for the screen opened as a route.
    std::unique_ptr<AppWindow> m_app;
    qint64 m_programmeSecs = 2700;

    bool spinUntil(const std::function<bool()> &done, int ms) { return m_clock->spinUntil(done, ms); }
    void jump(qint64 ms) { m_clock->jump(ms); }
    QQuickWindow *window() const { return m_app ? static_cast<QQuickWindow *>(m_app.get()) : m_view.get(); }
    void key(int k) {
        QTest::keyClick(window(), Qt::Key(k));
        spinUntil([] { return false; }, 60);
    }
    void back() {
        spinUntil([] { return false; }, TvKeys::kBackWindowMs + 50);
        key(Qt::Key_Escape);
    }
    void shot(const QString &name) {
        const QString dir = qEnvironmentVariable("QUNO_TEST_OUTPUT");
        if (dir.isEmpty()) return;
        QDir().mkpath(dir);
        spinUntil([] { return false; }, 300);
        QVERIFY(window()->grabWindow().save(dir + QLatin1Char('/') + name));
    }
    QQuickItem *focused() const { return window()->activeFocusItem(); }
    QString focusedName() const { return gui::focusedName(*window()); }

    LiveScreenEnv env() {
        LiveScreenEnv env;
        env.prefs = m_prefs.get();
        env.log = &m_log;
        env.catalog = [this] { return m_catalog; };
        env.build = [this] { return m_build; };
        const QString base = m_channels->base();
        env.account = [base]() -> std::optional<LiveUrlAccount> {
            return LiveUrlAccount{base, base, QStringLiteral("u"), QStringLiteral("p")};
        };
        const qint64 length = m_programmeSecs;
        env.shortEpg = [length](QString id, int) -> QCoro::Task<std::vector<nlohmann::ordered_json>> {
            const qint64 now = Clock::get().nowSecs();
            std::vector<nlohmann::ordered_json> rows;
            // Programmes from the one before the half hour to about three hours on.
            for (int i = -1; i < int(10800 / length); ++i) {
                nlohmann::ordered_json r;
                r["title"] = QStringLiteral("Programme %1 on %2").arg(i + 2).arg(id).toStdString();
                r["description"] = "What happens on the channel in this half of the evening, told at some "
                                   "length so that it takes its two lines.";
                r["start_timestamp"] = std::to_string(now - now % 1800 + i * length);
                r["stop_timestamp"] = std::to_string(now - now % 1800 + (i + 1) * length);
                rows.push_back(r);
            }
            co_return rows;
        };
        env.followApplication = false;
        return env;
    }

    LiveScreenState &show() {
        m_state = std::make_unique<LiveScreenState>(std::nullopt, env());
        m_view->setInitialProperties({{QStringLiteral("state"), QVariant::fromValue<QObject *>(m_state.get())}});
        m_view->setSource(QUrl(QStringLiteral("qrc:/Quno/Screens/Live/LiveScreen.qml")));
        for (const auto &e : m_view->errors()) qWarning("%s", qPrintable(e.toString()));
        return *m_state;
    }


    // The screen as the app opens it: a route over a stand-in page in the app's
    // window, whose keys pass the app's key router.
    LiveScreenState *openRoute(std::optional<QString> groupKey) {
        if (m_view) {
            m_view->setSource(QUrl());
            m_view->hide();
        }
        m_state.reset();
        m_app = std::make_unique<AppWindow>();
        TvKeys::setBackNavigator(m_app->routes());
        m_app->resize(1920, 1080);
        m_app->loadRoot();
        m_app->show();
        if (!QTest::qWaitForWindowExposed(m_app.get())) return nullptr;
        m_app->requestActivate();
        m_app->routes()->pushPage(QUrl(QStringLiteral("qrc:/Quno/Shell/PlaceholderPage.qml")),
                                  {{QStringLiteral("screenName"), QStringLiteral("Below")}});
        Route *route = makeLiveRoute(std::move(groupKey), env());
        auto *state = qobject_cast<LiveScreenState *>(route->state());
        m_app->routes()->push(route);
        return state;
    }
    void closeRoute() {
        if (!m_app) return;
        m_app->routes()->popToFirst();
        spinUntil([] { return false; }, 300);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        TvKeys::setBackNavigator(nullptr);
        m_app.reset();
        spinUntil([] { return false; }, 200);
    }
    void resizeTo(int w, int h) {
        m_app->resize(w, h);
        QVERIFY(spinUntil([&] { return m_app->width() == w && m_app->height() == h; }, 5000));
        spinUntil([] { return false; }, 500);
    }
    static QList<QQuickItem *> named(QQuickItem *root, const QString &name) {
        QList<QQuickItem *> out;
        if (!root) return out;
        if (root->objectName() == name && root->isVisible()) out << root;
        for (QQuickItem *child : root->childItems()) out << named(child, name);
        return out;
    }
    static QRectF sceneRect(QQuickItem *item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }

    // The guide as drawn: every block starts and ends on the ruler's scale (the
    // programmes are half hours from a half hour), no time range is cut, and the
    // info panel, the chip row and the channel area do not overlap.
    void checkGuide(const QString &when, bool timesShown = true) {
        QQuickItem *root = m_app->contentItem();
        const QList<QQuickItem *> ticks = named(root, QStringLiteral("ruler-tick"));
        QVERIFY2(ticks.size() == 6, qPrintable(when));
        const qreal slot0 = sceneRect(ticks.at(0)).x();
        const qreal halfHour = sceneRect(ticks.at(1)).x() - slot0;
        QVERIFY2(halfHour > 0, qPrintable(when));
        const QList<QQuickItem *> blocks = named(root, QStringLiteral("guide-block"));
        QVERIFY2(blocks.size() >= 6, qPrintable(when));
        for (QQuickItem *b : blocks) {
            const QRectF r = sceneRect(b);
            const qreal scale = r.width() / b->width();
            // 3 in from the programme's start, 6 narrower than its span.
            const qreal start = r.x() - 3 * scale, span = r.width() + 6 * scale;
            const qreal steps = (start - slot0) / halfHour;
            QVERIFY2(qAbs(steps - qRound(steps)) < 0.01,
                     qPrintable(QStringLiteral("%1: a block starts off the ruler (%2 half hours)").arg(when).arg(steps)));
            QVERIFY2(qAbs(span - halfHour) < 1 || start + span >= sceneRect(ticks.last()).x(),
                     qPrintable(QStringLiteral("%1: a block spans %2, a half hour is %3").arg(when).arg(span).arg(halfHour)));
        }
        const QList<QQuickItem *> times = named(root, QStringLiteral("guide-times"));
        QVERIFY2(times.isEmpty() != timesShown, qPrintable(when));
        for (QQuickItem *t : times) {
            const qreal shown = t->property("contentWidth").toReal();
            QVERIFY2(shown <= t->width() + 0.5,
                     qPrintable(QStringLiteral("%1: \"%2\" needs %3 of %4").arg(when, t->property("text").toString())
                                    .arg(shown).arg(t->width())));
        }
        QQuickItem *infoItem = named(root, QStringLiteral("live-info")).value(0);
        const QRectF info = infoItem->mapRectToScene(infoItem->childrenRect());
        const QRectF chips = sceneRect(named(root, QStringLiteral("live-chips")).value(0));
        const QRectF area = sceneRect(named(root, QStringLiteral("live-area")).value(0));
        const QRectF stage = sceneRect(named(root, QStringLiteral("live-stage")).value(0));
        QVERIFY2(info.bottom() <= chips.top(), qPrintable(when + QStringLiteral(": the info panel runs into the chips")));
        QVERIFY2(stage.bottom() <= chips.top(), qPrintable(when + QStringLiteral(": the stage runs into the chips")));
        QVERIFY2(info.right() <= stage.left(), qPrintable(when + QStringLiteral(": the info panel runs under the stage")));
        QVERIFY2(chips.bottom() <= area.top(), qPrintable(when + QStringLiteral(": the chips run into the channels")));
    }

private slots:
    void initTestCase() {
        std::setlocale(LC_NUMERIC, "C");
        Strings::setLang(QStringLiteral("en"));
        // The app's own faces: what fits where depends on them.
        QVERIFY(Theme::loadFonts());
        m_hls = std::make_unique<Hls>();
        QVERIFY2(m_hls->ok, qPrintable(m_hls->error));
        m_channels = std::make_unique<Channels>(m_hls->dir.path());
        QVERIFY(m_channels->start());
        m_prefs = std::make_unique<AppPrefs>(KvStore::inMemory());
        m_prefs->setListKey(QStringLiteral("L"));
        syncWait(m_prefs->setStreamFormat(StreamFormat::Hls));
        std::vector<LiveStream> streams;
        const QStringList names{"Rede Sol", "Canal Norte", "TV Aurora", "Mundo News", "Esporte Total", "Cine Max",
                                "Kids Club", "Music Hits", "Doc Vida", "Agro TV", "Rede Sul", "Canal Leste"};
        for (int i = 0; i < names.size(); ++i) streams.push_back(channel(i + 1, names.at(i), QStringLiteral("1")));
        for (int i = 0; i < 6; ++i) streams.push_back(channel(40 + i, QStringLiteral("Sport %1").arg(i + 1), QStringLiteral("2")));
        streams.push_back(channel(46, QStringLiteral("Esporte Interativo Internacional"), QStringLiteral("2")));
        m_catalog->set(CatalogPart::liveCats, std::make_shared<const std::vector<Category>>(std::vector<Category>{
                                                  {QStringLiteral("1"), QStringLiteral("Abertos")},
                                                  {QStringLiteral("2"), QStringLiteral("Esportes")},
                                                  {QStringLiteral("3"), QStringLiteral("Adult")}}));
        m_catalog->set(CatalogPart::live, std::make_shared<const std::vector<LiveStream>>(streams));
        m_build = std::make_shared<const LiveBuild>(LiveGroups::build(streams, {QStringLiteral("HD")}, true));

        m_view = std::make_unique<QQuickView>();
        m_view->engine()->addImportPath(QStringLiteral("qrc:/"));
        m_view->setResizeMode(QQuickView::SizeRootObjectToView);
        m_view->resize(1920, 1080);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
        newPlayer() = gui::silentPlayer;
        TvKeys::setModoControle(true);
        m_clock = std::make_unique<gui::FollowedClock>();
    }
    void cleanupTestCase() {
        closeRoute();
        m_view->setSource(QUrl());
        m_state.reset();
        spinUntil([] { return false; }, 300);
        m_view.reset();
        m_clock.reset();
    }

    void openZapAndRecover() {
        auto &s = show();
        QVERIFY(m_view->rootObject());
        QVERIFY2(spinUntil([&] { return s.group() && s.playing(); }, 20000), "the first channel never started");
        QCOMPARE(s.group()->name, QStringLiteral("Rede Sol"));
        QVERIFY(spinUntil([&] { return !s.guide(s.group().get()).isEmpty(); }, 5000));
        // The initial category's chip has the focus.
        QVERIFY(spinUntil([&] { return focusedName() == QLatin1String("cat-1"); }, 3000));
        shot(QStringLiteral("live_browse.png"));

        // Full screen, then three zaps.
        s.enterFull();
        QStringList seen{s.group()->name};
        for (int i = 0; i < 3; ++i) {
            key(Qt::Key_Up);
            jump(LiveScreenState::kZapDelayMs);
            QVERIFY2(spinUntil([&] { return !s.zapTarget() && s.playing() && !seen.contains(s.group()->name); }, 20000),
                     "a zap did not play");
            seen << s.group()->name;
        }
        QCOMPARE(seen, (QStringList{"Rede Sol", "Canal Norte", "TV Aurora", "Mundo News"}));
        s.onKey(Qt::Key_Right);
        shot(QStringLiteral("live_osd.png"));

        // The channel's stream is cut: it reconnects and plays again once healed.
        const QString id = s.group()->first().streamId;
        const int before = m_channels->asked.count(id + QStringLiteral(".m3u8"));
        m_channels->cut(id, 0);
        QVERIFY2(spinUntil([&] { return m_channels->asked.count(id + QStringLiteral(".m3u8")) > before; }, 40000),
                 "the cut went unnoticed");
        QVERIFY(s.streak() || s.attempts() > 0 || s.candidateIndex() > 0);
        m_channels->heal();
        QVERIFY2(spinUntil([&] { return s.playing() && !s.error(); }, 40000), "did not recover");
        QCOMPARE(s.group()->first().streamId, id);
        s.exitFull();
        spinUntil([] { return false; }, 300);
    }

    void focusRules() {
        auto &s = *m_state;
        // Down from the chip row: the playing channel's row.
        auto *list = m_view->rootObject()->findChild<QQuickItem *>(QStringLiteral("live-list"));
        QVERIFY(list);
        QVERIFY(spinUntil([&] { return focusedName().startsWith(QLatin1String("ch-")); }, 3000));
        QCOMPARE(focusedName(), QStringLiteral("ch-") + s.group()->key);
        // Right on a row keeps the focus.
        const QString row = focusedName();
        key(Qt::Key_Right);
        QCOMPARE(focusedName(), row);
        // Up from the first row goes to the selected chip.
        s.focusRow(s.list().first());
        QVERIFY(spinUntil([&] { return focusedName() == QStringLiteral("ch-") + s.list().first()->key; }, 3000));
        key(Qt::Key_Up);
        QVERIFY(spinUntil([&] { return focusedName() == QLatin1String("cat-1"); }, 3000));
        // Back from a row: first the chip, then the screen may leave.
        key(Qt::Key_Down);
        QVERIFY(spinUntil([&] { return s.rowFocused(); }, 3000));
        QVERIFY(!s.handleBack());
        QVERIFY(spinUntil([&] { return focusedName() == QLatin1String("cat-1"); }, 3000));
        QVERIFY(!s.rowFocused());
        QVERIFY(s.handleBack());
    }

    // The resolution choice is a dialog route of the navigation: it owns the
    // keys while open (arrows move between its buttons, nothing zaps or moves
    // the selection behind it), OK answers it, Back closes it and only it.
    void resolutionChoiceIsADialog() {
        m_channels->twoHeights.insert(QStringLiteral("40"));
        LiveScreenState *s = openRoute(QStringLiteral("id|40"));
        QVERIFY(s);
        QVERIFY2(spinUntil([&] { return s->group() && s->playing(); }, 20000), "the channel never started");
        QVERIFY2(spinUntil([&] { return s->barActions().contains(QLatin1String("res")); }, 10000),
                 "the stream offers no second height");
        // OK on the playing channel's row: full screen.
        QVERIFY(spinUntil([&] { return focusedName() == QLatin1String("ch-id|40"); }, 5000));
        key(Qt::Key_Return);
        QVERIFY(s->fullscreen());
        QCOMPARE(focusedName(), QStringLiteral("live-keys"));
        // Right twice: "fit", then "res"; OK opens the choice over the screen.
        key(Qt::Key_Right);
        key(Qt::Key_Right);
        QCOMPARE(s->osdSel(), 1);
        key(Qt::Key_Return);
        RouteStack *routes = m_app->routes();
        QVERIFY2(spinUntil([&] { return routes->top() && routes->top()->kind() == Route::Dialog; }, 3000),
                 "the choice is no route of its own");
        QCOMPARE(routes->top()->name(), QStringLiteral("resolution"));
        QVERIFY(spinUntil([&] { return focusedName() == QLatin1String("resolution-0"); }, 3000));
        shot(QStringLiteral("live_resolution.png"));

        // Its keys stay in it.
        const LiveGroupPtr playing = s->group();
        key(Qt::Key_Right);
        QCOMPARE(focusedName(), QStringLiteral("resolution-1"));
        key(Qt::Key_Up);
        key(Qt::Key_Down);
        key(Qt::Key_Left);
        key(Qt::Key_Right);
        QCOMPARE(s->osdSel(), 1);
        QVERIFY(!s->zapTarget());
        QCOMPARE(s->group(), playing);
        QCOMPARE(routes->depth(), 3);
        // OK on the highest: chosen, closed, the screen's keys back.
        QCOMPARE(focusedName(), QStringLiteral("resolution-1"));
        key(Qt::Key_Return);
        QVERIFY(spinUntil([&] { return routes->depth() == 2; }, 3000));
        QVERIFY(spinUntil([&] { return s->player()->state().track.video.height == 180; }, 10000));
        QVERIFY(spinUntil([&] { return focusedName() == QLatin1String("live-keys"); }, 3000));
        QVERIFY(s->fullscreen());

        // Back closes the choice and nothing else.
        key(Qt::Key_Return);
        QVERIFY(spinUntil([&] { return routes->depth() == 3; }, 3000));
        back();
        QVERIFY2(spinUntil([&] { return routes->depth() == 2; }, 3000), "Back left the choice open");
        QVERIFY(s->fullscreen());
        QVERIFY(spinUntil([&] { return focusedName() == QLatin1String("live-keys"); }, 3000));
        key(Qt::Key_Left);
        QCOMPARE(s->osdSel(), 0);
        closeRoute();
    }

    // The guide at 1920×1080, in a 720×1280 window and back: the blocks follow
    // the ruler, the time ranges are whole, the page keeps its regions apart,
    // and no binding loops along the way.
    void guideAcrossResizes() {
        static QStringList loops;
        loops.clear();
        static QtMessageHandler previous = nullptr;
        previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &context, const QString &text) {
            if (text.contains(QLatin1String("Binding loop"))) loops << text;
            if (previous) previous(type, context, text);
        });
        m_programmeSecs = 1800;
        LiveScreenState *s = openRoute(std::nullopt);
        QVERIFY(s);
        QVERIFY2(spinUntil([&] { return s->group() && s->playing(); }, 20000), "the first channel never started");
        QVERIFY(spinUntil([&] { return named(m_app->contentItem(), QStringLiteral("guide-times")).size() >= 6; }, 10000));
        checkGuide(QStringLiteral("1920x1080"));
        shot(QStringLiteral("live_guide_1920.png"));
        // The now line sits by the seconds since the ruler's start: rebuilt half a minute past a minute.
        jump(30000 - Clock::get().nowMs() % 60000 + 60000);
        s->rebuild();
        const qint64 builtSecs = Clock::get().nowSecs() % 1800;
        spinUntil([] { return false; }, 200);
        {
            const QList<QQuickItem *> ticks = named(m_app->contentItem(), QStringLiteral("ruler-tick"));
            const QList<QQuickItem *> now = named(m_app->contentItem(), QStringLiteral("ruler-now"));
            QCOMPARE(now.size(), 1);
            const qreal slot0 = sceneRect(ticks.at(0)).x(), halfHour = sceneRect(ticks.at(1)).x() - slot0;
            const qreal expected = slot0 + builtSecs / 1800.0 * halfHour;
            QVERIFY2(qAbs(now.first()->mapToScene(QPointF(0, 0)).x() - expected) < 0.5,
                     qPrintable(QStringLiteral("the now line is at %1, %2 s past the start is %3")
                                    .arg(now.first()->mapToScene(QPointF(0, 0)).x()).arg(builtSecs).arg(expected)));
        }
        // 1440 logical pixels wide: a half hour is too narrow for its times.
        resizeTo(720, 1280);
        checkGuide(QStringLiteral("720x1280"), false);
        shot(QStringLiteral("live_guide_720.png"));
        // A longer list, its rows built in the narrow window, then back to the wide one.
        s->selectCat(QStringLiteral("1"));
        QVERIFY(spinUntil([&] { return s->listKey() == QLatin1String("1") && s->listCount() == 12; }, 5000));
        QVERIFY(spinUntil([&] { return named(m_app->contentItem(), QStringLiteral("guide-block")).size() >= 60; }, 10000));
        checkGuide(QStringLiteral("720x1280, another category"), false);
        // A channel whose name is longer than the info panel is wide.
        s->selectCat(QStringLiteral("2"));
        QVERIFY(spinUntil([&] { return s->listKey() == QLatin1String("2"); }, 5000));
        s->focusRow(s->list().last());
        QVERIFY(spinUntil([&] { return s->info().value("name").toString().startsWith(QLatin1String("Esporte")); }, 5000));
        spinUntil([] { return false; }, 300);
        checkGuide(QStringLiteral("720x1280, a long name"), false);
        shot(QStringLiteral("live_guide_720_long_name.png"));
        s->selectCat(QStringLiteral("1"));
        QVERIFY(spinUntil([&] { return s->listKey() == QLatin1String("1"); }, 5000));
        resizeTo(1920, 1080);
        checkGuide(QStringLiteral("1920x1080 again"));
        shot(QStringLiteral("live_guide_1920_again.png"));
        // Into full screen and out by the keys; the subtitles keep clear of what is drawn.
        auto *video = named(m_app->contentItem(), QStringLiteral("live-video")).value(0);
        QVERIFY(video);
        const auto padding = [&] { return video->property("subtitlePadding").value<QMarginsF>(); };
        QCOMPARE(padding(), QMarginsF(16, 0, 16, 20));
        s->focusRow(s->group() && s->indexOfKey(s->group()->key) >= 0 ? s->group() : s->list().first());
        QVERIFY(spinUntil([&] { return s->rowFocused(); }, 3000));
        const bool playingRow = s->group() && s->list().at(s->focusedIndex()) == s->group();
        key(Qt::Key_Return);
        if (!playingRow) {
            QVERIFY(spinUntil([&] { return s->playing(); }, 20000));
            key(Qt::Key_Return);
        }
        QVERIFY(s->fullscreen());
        QCOMPARE(padding(), QMarginsF(288, 0, 288, 300));
        jump(LiveScreenState::kOsdHideMs);
        QVERIFY(!s->osdShown());
        QCOMPARE(padding(), QMarginsF(288, 0, 288, 100));
        back();
        QVERIFY(spinUntil([&] { return !s->fullscreen() && s->rowFocused(); }, 3000));
        QCOMPARE(padding(), QMarginsF(16, 0, 16, 20));
        qInstallMessageHandler(previous);
        QVERIFY2(loops.isEmpty(), qPrintable(loops.join(QLatin1Char('\n'))));
        m_programmeSecs = 2700;
        closeRoute();
    }

    // On the television and Android hosts the stage shows the back end's own
    // view: the television's controller view with the fit commands, Android's
    // native surface made with {id, fit}; full screen and a zap by the keys.
    void nativeBackEndsInTheWindow_data() {
        BackEndRig::kindRows();
    }
    void nativeBackEndsInTheWindow() {
        QFETCH(int, kind);
        BackEndRig b{BackEndRig::Kind(kind)};
        b.install();
        syncWait(m_prefs->setVideoFit(VideoFit::Stretch));
        LiveScreenState *s = openRoute(std::nullopt);
        QVERIFY(s);
        QVERIFY(spinUntil([&] { return b.opens() == 1; }, 5000));
        b.showPicture();
        QVERIFY(spinUntil([&] { return s->playing(); }, 3000));
        auto *stage = qobject_cast<PlayerVideo *>(named(m_app->contentItem(), QStringLiteral("live-video")).value(0));
        QVERIFY(stage);
        QVERIFY(stage->view());
        QCOMPARE(stage->view()->size(), stage->size());
        const auto sentFit = [&]() -> QString {
            if (kind == BackEndRig::Samsung)
                return static_cast<TizenSamsungTransport *>(b.samsung()->transport())->fit();
            // What the native side shows: the last fit told to the surface.
            const auto told = b.host().callsOf(QStringLiteral("fit"));
            return told.isEmpty() ? QString() : told.last().args().value("fit").toString();
        };
        if (kind == BackEndRig::Samsung) {
            QCOMPARE(stage->shownKind(), PlatformPlayer::Kind::Samsung);
            QVERIFY(!named(stage, QStringLiteral("avplay-view")).isEmpty());
            QCOMPARE(sentFit(), QStringLiteral("contain"));
        } else {
            QCOMPARE(stage->shownKind(), PlatformPlayer::Kind::Android);
            QCOMPARE(b.host().views.size(), 1);
            QCOMPARE(b.host().views[0].arguments, (QVariantMap{{"id", 7}, {"fit", "cover"}}));
        }
        shot(QStringLiteral("live_%1_browse.png").arg(BackEndRig::name(b.kind())));
        // Down to the playing row, OK: full screen with the viewer's fit.
        s->focusRow(s->group());
        QVERIFY(spinUntil([&] { return s->rowFocused(); }, 3000));
        key(Qt::Key_Return);
        QVERIFY(spinUntil([&] { return s->fullscreen(); }, 3000));
        QVERIFY(spinUntil([&] { return sentFit() == QLatin1String("fill"); }, 3000));
        if (kind == BackEndRig::Android) QCOMPARE(b.host().views.size(), 2);
        // A zap opens the next channel, which starts on its own first picture.
        const QString zappedFrom = s->group()->name;
        key(Qt::Key_Up);
        jump(LiveScreenState::kZapDelayMs);
        QVERIFY(spinUntil([&] { return b.opens() == 2; }, 5000));
        QVERIFY(!s->playing());
        b.showPicture();
        QVERIFY(spinUntil([&] { return s->playing(); }, 3000));
        QVERIFY(s->group()->name != zappedFrom);
        shot(QStringLiteral("live_%1_full.png").arg(BackEndRig::name(b.kind())));
        back();
        QVERIFY(spinUntil([&] { return !s->fullscreen(); }, 3000));
        QVERIFY(spinUntil([&] { return sentFit() == (kind == BackEndRig::Samsung ? QLatin1String("contain") : QLatin1String("cover")); }, 3000));
        closeRoute();
        syncWait(m_prefs->setVideoFit(VideoFit::Original));
        b.uninstall();
    }

    // On a phone held upright: the stage across the top, the page below it with
    // the chosen category's chip first and every row with its next programmes;
    // a tap on the playing channel's row takes it to full screen.
    void phonePage() {
        m_view->show();
        m_view->resize(360, 640);
        QVERIFY(spinUntil([&] { return m_view->width() == 360 && m_view->height() == 640; }, 5000));
        auto &s = show();
        QQuickItem *root = m_view->rootObject();
        QVERIFY(root);
        QVERIFY2(spinUntil([&] { return s.group() && s.playing(); }, 20000), "the first channel never started");
        QVERIFY(spinUntil([&] { return !named(root, QStringLiteral("live-phone-page")).isEmpty(); }, 3000));
        QVERIFY(named(root, QStringLiteral("live-list")).isEmpty());
        QQuickItem *stage = named(root, QStringLiteral("live-stage")).value(0);
        QVERIFY(stage);
        QVERIFY2(spinUntil([&] { return sceneRect(stage) == QRectF(16, 80, 328, 328 * 364 / 648.0); }, 3000),
                 qPrintable(QStringLiteral("the stage is at %1,%2 %3 wide").arg(sceneRect(stage).x()).arg(sceneRect(stage).y())
                                .arg(sceneRect(stage).width())));
        s.selectCat(QStringLiteral("1"));
        QVERIFY(spinUntil([&] { return s.listKey() == QLatin1String("1"); }, 5000));
        const QVariantList chips = s.phoneChips();
        QCOMPARE(chips.value(0).toMap().value(QStringLiteral("key")).toString(), QStringLiteral("1"));
        QCOMPARE(chips.value(1).toMap().value(QStringLiteral("key")).toString(), QStringLiteral("#recent"));
        QCOMPARE(chips.value(2).toMap().value(QStringLiteral("key")).toString(), QStringLiteral("#fav"));
        // The first row, brought into view: its programmes, start and title.
        QQuickItem *page = named(root, QStringLiteral("live-phone-page")).value(0);
        spinUntil([] { return false; }, 200);
        QMetaObject::invokeMethod(page, "positionViewAtIndex", Q_ARG(int, 0), Q_ARG(int, 0));  // at the top
        const QString first = QStringLiteral("ch-") + s.list().first()->key;
        QQuickItem *row = nullptr;
        QVERIFY(spinUntil([&] { return (row = named(page, first).value(0)); }, 3000));
        const auto lines = [&] {
            QStringList out;
            std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
                if (item->isVisible() && item->property("text").toString().contains(QStringLiteral(" · ")))
                    out << item->property("text").toString();
                for (QQuickItem *c : item->childItems()) walk(c);
            };
            walk(row);
            return out;
        };
        QVERIFY2(spinUntil([&] { return lines().size() == 3; }, 5000), qPrintable(lines().join(u'|')));
        QVERIFY(lines().first().contains(QStringLiteral("Programme")));
        spinUntil([] { return false; }, 300);
        shot(QStringLiteral("live_phone_page.png"));
        const QRectF at = sceneRect(row);
        QVERIFY2(at.bottom() <= 640 - 64 && at.top() >= 64, qPrintable(QStringLiteral("%1..%2").arg(at.top()).arg(at.bottom())));
        if (s.group()->key != s.list().first()->key) {
            QTest::mouseClick(m_view.get(), Qt::LeftButton, Qt::NoModifier, at.center().toPoint());
            QVERIFY(spinUntil([&] { return s.group()->key == s.list().first()->key && s.playing(); }, 20000));
        }
        QTest::mouseClick(m_view.get(), Qt::LeftButton, Qt::NoModifier, at.center().toPoint());
        QVERIFY(spinUntil([&] { return s.fullscreen(); }, 3000));
        shot(QStringLiteral("live_phone_full.png"));
        s.exitFull();
        m_view->resize(1920, 1080);
        spinUntil([] { return false; }, 300);
    }
};

QTEST_MAIN(TestGuiLiveScreen)
#include "test_gui_live_screen.moc"
