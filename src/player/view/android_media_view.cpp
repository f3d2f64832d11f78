/*
 * Shows an Android player's picture through one of two child items: a platform surface for the
 * native player, or a QunoVideo when the player offers a fallback controller. The setters and the
 * player's signals all lead to rebuild(), which picks the child from the current state and keeps,
 * updates or replaces it. The surface gets its view id asynchronously, so it can be resized, given
 * another fit or deleted before that id arrives.
 */
#include "player/view/android_media_view.h"

#include "base/tasks.h"
#include "player/arg_map.h"
#include "player/method_channel.h"
#include "player/view/quno_video.h"
#include "player/view/samsung_video_view.h"

namespace {
// The native video surface of one native player: made as a platform view with
// {"id", "fit"}; once it exists, and whenever the fit changes, it tells the
// native player which surface shows it ("fit" on "quno/live", not awaited).
class Surface final : public QQuickItem {
public:
    Surface(int nativeId, QString fit, QQuickItem *parent) : QQuickItem(parent), m_id(nativeId), m_fit(std::move(fit)) {
        setAcceptedMouseButtons(Qt::NoButton);
        setAcceptTouchEvents(false);
        setAcceptHoverEvents(false);
        setActiveFocusOnTab(false);
        setObjectName(QStringLiteral("android-surface"));
        // Started last, when the item is set up, and given copies of the id and fit because the
        // item may be deleted while the view is being created.
        runDetached(create(this, m_id, m_fit), QStringLiteral("android surface"));
    }
    ~Surface() override {
        // Without an id yet there is nothing to dispose; create() then finds the item gone and
        // disposes of the view itself.
        if (m_viewId) ChannelMessenger::get().disposeView(*m_viewId);
    }

    void setFit(const QString &fit) {
        if (fit == m_fit) return;
        m_fit = fit;
        // Before the id arrives the fit is only stored. create() sends m_fit as it is then, so a
        // change made during the wait isn't lost.
        if (m_viewId) sendFit();
    }
    std::optional<int> viewId() const { return m_viewId; }

private:
    static QCoro::Task<> create(Surface *self, int id, QString fit) {
        QPointer<Surface> alive(self);
        const QVariantMap args = argMap(QStringLiteral("id"), id, QStringLiteral("fit"), fit);
        int viewId = 0;
        try {
            viewId = co_await ChannelMessenger::get().createView(kLiveVideoView, args);
        } catch (...) {
            // A failed creation leaves the item without a view id, and later fit changes then send
            // nothing.
            co_return;
        }
        if (!alive) {
            ChannelMessenger::get().disposeView(viewId);
            co_return;
        }
        alive->m_viewId = viewId;
        alive->sendFit();
    }
    // Needs m_viewId to be set; both callers make sure of it.
    void sendFit() {
        const QVariantMap args =
            argMap(QStringLiteral("id"), m_id, QStringLiteral("surfaceId"), *m_viewId, QStringLiteral("fit"), m_fit);
        runDetached(
            [](QVariantMap args) -> QCoro::Task<> {
                try {
                    co_await MethodChannel(kLiveChannel).invoke(QStringLiteral("fit"), args);
                } catch (...) {
                }
            }(args),
            QStringLiteral("android surface"));
    }

    int m_id;
    QString m_fit;
    std::optional<int> m_viewId;
};
} // namespace

AndroidMediaView::AndroidMediaView(QQuickItem *parent) : QQuickItem(parent) {
    setActiveFocusOnTab(false);
    setAcceptedMouseButtons(Qt::NoButton);
}

AndroidMediaView::~AndroidMediaView() = default;

std::optional<int> AndroidMediaView::surfaceViewId() const {
    if (!m_surface) return std::nullopt;
    // The cast holds because rebuild() puts nothing but a Surface into m_surface. The result is
    // also empty while the platform view is still being created.
    return static_cast<Surface *>(m_surface.data())->viewId();
}

void AndroidMediaView::setPlayer(AndroidMediaPlayer *player) {
    if (player == m_player) return;
    // Without this a former player could still trigger rebuilds.
    for (const auto &c : std::as_const(m_connections)) disconnect(c);
    m_connections.clear();
    m_player = player;
    if (player) {
        m_connections.append(connect(player, &AndroidMediaPlayer::nativeIdChanged, this, &AndroidMediaView::rebuild));
        m_connections.append(
            connect(player, &AndroidMediaPlayer::fallbackControllerChanged, this, &AndroidMediaView::rebuild));
        m_connections.append(connect(player, &QObject::destroyed, this, &AndroidMediaView::rebuild));
    }
    emit playerChanged();
    rebuild();
}

void AndroidMediaView::setFitValue(int v) {
    // Held within the enum's range: -1 becomes Original (0) and 7 becomes Stretch (2).
    const VideoFit fit = VideoFit(qBound(0, v, 2));
    if (fit == m_fit) return;
    m_fit = fit;
    emit fitChanged();
    rebuild();
}

void AndroidMediaView::setFullscreen(bool on) {
    if (on == m_fullscreen) return;
    m_fullscreen = on;
    emit fullscreenChanged();
    rebuild();
}

void AndroidMediaView::setSubtitlePadding(const QMarginsF &padding) {
    if (padding == m_padding) return;
    m_padding = padding;
    emit subtitlePaddingChanged();
    // Only the fallback view uses the padding. With a native surface, rebuild() finds the same key
    // and fit and changes nothing.
    rebuild();
}

void AndroidMediaView::setSubtitlesShown(bool shown) {
    if (shown == m_subtitlesShown) return;
    m_subtitlesShown = shown;
    emit subtitlesShownChanged();
    rebuild();
}

void AndroidMediaView::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // The children don't follow this item's size by themselves, so each resize is passed on.
    if (m_fallbackView) m_fallbackView->setSize(newGeometry.size());
    if (m_surface) m_surface->setSize(newGeometry.size());
}

void AndroidMediaView::rebuild() {
    VideoOutput *controller = m_player ? m_player->fallbackController() : nullptr;
    // A fallback controller wins over a native id, and the native surface is deleted, which also
    // disposes of its platform view.
    if (controller) {
        delete m_surface;
        m_surfaceKey.reset();
        if (!m_fallbackView) {
            // Made once and kept while a fallback controller is present; a changed controller, fit
            // or padding is set on the same item.
            m_fallbackView = new QunoVideo(this);
            m_fallbackView->setEnabled(false);  // neither focus nor touches
            m_fallbackView->setFillColor(Qt::black);
        }
        m_fallbackView->setSize(size());
        m_fallbackView->setController(controller);
        m_fallbackView->setFit(m_fit);
        m_fallbackView->setSubtitlePadding(m_padding);
        m_fallbackView->setSubtitlesShown(m_subtitlesShown);
        return;
    }
    delete m_fallbackView;
    const std::optional<int> id = m_player ? m_player->nativeId() : std::nullopt;
    if (!id) {
        delete m_surface;
        m_surfaceKey.reset();
        return;
    }
    // The surface belongs to a player id and a fullscreen state. Going from (3, false) to (3,
    // true) makes a new one, while a mere fit change keeps it and only sends the new fit.
    const auto key = std::make_pair(*id, m_fullscreen);
    const QString fit = SamsungVideoView::fitName(m_fit);
    if (m_surface && m_surfaceKey == key) {
        static_cast<Surface *>(m_surface.data())->setFit(fit);
        return;
    }
    delete m_surface;
    m_surfaceKey = key;
    m_surface = new Surface(*id, fit, this);
    m_surface->setSize(size());
}
