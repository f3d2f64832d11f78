#pragma once
// The theme's shadows with meaning, drawn behind a rounded box: a focused
// control, a card (dialog, toast) or focused artwork. The item takes the box's
// geometry; the blurred shadow spills outside it. Fade it with `opacity`.
// A shadow is blurred once per kind and corner radius, for a box just big
// enough to hold its corners, and drawn stretched along its straight edges:
// every shadow of a kind shares one texture, whatever its size.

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

    // What is drawn for a w × h box: `image` at `size`, stretched by
    // repeating its column `column` and its row `row` (-1: that axis is
    // drawn as it is, the image having the full size there).
    struct Patch {
        QImage image;
        QSize size;
        int column = -1;
        int row = -1;
    };
    static Patch patch(QSizeF box, qreal r, qreal blur, QColor color);

signals:
    void kindChanged();
    void radiusChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *) override;

private:
    Kind m_kind = Focus;
    qreal m_radius = 0;
};
