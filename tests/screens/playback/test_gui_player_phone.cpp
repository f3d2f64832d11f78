// The full-screen player on a phone held upright, driven by real touch events
// through its QML layers: taps pair into double taps that seek, a single tap
// waits out the double-tap window, a drag on the left changes the brightness
// through the device channel, a pinch changes the fit; the screen claims full
// screen while it lives, hides its controls for picture in picture, and gives
// the brightness and the claim back when it goes. Fake engine, fake clock.

#include "base/app_log.h"
#include "base/clock.h"
#include "base/kv_store.h"
#include "platform/channel_registry.h"
#include "platform/scripted_host.h"
#include "player/display_policy.h"
#include "player/fake_engine.h"
#include "player/method_channel.h"
#include "player/screen_controls.h"
#include "prefs/app_prefs.h"
#include "screens/playback/phone_gestures.h"
#include "screens/playback/player_screen_state.h"
#include "support/gui_rig.h"
#include "support/recording_display.h"
#include "support/sync_wait.h"
#include "ui/kit/theme.h"
#include "ui/kit/ui_strings.h"

#include <QDir>
#include <QPointingDevice>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QtTest>

namespace {
using Script = ScriptedHost::Script;

QQuickItem *findNamed(QQuickItem *root, const QString &name) { return gui::findShown(root, name); }
} // namespace

class TestGuiPlayerPhone : public QObject {
    Q_OBJECT
    QPointingDevice *m_touch = nullptr;

    struct Rig {
        FakeClockGuard clock;
        ChannelRegistry registry;
        std::unique_ptr<ScriptedHost> host;
        RecordingDisplay display;
        PlayerFactory saved = newPlayer();
        FakeEngine *engine = nullptr;
        std::unique_ptr<AppPrefs> prefs = std::make_unique<AppPrefs>(KvStore::inMemory());
        AppLog log;
        std::unique_ptr<PlayerScreenState> s;
        std::unique_ptr<QQuickView> view;
        QStringList toasts;

        Rig() {
            registry.install();
            host = std::make_unique<ScriptedHost>(registry, QStringList{kDeviceChannel});
            host->script(QStringLiteral("brightness"), Script::reply(0.4));
            resetDisplayPolicyForTests();
            DisplaySeam::install(&display);
            newPlayer() = [this] {
                auto fp = makeFakePlayer(QStringLiteral("phone"));
                engine = fp.engine;
                return fp.player;
            };
            prefs->setListKey(QStringLiteral("L"));
        }
        ~Rig() {
            close();
            newPlayer() = saved;
            DisplaySeam::install(nullptr);
            ScreenControls::resetForTests();
            host.reset();
        }
        void settle() {
            for (int i = 0; i < 4; ++i) {
                QCoreApplication::processEvents();
                clock.clock.flushFrames();
            }
        }
        PlayerScreenState &show(std::optional<PlayRequest> request = std::nullopt) {
            PlayerScreenEnv env;
            env.prefs = prefs.get();
            env.log = &log;
            env.followApplication = false;
            env.online = []() -> QCoro::Task<std::optional<bool>> { co_return true; };
            s = std::make_unique<PlayerScreenState>(
                request.value_or(PlayRequest(QStringLiteral("movie"), QStringLiteral("7"), QStringLiteral("Film"),
                                             QStringLiteral("http://srv.test/movie/u/p/7.mp4"))),
                env);
            QObject::connect(s.get(), &PlayerScreenState::toastRequested,
                             [this](const QString &t, const QString &) { toasts << t; });
            view = std::make_unique<QQuickView>();
            view->engine()->addImportPath(QStringLiteral("qrc:/"));
            view->setResizeMode(QQuickView::SizeRootObjectToView);
            view->resize(360, 640);
            view->setInitialProperties({{QStringLiteral("state"), QVariant::fromValue<QObject *>(s.get())}});
            view->setSource(QUrl(QStringLiteral("qrc:/Quno/Screens/Playback/PlayerScreen.qml")));
            for (const auto &e : view->errors()) qWarning("%s", qPrintable(e.toString()));
            view->show();
            settle();
            return *s;
        }
        void close() {
            if (!view) return;
            view->setSource(QUrl());
            view.reset();
            s.reset();
            settle();
        }
        void play(qint64 durMs, qint64 posMs) {
            engine->emitPlaying(durMs, posMs);
            engine->emitProperty(QStringLiteral("pause"), false);
            settle();
        }
        PhoneGestureState *gestures() const {
            QQuickItem *layer = findNamed(view->rootObject(), QStringLiteral("phone-gestures"));
            return layer ? layer->property("state").value<PhoneGestureState *>() : nullptr;
        }
        QList<double> brightnessSet() const {
            QList<double> out;
            for (const auto &c : host->callsOf(QStringLiteral("setBrightness")))
                out << c.args().value(QStringLiteral("value")).toDouble();
            return out;
        }
    };

    // Set QUNO_TEST_OUTPUT to keep pictures of the phone layout.
    static void shot(QQuickView &view, const QString &name) {
        const QString dir = qEnvironmentVariable("QUNO_TEST_OUTPUT");
        if (dir.isEmpty()) return;
        QDir().mkpath(dir);
        QVERIFY(view.grabWindow().save(dir + QLatin1Char('/') + name));
    }
    void tap(QWindow *w, QPoint at) {
        QTest::touchEvent(w, m_touch).press(0, at, w);
        QTest::touchEvent(w, m_touch).release(0, at, w);
        QCoreApplication::processEvents();
    }
    void drag(QWindow *w, QPoint from, QPoint by, int steps) {
        QTest::touchEvent(w, m_touch).press(0, from, w);
        for (int i = 1; i <= steps; ++i) QTest::touchEvent(w, m_touch).move(0, from + by * i / steps, w);
        QTest::touchEvent(w, m_touch).release(0, from + by, w);
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase() {
        Theme::loadFonts();
        Strings::setLang(QStringLiteral("en"));
        m_touch = QTest::createTouchDevice();
    }

    // Four quick taps on the right are two double taps: one seek of 20 s, not
    // three of 10. A lone tap toggles the controls only once the window has passed.
    void tapsPairIntoDoubleTaps() {
        Rig r;
        auto &s = r.show();
        QVERIFY(r.gestures());
        r.play(600000, 5000);
        QVERIFY(s.ready());
        QVERIFY(s.osd());
        shot(*r.view, QStringLiteral("player_phone_controls.png"));
        QWindow *w = r.view.get();
        for (int i = 0; i < 4; ++i) tap(w, {300, 320});
        QCOMPARE(s.seekTarget(), std::optional<qint64>(25000));
        QCOMPARE(r.gestures()->bubbleText(), QStringLiteral("+20 s"));
        QVERIFY(!r.gestures()->tapPending());
        QVERIFY(s.osd());  // a seek by gesture leaves the controls as they were
        r.clock.clock.advance(PlayerScreenState::kSeekDelayMs);
        r.settle();
        QVERIFY(!s.seekTarget());

        // One tap on the left: nothing until the double-tap window has passed.
        const qint64 window = PhoneGestureState::doubleTapWindowMs();
        tap(w, {60, 320});
        r.clock.clock.advance(window - 1);
        r.settle();
        QVERIFY(s.osd());
        r.clock.clock.advance(1);
        r.settle();
        QVERIFY(!s.osd());
        // Three taps: a double tap back, then a lone tap that shows the controls.
        r.engine->emitProperty(QStringLiteral("time-pos"), 60.0);
        r.settle();
        for (int i = 0; i < 3; ++i) tap(w, {60, 320});
        QCOMPARE(s.seekTarget(), std::optional<qint64>(50000));
        QVERIFY(!s.osd());
        r.clock.clock.advance(window);
        r.settle();
        QVERIFY(s.osd());
    }

    // A drag up on the left raises the brightness from what the device said;
    // the screen hands it back when it goes, with its full-screen claim.
    void brightnessPinchAndTheClaim() {
        Rig r;
        auto &s = r.show();
        QCOMPARE(fullscreenOwners(), 1);
        QCOMPARE(r.display.log, (QStringList{"landscape", "immersive"}));
        r.play(600000, 5000);
        QWindow *w = r.view.get();

        drag(w, {60, 500}, {0, -140}, 7);
        // The device channel answers through the loop.
        QTRY_VERIFY(r.host->methods().contains(QStringLiteral("brightness")));
        QTRY_VERIFY(!r.brightnessSet().isEmpty());
        // The bar follows the finger from the device's 0.4 (however late it
        // answered): 140 of 70 % of 640 more.
        const double expected = 0.4 + 140 / (0.7 * 640);
        QTRY_VERIFY2(qAbs(r.gestures()->shownLevel() - expected) < 0.03,
                     qPrintable(QStringLiteral("shown %1").arg(r.gestures()->shownLevel())));
        QVERIFY(r.brightnessSet().last() > 0.5);
        QVERIFY(r.gestures()->levelShown());
        QVERIFY(!r.gestures()->levelIsVolume());
        QCOMPARE(r.engine->properties.value(QStringLiteral("volume")), QString());

        // A drag on the right changes the player's own volume (the device's is out of reach).
        drag(w, {300, 500}, {0, 100}, 5);
        QVERIFY(r.gestures()->levelIsVolume());
        QTRY_VERIFY(!r.engine->properties.value(QStringLiteral("volume")).isEmpty());
        QVERIFY(r.engine->properties.value(QStringLiteral("volume")).toDouble() < 100);

        // Two fingers apart: zoom, once, with its hint.
        QTest::touchEvent(w, m_touch).press(0, {130, 320}, w).press(1, {230, 320}, w);
        for (int i = 1; i <= 10; ++i)
            QTest::touchEvent(w, m_touch).move(0, {130 - 10 * i, 320}, w).move(1, {230 + 10 * i, 320}, w);
        QTest::touchEvent(w, m_touch).release(0, {30, 320}, w).release(1, {330, 320}, w);
        QCoreApplication::processEvents();
        QCOMPARE(s.fit(), VideoFit::Zoom);
        QCOMPARE(r.toasts.value(0), ::tr(QStringLiteral("fl_fit_zoom_hint")));

        // The host starts picture in picture: the controls hide.
        s.showControls();
        QVERIFY(s.osd());
        syncWait(r.host->callApp(kDeviceChannel, QStringLiteral("pip"), QVariantMap{{"active", true}}), 5000);
        QVERIFY(!s.osd());

        r.display.log.clear();
        r.close();
        QCOMPARE(r.brightnessSet().last(), -1.0);
        QCOMPARE(fullscreenOwners(), 0);
        QCOMPARE(r.display.log, (QStringList{"any", "edge"}));
    }

    // The resume prompt and the next-episode card keep inside a phone's
    // width: the poster small and centred above the text, the card across the
    // screen less its margins. A tap on "continue" opens at the saved point.
    void promptAndCardFitThePhone() {
        Rig r;
        WatchEntry saved;
        saved.kind = QStringLiteral("movie");
        saved.id = QStringLiteral("7");
        saved.title = QStringLiteral("Film");
        saved.posMs = 120000;
        saved.durMs = 600000;
        syncWait(r.prefs->saveHistory(saved), 5000);
        auto &s = r.show(PlayRequest(QStringLiteral("movie"), QStringLiteral("7"),
                                     QStringLiteral("A film whose title runs on for a while"),
                                     QStringLiteral("http://srv.test/movie/u/p/7.mp4"), QString(), QString(), 0,
                                     QString(), true));
        QVERIFY(QTest::qWaitFor([&] { return s.asking(); }, 2000));
        QQuickItem *root = r.view->rootObject();
        QVERIFY(QTest::qWaitFor([&] { return findNamed(root, QStringLiteral("resume")); }, 2000));
        QQuickItem *poster = findNamed(root, QStringLiteral("resume-poster"));
        QVERIFY(poster);
        QCOMPARE(poster->size(), QSizeF(120, 180));
        const QRectF posterAt = poster->mapRectToScene(QRectF(QPointF(), poster->size()));
        QVERIFY2(qAbs(posterAt.center().x() - 180) < 1, qPrintable(QString::number(posterAt.center().x())));
        QQuickItem *resume = findNamed(root, QStringLiteral("resume"));
        const QRectF resumeAt = resume->mapRectToScene(QRectF(QPointF(), resume->size()));
        QVERIFY(resumeAt.left() >= 16 && resumeAt.right() <= 344);
        QVERIFY(resumeAt.top() > posterAt.bottom());
        shot(*r.view, QStringLiteral("player_phone_resume.png"));
        tap(r.view.get(), resumeAt.center().toPoint());
        r.settle();
        QVERIFY(!s.asking());
        QVERIFY(QTest::qWaitFor([&] {
            r.settle();
            return r.engine && r.engine->calls.join(u' ').contains(QStringLiteral("start=120"));
        }, 2000));
        r.close();

        PlayRequest::Next none = [] { return std::optional<PlayRequest>(); };
        PlayRequest::Next next = [none] {
            return std::optional<PlayRequest>(PlayRequest(QStringLiteral("episode"), QStringLiteral("e2"),
                                                          QStringLiteral("Show"), QStringLiteral("http://srv.test/e2.mp4"),
                                                          QStringLiteral("T1:E2 · The long way home"), QString(), 0,
                                                          QStringLiteral("s"), false, none));
        };
        auto &e = r.show(PlayRequest(QStringLiteral("episode"), QStringLiteral("e1"), QStringLiteral("Show"),
                                     QStringLiteral("http://srv.test/e1.mp4"), QStringLiteral("T1:E1"), QString(), 0,
                                     QStringLiteral("s"), false, next));
        r.play(600000, 560000);
        QVERIFY(e.nextLeft());
        QQuickItem *card = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (card = findNamed(r.view->rootObject(), QStringLiteral("next-up-card"))); }, 2000));
        const QRectF cardAt = card->mapRectToScene(QRectF(QPointF(), card->size()));
        QCOMPARE(cardAt.width(), 360.0 - 32);
        QVERIFY(cardAt.left() >= 16 && cardAt.right() <= 344 && cardAt.bottom() <= 640);
        QQuickItem *watch = findNamed(r.view->rootObject(), QStringLiteral("next-watch"));
        QVERIFY(watch);
        const QRectF watchAt = watch->mapRectToScene(QRectF(QPointF(), watch->size()));
        QVERIFY(watchAt.right() <= cardAt.right());
        // Above the controls while they show.
        QQuickItem *bar = findNamed(r.view->rootObject(), QStringLiteral("player-bar"));
        QVERIFY(bar);
        QTRY_VERIFY2(card->mapRectToScene(QRectF(QPointF(), card->size())).bottom() + 16 <= bar->mapToScene(QPointF(0, 0)).y() - 24,
                     qPrintable(QStringLiteral("card ends at %1, the bar starts at %2")
                                    .arg(card->mapRectToScene(QRectF(QPointF(), card->size())).bottom())
                                    .arg(bar->mapToScene(QPointF(0, 0)).y())));
        shot(*r.view, QStringLiteral("player_phone_next.png"));
    }

    // Without a brightness change nothing is handed back; on the phone layout
    // the controls are the single column.
    void untouchedBrightnessStaysTheSystems() {
        Rig r;
        r.show();
        QVERIFY(findNamed(r.view->rootObject(), QStringLiteral("player-phone-controls")));
        QVERIFY(!findNamed(r.view->rootObject(), QStringLiteral("player-clock")));
        r.close();
        QVERIFY(r.brightnessSet().isEmpty());
        QCOMPARE(fullscreenOwners(), 0);
    }
};

QTEST_MAIN(TestGuiPlayerPhone)
#include "test_gui_player_phone.moc"
