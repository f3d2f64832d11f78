/*
 * Places visible children left to right and starts a new line when the next one would pass the
 * item's own width. Changes to spacing, width or children request a polish, so several of them
 * share one layout() before the next frame, while component completion lays out at once. The
 * result sets the implicit size.
 */
#include "ui/kit/wrap_line.h"

#include <QList>

WrapLine::WrapLine(QQuickItem *parent) : QQuickItem(parent) {}

void WrapLine::setSpacing(qreal spacing) {
    if (qFuzzyCompare(spacing, m_spacing)) return;
    m_spacing = spacing;
    polish();
    emit spacingChanged();
}

void WrapLine::setRunSpacing(qreal spacing) {
    if (qFuzzyCompare(spacing, m_runSpacing)) return;
    m_runSpacing = spacing;
    polish();
    emit runSpacingChanged();
}

void WrapLine::watch(QQuickItem *child) {
    connect(child, &QQuickItem::widthChanged, this, &QQuickItem::polish);
    connect(child, &QQuickItem::heightChanged, this, &QQuickItem::polish);
    connect(child, &QQuickItem::visibleChanged, this, &QQuickItem::polish);
}

void WrapLine::itemChange(ItemChange change, const ItemChangeData &value) {
    QQuickItem::itemChange(change, value);
    if (change == ItemChildAddedChange) {
        watch(value.item);
        polish();
    } else if (change == ItemChildRemovedChange) {
        // Drops the links made by watch(), so a child that moved elsewhere no longer triggers
        // layouts here.
        disconnect(value.item, nullptr, this, nullptr);
        polish();
    }
}

void WrapLine::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (!qFuzzyCompare(newGeometry.width(), oldGeometry.width())) polish();
}

void WrapLine::componentComplete() {
    QQuickItem::componentComplete();
    layout();
}

void WrapLine::updatePolish() { layout(); }

void WrapLine::layout() {
    // Moving children can run bindings that call layout() again; the nested call is dropped.
    if (m_laying) return;
    m_laying = true;
    // Without a width of its own the line never wraps.
    const qreal room = widthValid() ? width() : qInf();
    QList<QQuickItem *> line;
    qreal x = 0, top = 0, lineHeight = 0, widest = 0;
    // Runs once a line is complete, since centring needs its final lineHeight.
    auto place = [&] {
        for (QQuickItem *item : line) item->setY(top + (lineHeight - item->height()) / 2);
    };
    for (QQuickItem *item : childItems()) {
        if (!item->isVisible()) continue;
        const qreal w = item->width();
        // With room 100 and spacing 10, widths 40, 40 and 30 go to x 0, x 50 and then a new line,
        // as 90 + 10 + 30 exceeds 100. The first item of a line stays there even if it is too
        // wide.
        if (!line.isEmpty() && x + m_spacing + w > room) {
            place();
            top += lineHeight + m_runSpacing;
            line.clear();
            x = 0;
            lineHeight = 0;
        }
        if (!line.isEmpty()) x += m_spacing;
        item->setX(x);
        x += w;
        widest = qMax(widest, x);
        lineHeight = qMax(lineHeight, item->height());
        line.append(item);
    }
    place();
    setImplicitSize(widest, line.isEmpty() ? 0 : top + lineHeight);
    m_laying = false;
}
