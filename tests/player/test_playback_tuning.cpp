// The tuning table, applying it, the slow-decoding report and check, and the
// live stall report (on the fake clock).

#include "base/clock.h"
#include "player/playback_diag.h"
#include "player/playback_tuning.h"
#include "support/sync_wait.h"
#include "player/fake_engine.h"
#include "player/playback.h"
#include "player/player.h"

#include <QtTest>

using Props = QList<std::pair<QString, QString>>;

// Most tests compare exact lists, since the order of the entries is part of what is promised. The
// fake engine writes down each property set as a string and answers reads from its `readable` map,
// so neither libmpv nor a stream is needed. A Player over the bare PlatformPlayer stands for a
// back end that is not mpv.
class TestPlaybackTuning : public QObject {
    Q_OBJECT
private slots:
    void desktopTable() {
        // QList compares entry by entry, so a reordered table fails as well as a changed value.
        // The back buffer of 8388608 bytes is 8 MiB.
        QCOMPARE(tuningFor(VideoMode::Auto, true).mpv,
                 (Props{{"demuxer-lavf-analyzeduration", "1.5"},
                        {"demuxer-max-back-bytes", "8388608"},
                        {"cache-secs", "2"},
                        {"demuxer-readahead-secs", "2"},
                        {"audio-buffer", "0.2"}}));
        // Auto with false is as empty as Compat, so the five entries need both Auto and true.
        QVERIFY(tuningFor(VideoMode::Auto, false).mpv.isEmpty());
        QVERIFY(tuningFor(VideoMode::Compat, true).mpv.isEmpty());
        QVERIFY(tuningFor(VideoMode::Compat, false).mpv.isEmpty());
        // The desktop table leaves the output and the decoder unset, and tunedController then ends
        // up with its own values, as its test shows.
        QVERIFY(!tuningFor(VideoMode::Auto, true).vo);
        QVERIFY(!tuningFor(VideoMode::Auto, true).hwdec);
    }

    void androidTable() {
        // The second argument separates vod from live: both share the picture options, but the
        // network and buffer entries differ.
        const PlaybackTuning vod = PlaybackTuning::of(true, false, VideoMode::Auto);
        QCOMPARE(vod.value("network-timeout"), std::optional<QString>("15"));
        QCOMPARE(vod.value("stream-lavf-o"), std::optional<QString>("reconnect=1,reconnect_delay_max=4"));
        // The loop filter entry closes the vod list, while the live list goes on with its own
        // entries.
        QCOMPARE(vod.mpv.last().first, QStringLiteral("vd-lavc-skiploopfilter"));
        QCOMPARE(vod.vo, std::optional<QString>("gpu"));
        QCOMPARE(vod.hwdec, std::optional<QString>("mediacodec,mediacodec-copy"));

        const PlaybackTuning live = PlaybackTuning::of(true, true, VideoMode::Auto);
        // value() gives an empty optional for a property that is not in the table.
        QVERIFY(!live.value("network-timeout"));
        QCOMPARE(live.value("stream-lavf-o"),
                 std::optional<QString>("reconnect=1,reconnect_streamed=1,reconnect_delay_max=2"));
        // With 15 entries, indexes 13 and 14 below are the last two, so the live buffer limits
        // come at the very end.
        QCOMPARE(live.mpv.size(), 15);
        QCOMPARE(live.mpv[13], (std::pair<QString, QString>("demuxer-lavf-analyzeduration", "1.5")));
        QCOMPARE(live.mpv[14], (std::pair<QString, QString>("demuxer-max-back-bytes", "8388608")));
        QCOMPARE(live.mpv.first(), (std::pair<QString, QString>("scale", "bilinear")));

        // Compat wins over the platform and over live: nothing is tuned and no output is forced.
        const PlaybackTuning compat = PlaybackTuning::of(true, true, VideoMode::Compat);
        QVERIFY(compat.mpv.isEmpty());
        QVERIFY(!compat.vo);
    }

    void applyMpvSkipsRefusedAndIgnoresOtherBackEnds() {
        auto fp = makeFakePlayer();
        // The fake still records an attempt to set a refused property but does not store it. That
        // is why the name appears in `calls` below and not in `properties`, and the entries after
        // it prove that applyMpv carries on.
        fp.engine->refusedProperties = {"demuxer-max-back-bytes"};
        syncWait(applyMpv(fp.player, tuningFor(VideoMode::Auto, true)));
        QCOMPARE(fp.engine->calls,
                 (QStringList{"set demuxer-lavf-analyzeduration=1.5", "set demuxer-max-back-bytes=8388608",
                              "set cache-secs=2", "set demuxer-readahead-secs=2", "set audio-buffer=0.2"}));
        QVERIFY(!fp.engine->properties.contains("demuxer-max-back-bytes"));
        QCOMPARE(fp.engine->properties.value("audio-buffer"), QStringLiteral("0.2"));

        fp.engine->calls.clear();
        syncWait(applyMpv(fp.player, tuningFor(VideoMode::Compat, true)));
        QVERIFY(fp.engine->calls.isEmpty());

        // Operations on a bare PlatformPlayer throw NotImplementedError, so applyMpv has to leave
        // such a player alone instead of trying to set anything.
        auto other = std::make_shared<Player>(std::make_shared<PlatformPlayer>());
        syncWait(applyMpv(other, tuningFor(VideoMode::Auto, true)));  // nothing, no failure
        syncWait(fp.player->dispose());
    }

    void controllerNeedsH264AndSetsOutput() {
        auto fp = makeFakePlayer();
        // The table passed in has neither vo nor hwdec, so the values checked next are the ones
        // tunedController uses when the tuning names none.
        auto out = syncWait(tunedController(fp.player, tuningFor(VideoMode::Auto, true)));
        QVERIFY(out);
        QCOMPARE(fp.engine->properties.value("vo"), QStringLiteral("libmpv"));
        QCOMPARE(fp.engine->properties.value("hwdec"), QStringLiteral("auto"));
        QCOMPARE(fp.engine->properties.value("vid"), QStringLiteral("auto"));
        QCOMPARE(fp.engine->properties.value("keepaspect"), QStringLiteral("no"));  // the view does the fit
        // No view has drawn it yet: the file loads without video, to be picked when one does.
        const Media media{"u"};
        syncWait(fp.player->open(media));
        QVERIFY(fp.engine->calls.contains("command loadfile u append vid=no"));
        // The output follows the picture's display size, turned when rotated.
        fp.engine->emitProperty("video-params", QVariantMap{{"dw", 1280}, {"dh", 720}, {"rotate", 270}});
        // A turn of 270 degrees swaps the sides: 1280x720 is shown as 720x1280.
        QCOMPARE(out->pictureSize(), QSize(720, 1280));
        fp.engine->emitProperty("video-params", QVariantMap{{"dw", 0}, {"dh", 720}});
        QCOMPARE(out->pictureSize(), QSize(720, 1280));  // unknown sizes change nothing
        syncWait(fp.player->dispose());

        auto bare = makeFakePlayer();
        // An engine that lists only mpeg2video has no H.264 decoder, so tunedController throws.
        // The empty table used here shows that the check does not depend on tuning.
        bare.engine->readable.insert("decoder-list", QVariantList{QVariantMap{{"codec", "mpeg2video"}}});
        QVERIFY_THROWS_EXCEPTION(PlayerError, syncWait(tunedController(bare.player, tuningFor(VideoMode::Auto, false))));
        syncWait(bare.player->dispose());
    }

    void slowReport_data() {
        QTest::addColumn<QString>("hwdec");
        QTest::addColumn<int>("drops");
        QTest::addColumn<double>("fps");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("expected");  // "-": none
        // The total is the frame rate times 30 seconds: 25 gives 750, and 29.97 gives 899.1,
        // rounded to 899. Software decoding is reported whatever the drops, hardware decoding only
        // above about 5 percent, so the limit falls between 37 and 38 of 750.
        QTest::newRow("software always, even idle") << "no" << 0 << 0.0 << 0 << 0 << "" << "slow hwdec=no drops=0/0";
        QTest::newRow("hw 37 of 750 is fine") << "vaapi" << 37 << 25.0 << 0 << 0 << "" << "-";
        QTest::newRow("hw 38 of 750 reports") << "vaapi" << 38 << 25.0 << 1280 << 720 << "h264"
                                              << "slow hwdec=vaapi drops=38/750 h264 1280x720";
        QTest::newRow("height 0 leaves size out") << "no" << 5 << 25.0 << 1920 << 0 << "hevc"
                                                  << "slow hwdec=no drops=5/750 hevc";
        // Without a frame rate there is no total to measure the 100 drops against, so hardware
        // decoding gives no report.
        QTest::newRow("hw without fps") << "vaapi" << 100 << 0.0 << 0 << 0 << "" << "-";
        QTest::newRow("empty hwdec") << "" << 100 << 25.0 << 0 << 0 << "" << "-";
        QTest::newRow("fps rounds") << "no" << 0 << 29.97 << 0 << 0 << "" << "slow hwdec=no drops=0/899";
    }
    // The function under test needs the leading :: because this method has the same name and would
    // hide it. The drops are halved in whole numbers and the rest goes to the second count, so 37
    // becomes 18 and 19.
    void slowReport() {
        QFETCH(QString, hwdec);
        QFETCH(int, drops);
        QFETCH(double, fps);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QString, format);
        QFETCH(QString, expected);
        // Drops split between the decoder and the output: they add up.
        const auto got = ::slowReport(format, drops / 2, drops - drops / 2, height, hwdec, width, fps);
        // An empty result becomes "-", the mark the rows use for no report.
        QCOMPARE(got.value_or("-"), expected);
    }

    void slowCheckReadsTheEngine() {
        auto fp = makeFakePlayer();
        // A reference into the engine, so a change made here is what the next slowCheck reads.
        auto &r = fp.engine->readable;
        r.insert("hwdec-current", "no");
        r.insert("frame-drop-count", qint64(3));
        r.insert("container-fps", 0.0);        // not usable: the estimate is taken
        r.insert("estimated-vf-fps", 25.0);
        r.insert("video-format", "h264");
        r.insert("video-params/w", qint64(320));
        r.insert("video-params/h", qint64(240));  // decoder drops unreadable: 0
        QCOMPARE(syncWait(slowCheck(fp.player)), std::optional<QString>("slow hwdec=no drops=3/750 h264 320x240"));
        // Without hwdec-current it is unknown how the video is decoded, so there is no report even
        // though the drops are still readable.
        r.remove("hwdec-current");
        QCOMPARE(syncWait(slowCheck(fp.player)), std::nullopt);
        auto other = std::make_shared<Player>(std::make_shared<PlatformPlayer>());
        QCOMPARE(syncWait(slowCheck(other)), std::nullopt);
        syncWait(fp.player->dispose());
    }

    void liveStallReport() {
        // Puts the fake clock in place before the report is made, so the minutes and the
        // five-minute limit depend only on the advances below.
        FakeClockGuard guard;
        auto &clock = guard.clock;
        LiveStallReport report;
        const qint64 tuned = clock.nowMs();
        // 125 seconds after tuning is 2 whole minutes, the min=2 in the first line.
        clock.advance(125000);
        QCOMPARE(report.check(true, VideoMode::Auto, tuned, 2, 99000, "7"), std::nullopt);  // 2 never report
        QCOMPARE(report.check(true, VideoMode::Auto, tuned, 3, 0, ""), std::nullopt);       // no id
        // The two refused calls above did not start the five-minute wait for id 7, or this one
        // would be held back. Stalled time is cut to whole seconds, so 4999 ms reads 4s.
        QCOMPARE(report.check(true, VideoMode::Auto, tuned, 3, 4999, "7"),
                 std::optional<QString>("live_stall id=7 min=2 rebuffers=3 stalled=4s fmt=hls mode=auto"));
        clock.advance(299999);
        QCOMPARE(report.check(false, VideoMode::Compat, tuned, 5, 1000, "7"), std::nullopt);  // within 5 minutes
        // The wait is kept for each id, so a line for 7 does not hold back 8.
        QVERIFY(report.check(false, VideoMode::Compat, tuned, 5, 1000, "8").has_value());     // another id
        clock.advance(1);  // exactly 300 s after the first line
        // The refused call a millisecond earlier did not restart the wait. By now 425 seconds have
        // passed since tuning, hence min=7, and a false first argument reads as fmt=ts where true
        // gave hls.
        QCOMPARE(report.check(false, VideoMode::Compat, tuned, 4, 12345, "7"),
                 std::optional<QString>("live_stall id=7 min=7 rebuffers=4 stalled=12s fmt=ts mode=compat"));
    }
};

// No GUI application is created, so these tests run without a display.
QTEST_GUILESS_MAIN(TestPlaybackTuning)
#include "test_playback_tuning.moc"
