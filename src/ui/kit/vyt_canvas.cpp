/*
 * Gives each child the logical screen size and scales it to the canvas. relayout() works out both
 * from the item's size and the environment flag, then emits layoutChanged, and the handler
 * connected in the constructor places the children again.
 */
#include "ui/kit/vyt_canvas.h"

#include "ui/kit/vyt_env.h"

#include <QQuickWindow>

VytCanvas::VytCanvas(QQuickItem *parent) : QQuickItem(parent) {
    connect(VytEnv::notifier(), &VytEnvNotifier::changed, this, &VytCanvas::relayout);
    connect(this, &VytCanvas::layoutChanged, this, [this] {
        for (QQuickItem *child : childItems()) place(child);
    });
}

qreal VytCanvas::scaleFor(QSizeF screen) {
    // The smaller ratio wins: 1280×720 gives about 0.67, while 960×400 gives 0.37, which is raised
    // to 0.5.
    const qreal s = qMin(screen.width() / 1920.0, screen.height() / 1080.0);
    return qBound<qreal>(0.5, s, 2.0);
}

bool VytCanvas::phonePortrait(const QQuickItem *item) {
    for (const QQuickItem *p = item; p; p = p->parentItem())
        if (auto canvas = qobject_cast<const VytCanvas *>(p)) return canvas->phonePortrait();
    // With no canvas above, the window's width decides; without a window, 1920 rules out phone
    // portrait.
    const qreal w = item && item->window() ? item->window()->width() : 1920;
    return phonePortraitFor(VytEnv::of(item), w);
}

bool VytCanvas::phonePortrait() const { return phonePortraitFor(VytEnv::of(this), m_logical.width()); }

void VytCanvas::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) relayout();
}

void VytCanvas::itemChange(ItemChange change, const ItemChangeData &value) {
    QQuickItem::itemChange(change, value);
    // Children added during creation wait for componentComplete(), whose relayout() places them.
    if (change == ItemChildAddedChange && isComponentComplete()) place(value.item);
    if (change == ItemParentHasChanged) relayout();
}

void VytCanvas::componentComplete() {
    QQuickItem::componentComplete();
    relayout();
}

void VytCanvas::relayout() {
    const QSizeF screen = size();
    const bool tv = VytEnv::of(this);
    if (passesThrough(tv, screen.width())) {
        m_scale = 1;
        m_logical = screen;
    } else {
        m_scale = scaleFor(screen);
        // Logical size times scale gives back the real size: 1280×800 at 2/3 is laid out as
        // 1920×1200.
        m_logical = QSizeF(screen.width() / m_scale, screen.height() / m_scale);
    }
    emit layoutChanged();
}

void VytCanvas::place(QQuickItem *child) {
    if (!child) return;
    // Qt scales around the centre by default, which would move the child away from the canvas
    // corner.
    child->setTransformOrigin(QQuickItem::TopLeft);
    child->setPosition({0, 0});
    child->setSize(m_logical);
    child->setScale(m_scale);
}
