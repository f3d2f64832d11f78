/*
 * Paints a ring and a quarter arc with one pen, and asks for a repaint only when the stroke or
 * colour really changes.
 */
#include "ui/kit/spinner_arc.h"

#include "ui/kit/theme.h"

#include <QPainter>

SpinnerArc::SpinnerArc(QQuickItem *parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void SpinnerArc::setStroke(qreal stroke) {
    if (qFuzzyCompare(stroke, m_stroke)) return;
    m_stroke = stroke;
    update();
    emit strokeChanged();
}

void SpinnerArc::setColor(const QColor &color) {
    if (color == m_color) return;
    m_color = color;
    update();
    emit colorChanged();
}

void SpinnerArc::paint(QPainter *painter) {
    // A pen is centred on its path, so half of it would fall outside the item: size 40 with stroke
    // 4 leaves a 36 wide rectangle.
    const qreal half = m_stroke / 2;
    const QRectF r = boundingRect().adjusted(half, half, -half, -half);
    if (r.width() <= 0 || r.height() <= 0) return;
    painter->setRenderHint(QPainter::Antialiasing);
    QPen pen(C::w(0.12), m_stroke);
    pen.setCapStyle(Qt::FlatCap);
    painter->setPen(pen);
    painter->drawEllipse(r);
    // The arc starts at 90 degrees, twelve o'clock, and its negative span runs clockwise to three.
    pen.setColor(m_color);
    painter->setPen(pen);
    // Qt angles run counter-clockwise from three o'clock, in 1/16 degree.
    painter->drawArc(r, 90 * 16, -90 * 16);
}
