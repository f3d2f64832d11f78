/*
 * Chooses the child view that fits the keeper's back end and keeps it supplied with the screen's
 * settings. Each setter stores its value and calls pass(), so the stored members are the source
 * from which a newly made view is filled. choose() runs when the keeper or its player changes: it
 * drops the old view, builds the matching one, passes the values, then hands over the player.
 * During QML creation choose() does nothing until componentComplete().
 */
#include "player/view/player_video.h"

#include "player/android_media_player.h"
#include "player/samsung_player.h"
#include "player/view/android_media_view.h"
#include "player/view/quno_video.h"
#include "player/view/samsung_video_view.h"

PlayerVideo::PlayerVideo(QQuickItem *parent) : QQuickItem(parent) {}

PlayerVideo::~PlayerVideo() = default;

void PlayerVideo::setKeeper(StreamKeeper *keeper) {
    if (keeper == m_keeper) return;
    for (const auto &c : std::as_const(m_connections)) disconnect(c);
    m_connections.clear();
    m_keeper = keeper;
    if (keeper) {
        m_connections << connect(keeper, &StreamKeeper::playerChanged, this, &PlayerVideo::choose);
        m_connections << connect(keeper, &StreamKeeper::videoOutputChanged, this, &PlayerVideo::pass);
        // QPointers are cleared before destroyed is emitted, so choose() already reads m_keeper as
        // null here and finds no back end.
        m_connections << connect(keeper, &QObject::destroyed, this, &PlayerVideo::choose);
    }
    choose();
    emit keeperChanged();
}

void PlayerVideo::classBegin() {
    QQuickItem::classBegin();
    // The flag starts true, so an item made from C++ chooses its view at once; the QML engine
    // calls this first and so postpones the choice.
    m_complete = false;
}

void PlayerVideo::componentComplete() {
    QQuickItem::componentComplete();
    m_complete = true;
    choose();
}

void PlayerVideo::choose() {
    if (!m_complete) return;
    QObject *backEnd = m_keeper ? m_keeper->backEnd() : nullptr;
    // The same back end keeps its view and only gets the values again. If the view itself has been
    // deleted, m_view is null and a new one is built for that back end.
    if (backEnd == m_backEnd && (m_view || !backEnd)) {
        pass();
        return;
    }
    if (m_view) {
        // Unparenting removes the old view from the scene at once, while its deletion waits for
        // the event loop.
        m_view->setParentItem(nullptr);
        m_view->deleteLater();
        m_view = nullptr;
    }
    m_backEnd = backEnd;
    m_kind = backEnd ? m_keeper->kind() : PlatformPlayer::Kind::Other;
    if (!backEnd) {
        emit viewChanged();
        return;
    }
    // The screen's values first: the native side gets the fit with the view it makes.
    auto *tv = qobject_cast<SamsungPlayer *>(backEnd);
    auto *android = qobject_cast<AndroidMediaPlayer *>(backEnd);
    if (tv) m_view = new SamsungVideoView(this);
    else if (android) m_view = new AndroidMediaView(this);
    else m_view = new QunoVideo(this);
    m_view->setObjectName(objectName() + QStringLiteral("-view"));
    // geometryChange() only reports later resizes, so a new view needs the current size here.
    m_view->setSize(size());
    // Without a player yet, SamsungVideoView sends nothing for these values; its first "fit"
    // command goes out from setPlayer() and already carries the right fit.
    pass();
    if (tv) static_cast<SamsungVideoView *>(m_view.data())->setPlayer(tv);
    if (android) static_cast<AndroidMediaView *>(m_view.data())->setPlayer(android);
    emit viewChanged();
}

// The screen's values to the view shown; each view ignores a value it already has.
void PlayerVideo::pass() {
    if (!m_view) return;
    if (auto *v = qobject_cast<QunoVideo *>(m_view)) {
        v->setController(m_keeper ? m_keeper->videoOutput() : nullptr);
        v->setFit(m_fit);
        v->setFillColor(m_fill);
        v->setSubtitlePadding(m_padding);
        v->setSubtitlesShown(m_subtitlesShown);
    } else if (auto *v = qobject_cast<SamsungVideoView *>(m_view)) {
        // This view runs its build step even for an unchanged value, so one pass schedules
        // "layout" three times.
        v->setFitValue(int(m_fit));
        v->setSubtitlePadding(m_padding);
        v->setSubtitlesShown(m_subtitlesShown);
    } else if (auto *v = qobject_cast<AndroidMediaView *>(m_view)) {
        v->setFitValue(int(m_fit));
        v->setFullscreen(m_fullscreen);
        v->setSubtitlePadding(m_padding);
        v->setSubtitlesShown(m_subtitlesShown);
    }
}

void PlayerVideo::setFitValue(int v) {
    // Out-of-range numbers are clamped before the cast: -1 becomes 0 and 7 becomes 2.
    const VideoFit fit = VideoFit(qBound(0, v, 2));
    if (fit == m_fit) return;
    m_fit = fit;
    pass();
    emit fitChanged();
}

void PlayerVideo::setFillColor(const QColor &c) {
    if (c == m_fill) return;
    m_fill = c;
    pass();
    emit fillColorChanged();
}

void PlayerVideo::setSubtitlePadding(const QMarginsF &padding) {
    if (padding == m_padding) return;
    m_padding = padding;
    pass();
    emit subtitlePaddingChanged();
}

void PlayerVideo::setSubtitlesShown(bool shown) {
    if (shown == m_subtitlesShown) return;
    m_subtitlesShown = shown;
    pass();
    emit subtitlesShownChanged();
}

void PlayerVideo::setFullscreen(bool on) {
    if (on == m_fullscreen) return;
    m_fullscreen = on;
    pass();
    emit fullscreenChanged();
}

void PlayerVideo::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (m_view) m_view->setSize(newGeometry.size());
}
