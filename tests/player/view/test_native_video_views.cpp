// The television and Android video views: the fit and layout commands of the
// television view, and the Android view's native surface, built when the
// native id arrives and rebuilt when the id or the full-screen flag changes.

#include "support/sync_wait.h"
#include "base/clock.h"
#include "platform/channel_registry.h"
#include "platform/scripted_host.h"
#include "player/android_media_player.h"
#include "player/samsung_player.h"
#include "player/view/android_media_view.h"
#include "player/view/samsung_video_view.h"

#include <QtTest>

using Script = ScriptedHost::Script;

namespace {
class RecordingTransport : public SamsungTransport {
public:
    QStringList sent;
    QList<QVariantMap> args;
    QCoro::Task<> command(QString name, QVariantMap a) override {
        sent.append(name);
        args.append(a);
        co_return;
    }
    QQuickItem *buildView(QQuickItem *parent) override {
        auto *item = new QQuickItem(parent);
        item->setObjectName("transport-view");
        return item;
    }
    QCoro::Task<> dispose() override { co_return; }
};
} // namespace

class TestNativeVideoViews : public QObject {
    Q_OBJECT
private slots:
    void samsungViewSendsFitOnceAndLayoutAfterEachFrame() {
        FakeClockGuard clock;
        auto t = std::make_shared<RecordingTransport>();
        auto p = SamsungPlayer::create(t);
        {
            SamsungVideoView view;
            view.setSize({1920, 1080});
            view.setFitValue(int(VideoFit::Zoom));  // no player yet: nothing
            view.setPlayer(p.get());                // first build
            view.setFitValue(int(VideoFit::Zoom));  // second build, same fit
            QCOMPARE(t->sent, QStringList{"fit"});
            QCOMPARE(t->args[0], (QVariantMap{{"fit", "cover"}}));
            clock.clock.flushFrames();
            QCOMPARE(t->sent, (QStringList{"fit", "layout", "layout"}));
            view.setFitValue(int(VideoFit::Stretch));
            clock.clock.flushFrames();
            QCOMPARE(t->sent.mid(3), (QStringList{"fit", "layout"}));
            QCOMPARE(t->args[3], (QVariantMap{{"fit", "fill"}}));
            QVERIFY(view.videoView());
            QCOMPARE(view.videoView()->objectName(), QStringLiteral("transport-view"));
            QCOMPARE(view.videoView()->size(), QSizeF(1920, 1080));
            // The subtitle layer starts from the player's lines and follows its stream.
            emit t->event(QVariantMap{{"type", "subtitle"}, {"lines", QVariantList{"a", "b"}}});
            QCOMPARE(view.subtitleText(), QStringLiteral("a\nb"));
            view.setSubtitlesShown(false);
            QVERIFY(view.subtitleText().isEmpty());
            view.setFitValue(int(VideoFit::Stretch));
        }
        // A frame after the view went sends nothing.
        const int sent = t->sent.size();
        clock.clock.flushFrames();
        QCOMPARE(t->sent.size(), sent);
        syncWait(p->dispose(), 5000);
    }

    void fitNames() {
        QCOMPARE(SamsungVideoView::fitName(VideoFit::Original), QStringLiteral("contain"));
        QCOMPARE(SamsungVideoView::fitName(VideoFit::Zoom), QStringLiteral("cover"));
        QCOMPARE(SamsungVideoView::fitName(VideoFit::Stretch), QStringLiteral("fill"));
    }

    void androidViewFollowsTheNativeIdAndFullScreen() {
        ChannelRegistry registry;
        registry.install();
        ScriptedHost host(registry, {kLiveChannel}, {kLiveVideoView});
        host.script("create", Script::hold());
        auto p = AndroidMediaPlayer::create();
        AndroidMediaView view;
        view.setSize({640, 360});
        view.setPlayer(p.get());
        QVERIFY(!view.surface());
        QVERIFY(host.views.isEmpty());
        host.answerHeld("create", 7);
        QVERIFY(view.surface());
        QCOMPARE(view.surface()->size(), QSizeF(640, 360));
        QCOMPARE(view.surface()->acceptedMouseButtons(), Qt::NoButton);
        QCOMPARE(host.views.size(), 1);
        QCOMPARE(host.views[0].viewType, kLiveVideoView);
        QCOMPARE(host.views[0].arguments, (QVariantMap{{"id", 7}, {"fit", "contain"}}));
        QCOMPARE(view.surfaceViewId(), std::optional<int>(1000));
        QCOMPARE(host.callsOf("fit").size(), 1);
        QCOMPARE(host.callsOf("fit")[0].args(), (QVariantMap{{"id", 7}, {"surfaceId", 1000}, {"fit", "contain"}}));
        // Another fit: the same surface is told the new fit.
        view.setFitValue(int(VideoFit::Zoom));
        QCOMPARE(host.views.size(), 1);
        QCOMPARE(host.callsOf("fit").last().args(), (QVariantMap{{"id", 7}, {"surfaceId", 1000}, {"fit", "cover"}}));
        // Full screen: a new surface; the old native view is given back.
        view.setFullscreen(true);
        QCOMPARE(host.views.size(), 2);
        QVERIFY(host.views[0].disposed);
        QCOMPARE(host.views[1].arguments, (QVariantMap{{"id", 7}, {"fit", "cover"}}));
        QCOMPARE(view.surfaceViewId(), std::optional<int>(1001));
        // Release: no native id, no surface.
        syncWait(p->dispose(), 5000);
        QVERIFY(!view.surface());
        QVERIFY(host.views[1].disposed);
    }

    void aSurfaceThatCannotBeMadeShowsNothing() {
        ChannelRegistry registry;
        registry.install();
        ScriptedHost host(registry, {kLiveChannel});  // the view type is not served
        host.script("create", Script::reply(3));
        auto p = AndroidMediaPlayer::create();
        AndroidMediaView view;
        view.setPlayer(p.get());
        QVERIFY(view.surface());
        QVERIFY(!view.surfaceViewId());
        QVERIFY(host.callsOf("fit").isEmpty());
        syncWait(p->dispose(), 5000);
    }
};

QTEST_MAIN(TestNativeVideoViews)
#include "test_native_video_views.moc"
