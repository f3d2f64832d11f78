#pragma once
// The one video item both playing screens place: it shows the view of the
// keeper's back end (libmpv: QunoVideo of its video output; the television:
// SamsungVideoView; Android: AndroidMediaView) and passes the screen's fit,
// fill, subtitle padding, subtitle flag and full-screen flag on to it.

#include "player/platform_player.h"
#include "player/stream_keeper.h"
#include "player/video_mode.h"

#include <QColor>
#include <QMarginsF>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class PlayerVideo : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(StreamKeeper *keeper READ keeper WRITE setKeeper NOTIFY keeperChanged)
    Q_PROPERTY(int fit READ fitValue WRITE setFitValue NOTIFY fitChanged)  // VideoFit
    Q_PROPERTY(QColor fillColor READ fillColor WRITE setFillColor NOTIFY fillColorChanged)
    Q_PROPERTY(QMarginsF subtitlePadding READ subtitlePadding WRITE setSubtitlePadding NOTIFY subtitlePaddingChanged)
    Q_PROPERTY(bool subtitlesShown READ subtitlesShown WRITE setSubtitlesShown NOTIFY subtitlesShownChanged)
    Q_PROPERTY(bool fullscreen READ fullscreen WRITE setFullscreen NOTIFY fullscreenChanged)
public:
    explicit PlayerVideo(QQuickItem *parent = nullptr);
    ~PlayerVideo() override;

    StreamKeeper *keeper() const { return m_keeper; }
    void setKeeper(StreamKeeper *keeper);
    int fitValue() const { return int(m_fit); }
    void setFitValue(int v);
    QColor fillColor() const { return m_fill; }
    void setFillColor(const QColor &c);
    QMarginsF subtitlePadding() const { return m_padding; }
    void setSubtitlePadding(const QMarginsF &padding);
    bool subtitlesShown() const { return m_subtitlesShown; }
    void setSubtitlesShown(bool shown);
    bool fullscreen() const { return m_fullscreen; }
    void setFullscreen(bool on);

    // The view shown now (none before the keeper has a player).
    QQuickItem *view() const { return m_view; }
    PlatformPlayer::Kind shownKind() const { return m_kind; }

signals:
    void keeperChanged();
    void fitChanged();
    void fillColorChanged();
    void subtitlePaddingChanged();
    void subtitlesShownChanged();
    void fullscreenChanged();
    void viewChanged();

protected:
    // From QML the view is chosen once every property has its first value.
    void classBegin() override;
    void componentComplete() override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void choose();
    void pass();

    QPointer<StreamKeeper> m_keeper;
    QList<QMetaObject::Connection> m_connections;
    QPointer<QObject> m_backEnd;
    PlatformPlayer::Kind m_kind = PlatformPlayer::Kind::Other;
    QPointer<QQuickItem> m_view;
    VideoFit m_fit = VideoFit::Original;
    QColor m_fill = Qt::black;
    QMarginsF m_padding;
    bool m_subtitlesShown = true;
    bool m_fullscreen = false;
    bool m_complete = true;
};

// Screens hand their keeper to the view; QML never makes one.
struct StreamKeeperForeign {
    Q_GADGET
    QML_FOREIGN(StreamKeeper)
    QML_NAMED_ELEMENT(StreamKeeper)
    QML_UNCREATABLE("made by the playing screens")
};
