/*
 * Checks the picture settings and the choice of a fixed resolution for live video. Stored names
 * are parsed into a mode and a fit, and the fit steps through a cycle. For resolutions, the
 * available tracks are reduced to a list on offer, and the current selection is then looked up in
 * that list.
 */
#include "player/resolution.h"
#include "player/tracks.h"
#include "player/video_mode.h"

#include <QtTest>

namespace {

VideoTrack vt(const QString &id, std::optional<int> height, std::optional<qint64> bitrate = std::nullopt) {
    return VideoTrack{id, height, bitrate};
}

Tracks withVideo(QList<VideoTrack> video) {
    Tracks t;
    // Assigning replaces the default list, which already holds these two entries, so they aren't
    // there twice. They stand before the real tracks to show that resolutionsOf leaves them out.
    t.video = {VideoTrack::autoTrack(), VideoTrack::noTrack()};
    t.video += video;
    return t;
}

QStringList ids(const QList<VideoTrack> &tracks) {
    QStringList out;
    for (const auto &t : tracks) out << t.id;
    return out;
}

} // namespace

class TestLiveVideo : public QObject {
    Q_OBJECT
private slots:
    void storedNames_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("fit");
        QTest::newRow("compat / zoom") << "compat" << int(VideoMode::Compat) << int(VideoFit::Original);
        QTest::newRow("zoom") << "zoom" << int(VideoMode::Auto) << int(VideoFit::Zoom);
        QTest::newRow("stretch") << "stretch" << int(VideoMode::Auto) << int(VideoFit::Stretch);
        QTest::newRow("letter case counts") << "COMPAT" << int(VideoMode::Auto) << int(VideoFit::Original);
        QTest::newRow("fit letter case counts") << "Zoom" << int(VideoMode::Auto) << int(VideoFit::Original);
        QTest::newRow("absent") << QString() << int(VideoMode::Auto) << int(VideoFit::Original);
    }
    // Both parsers read the same text, so a name that one knows falls to the default in the other:
    // "zoom" gives mode Auto and fit Zoom. Letter case matters.
    void storedNames() {
        QFETCH(QString, stored);
        QFETCH(int, mode);
        QFETCH(int, fit);
        QCOMPARE(int(VideoModeX::parse(stored)), mode);
        QCOMPARE(int(VideoFitX::parse(stored)), fit);
    }

    // Three steps lead back to Original, so repeated calls reach every fit.
    void fitCyclesAndRoundTrips() {
        QCOMPARE(VideoFitX::next(VideoFit::Original), VideoFit::Zoom);
        QCOMPARE(VideoFitX::next(VideoFit::Zoom), VideoFit::Stretch);
        QCOMPARE(VideoFitX::next(VideoFit::Stretch), VideoFit::Original);
        for (VideoFit f : {VideoFit::Original, VideoFit::Zoom, VideoFit::Stretch})
            QCOMPARE(VideoFitX::parse(VideoFitX::name(f)), f);
        QCOMPARE(VideoModeX::parse(VideoModeX::name(VideoMode::Compat)), VideoMode::Compat);
        QCOMPARE(VideoFitX::fill(VideoFit::Zoom), PictureFill::Cover);
        QCOMPARE(VideoFitX::hintKey(VideoFit::Stretch), QString("fl_fit_stretch_hint"));
    }

    void newPlayerTracks() {
        const Track sel;
        QCOMPARE(sel.video.id, kTrackAuto);
        QCOMPARE(sel.subtitle.id, kTrackAuto);
        const Tracks avail;
        QCOMPARE(ids(avail.video), (QStringList{"auto", "no"}));
        QCOMPARE(avail.audio.size(), 2);
    }

    void resolutions_data() {
        QTest::addColumn<QList<VideoTrack>>("tracks");
        QTest::addColumn<QStringList>("offered");
        // At 720 the bitrate 3000 beats 2000, so track 3 replaces track 2. Track 4 has no bitrate
        // but no rival at 480 either, so it stays.
        QTest::newRow("richer of one height wins")
            << QList<VideoTrack>{vt("1", 1080, 5000), vt("2", 720, 2000), vt("3", 720, 3000), vt("4", 480)}
            << QStringList{"1", "3", "4"};
        // A missing bitrate counts as 0, and a later track must be strictly higher to replace an
        // earlier one.
        QTest::newRow("equal bitrate keeps the earlier")
            << QList<VideoTrack>{vt("1", 720), vt("2", 720, 0), vt("3", 480)} << QStringList{"1", "3"};
        QTest::newRow("sorted highest first")
            << QList<VideoTrack>{vt("1", 360), vt("2", 1080), vt("3", 720)} << QStringList{"2", "3", "1"};
        QTest::newRow("a single resolution offers none") << QList<VideoTrack>{vt("1", 720)} << QStringList{};
        // Tracks without a height and with height 0 both drop out. That leaves 720 alone, and a
        // single resolution is no choice, so the list is empty.
        QTest::newRow("no height never offered")
            << QList<VideoTrack>{vt("1", std::nullopt), vt("2", 0), vt("3", 720)} << QStringList{};
    }
    void resolutions() {
        QFETCH(QList<VideoTrack>, tracks);
        QFETCH(QStringList, offered);
        QCOMPARE(ids(resolutionsOf(withVideo(tracks))), offered);
    }

    void currentChoice() {
        const auto offered = resolutionsOf(withVideo({vt("1", 1080), vt("2", 720)}));
        Track sel;
        QVERIFY(!fixedResolution(sel, offered));
        sel.video = VideoTrack::noTrack();
        QVERIFY(!fixedResolution(sel, offered));
        // The id is enough for a match, even when the selected track has no height.
        sel.video = vt("2", std::nullopt);
        QCOMPARE(fixedResolution(sel, offered)->id, QString("2"));
        // No offered track has id 9, so the height decides and 1080 leads to track 1. With 480
        // below, neither matches and nothing is fixed.
        sel.video = vt("9", 1080); // by height
        QCOMPARE(fixedResolution(sel, offered)->id, QString("1"));
        sel.video = vt("9", 480);
        QVERIFY(!fixedResolution(sel, offered));
        QCOMPARE(resolutionLabel(vt("1", 720)), QString("720p"));
    }
};

QTEST_GUILESS_MAIN(TestLiveVideo)
#include "test_live_video.moc"
