#include "player/view/subtitle_layer.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

SubtitleLayer::SubtitleLayer(QQuickItem *parent) : QQuickPaintedItem(parent) {}

void SubtitleLayer::setLines(const QStringList &lines) {
    QStringList shown;
    for (const QString &l : lines)
        if (!l.trimmed().isEmpty()) shown << l.trimmed();
    const QString text = shown.join(QLatin1Char('\n'));
    if (text == m_text) return;
    m_text = text;
    update();
}

void SubtitleLayer::setPadding(const QMarginsF &padding) {
    if (padding == m_padding) return;
    m_padding = padding;
    update();
}

void SubtitleLayer::setPixelSize(int size) {
    if (size == m_pixelSize) return;
    m_pixelSize = size;
    update();
}

void SubtitleLayer::paint(QPainter *painter) {
    if (m_text.isEmpty()) return;
    QFont font(QStringLiteral("Bricolage"));
    font.setPixelSize(m_pixelSize);
    font.setWeight(QFont::Bold);
    painter->setFont(font);
    const QRectF area = boundingRect().marginsRemoved(m_padding);
    const QStringList lines = m_text.split(QLatin1Char('\n'));
    const qreal lineHeight = m_pixelSize * 1.35;
    qreal y = area.bottom() - lineHeight * lines.size();
    painter->setRenderHint(QPainter::TextAntialiasing);
    for (const QString &line : lines) {
        const QRectF box(area.left(), y, area.width(), lineHeight);
        // Two soft shadows (one lowered by 2 px), then the text.
        painter->setPen(QColor::fromRgba(0x73000000));
        for (const QPointF d : {QPointF(0, 2), QPointF(1, 3), QPointF(-1, 3), QPointF(0, 0), QPointF(1, 1), QPointF(-1, -1)})
            painter->drawText(box.translated(d), Qt::AlignHCenter | Qt::AlignVCenter, line);
        painter->setPen(Qt::white);
        painter->drawText(box, Qt::AlignHCenter | Qt::AlignVCenter, line);
        y += lineHeight;
    }
}
