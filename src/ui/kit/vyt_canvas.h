#pragma once
// The canvas every screen is laid out on: a 1920×1080 design scaled to the
// window. Its children see the logical screen size; a phone held upright
// (narrower than 600 outside a television) lays out unscaled.

#include <QQuickItem>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

class VytCanvas : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal canvasScale READ canvasScale NOTIFY layoutChanged)
    Q_PROPERTY(qreal logicalWidth READ logicalWidth NOTIFY layoutChanged)
    Q_PROPERTY(qreal logicalHeight READ logicalHeight NOTIFY layoutChanged)
    Q_PROPERTY(bool phonePortrait READ phonePortrait NOTIFY layoutChanged)
    Q_PROPERTY(qreal contentLeft READ contentLeft NOTIFY layoutChanged)
    Q_PROPERTY(qreal contentRight READ contentRight NOTIFY layoutChanged)
public:
    explicit VytCanvas(QQuickItem *parent = nullptr);

    // min(w / 1920, h / 1080) clamped to 0.5 .. 2.0.
    static qreal scaleFor(QSizeF screen);
    // Whether a screen of this width is laid out unscaled (phone portrait).
    static bool passesThrough(bool isTv, qreal width) { return !isTv && width < 600; }
    static bool phonePortraitFor(bool isTv, qreal seenWidth) { return !isTv && seenWidth < 600; }
    static qreal contentLeftFor(bool phone) { return phone ? 16 : 180; }
    static qreal contentRightFor(bool phone) { return phone ? 16 : 96; }

    // For a view: the flag and margins from the nearest canvas above it.
    static bool phonePortrait(const QQuickItem *item);
    static qreal contentLeft(const QQuickItem *item) { return contentLeftFor(phonePortrait(item)); }
    static qreal contentRight(const QQuickItem *item) { return contentRightFor(phonePortrait(item)); }

    qreal canvasScale() const { return m_scale; }
    qreal logicalWidth() const { return m_logical.width(); }
    qreal logicalHeight() const { return m_logical.height(); }
    bool phonePortrait() const;
    qreal contentLeft() const { return contentLeftFor(phonePortrait()); }
    qreal contentRight() const { return contentRightFor(phonePortrait()); }

signals:
    void layoutChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void componentComplete() override;

private:
    void relayout();
    void place(QQuickItem *child);

    qreal m_scale = 1;
    QSizeF m_logical;
};
