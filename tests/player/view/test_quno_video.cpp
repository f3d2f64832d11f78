// The desktop video view without a window: picture placement by fit, the
// subtitle padding rule (after the frame, once), subtitles from the player.

#include "base/clock.h"
#include "support/sync_wait.h"
#include "player/fake_engine.h"
#include "player/playback.h"
#include "player/view/quno_video.h"
#include "player/view/subtitle_layer.h"

#include <QtTest>

// Exercises the desktop video view in three steps of growing depth: the placement arithmetic
// alone, then a view joined to a controller over a fake engine, then the deferred subtitle padding
// on a fake clock. In the second, properties emitted by the engine travel through the controller
// and must show up as a new picture rectangle and new subtitle text. In the third nothing moves
// until the test flushes a frame, so what is pending and what is applied can be checked apart.
class TestQunoVideo : public QObject {
    Q_OBJECT
private slots:
    void fitRect_data() {
        QTest::addColumn<QSizeF>("picture");
        QTest::addColumn<int>("fit");
        QTest::addColumn<QRectF>("expected");
        // The target is 640x360. For 320x240 the side ratios are 2 and 1.5: contain takes 1.5,
        // giving 480x360 at x = (640 - 480) / 2 = 80, and cover takes 2, giving 640x480 at y =
        // (360 - 480) / 2 = -60. A negative origin means the picture overflows and is cropped
        // evenly on both sides.
        const QSizeF sd(320, 240), wide(1920, 800);
        QTest::newRow("contain 4:3") << sd << int(VideoFit::Original) << QRectF(80, 0, 480, 360);
        QTest::newRow("cover 4:3") << sd << int(VideoFit::Zoom) << QRectF(0, -60, 640, 480);
        QTest::newRow("fill 4:3") << sd << int(VideoFit::Stretch) << QRectF(0, 0, 640, 360);
        QTest::newRow("contain scope") << wide << int(VideoFit::Original) << QRectF(0, 46.666666666666657, 640, 266.66666666666669);
        QTest::newRow("cover scope") << wide << int(VideoFit::Zoom) << QRectF(-112, 0, 864, 360);
        // With no picture size there is no ratio to keep, so the whole target is used.
        QTest::newRow("unknown picture") << QSizeF() << int(VideoFit::Original) << QRectF(0, 0, 640, 360);
    }
    void fitRect() {
        QFETCH(QSizeF, picture);
        QFETCH(int, fit);
        QFETCH(QRectF, expected);
        const QRectF got = QunoVideo::fitRect(QRectF(0, 0, 640, 360), picture, VideoFit(fit));
        // qFuzzyCompare is relative and fails near zero, so the origins, which are 0 in several
        // rows, are shifted by 1 first. The sizes are not zero and need no shift.
        QVERIFY2(qFuzzyCompare(got.x() + 1, expected.x() + 1) && qFuzzyCompare(got.y() + 1, expected.y() + 1) &&
                     qFuzzyCompare(got.width(), expected.width()) && qFuzzyCompare(got.height(), expected.height()),
                 qPrintable(QStringLiteral("%1,%2 %3x%4").arg(got.x()).arg(got.y()).arg(got.width()).arg(got.height())));
    }

    void followsThePictureAndItsSubtitles() {
        auto fp = makeFakePlayer();
        auto out = syncWait(tunedController(fp.player, tuningFor(VideoMode::Auto, false)));
        QunoVideo view;
        view.setSize(QSizeF(640, 360));
        view.setController(out.get());
        QCOMPARE(view.pictureRect(), QRectF(0, 0, 640, 360));
        const Media media{"u"};
        syncWait(fp.player->open(media));
        fp.engine->emitProperty("video-params", QVariantMap{{"dw", 320}, {"dh", 240}});
        QCOMPARE(view.pictureRect(), QRectF(80, 0, 480, 360));
        view.setFit(VideoFit::Zoom);
        QCOMPARE(view.pictureRect(), QRectF(0, -60, 640, 480));

        auto *subs = view.findChild<SubtitleLayer *>();
        QVERIFY(subs);
        fp.engine->emitProperty("sub-text", "Olá\nmundo");
        QCOMPARE(subs->text(), QStringLiteral("Olá\nmundo"));
        view.setSubtitlesShown(false);
        QVERIFY(!subs->isVisible());
        // The view lets go of the controller before the player beneath it is disposed of.
        view.setController(nullptr);
        syncWait(fp.player->dispose());
    }

    void subtitlePaddingAppliedAfterTheFrameOnce() {
        FakeClockGuard guard;
        QunoVideo view;
        auto *subs = view.findChild<SubtitleLayer *>();
        const QMarginsF pad(0, 0, 0, 120);
        view.setSubtitlePadding(pad);
        QCOMPARE(subs->padding(), QMarginsF());  // not before the frame
        QCOMPARE(guard.clock.pendingFrames(), 1);
        view.setSubtitlePadding(pad);            // unchanged: nothing more
        QCOMPARE(guard.clock.pendingFrames(), 1);
        guard.clock.flushFrames();
        QCOMPARE(subs->padding(), pad);
        QCOMPARE(view.appliedSubtitlePadding(), pad);
        view.setSubtitlePadding(pad);
        QCOMPARE(guard.clock.pendingFrames(), 0);

        // A view gone before its frame applies nothing.
        auto gone = std::make_unique<QunoVideo>();
        gone->setSubtitlePadding(pad);
        // The frame callback is still queued when the view is destroyed, so the flush below must
        // not reach the dead view.
        gone.reset();
        guard.clock.flushFrames();
    }
};

QTEST_MAIN(TestQunoVideo)
#include "test_quno_video.moc"
