// The libmpv back end over the fake engine: what it tells the engine, how engine
// events become state and streams, what is dropped, and the one lock.

#include "support/sync_wait.h"
#include "player/fake_engine.h"
#include "player/mpv_lock.h"
#include "player/native_player.h"
#include "player/player.h"

#include <QSignalSpy>
#include <QtTest>

namespace {
// Runs a task that must finish without the engine holding anything back.
template <typename T>
T now(QCoro::Task<T> t) {
    return syncWait(std::move(t), 5000);
}
void now(QCoro::Task<> t) { syncWait(std::move(t), 5000); }

// The stored and the display size are the same here; the rotation is in degrees and changes the
// reported size, not these numbers.
QVariantMap videoParams(int dw, int dh, int rotate = 0) {
    return QVariantMap{{"pixelformat", "yuv420p"}, {"w", dw}, {"h", dh}, {"dw", dw}, {"dh", dh}, {"rotate", rotate}};
}
} // namespace

class TestPlayerFacade : public QObject {
    Q_OBJECT
private slots:
    // The journal is shared by every fake engine in the process, so entries of an earlier test
    // would spoil the order checked later.
    void init() { FakeEngine::journal().clear(); }

    void creationOptions() {
        auto fp = makeFakePlayer();
        QVERIFY(fp.player->isNative());
        const auto &opts = fp.engine->options;
        // The options are recorded in the order they were set, so this checks that video is
        // switched off before anything else is configured.
        QCOMPARE(opts.first(), (std::pair<QString, QString>("vid", "no")));
        // Returns the first match. The marker for a missing option cannot be mistaken for one that
        // was set to an empty value.
        auto value = [&](const QString &k) {
            for (const auto &[n, v] : opts)
                if (n == k) return v;
            return QStringLiteral("<absent>");
        };
        QCOMPARE(value("idle"), QStringLiteral("yes"));
        QCOMPARE(value("pause"), QStringLiteral("yes"));
        QCOMPARE(value("network-timeout"), QStringLiteral("5"));
        QCOMPARE(value("demuxer-max-bytes"), QStringLiteral("33554432"));
        QCOMPARE(value("vo"), QStringLiteral("null"));
        QCOMPARE(value("ytdl"), QStringLiteral("no"));
        // Commas separate the entries of this option, so the protocol list, which has commas of
        // its own, is wrapped in brackets to stay one value.
        QCOMPARE(value("demuxer-lavf-o"),
                 QStringLiteral("seg_max_retry=5,strict=experimental,allowed_extensions=ALL,"
                                "protocol_whitelist=[udp,rtp,tcp,tls,data,file,http,https,crypto]"));
        // Refused by this engine: skipped, the rest still set and the engine started.
        QCOMPARE(value("subs-fallback"), QStringLiteral("<absent>"));
        QCOMPARE(value("secondary-sub-visibility"), QStringLiteral("no"));
        QVERIFY(fp.engine->initialized);
        QCOMPARE(fp.engine->logLevel, QStringLiteral("error"));
        now(fp.player->dispose());
    }

    void notImplementedTexts_data() {
        QTest::addColumn<int>("op");
        QTest::addColumn<QString>("text");
        // The position of a name is the case number in the switch of the test below, so the two
        // lists must keep the same order.
        const QStringList names{"open", "stop", "play", "pause", "seek", "volume", "rate",
                                "setVideoTrack", "setAudioTrack", "setSubtitleTrack", "handle"};
        for (int i = 0; i < names.size(); ++i)
            QTest::newRow(qPrintable(names[i])) << i << QStringLiteral("[PlatformPlayer.%1] is not implemented").arg(names[i]);
    }
    void notImplementedTexts() {
        QFETCH(int, op);
        QFETCH(QString, text);
        // The bare base class is used as the back end; the facade passes the operations on to it
        // and it refuses them.
        Player player(std::make_shared<PlatformPlayer>());
        QVERIFY(!player.isNative());
        QString got;
        // now() rethrows what the task threw, while handle() is a plain call that throws directly.
        // Both end in the same catch.
        try {
            switch (op) {
            case 0: now(player.open(Media{"x"})); break;
            case 1: now(player.stop()); break;
            case 2: now(player.play()); break;
            case 3: now(player.pause()); break;
            case 4: now(player.seek(1000)); break;
            case 5: now(player.setVolume(50)); break;
            case 6: now(player.setRate(1)); break;
            case 7: now(player.setVideoTrack(VideoTrack::autoTrack())); break;
            case 8: now(player.setAudioTrack(AudioTrack::autoTrack())); break;
            case 9: now(player.setSubtitleTrack(SubtitleTrack::autoTrack())); break;
            case 10: (void)player.handle(); break;
            }
        } catch (const NotImplementedError &e) {
            got = QString::fromUtf8(e.what());
        }
        QCOMPARE(got, text);
        now(player.dispose());  // the base's own dispose works
    }

    void openSequenceAndStart() {
        auto fp = makeFakePlayer();
        QSignalSpy playing(fp.player->stream(), &PlayerStream::playing);
        now(fp.player->open(Media{"http://h/a.ts", {}, 12500}));
        // A player that never loaded anything has nothing to stop.
        const QStringList expected{"set pause=yes", "command loadfile http://h/a.ts append start=12.500",
                                   "set pause=no", "set playlist-pos=0"};
        QCOMPARE(fp.engine->calls, expected);
        // The fake engine has sent no event here, so the state comes from open() itself.
        QVERIFY(fp.player->state().playing);  // at once
        QCOMPARE(fp.player->state().playlist.medias.size(), 1);
        QVERIFY(!playing.isEmpty() && playing.last().first().toBool());

        // Paused open, and no start position for 0 (a stream that can't seek would fail).
        fp.engine->calls.clear();
        now(fp.player->open(Media{"http://h/b.ts", {}, 0}, false));
        // The player now has a file, so this open first stops it and empties the playlist. Without
        // that the appended file would not be entry 0.
        QCOMPARE(fp.engine->calls.mid(0, 3), (QStringList{"command stop", "command playlist-clear", "set pause=yes"}));
        QVERIFY(fp.engine->calls.contains("command loadfile http://h/b.ts append"));
        QVERIFY(!fp.engine->calls.contains("set pause=no"));
        QVERIFY(!fp.player->state().playing);
        now(fp.player->dispose());
    }

    void openSendsEverythingBeforeAnyReply() {
        // The file starts loading without a wait on this loop between the steps;
        // the open still ends only once the engine has answered them all.
        auto fp = makeFakePlayer();
        // Replies now queue up in the engine until completeNext() or completeAll() lets them go,
        // which shows what was sent without waiting.
        fp.engine->holdReplies = true;
        bool done = false;
        // The player and the flag are parameters, so the coroutine's frame holds them while it is
        // suspended. The flag is set after the open has fully ended.
        auto run = [](std::shared_ptr<Player> p, bool *done) -> QCoro::Task<> {
            const Media m{"http://h/a.ts"};
            co_await p->open(m);
            *done = true;
        };
        auto t = run(fp.player, &done);
        const QStringList expected{"set pause=yes", "command loadfile http://h/a.ts append", "set pause=no",
                                   "set playlist-pos=0"};
        QCOMPARE(fp.engine->calls, expected);
        // All four requests are out and none is answered, so no step waited for the reply to the
        // one before.
        QCOMPARE(fp.engine->pendingReplies(), 4);
        QVERIFY(!fp.player->state().playing);
        // Replies come in the order of the calls: the first answers the pause, the second the
        // load. Lifting the pause and choosing the entry are still open, so the player does not
        // count as playing.
        fp.engine->completeNext();
        fp.engine->completeNext();
        QCOMPARE(fp.player->state().playlist.medias.size(), 1);  // the load was answered
        QVERIFY(!done && !fp.player->state().playing);
        fp.engine->completeAll();
        QVERIFY(done);
        QVERIFY(fp.player->state().playing);
        // Replies must flow again before dispose(), or its own requests could stay unanswered
        // until now() gives up after five seconds.
        fp.engine->holdReplies = false;
        now(fp.player->dispose());
    }

    void operations() {
        auto fp = makeFakePlayer();
        now(fp.player->open(Media{"u"}));
        fp.engine->calls.clear();
        // Milliseconds become seconds with four decimals, 83123 as 83.1230, whereas the start
        // position of an open has three.
        now(fp.player->seek(83123));
        now(fp.player->setVolume(40));
        now(fp.player->setRate(1.0));
        now(fp.player->pause());
        now(fp.player->play());
        // Just the id goes to the engine; title and language are for the state. The "no" track is
        // sent as the plain word.
        now(fp.player->setAudioTrack(AudioTrack{"2", "English", "en"}));
        now(fp.player->setSubtitleTrack(SubtitleTrack::noTrack()));
        now(fp.player->setVideoTrack(VideoTrack{"1", 720, std::nullopt}));
        QCOMPARE(fp.engine->calls, (QStringList{"command seek 83.1230 absolute", "set volume=40", "set speed=1",
                                                "set pause=yes", "set pause=no", "set aid=2", "set sid=no", "set vid=1"}));
        // The choice is in the state without any event from the engine, taken from the request
        // itself, so the height of 720 is there too.
        QCOMPARE(fp.player->state().track.audio.id, QStringLiteral("2"));
        QCOMPARE(fp.player->state().track.subtitle.id, QStringLiteral("no"));
        QCOMPARE(fp.player->state().track.video.height, std::optional<int>(720));
        now(fp.player->dispose());
    }

    void soundDevicesWatchedOnceTheFirstFilePlays() {
        auto fp = makeFakePlayer();
        auto *e = fp.engine;
        // Listing them would hold up the first file: not at creation, nor while it opens.
        QCOMPARE(e->groupOf("audio-device-list"), quint64(0));
        now(fp.player->open(Media{"u"}));
        // A position of 0 does not count as playing yet; the first one above it, 0.5 here, starts
        // the watching.
        e->emitProperty("time-pos", 0.0);
        QCOMPARE(e->groupOf("audio-device-list"), quint64(0));
        e->emitProperty("time-pos", 0.5);
        const quint64 group = e->groupOf("audio-device-list");
        QVERIFY(group != 0);
        QCOMPARE(e->groupOf("audio-device"), group);
        // They belong to the engine: the next file keeps them watched, and they reach the state.
        now(fp.player->open(Media{"v"}));
        // The group number is unchanged, unlike that of time-pos, which gets a new one with every
        // open so that old events can be told apart.
        QCOMPARE(e->groupOf("audio-device-list"), group);
        // The list goes first: audio-device brings just the name "pulse", and the description is
        // looked up in the list.
        e->emitProperty("audio-device-list", QVariantList{QVariantMap{{"name", "pulse"}, {"description", "Pulse"}}});
        e->emitProperty("audio-device", "pulse");
        QCOMPARE(fp.player->state().audioDevice, (AudioDevice{"pulse", "Pulse"}));
        now(fp.player->dispose());
    }

    void propertiesBecomeState() {
        auto fp = makeFakePlayer();
        now(fp.player->open(Media{"u"}));
        auto *e = fp.engine;
        // Takes the duration and then the position, both in milliseconds.
        e->emitPlaying(125000, 1500);
        e->emitProperty("volume", 55.0);
        // The engine reports seconds and the state holds milliseconds, so 9.25 becomes 9250.
        e->emitProperty("demuxer-cache-time", 9.25);
        e->emitProperty("video-params", videoParams(1920, 1080));
        e->emitProperty("sub-text", "Hello");
        e->emitProperty("track-list",
                        QVariantList{QVariantMap{{"type", "video"}, {"id", 1}, {"demux-h", 1080}, {"demux-bitrate", 4000000}},
                                     QVariantMap{{"type", "audio"}, {"id", 1}, {"lang", "por"}, {"title", "Main"}},
                                     QVariantMap{{"type", "audio"}, {"id", 2}, {"lang", "eng"}},
                                     QVariantMap{{"type", "sub"}, {"id", 3}, {"lang", "eng"}}});
        // A reference to the live state, not a copy, so the checks further down see the later
        // events through it.
        const PlayerState &s = fp.player->state();
        QCOMPARE(s.durationMs, 125000);
        QCOMPARE(s.positionMs, 1500);
        QCOMPARE(s.volume, 55.0);
        QCOMPARE(s.bufferMs, 9250);
        QCOMPARE(s.width, std::optional<int>(1920));
        QCOMPARE(s.height, std::optional<int>(1080));
        // The subtitle has two entries. Only the first has a text here, so the second stays empty.
        QCOMPARE(s.subtitle, (QStringList{"Hello", ""}));
        QCOMPARE(s.tracks.video.size(), 3);  // auto, no, 1
        QCOMPARE(s.tracks.video[2].height, std::optional<int>(1080));
        QCOMPARE(s.tracks.video[2].bitrate, std::optional<qint64>(4000000));
        // Index 2 is the engine's first audio track, after auto and no. Title and language are
        // taken over from its entry.
        QCOMPARE(s.tracks.audio[2], (AudioTrack{"1", "Main", "por"}));
        QCOMPARE(s.tracks.subtitle[2].id, QStringLiteral("3"));

        // A picture turned by 90 degrees reports its sizes swapped.
        e->emitProperty("video-params", videoParams(1920, 1080, 90));
        QCOMPARE(s.width, std::optional<int>(1080));
        QCOMPARE(s.height, std::optional<int>(1920));

        // End of file: completed, not playing; a seek clears completed.
        e->emitProperty("eof-reached", true);
        e->emitProperty("pause", true);
        QVERIFY(s.completed);
        QVERIFY(!s.playing);
        // No event follows this seek, so it is the seek itself that clears the completed flag.
        now(fp.player->seek(0));
        QVERIFY(!s.completed);
        now(fp.player->dispose());
    }

    void buffering() {
        auto fp = makeFakePlayer();
        QSignalSpy spy(fp.player->stream(), &PlayerStream::buffering);
        now(fp.player->open(Media{"u"}));
        auto *e = fp.engine;
        // Buffering means not paused and either idle or waiting for the cache. The steps below
        // turn each cause on and off in turn.
        e->emitProperty("pause", false);
        e->emitProperty("core-idle", true);  // playing but waiting: opening
        QVERIFY(fp.player->state().buffering);
        e->emitProperty("core-idle", false);
        QVERIFY(!fp.player->state().buffering);
        e->emitProperty("paused-for-cache", true);
        QVERIFY(fp.player->state().buffering);
        e->emitProperty("paused-for-cache", false);
        e->emitProperty("pause", true);
        e->emitProperty("core-idle", true);  // paused is not buffering
        QVERIFY(!fp.player->state().buffering);
        QList<bool> values;
        for (const auto &a : spy) values << a.first().toBool();
        // Traced: false before the first wait, true and false for core-idle, true and false for
        // the cache. Idling while paused adds nothing, and repeated values are not delivered
        // again.
        QCOMPARE(values, (QList<bool>{false, true, false, true, false}));
        now(fp.player->dispose());
    }

    void suppression() {
        auto fp = makeFakePlayer();
        now(fp.player->open(Media{"u"}));
        auto *e = fp.engine;
        // The spies are made after the open, so its reset values are not in the counts.
        QSignalSpy pos(fp.player->stream(), &PlayerStream::position);
        QSignalSpy dur(fp.player->stream(), &PlayerStream::duration);
        QSignalSpy vp(fp.player->stream(), &PlayerStream::videoParams);
        QSignalSpy err(fp.player->stream(), &PlayerStream::error);
        QSignalSpy tracks(fp.player->stream(), &PlayerStream::tracks);
        // A value is compared with the last one delivered, not with all earlier ones, so the
        // closing 1.0 goes out again after 2.0.
        for (double t : {1.0, 1.0, 2.0, 2.0, 1.0}) e->emitProperty("time-pos", t);
        e->emitProperty("duration", 10.0);
        e->emitProperty("duration", 10.0);
        e->emitProperty("video-params", videoParams(640, 360));
        e->emitProperty("video-params", videoParams(640, 360));
        e->emitProperty("track-list", QVariantList{});
        e->emitLog("stream", "error", "same");
        e->emitLog("stream", "error", "same");
        QCOMPARE(pos.size(), 3);  // 1, 2, 1
        QCOMPARE(dur.size(), 1);
        QCOMPARE(vp.size(), 2);   // every value
        QCOMPARE(err.size(), 2);  // every value
        QCOMPARE(tracks.size(), 0);  // an empty list is the initial auto/no lists
        now(fp.player->dispose());
    }

    void errorFilter_data() {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");  // empty: nothing on the error stream
        // The text is trimmed of its line break, and the address is cut after host and port,
        // because its path holds user name and password.
        QTest::newRow("stream error") << "stream" << "error" << "Failed to open http://h:8080/live/u/p/1.ts.\n"
                                      << "Failed to open http://h:8080/…";
        QTest::newRow("cplayer") << "cplayer" << "error" << "  Could not open audio  " << "Could not open audio";
        QTest::newRow("file") << "file" << "error" << "Cannot open file" << "Cannot open file";
        QTest::newRow("vd") << "vd" << "error" << "decode failed" << "decode failed";
        QTest::newRow("ad") << "ad" << "error" << "x" << "x";
        // From ffmpeg only lines about tcp pass, as this row and the next show. The address has no
        // path, so nothing is cut from it.
        QTest::newRow("ffmpeg tcp") << "ffmpeg" << "error" << "tcp: Connection to tcp://h:80 failed"
                                    << "tcp: Connection to tcp://h:80 failed";
        QTest::newRow("ffmpeg other") << "ffmpeg" << "error" << "http: HTTP error 404" << "";
        QTest::newRow("other prefix") << "lavf" << "error" << "No cache" << "";
        QTest::newRow("ao prefix") << "ao" << "error" << "Failed" << "";
        // The level must be exactly "error": a fatal line from an accepted prefix is dropped as
        // well as a warning.
        QTest::newRow("fatal level") << "cplayer" << "fatal" << "Error opening vo" << "";
        QTest::newRow("warning level") << "stream" << "warn" << "slow" << "";
        // User name and password before the host go, and so do path and query. The words around
        // the address stay.
        QTest::newRow("credentials in userinfo") << "stream" << "error" << "at https://user:pw@h.tv/x?y=1 now"
                                                 << "at https://h.tv/… now";
    }
    void errorFilter() {
        QFETCH(QString, prefix);
        QFETCH(QString, level);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        auto fp = makeFakePlayer();
        // A file is opened first because a stopped player lets no errors through, and the rows
        // that expect a text would fail.
        now(fp.player->open(Media{"u"}));
        QSignalSpy err(fp.player->stream(), &PlayerStream::error);
        fp.engine->emitLog(prefix, level, text);
        if (expected.isEmpty()) {
            QCOMPARE(err.size(), 0);
        } else {
            QCOMPARE(err.size(), 1);
            QCOMPARE(err.first().first().toString(), expected);
        }
        now(fp.player->dispose());
    }

    void noStaleEventsAfterOpenOrStop() {
        auto fp = makeFakePlayer();
        auto *e = fp.engine;
        now(fp.player->open(Media{"first"}));
        e->emitPlaying(60000, 30000);
        // Every open watches the properties under a new group number. Keeping the old one lets the
        // test send events that were already on their way when the file changed.
        const quint64 oldGroup = e->groupOf("time-pos");
        QVERIFY(oldGroup != 0);

        QSignalSpy pos(fp.player->stream(), &PlayerStream::position);
        QSignalSpy dur(fp.player->stream(), &PlayerStream::duration);
        QSignalSpy err(fp.player->stream(), &PlayerStream::error);
        now(fp.player->open(Media{"second"}));
        // The reset state was delivered again, even where a value repeats.
        QCOMPARE(pos.size(), 1);
        QCOMPARE(pos.first().first().toLongLong(), 0);
        QCOMPARE(dur.size(), 1);
        QCOMPARE(fp.player->state().durationMs, 0);
        // The old file's late events are dropped; the new file's arrive.
        e->emitPropertyInGroup(oldGroup, "time-pos", 31.0);
        e->emitPropertyInGroup(oldGroup, "duration", 60.0);
        QCOMPARE(pos.size(), 1);
        QCOMPARE(dur.size(), 1);
        QVERIFY(e->groupOf("time-pos") != oldGroup);
        e->emitPlaying(90000, 0);
        QCOMPARE(fp.player->state().durationMs, 90000);

        // After stop nothing at all gets through, errors included.
        const quint64 second = e->groupOf("time-pos");
        now(fp.player->stop());
        QCOMPARE(fp.player->state().durationMs, 0);
        QVERIFY(!fp.player->state().playing);
        const int before = pos.size();
        e->emitPropertyInGroup(second, "time-pos", 5.0);
        // A log line has no group number to judge it by, so it has to be dropped because the
        // player is stopped.
        e->emitLog("stream", "error", "late failure");
        QCOMPARE(pos.size(), before);
        QCOMPARE(err.size(), 0);
        now(fp.player->dispose());
    }

    void endOfFileWithError() {
        auto fp = makeFakePlayer();
        now(fp.player->open(Media{"u"}));
        // Playing and idle together count as buffering, so the end of the file has two flags to
        // clear.
        fp.engine->emitProperty("core-idle", true);
        QVERIFY(fp.player->state().playing);
        // No pause or core-idle event comes with it, so the player has to reset both flags on its
        // own.
        fp.engine->emitEndFile();
        QVERIFY(!fp.player->state().playing);
        QVERIFY(!fp.player->state().buffering);
        now(fp.player->dispose());
    }

    void disposeReleasesInOrderAndThenRefuses() {
        auto fp = makeFakePlayer();
        auto &pp = fp.player->platformPlayer();
        QStringList order;
        pp.addReleaseHook([&order]() -> QCoro::Task<> {
            order << "first";
            // The co_return below is not reached but makes this lambda a coroutine, so the
            // exception is thrown inside the awaited task and not while the hook is being called.
            throw std::runtime_error("hook failed");
            co_return;
        });
        // Must run although the hook before it threw; a failing hook ends neither the release nor
        // the hooks that follow.
        pp.addReleaseHook([&order]() -> QCoro::Task<> {
            order << "second";
            co_return;
        });
        QSignalSpy err(fp.player->stream(), &PlayerStream::error);
        // The hook's exception does not come out of dispose() either, since now() would rethrow it
        // here.
        now(fp.player->dispose());
        QCOMPARE(order, (QStringList{"first", "second"}));
        QVERIFY(fp.engine->terminated);
        // The engine goes last, after the hooks, which may still need it.
        QCOMPARE(fp.engine->calls.last(), QStringLiteral("terminate"));
        QVERIFY(fp.player->stream()->closed());
        QString text;
        try {
            now(fp.player->play());
        } catch (const PlayerDisposedError &e) {
            text = QString::fromUtf8(e.what());
        }
        QCOMPARE(text, QStringLiteral("[Player] has been disposed"));
        QVERIFY_THROWS_EXCEPTION(PlayerDisposedError, fp.player->handle());
    }

    void oneLockForAllPlayersInIssueOrder() {
        // The names mark the journal entries, which is how the two engines are told apart further
        // down.
        auto a = makeFakePlayer("A");
        auto b = makeFakePlayer("B");
        a.engine->holdReplies = true;
        b.engine->holdReplies = true;
        bool aDone = false, bDone = false, aSeekDone = false;
        auto run = [](std::shared_ptr<Player> p, bool *done, int op) -> QCoro::Task<> {
            if (op == 0) {
                // A named value: GCC 12 destroys a temporary built inside co_await twice.
                const Media m{"x"};
                co_await p->open(m);
            } else {
                co_await p->seek(1000);
            }
            *done = true;
        };
        // Tasks run at once up to their first wait, so the first takes the lock and the other two
        // queue behind it in the order of these lines.
        auto ta = run(a.player, &aDone, 0);
        auto tb = run(b.player, &bDone, 0);
        auto tc = run(a.player, &aSeekDone, 1);
        QCOMPARE(MpvLock::instance().waiting(), 2);
        // B and A's seek touch nothing while A's open holds the lock.
        while (!aDone) {
            QCOMPARE(b.engine->calls.size(), 0);
            QVERIFY(!a.engine->calls.contains("command seek 1.0000 absolute"));
            // Without a pending reply completeNext() would have nothing to move on, and the loop
            // would not end.
            QVERIFY(a.engine->pendingReplies() >= 1);
            a.engine->completeNext();
        }
        // The lock now goes to B although A's seek is waiting too: the order of issue counts, not
        // which player had it last.
        while (!bDone) {
            QVERIFY(b.engine->pendingReplies() >= 1);
            QVERIFY(!a.engine->calls.contains("command seek 1.0000 absolute"));
            b.engine->completeNext();
        }
        QVERIFY(!aSeekDone);
        a.engine->completeAll();
        QVERIFY(aSeekDone);
        // Three operations have taken the lock and given it back, so nothing holds it.
        QVERIFY(!MpvLock::instance().held());
        // The journal shows three whole operations, one after the other.
        const QStringList j = FakeEngine::journal();
        // Finds the stretch of the journal from B's first entry to its last. An A entry inside it
        // would mean that two operations had been mixed.
        int firstB = -1, lastB = -1;
        for (int i = 0; i < j.size(); ++i)
            if (j[i].startsWith("B ")) {
                if (firstB < 0) firstB = i;
                lastB = i;
            }
        for (int i = 0; i < j.size(); ++i) {
            if (!j[i].startsWith("A ")) continue;
            QVERIFY2(i < firstB || i > lastB, qPrintable(j.join(" | ")));
        }
        QCOMPARE(j.last(), QStringLiteral("A command seek 1.0000 absolute"));
        // Set back before the releases, whose requests have nobody here to answer them by hand.
        a.engine->holdReplies = b.engine->holdReplies = false;
        now(a.player->dispose());
        now(b.player->dispose());
    }

    void factories() {
        // newPlayer() gives access to the shared factory itself, so it can be replaced by
        // assignment and has to be saved first.
        auto saved = newPlayer();
        FakeEngine *made = nullptr;
        newPlayer() = [&made] {
            auto fp = makeFakePlayer();
            made = fp.engine;
            return fp.player;
        };
        // made is set only if the live player was built through the replaced factory.
        auto p = newLivePlayer(VideoMode::Compat);
        QVERIFY(made);
        QVERIFY(p->isNative());
        // The replacement refers to a local variable of this test, so it must be gone from the
        // shared factory before the function ends.
        newPlayer() = saved;
        now(p->dispose());
    }
};

QTEST_GUILESS_MAIN(TestPlayerFacade)
#include "test_player_facade.moc"
