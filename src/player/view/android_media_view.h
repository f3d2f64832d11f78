#pragma once
// The Android back end's view. While the player has a fallback video output it
// shows a QunoVideo for it; otherwise, once the native player exists, a native
// surface of type "quno/live-video" for that player and fit, rebuilt whenever
// the native id or the full-screen flag changes. Neither takes focus or touches.

#include "player/android_media_player.h"
#include "player/video_mode.h"

#include <QMarginsF>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include "player/view/quno_video.h"

class AndroidMediaView : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AndroidMediaPlayer *player READ player WRITE setPlayer NOTIFY playerChanged)
    Q_PROPERTY(int fit READ fitValue WRITE setFitValue NOTIFY fitChanged)  // VideoFit
    Q_PROPERTY(bool fullscreen READ fullscreen WRITE setFullscreen NOTIFY fullscreenChanged)
    Q_PROPERTY(QMarginsF subtitlePadding READ subtitlePadding WRITE setSubtitlePadding NOTIFY subtitlePaddingChanged)
    Q_PROPERTY(bool subtitlesShown READ subtitlesShown WRITE setSubtitlesShown NOTIFY subtitlesShownChanged)
public:
    explicit AndroidMediaView(QQuickItem *parent = nullptr);
    ~AndroidMediaView() override;

    AndroidMediaPlayer *player() const { return m_player; }
    void setPlayer(AndroidMediaPlayer *player);
    int fitValue() const { return int(m_fit); }
    void setFitValue(int v);
    bool fullscreen() const { return m_fullscreen; }
    void setFullscreen(bool on);
    QMarginsF subtitlePadding() const { return m_padding; }
    void setSubtitlePadding(const QMarginsF &padding);
    bool subtitlesShown() const { return m_subtitlesShown; }
    void setSubtitlesShown(bool shown);

    // What shows now: the fallback's view, the native surface, or neither.
    QunoVideo *fallbackView() const { return m_fallbackView; }
    QQuickItem *surface() const { return m_surface; }
    // The platform view id of the surface, once the native view exists.
    std::optional<int> surfaceViewId() const;

signals:
    void playerChanged();
    void fitChanged();
    void fullscreenChanged();
    void subtitlePaddingChanged();
    void subtitlesShownChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void rebuild();

    QPointer<AndroidMediaPlayer> m_player;
    VideoFit m_fit = VideoFit::Original;
    bool m_fullscreen = false;
    QMarginsF m_padding;
    bool m_subtitlesShown = true;
    QPointer<QunoVideo> m_fallbackView;
    QPointer<QQuickItem> m_surface;
    std::optional<std::pair<int, bool>> m_surfaceKey;
    QList<QMetaObject::Connection> m_connections;
};
