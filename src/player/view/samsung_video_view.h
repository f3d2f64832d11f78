#pragma once
// The television back end's view: the transport's video view (never focused)
// filling the area, and the subtitle lines above it inside a padding. Each
// build sends the fit when it changed and "layout" after its frame.

#include "player/samsung_player.h"
#include "player/video_mode.h"

#include <QMarginsF>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <optional>

class SubtitleLayer;

class SamsungVideoView : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(SamsungPlayer *player READ player WRITE setPlayer NOTIFY playerChanged)
    Q_PROPERTY(int fit READ fitValue WRITE setFitValue NOTIFY fitChanged)  // VideoFit
    Q_PROPERTY(QMarginsF subtitlePadding READ subtitlePadding WRITE setSubtitlePadding NOTIFY subtitlePaddingChanged)
    Q_PROPERTY(bool subtitlesShown READ subtitlesShown WRITE setSubtitlesShown NOTIFY subtitlesShownChanged)
public:
    explicit SamsungVideoView(QQuickItem *parent = nullptr);
    ~SamsungVideoView() override;

    SamsungPlayer *player() const { return m_player; }
    void setPlayer(SamsungPlayer *player);
    int fitValue() const { return int(m_fit); }
    void setFitValue(int v);
    QMarginsF subtitlePadding() const { return m_padding; }
    void setSubtitlePadding(const QMarginsF &padding);
    bool subtitlesShown() const { return m_subtitlesShown; }
    void setSubtitlesShown(bool shown);

    // The fit name a fit is sent as: "cover", "fill", else "contain".
    static QString fitName(VideoFit fit);
    QString subtitleText() const;
    QQuickItem *videoView() const { return m_video; }

signals:
    void playerChanged();
    void fitChanged();
    void subtitlePaddingChanged();
    void subtitlesShownChanged();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void build();
    void send(const QString &name, const QVariantMap &args);

    QPointer<SamsungPlayer> m_player;
    std::weak_ptr<PlatformPlayer> m_keep;
    VideoFit m_fit = VideoFit::Original;
    std::optional<QString> m_lastFit;
    QMarginsF m_padding;
    bool m_subtitlesShown = true;
    QPointer<QQuickItem> m_video;
    SubtitleLayer *m_subtitles = nullptr;
    QMetaObject::Connection m_subtitleConnection;
    bool m_complete = false;
};
