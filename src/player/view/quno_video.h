#pragma once
// The desktop engine's video view: fills its area with the fill colour, shows the
// picture centred with the chosen fit (contain, cover, fill) clipped to the area,
// and the subtitles above it inside a padding. Pauses a playing player when the
// application goes to the background; never resumes it.

#include "player/video_mode.h"
#include "player/video_output.h"

#include <QColor>
#include <QMarginsF>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class VideoPicture;
class SubtitleLayer;

class QunoVideo : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(VideoOutput *controller READ controller WRITE setController NOTIFY controllerChanged)
    Q_PROPERTY(int fit READ fitValue WRITE setFitValue NOTIFY fitChanged)  // VideoFit
    Q_PROPERTY(QColor fillColor READ fillColor WRITE setFillColor NOTIFY fillColorChanged)
    Q_PROPERTY(QMarginsF subtitlePadding READ subtitlePadding WRITE setSubtitlePadding NOTIFY subtitlePaddingChanged)
    Q_PROPERTY(bool subtitlesShown READ subtitlesShown WRITE setSubtitlesShown NOTIFY subtitlesShownChanged)
    Q_PROPERTY(QRectF pictureRect READ pictureRect NOTIFY pictureRectChanged)
public:
    explicit QunoVideo(QQuickItem *parent = nullptr);
    ~QunoVideo() override;

    VideoOutput *controller() const { return m_controller; }
    void setController(VideoOutput *controller);
    VideoFit fit() const { return m_fit; }
    void setFit(VideoFit fit);
    int fitValue() const { return int(m_fit); }
    void setFitValue(int v) { setFit(VideoFit(qBound(0, v, 2))); }
    QColor fillColor() const { return m_fill; }
    void setFillColor(const QColor &c);
    QMarginsF subtitlePadding() const { return m_padding; }
    void setSubtitlePadding(const QMarginsF &padding);
    bool subtitlesShown() const { return m_subtitlesShown; }
    void setSubtitlesShown(bool shown);
    // Where the picture is drawn, in item coordinates (may reach past the item with cover).
    QRectF pictureRect() const { return m_pictureRect; }
    // The padding the subtitles use now (applied after the frame that changed it).
    QMarginsF appliedSubtitlePadding() const { return m_appliedPadding; }

    static QRectF fitRect(const QRectF &area, const QSizeF &picture, VideoFit fit);

signals:
    void controllerChanged();
    void fitChanged();
    void fillColorChanged();
    void subtitlePaddingChanged();
    void subtitlesShownChanged();
    void pictureRectChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    void relayout();
    void onApplicationState(Qt::ApplicationState state);

    QPointer<VideoOutput> m_controller;
    VideoFit m_fit = VideoFit::Original;
    QColor m_fill = Qt::black;
    QMarginsF m_padding;
    QMarginsF m_appliedPadding;
    bool m_subtitlesShown = true;
    QRectF m_pictureRect;
    VideoPicture *m_picture = nullptr;
    SubtitleLayer *m_subtitles = nullptr;
    QMetaObject::Connection m_sizeConnection;
    QMetaObject::Connection m_subtitleConnection;
};

// Views get the output from tunedController; they never make one.
struct VideoOutputForeign {
    Q_GADGET
    QML_FOREIGN(VideoOutput)
    QML_NAMED_ELEMENT(VideoOutput)
    QML_UNCREATABLE("made by tunedController")
};
