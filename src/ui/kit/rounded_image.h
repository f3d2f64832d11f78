#pragma once
// Draws the picture of an Image item with rounded corners, laid out as the
// artwork asks (cover or contain, aligned), without an offscreen pass. The
// Image stays in the scene, transparent, and keeps loading and caching.

#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QSGTextureProvider;

class RoundedImage : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem *source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    Q_PROPERTY(bool cover READ cover WRITE setCover NOTIFY coverChanged)
    Q_PROPERTY(int alignment READ alignment WRITE setAlignment NOTIFY alignmentChanged)
    // The picture on show fills the item and has no alpha channel: what is
    // beneath it can't be seen, so it need not be drawn. Learnt as the
    // picture is drawn, a frame after it arrives.
    Q_PROPERTY(bool opaque READ opaque NOTIFY opaqueChanged)
public:
    explicit RoundedImage(QQuickItem *parent = nullptr);

    QQuickItem *source() const { return m_source; }
    void setSource(QQuickItem *source);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    bool cover() const { return m_cover; }
    void setCover(bool cover);
    int alignment() const { return m_alignment; }
    void setAlignment(int alignment);
    bool opaque() const { return m_opaque; }

    // Where a picture of `picture` size goes in `box`, and which part of it
    // (in 0..1 of the picture) is shown there.
    struct Placement {
        QRectF target;
        QRectF part;
    };
    static Placement place(QSizeF box, QSizeF picture, bool cover, Qt::Alignment alignment);

signals:
    void sourceChanged();
    void radiusChanged();
    void coverChanged();
    void alignmentChanged();
    void opaqueChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    // From the render thread: applied on the item's own thread.
    void noteOpaque(bool opaque);

    QPointer<QQuickItem> m_source;
    QPointer<QSGTextureProvider> m_provider;
    qreal m_radius = 0;
    bool m_cover = true;
    int m_alignment = Qt::AlignCenter;
    bool m_opaque = false;
    bool m_drawnOpaque = false;  // render thread's side
};
