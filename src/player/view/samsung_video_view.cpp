/*
 * Hosts the video item that the player builds, draws subtitles over it, and tells the player about
 * fit and layout by commands. The setters update local state and then call build(), which needs a
 * player and sends through send(). Commands run detached, so each one holds its own reference to
 * the player until it finishes.
 */
#include "player/view/samsung_video_view.h"

#include "base/clock.h"
#include "base/tasks.h"
#include "player/view/subtitle_layer.h"

SamsungVideoView::SamsungVideoView(QQuickItem *parent) : QQuickItem(parent) {
    // This item paints nothing itself; the video item and the subtitle layer are its children.
    setFlag(ItemHasContents, false);
    setActiveFocusOnTab(false);
    m_subtitles = new SubtitleLayer(this);
    m_subtitles->setZ(1);
    m_subtitles->setPixelSize(36);
}

SamsungVideoView::~SamsungVideoView() = default;

QString SamsungVideoView::fitName(VideoFit fit) {
    switch (fit) {
    case VideoFit::Zoom: return QStringLiteral("cover");
    case VideoFit::Stretch: return QStringLiteral("fill");
    case VideoFit::Original: break;
    }
    return QStringLiteral("contain");
}

// isVisible() also depends on the parents, so the text is empty while an ancestor is hidden as
// well.
QString SamsungVideoView::subtitleText() const { return m_subtitles->isVisible() ? m_subtitles->text() : QString(); }

void SamsungVideoView::setPlayer(SamsungPlayer *player) {
    if (player == m_player) return;
    disconnect(m_subtitleConnection);
    // Deleted at once, before the new player builds its item. The QPointer becomes null, so with a
    // null player no video item remains.
    delete m_video;
    m_player = player;
    // A weak reference: the view alone does not keep the player alive, and send() can tell when it
    // has gone.
    m_keep = player ? player->weak_from_this() : std::weak_ptr<PlatformPlayer>();
    // Forgetting the last fit makes build() send it to the new player even if the value is the
    // same.
    m_lastFit.reset();
    m_subtitles->setLines({});
    if (player) {
        m_video = player->buildView(this);
        if (m_video) {
            m_video->setActiveFocusOnTab(false);
            m_video->setSize(size());
        }
        m_subtitles->setLines(player->state().subtitle);
        m_subtitleConnection = connect(player->stream(), &PlayerStream::subtitle, m_subtitles, &SubtitleLayer::setLines);
    }
    emit playerChanged();
    build();
}

void SamsungVideoView::setFitValue(int v) {
    const VideoFit fit = VideoFit(qBound(0, v, 2));
    if (fit != m_fit) {
        m_fit = fit;
        emit fitChanged();
    }
    // Called even when the fit is unchanged, since each build also asks for a "layout".
    build();
}

void SamsungVideoView::setSubtitlePadding(const QMarginsF &padding) {
    if (padding != m_padding) {
        m_padding = padding;
        m_subtitles->setPadding(padding);
        emit subtitlePaddingChanged();
    }
    build();
}

void SamsungVideoView::setSubtitlesShown(bool shown) {
    if (shown != m_subtitlesShown) {
        m_subtitlesShown = shown;
        m_subtitles->setVisible(shown);
        emit subtitlesShownChanged();
    }
    build();
}

void SamsungVideoView::componentComplete() {
    QQuickItem::componentComplete();
    m_complete = true;
    build();
}

void SamsungVideoView::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (m_video) m_video->setSize(newGeometry.size());
    m_subtitles->setSize(newGeometry.size());
}

void SamsungVideoView::send(const QString &name, const QVariantMap &args) {
    auto keep = m_keep.lock();
    if (!keep || !m_player) return;
    // The lambda captures nothing because its closure is destroyed while the coroutine may still
    // be suspended. The parameters are copied into the coroutine frame, which keeps the player,
    // name and arguments alive until the command ends.
    runDetached([](std::shared_ptr<PlatformPlayer> p, QString name, QVariantMap args) -> QCoro::Task<> {
        co_await static_cast<SamsungPlayer *>(p.get())->command(std::move(name), std::move(args));
    }(keep, name, args), QStringLiteral("samsung view"));
}

// One build: the fit when it changed, and "layout" once its frame is drawn.
void SamsungVideoView::build() {
    if (!m_player) return;
    const QString fit = fitName(m_fit);
    // An empty optional differs from every string, so the first build for a player always sends
    // the fit.
    if (m_lastFit != fit) {
        m_lastFit = fit;
        send(QStringLiteral("fit"), QVariantMap{{QStringLiteral("fit"), fit}});
    }
    // send() looks up the player when the callback runs, so after a switch the command goes to the
    // player set by then, or nowhere if there is none.
    Clock::get().afterNextFrame([this] { send(QStringLiteral("layout"), QVariantMap()); }, this);
}
