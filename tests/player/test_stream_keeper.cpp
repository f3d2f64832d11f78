// The stream keeper on each back end: when an open counts as started (libmpv
// positions only once the open reached the player, the television's video
// ready and Android's first frame once per open, nothing after stop), which
// errors are final, the HTTP refusal, Android's metrics poll and its picture
// diagnostics, late Android events of a replaced open, and the fit rules.

#include "base/app_log.h"
#include "base/clock.h"
#include "player/android_media_player.h"
#include "player/fake_engine.h"
#include "player/samsung_player.h"
#include "player/stream_keeper.h"
#include "support/back_end_rig.h"
#include "support/sync_wait.h"

#include <QSignalSpy>
#include <QtTest>

namespace {
struct Started {
    int n = 0;
    QStringList errors;  // "text final|grace"
    explicit Started(StreamKeeper &k) {
        QObject::connect(&k, &StreamKeeper::started, [this] { ++n; });
        QObject::connect(&k, &StreamKeeper::error, [this](const QString &t, bool final) {
            errors << t + (final ? QStringLiteral(" final") : QStringLiteral(" grace"));
        });
    }
};

Media media(const QString &url) {
    Media m;
    m.uri = url;
    return m;
}

void settle(FakeClockGuard &clock) {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        clock.clock.flushFrames();
    }
}

QStringList messages(const AppLog &log) {
    QStringList out;
    for (const auto &e : log.events()) out << e.msg;
    return out;
}
} // namespace

class TestStreamKeeper : public QObject {
    Q_OBJECT
private slots:
    // libmpv: a position that comes while the open is still under way belongs
    // to the address before; once the open is through, positions start it;
    // after stop nothing does. Errors there get the screens' grace.
    void mpvStartsOnPositionsOfTheOpenThatReachedThePlayer() {
        FakeClockGuard clock;
        PlayerFactory saved = newPlayer();
        FakeEngine *engine = nullptr;
        newPlayer() = [&engine] {
            auto fp = makeFakePlayer();
            engine = fp.engine;
            return fp.player;
        };
        {
            StreamKeeper k(QStringLiteral("player"), nullptr);
            Started s(k);
            k.make(VideoMode::Auto, false);
            settle(clock);
            QVERIFY(k.tuned().isSet());
            QCOMPARE(k.kind(), PlatformPlayer::Kind::Mpv);
            syncWait(k.open(media("http://a/1.ts"), true), 5000);
            engine->emitPlaying(0, 2000);
            QCOMPARE(s.n, 1);
            engine->holdReplies = true;
            bool opened = false;
            [](StreamKeeper &k, bool &opened) -> QCoro::Task<> {
                const Media m = media("http://a/2.ts");
                co_await k.open(m, true);
                opened = true;
            }(k, opened);
            engine->emitPropertyInGroup(engine->groupOf(QStringLiteral("time-pos")), QStringLiteral("time-pos"), 3.0);
            QCOMPARE(s.n, 1);
            while (!opened && engine->pendingReplies() > 0) engine->completeAll();
            QVERIFY(opened);
            engine->holdReplies = false;
            engine->emitPlaying(0, 1000);
            QCOMPARE(s.n, 2);
            syncWait(k.stop(), 5000);
            engine->emitPropertyInGroup(engine->groupOf(QStringLiteral("time-pos")), QStringLiteral("time-pos"), 4.0);
            QCOMPARE(s.n, 2);
            k.player()->stream()->pushError(QStringLiteral("mpv:loading failed"));
            QCOMPARE(s.errors, QStringList{"mpv:loading failed grace"});
            QVERIFY(!k.errorsFinal());
            QVERIFY(!k.refusedByHttp());
            k.pollMetrics([](const QVariantMap &) { QFAIL("libmpv has no metrics poll"); });
            QVERIFY(!k.polling());
            k.dispose();
        }
        settle(clock);
        newPlayer() = saved;
    }

    // The television: every open reports its own first picture (a reopen or
    // the next channel would never start otherwise); its errors are final.
    void samsungStartsOnVideoReadyOfEachOpen() {
        FakeClockGuard clock;
        {
            BackEndRig rig(BackEndRig::Samsung);
            rig.install();
            StreamKeeper k(QStringLiteral("live"), nullptr);
            Started s(k);
            k.make(VideoMode::Auto, true);
            QVERIFY(k.tuned().isSet());
            QVERIFY(!k.videoOutput());
            QCOMPARE(k.backEnd(), rig.samsung());
            syncWait(k.open(media("http://a/1.m3u8"), true), 5000);
            QCOMPARE(s.n, 0);  // playing, but no picture of a known size yet
            rig.showPicture();
            QCOMPARE(s.n, 1);
            syncWait(k.open(media("http://a/2.m3u8"), true), 5000);
            rig.showPicture();
            QCOMPARE(s.n, 2);
            QCOMPARE(rig.addresses(), (QStringList{"http://a/1.m3u8", "http://a/2.m3u8"}));
            // The first controller's late failure is not this open's.
            rig.staleError();
            QVERIFY(s.errors.isEmpty());
            rig.failStream();
            QCOMPARE(s.errors, QStringList{"samsung:playback_error final"});
            QVERIFY(k.errorsFinal());
            QVERIFY(!k.refusedByHttp());
            k.dispose();
            settle(clock);
            rig.uninstall();
        }
    }

    // Android: first frame starts the open; an event stamped with an older
    // open is dropped; an HTTP refusal is told; metrics are polled every 60 s
    // of the open and stop with it; the picture checks are logged.
    void androidEventsOfTheirOwnOpen() {
        FakeClockGuard clock;
        {
            BackEndRig rig(BackEndRig::Android);
            rig.install();
            AppLog log;
            StreamKeeper k(QStringLiteral("live"), &log);
            Started s(k);
            QSignalSpy healing(&k, &StreamKeeper::healing);
            QSignalSpy unsupported(&k, &StreamKeeper::unsupportedVideo);
            k.make(VideoMode::Auto, true);
            settle(clock);
            syncWait(k.open(media("http://a/1.ts"), true), 5000);
            rig.showPicture();
            QCOMPARE(s.n, 1);
            syncWait(k.open(media("http://a/2.ts"), true), 5000);
            rig.staleError();
            QVERIFY(s.errors.isEmpty());
            QCOMPARE(k.player()->state().playlist.medias.value(0).uri, QStringLiteral("http://a/2.ts"));
            rig.sendEvent(QStringLiteral("firstFrame"));
            QCOMPARE(s.n, 2);

            QList<QVariantMap> polled;
            rig.host().script(QStringLiteral("metrics"),
                              ScriptedHost::Script::reply(QVariantMap{{"rebuffers", 4}, {"stalledMs", 9000}}));
            k.pollMetrics([&polled](const QVariantMap &m) { polled << m; });
            clock.clock.advance(StreamKeeper::kMetricsEveryMs - 1);
            settle(clock);
            QVERIFY(polled.isEmpty());
            clock.clock.advance(1);
            settle(clock);
            QCOMPARE(polled.size(), 1);
            QCOMPARE(polled[0].value("rebuffers").toInt(), 4);
            syncWait(k.open(media("http://a/3.ts"), true), 5000);
            clock.clock.advance(2 * StreamKeeper::kMetricsEveryMs);
            settle(clock);
            QCOMPARE(polled.size(), 1);

            rig.sendEvent(QStringLiteral("healing"), {{"text", "surface reset"}});
            rig.sendEvent(QStringLiteral("noPicture"));
            rig.sendEvent(QStringLiteral("unsupportedVideo"));
            QCOMPARE(healing.size(), 1);
            QCOMPARE(unsupported.size(), 1);
            QCOMPARE(messages(log), (QStringList{"no_picture: surface reset", "no_picture: internal compatible fallback",
                                                 "no_picture: unsupported"}));

            QVERIFY(k.errorsFinal());
            rig.failStream(403);
            QCOMPARE(s.errors, QStringList{"native:source_error final"});
            QVERIFY(k.refusedByHttp());
            // After stop a first frame is no start.
            syncWait(k.stop(), 5000);
            rig.sendEvent(QStringLiteral("firstFrame"), {{"seq", rig.android()->sequence()}});
            QCOMPARE(s.n, 2);
            k.dispose();
            settle(clock);
            rig.uninstall();
        }
    }

    // Android playing through its libmpv fallback: positions start it and its
    // errors get the grace of libmpv.
    void androidFallbackStartsOnPositions() {
        FakeClockGuard clock;
        {
            BackEndRig rig(BackEndRig::Android);
            rig.install();
            StreamKeeper k(QStringLiteral("player"), nullptr);
            Started s(k);
            k.make(VideoMode::Auto, false);
            auto inner = makeFakePlayer();
            rig.android()->adoptFallback(inner.player, nullptr);
            QVERIFY(!k.errorsFinal());
            syncWait(k.open(media("http://a/1.mp4"), true), 5000);
            inner.engine->emitPlaying(60000, 1500);
            QVERIFY(s.n >= 1);
            inner.player->stream()->pushError(QStringLiteral("mpv:failed"));
            QCOMPARE(s.errors, QStringList{"mpv:failed grace"});
            k.dispose();
            settle(clock);
            rig.uninstall();
        }
    }

    void refusedStatuses_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("refused");
        QTest::newRow("401") << 401 << true;
        QTest::newRow("403") << 403 << true;
        QTest::newRow("410") << 410 << true;
        QTest::newRow("404") << 404 << false;
        QTest::newRow("500") << 500 << false;
        QTest::newRow("none") << 0 << false;
    }
    void refusedStatuses() {
        QFETCH(int, status);
        QFETCH(bool, refused);
        FakeClockGuard clock;
        {
            BackEndRig rig(BackEndRig::Android);
            rig.install();
            StreamKeeper k(QStringLiteral("player"), nullptr);
            k.make(VideoMode::Auto, false);
            syncWait(k.open(media("http://a/1.mp4"), true), 5000);
            rig.failStream(status);
            QCOMPARE(k.refusedByHttp(), refused);
            // A new open forgets the refusal of the one before.
            syncWait(k.open(media("http://a/1.mp4"), true), 5000);
            QVERIFY(!k.refusedByHttp());
            k.dispose();
            settle(clock);
            rig.uninstall();
        }
    }

    void fitRules() {
        using K = PlatformPlayer::Kind;
        QCOMPARE(StreamKeeper::startFit(VideoFit::Zoom, K::Samsung), VideoFit::Original);
        QCOMPARE(StreamKeeper::startFit(VideoFit::Stretch, K::Samsung), VideoFit::Stretch);
        QCOMPARE(StreamKeeper::startFit(VideoFit::Zoom, K::Android), VideoFit::Zoom);
        QCOMPARE(StreamKeeper::nextFit(VideoFit::Original, K::Samsung), VideoFit::Stretch);
        QCOMPARE(StreamKeeper::nextFit(VideoFit::Stretch, K::Samsung), VideoFit::Original);
        QCOMPARE(StreamKeeper::nextFit(VideoFit::Original, K::Mpv), VideoFit::Zoom);
        QCOMPARE(StreamKeeper::nextFit(VideoFit::Zoom, K::Android), VideoFit::Stretch);
    }
};

QTEST_MAIN(TestStreamKeeper)
#include "test_stream_keeper.moc"
