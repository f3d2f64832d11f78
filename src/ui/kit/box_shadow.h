#pragma once
// The theme's shadows with meaning, drawn behind a rounded box: a focused
// control, a card (dialog, toast) or focused artwork. The item takes the box's
// geometry; the blurred shadow spills outside it. Fade it with `opacity`.

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class BoxShadow : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Kind kind READ kind WRITE setKind NOTIFY kindChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
public:
    enum Kind { Focus, Card, Art };
    Q_ENUM(Kind)

    explicit BoxShadow(QQuickItem *parent = nullptr);

    Kind kind() const { return m_kind; }
    void setKind(Kind kind);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);

    // The shadow of a w × h box with corner radius r blurred by `blur` (the
    // blur radius, twice the deviation), in `color`; the box sits at
    // (pad, pad) of the image, pad = padFor(blur).
    static QImage render(QSizeF box, qreal r, qreal blur, QColor color);
    static int padFor(qreal blur);

signals:
    void kindChanged();
    void radiusChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    void relayout();

    Kind m_kind = Focus;
    qreal m_radius = 0;
    QQuickItem *m_painter;
};
