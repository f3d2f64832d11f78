// The Android back end over the in-process "quno/live" host: ids and sequence
// numbers, dropped and reported failures, the release order, metrics, the
// fallback player, native events, preloading, and which back end the facade picks.

#include "support/started_task.h"
#include "support/sync_wait.h"
#include "platform/channel_registry.h"
#include "platform/scripted_avplay.h"
#include "platform/scripted_host.h"
#include "player/android_media_player.h"
#include "player/player.h"

#include <QSignalSpy>
#include <QtTest>

using Script = ScriptedHost::Script;

namespace {
// A back end that only records what it is asked (the fallback's stand-in).
class RecordingBackEnd : public PlatformPlayer {
public:
    QStringList asked;
    QCoro::Task<> seek(qint64 ms) override {
        asked.append(QStringLiteral("seek %1").arg(ms));
        co_return;
    }
    QCoro::Task<> setAudioTrack(AudioTrack t) override {
        asked.append(QStringLiteral("audio ") + t.id);
        co_return;
    }
    QCoro::Task<> dispose() override {
        asked.append(QStringLiteral("dispose"));
        co_await PlatformPlayer::dispose();
    }
};

// The registry is declared before the host because the host's constructor takes a reference to it,
// and members are built in declaration order and destroyed in reverse.
struct Fixture {
    ChannelRegistry registry;
    ScriptedHost host{registry, {kLiveChannel}, {kLiveVideoView}};
    // The script for "create" has to be in place before a test makes its player. Held, it keeps
    // the native id unknown until answerHeld(); otherwise the id is 7, the number the tests look
    // for in the arguments.
    explicit Fixture(bool holdCreate = false) {
        registry.install();
        if (holdCreate)
            host.script("create", Script::hold());
        else
            host.script("create", Script::reply(7));
    }
    // value(i) gives a default-made call when fewer were recorded, so a missing call ends as a
    // failed comparison and not as an index out of range.
    QVariantMap argsOf(const QString &method, int i = 0) const { return host.callsOf(method).value(i).args(); }
};
} // namespace

class TestAndroidPlayer : public QObject {
    Q_OBJECT
private slots:
    void commandsWaitForTheIdAndKeepTheirSequence() {
        Fixture f(true);
        auto p = AndroidMediaPlayer::create();
        // start() runs the task up to its first wait. Here that is the wait for the native id, so
        // the host has seen "create" and nothing else.
        auto play = start(p->play());
        QVERIFY(!play->done);
        QCOMPARE(f.host.methods(), QStringList{"create"});
        f.host.answerHeld("create", 7);
        QVERIFY(play->done);
        QCOMPARE(p->nativeId(), std::optional<int>(7));
        // The number belongs to the moment of issue. No open came before this play, so it still
        // carries 0 after the wait.
        QCOMPARE(f.argsOf("play"), (QVariantMap{{"id", 7}, {"seq", 0}}));
        syncWait(p->dispose(), 5000);
    }

    void aRaiseBeforeTheIdDropsTheCommand() {
        Fixture f(true);
        auto p = AndroidMediaPlayer::create();
        QSignalSpy errors(p->stream(), &PlayerStream::error);
        // The seek is issued under number 0, then the open raises the number to 1. Both wait for
        // the id; when 7 arrives the seek finds its number out of date and ends without a call.
        auto seek = start(p->seek(5000));
        Media m{"http://h/movie/u/p/1.mp4", {}, 1200};
        auto open = start(p->open(m));
        f.host.answerHeld("create", 7);
        QVERIFY(seek->done && open->done);
        QCOMPARE(f.host.methods(), (QStringList{"create", "open"}));
        // The start position comes from the media's third field and play from open()'s default.
        // The headers key is sent as an empty map even when the media has none.
        QCOMPARE(f.argsOf("open"), (QVariantMap{{"id", 7}, {"seq", 1}, {"url", m.uri}, {"headers", QVariantMap()},
                                                {"startMs", qint64(1200)}, {"play", true}}));
        // A dropped command counts as finished, not as failed.
        QCOMPARE(errors.count(), 0);
        syncWait(p->dispose(), 5000);
    }

    // The request's headers go with the address, as on the television.
    void openCarriesTheHeaders() {
        Fixture f;
        auto p = AndroidMediaPlayer::create();
        const QVariantMap headers{{"User-Agent", "tv"}, {"Referer", "http://r"}};
        syncWait(p->open(Media{"http://h/movie/u/p/2.mp4", {{"headers", headers}}, std::nullopt}, false), 5000);
        QCOMPARE(f.argsOf("open").value("headers").toMap(), headers);
        QCOMPARE(f.argsOf("open").value("play").toBool(), false);
        syncWait(p->dispose(), 5000);
    }

    void failuresReachTheErrorStreamOnlyWhileTheyMatter() {
        Fixture f;
        auto p = AndroidMediaPlayer::create();
        QSignalSpy errors(p->stream(), &PlayerStream::error);
        // scriptOnce() covers a single call, so the failure hits this seek alone. The seek itself
        // ends normally; the failure comes out on the error stream, named after the command.
        f.host.scriptOnce("seek", Script::fail());
        syncWait(p->seek(1500), 5000);
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors[0][0].toString(), QStringLiteral("native_seek_error"));
        QCOMPARE(f.argsOf("seek"), (QVariantMap{{"id", 7}, {"seq", 0}, {"position", qint64(1500)}}));
        // Overtaken by an open: silent.
        f.host.script("seek", Script::hold());
        // This seek must already be at the host when the open raises the number. Its failure then
        // arrives under an old number and the count stays at the 1 from above.
        auto late = start(p->seek(10));
        syncWait(p->open(Media{"http://h/a.ts", {}, std::nullopt}), 5000);
        f.host.failHeld("seek");
        QVERIFY(late->done);
        QCOMPARE(errors.count(), 1);
        // After release: silent too.
        auto afterRelease = start(p->seek(20));
        // Release completes while the seek is still held, so the failure that follows finds a
        // player already given back.
        syncWait(p->dispose(), 5000);
        f.host.failHeld("seek");
        QVERIFY(afterRelease->done);
        QCOMPARE(errors.count(), 1);
    }

    void creationFailureFailsCommands() {
        Fixture f;
        // This replaces the fixture's reply of 7 and must come before create(), which is what
        // sends the call.
        f.host.script("create", Script::fail());
        auto p = AndroidMediaPlayer::create();
        QSignalSpy errors(p->stream(), &PlayerStream::error);
        syncWait(p->pause(), 5000);
        QCOMPARE(errors.count(), 1);
        // The pause was waiting for an id that will not come. It reports the failure under its own
        // name, not under that of "create".
        QCOMPARE(errors[0][0].toString(), QStringLiteral("native_pause_error"));
        syncWait(p->dispose(), 5000);
        QCOMPARE(f.host.methods(), QStringList{"create"});  // no player: nothing to give back
    }

    void releaseOrderAndAFailingDispose() {
        Fixture f;
        auto p = AndroidMediaPlayer::create();
        syncWait(p->play(), 5000);
        // Connected after play() has finished, so the arrival of id 7 is not counted and the
        // single change seen below is the id being cleared.
        QSignalSpy ids(p.get(), &AndroidMediaPlayer::nativeIdChanged);
        f.host.script("dispose", Script::fail("gone"));
        auto first = start(p->dispose());
        // The second call joins the release already begun and gets the same outcome, the exception
        // included.
        auto second = start(p->dispose());
        QVERIFY(first->done && second->done);
        QVERIFY(first->error && second->error);
        try {
            std::rethrow_exception(first->error);
        } catch (const ChannelCallError &e) {
            QCOMPARE(e.code(), QStringLiteral("gone"));
        }
        // The external screen is switched off before the player is given back, while id 7 still
        // means something to the host. Two dispose() calls leave one of each entry.
        QCOMPARE(f.host.methods(), (QStringList{"create", "play", "externalScreenOn", "dispose"}));
        QCOMPARE(f.argsOf("externalScreenOn"), (QVariantMap{{"id", 7}, {"active", false}}));
        QCOMPARE(f.argsOf("dispose"), (QVariantMap{{"id", 7}}));
        // The host's refusal does not stop the local release: the streams are closed and the id is
        // cleared although "dispose" failed.
        QVERIFY(p->stream()->closed());
        QVERIFY(!p->nativeId());
        QCOMPARE(ids.count(), 1);
        // Nothing is sent after release but the release's own calls.
        syncWait(p->play(), 5000);
        // The four are create, play, externalScreenOn and dispose. The back end ends a late play()
        // quietly; it is the Player facade that throws PlayerDisposedError.
        QCOMPARE(f.host.calls.size(), 4);
    }

    void twoDisposeCallsReleaseOnceAndCompleteTogether() {
        Fixture f;
        auto p = AndroidMediaPlayer::create();
        syncWait(p->play(), 5000);
        // Holding the reply keeps the release unfinished, so the second caller joins it midway.
        // Answered at once, the first call would be over before the second began.
        f.host.script("dispose", Script::hold());
        auto first = start(p->dispose());
        auto second = start(p->dispose());
        QVERIFY(!first->done && !second->done);
        f.host.answerHeld("dispose");
        QVERIFY(first->done && second->done);
        QVERIFY(!first->error && !second->error);
        QCOMPARE(f.host.callsOf("dispose").size(), 1);
    }

    void metrics() {
        Fixture f;
        auto p = AndroidMediaPlayer::create();
        const QVariantMap counts{{"rendered", 100}, {"dropped", 2}, {"width", 1280}, {"height", 720},
                                 {"rebuffers", 1}, {"stalledMs", 300}};
        f.host.script("metrics", Script::reply(counts));
        QCOMPARE(syncWait(p->metrics(), 5000), std::optional<QVariantMap>(counts));
        // A metrics request carries the id without a sequence number, unlike seek, open and the
        // track commands.
        QCOMPARE(f.argsOf("metrics"), (QVariantMap{{"id", 7}}));
        // A reply that comes after release is dropped.
        f.host.script("metrics", Script::hold());
        bool answered = false;
        std::optional<QVariantMap> late;
        // Everything the coroutine uses comes in as a parameter and so is kept in its frame.
        // Captures would live in the closure, a temporary that is gone before the held reply
        // resumes the body. The answered flag tells an empty result from no result yet.
        [](std::shared_ptr<AndroidMediaPlayer> p, bool *answered, std::optional<QVariantMap> *late) -> QCoro::Task<> {
            *late = co_await p->metrics();
            *answered = true;
        }(p, &answered, &late);
        syncWait(p->dispose(), 5000);
        f.host.answerHeld("metrics", counts);
        QVERIFY(answered);
        QVERIFY(!late);
        // After release the result is empty at once and no call is made, so the number of calls
        // must not grow.
        const int calls = f.host.calls.size();
        QVERIFY(!syncWait(p->metrics(), 5000));
        QCOMPARE(f.host.calls.size(), calls);
        // A failed call fails the operation.
        auto q = AndroidMediaPlayer::create();
        f.host.script("metrics", Script::fail());
        // The caller gets the exception here, whereas a failed command such as seek reports on the
        // error stream and ends normally. A new player is needed because p is already released.
        QVERIFY_THROWS_EXCEPTION(ChannelCallError, syncWait(q->metrics(), 5000));
        syncWait(q->dispose(), 5000);
    }

    void theFallbackTakesSeekingAndTracks() {
        Fixture f;
        auto p = AndroidMediaPlayer::create();
        auto inner = std::make_shared<RecordingBackEnd>();
        QSignalSpy controllers(p.get(), &AndroidMediaPlayer::fallbackControllerChanged);
        // Adopting the fallback is announced once. From then on seeks and track choices go to it
        // and not over the channel.
        p->adoptFallback(std::make_shared<Player>(inner), nullptr);
        QCOMPARE(controllers.count(), 1);
        Player facade(p);
        syncWait(facade.seek(4000), 5000);
        syncWait(facade.setAudioTrack(AudioTrack{"2", "", "por"}), 5000);
        QCOMPARE(inner->asked, (QStringList{"seek 4000", "audio 2"}));
        // The Android player keeps note of the requested track even though the fallback carries
        // the request out.
        QCOMPARE(p->requestedTrack().audio.id, QStringLiteral("2"));
        QCOMPARE(f.host.methods(), QStringList{"create"});
        // The fallback does not lend its handle: asking an Android player for one still fails as
        // not implemented.
        QVERIFY_THROWS_EXCEPTION(NotImplementedError, facade.handle());
        syncWait(facade.dispose(), 5000);
        // Releasing the outer player releases the adopted one too, and the host's own player still
        // goes through its usual two release calls.
        QCOMPARE(inner->asked.last(), QStringLiteral("dispose"));
        QCOMPARE(f.host.methods(), (QStringList{"create", "externalScreenOn", "dispose"}));
    }

    void trackCommandsWithoutFallback() {
        Fixture f;
        auto p = AndroidMediaPlayer::create();
        syncWait(p->setSubtitleTrack(SubtitleTrack{"3", "", "eng"}), 5000);
        syncWait(p->setVideoTrack(VideoTrack{"1", 720, std::nullopt}), 5000);
        // Choosing a track does not raise the sequence number, so both commands carry 0. Of the
        // track just the id is sent; language and height stay on this side.
        QCOMPARE(f.argsOf("subtitleTrack"), (QVariantMap{{"id", 7}, {"seq", 0}, {"track", "3"}}));
        QCOMPARE(f.argsOf("videoTrack"), (QVariantMap{{"id", 7}, {"seq", 0}, {"track", "1"}}));
        QCOMPARE(p->state().track.subtitle.id, QStringLiteral("3"));
        syncWait(p->dispose(), 5000);
    }

    void nativeEvents() {
        Fixture f;
        auto p = AndroidMediaPlayer::create();
        syncWait(p->play(), 5000);
        QSignalSpy first(p.get(), &AndroidMediaPlayer::firstFrame);
        QSignalSpy healing(p.get(), &AndroidMediaPlayer::healing);
        QSignalSpy errors(p->stream(), &PlayerStream::error);
        // Plays the host's part, calling the app over the channel. The map is taken by value so
        // the id can be added to the copy; without the matching id the player would ignore the
        // event.
        auto event = [&](QVariantMap e) {
            e.insert("id", 7);
            syncWait(f.host.callApp(kLiveChannel, "event", e), 5000);
        };
        // A negative position is raised to 0. A fractional width is cut, not rounded: 1279.6
        // becomes 1279.
        event({{"type", "state"}, {"position", -5}, {"duration", 60000}, {"playing", true}, {"width", 1279.6}});
        QCOMPARE(p->state().positionMs, 0);
        QCOMPARE(p->state().durationMs, 60000);
        QVERIFY(p->state().playing);
        QCOMPARE(p->state().width, std::optional<int>(1279));
        event({{"type", "firstFrame"}});
        event({{"type", "firstFrame"}});
        // The host may report the first frame twice; the signal is given once.
        QCOMPARE(first.count(), 1);
        event({{"type", "healing"}, {"text", "reconnect"}});
        QCOMPARE(healing[0][0].toString(), QStringLiteral("reconnect"));
        event({{"type", "error"}, {"message", "http 403 <html>"}, {"httpStatus", 403}});
        QCOMPARE(p->lastHttpStatus(), std::optional<int>(403));
        // The host's message does not reach the stream, which gets a fixed text. The status is
        // kept apart in lastHttpStatus().
        QCOMPARE(errors[0][0].toString(), QStringLiteral("native:playback_error"));
        // Another id's events are not ours.
        syncWait(f.host.callApp(kLiveChannel, "event", QVariantMap{{"id", 8}, {"type", "complete"}}), 5000);
        QVERIFY(!p->state().completed);
        syncWait(p->dispose(), 5000);
        event({{"type", "complete"}});
        QVERIFY(!p->state().completed);
    }

    void aPlayerMadeAfterReleaseIsGivenBack() {
        // The wait inside dispose() is measured on this clock, so advance(3000) ends it without
        // three real seconds passing.
        FakeClockGuard clock;
        Fixture f(true);
        auto p = AndroidMediaPlayer::create();
        auto d = start(p->dispose());
        QVERIFY(!d->done);
        clock.clock.advance(3000);  // release waits at most 3 s for the native player
        QVERIFY(d->done);
        // The answer comes when nobody waits for it any more. The late player with id 9 is still
        // given back, otherwise the host would keep it.
        f.host.answerHeld("create", 9);
        QCOMPARE(f.host.methods().last(), QStringLiteral("dispose"));
        QCOMPARE(f.host.callsOf("dispose").last().args(), (QVariantMap{{"id", 9}}));
    }

    void preloadIgnoresFailures() {
        {
            // A registry with no host on it, so the call has nobody to answer it. The scope ends
            // before the fixture below installs its own registry.
            ChannelRegistry registry;
            registry.install();
            syncWait(AndroidMediaPlayer::preload("http://h/movie/1.mp4", 0), 5000);  // unserved: ignored
        }
        Fixture f;
        f.host.script("cancelPreload", Script::fail());
        syncWait(AndroidMediaPlayer::preload("http://h/movie/1.mp4", 30000), 5000);
        syncWait(AndroidMediaPlayer::cancelPreload(), 5000);
        QCOMPARE(f.argsOf("preload"),
                 (QVariantMap{{"url", "http://h/movie/1.mp4"}, {"startMs", qint64(30000)}, {"headers", QVariantMap()}}));
        // cancelPreload sends null arguments, not an empty map.
        QVERIFY(f.host.callsOf("cancelPreload")[0].arguments.isNull());
    }

    void backEndChoice_data() {
        QTest::addColumn<bool>("samsung");
        QTest::addColumn<bool>("android");
        QTest::addColumn<bool>("avplay");
        QTest::addColumn<int>("backEnd");
        QTest::newRow("desktop") << false << false << false << int(PlayerBackEnd::Mpv);
        QTest::newRow("android host") << false << true << false << int(PlayerBackEnd::Android);
        // The Samsung flag alone is not enough: without an AVPlay factory the choice falls back to
        // libmpv.
        QTest::newRow("samsung without avplay") << true << false << false << int(PlayerBackEnd::Mpv);
        QTest::newRow("samsung") << true << false << true << int(PlayerBackEnd::Samsung);
    }
    void backEndChoice() {
        QFETCH(bool, samsung);
        QFETCH(bool, android);
        QFETCH(bool, avplay);
        QFETCH(int, backEnd);
        ScriptedAvPlayMaker maker;
        // backEndFor() looks at this process-wide factory besides the info it is given; an empty
        // one means AVPlay is not there.
        avPlayFactory() = avplay ? maker.factory() : AvPlayFactory();
        PlatformInfo info = PlatformInfo::desktop();
        info.isSamsung = samsung;
        info.hasAndroidHost = android;
        QCOMPARE(int(backEndFor(info)), backEnd);
        // Emptied again because the tests after this one share it.
        avPlayFactory() = AvPlayFactory();
        QCOMPARE(int(backEndFor(playerPlatform())), int(PlayerBackEnd::Mpv));
    }

    void theFactoryBuildsTheChosenBackEnd() {
        Fixture f;
        PlatformInfo info;
        info.hasAndroidHost = true;
        setPlayerPlatform(info);
        auto player = createQunoPlayer();
        // Put back before the comparison, since a failed QCOMPARE leaves the function at once and
        // the Android platform would stay set for later tests. The player keeps the back end it
        // was built with.
        setPlayerPlatform(PlatformInfo::desktop());
        QCOMPARE(player->platformPlayer().kind(), PlatformPlayer::Kind::Android);
        syncWait(player->dispose(), 5000);
    }
};

QTEST_MAIN(TestAndroidPlayer)
#include "test_android_player.moc"
