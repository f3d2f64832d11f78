#pragma once
// The spinner's picture: a faint full circle and a quarter arc from twelve
// o'clock over it. Painted once per stroke, colour or size; V2Spinner turns it.

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

class SpinnerArc : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal stroke READ stroke WRITE setStroke NOTIFY strokeChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
public:
    explicit SpinnerArc(QQuickItem *parent = nullptr);

    qreal stroke() const { return m_stroke; }
    void setStroke(qreal stroke);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);

    void paint(QPainter *painter) override;

signals:
    void strokeChanged();
    void colorChanged();

private:
    qreal m_stroke = 4;
    QColor m_color = QColor::fromRgba(0xFFFFE000);
};
