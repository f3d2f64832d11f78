/*
 * Lays out a picture item and a subtitle item over a plain fill rectangle. The controller supplies
 * the picture size, the window link and, through its player, the subtitle lines; changes of size,
 * fit or controller all end in relayout(), which places both children. The fill is drawn by this
 * item's own scene graph node, so colour and size changes also need update().
 */
#include "player/view/quno_video.h"

#include "base/clock.h"
#include "base/tasks.h"
#include "player/native_player.h"
#include "player/view/subtitle_layer.h"
#include "player/view/video_picture.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QSGSimpleRectNode>
#include <QQuickWindow>

QunoVideo::QunoVideo(QQuickItem *parent) : QQuickItem(parent) {
    // Without this flag the scene graph would not call updatePaintNode() and the fill would be
    // missing.
    setFlag(ItemHasContents, true);
    setClip(true);
    m_picture = new VideoPicture(this);
    m_picture->setSmooth(false);  // low filter quality
    m_subtitles = new SubtitleLayer(this);
    m_subtitles->setZ(1);
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &QunoVideo::onApplicationState);
}

QunoVideo::~QunoVideo() = default;

void QunoVideo::setController(VideoOutput *controller) {
    if (controller == m_controller) return;
    disconnect(m_sizeConnection);
    disconnect(m_subtitleConnection);
    m_controller = controller;
    m_picture->setOutput(controller);
    // Cleared first, so that lines from the previous output do not stay when the new one is null
    // or has no player.
    m_subtitles->setLines({});
    if (controller) {
        // Covers a view that is already in a window; itemChange() reports later moves between
        // windows.
        controller->setWindow(window());
        m_sizeConnection = connect(controller, &VideoOutput::pictureSizeChanged, this, &QunoVideo::relayout);
        if (auto p = controller->player()) {
            // The signal brings only later changes, so the line showing now is taken from the
            // state.
            m_subtitles->setLines(p->state().subtitle);
            m_subtitleConnection = connect(p->stream(), &PlayerStream::subtitle, m_subtitles, &SubtitleLayer::setLines);
        }
    }
    relayout();
    emit controllerChanged();
}

void QunoVideo::setFit(VideoFit fit) {
    if (fit == m_fit) return;
    m_fit = fit;
    relayout();
    emit fitChanged();
}

void QunoVideo::setFillColor(const QColor &c) {
    if (c == m_fill) return;
    m_fill = c;
    update();
    emit fillColorChanged();
}

void QunoVideo::setSubtitlePadding(const QMarginsF &padding) {
    if (padding == m_padding) return;
    m_padding = padding;
    emit subtitlePaddingChanged();
    if (padding == m_appliedPadding) return;
    // Applied after the frame, and only while the view is still there.
    Clock::get().afterNextFrame(
        [this] {
            // The callback reads m_padding when it runs, not when it was queued. If the bottom
            // goes from 0 to 40 and then 80 before the frame, two callbacks wait: the first
            // applies 80 and the second finds nothing to do.
            if (m_appliedPadding == m_padding) return;
            m_appliedPadding = m_padding;
            m_subtitles->setPadding(m_appliedPadding);
        },
        this);
}

void QunoVideo::setSubtitlesShown(bool shown) {
    if (shown == m_subtitlesShown) return;
    m_subtitlesShown = shown;
    m_subtitles->setVisible(shown);
    emit subtitlesShownChanged();
}

QRectF QunoVideo::fitRect(const QRectF &area, const QSizeF &picture, VideoFit fit) {
    // An empty picture size, as before the first frame is known, gives the whole area and also
    // avoids a division by zero below.
    if (picture.isEmpty() || area.isEmpty() || fit == VideoFit::Stretch) return area;
    const qreal sx = area.width() / picture.width();
    const qreal sy = area.height() / picture.height();
    // For a 400x300 picture in a 1600x900 area the scales are 4 and 3. Zoom takes 4, giving
    // 1600x1200 at y -150, with the overflow clipped; Original takes 3, giving 1200x900 at x 200.
    const qreal s = fit == VideoFit::Zoom ? qMax(sx, sy) : qMin(sx, sy);
    const QSizeF size(picture.width() * s, picture.height() * s);
    return QRectF(area.center().x() - size.width() / 2, area.center().y() - size.height() / 2, size.width(),
                  size.height());
}

void QunoVideo::relayout() {
    const QRectF area(0, 0, width(), height());
    const QSize picture = m_controller ? m_controller->pictureSize() : QSize();
    const QRectF r = fitRect(area, picture, m_fit);
    m_picture->setPosition(r.topLeft());
    m_picture->setSize(r.size());
    m_subtitles->setPosition(QPointF(0, 0));
    m_subtitles->setSize(area.size());
    // Relayouts that leave the rectangle as it was stay silent, so bindings on pictureRect are not
    // run again.
    if (r != m_pictureRect) {
        m_pictureRect = r;
        emit pictureRectChanged();
    }
}

void QunoVideo::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    relayout();
    update();
}

void QunoVideo::itemChange(ItemChange change, const ItemChangeData &value) {
    QQuickItem::itemChange(change, value);
    // The window is null when the item leaves its scene, and that null is passed on to the
    // controller too.
    if (change == ItemSceneChange && m_controller) m_controller->setWindow(value.window);
}

QSGNode *QunoVideo::updatePaintNode(QSGNode *old, UpdatePaintNodeData *) {
    auto *node = static_cast<QSGSimpleRectNode *>(old);
    // The old node is null on the first paint and after the scene graph has released its nodes;
    // otherwise it is reused. The scene graph owns the node returned.
    if (!node) node = new QSGSimpleRectNode();
    node->setRect(boundingRect());
    node->setColor(m_fill);
    return node;
}

void QunoVideo::onApplicationState(Qt::ApplicationState state) {
    // Merely losing focus gives the inactive state, which does not pause playback.
    if (state != Qt::ApplicationSuspended && state != Qt::ApplicationHidden) return;
    if (!m_controller) return;
    auto p = m_controller->player();
    if (!p || p->disposed() || !p->state().playing) return;
    runDetached(p->pause(), QStringLiteral("video_view"));
}

