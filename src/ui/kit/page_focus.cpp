/*
 * Maps paging keys to a direction and walks the focus that way in a coroutine. Each pass looks up
 * the focus afresh, checks that something lies beyond it within the root, moves once and waits for
 * a frame before measuring again.
 */
#include "ui/kit/page_focus.h"

#include "base/clock.h"
#include "base/latch.h"
#include "ui/kit/focus_mover.h"
#include "ui/kit/focusable.h"

#include <QKeyEvent>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>

namespace {
bool inside(QQuickItem *item, QQuickItem *root) {
    for (QQuickItem *p = item; p; p = p->parentItem())
        if (p == root) return true;
    return false;
}
QRectF sceneRect(QQuickItem *item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }
} // namespace

int pageKeyStep(const QKeyEvent *event) {
    if (!event || event->type() != QEvent::KeyPress) return 0;
    switch (event->key()) {
    case Qt::Key_PageUp: case Qt::Key_ChannelUp: return -1;
    case Qt::Key_PageDown: case Qt::Key_ChannelDown: return 1;
    default: return 0;
    }
}

QCoro::Task<> pageFocus(QQuickItem *node, bool down) {
    QPointer<QQuickItem> root(node);
    for (int i = 0; i < 3; ++i) {
        if (!root || !root->window()) co_return;
        QQuickWindow *window = root->window();
        Focusable *current = Focusable::around(window->activeFocusItem());
        if (!current || !inside(current, root)) co_return;
        const QRectF r = sceneRect(current);
        bool beyond = false;
        for (QQuickItem *item : FocusMover::focusables(root)) {
            if (item == current) continue;
            const QRectF c = sceneRect(item);
            // Rows may overlap by one pixel: with the focused bottom at 200, a top of 199.5 still
            // counts as beyond.
            if (down ? c.top() >= r.bottom() - 1 : c.bottom() <= r.top() + 1) {
                beyond = true;
                break;
            }
        }
        // The move below is given the window, not the root, so this stop keeps it from being asked
        // to go past the last row.
        if (!beyond) co_return;
        FocusMover::move(window, down ? FocusDir::Down : FocusDir::Up);
        auto frame = std::make_shared<Latch>();
        Clock::get().afterNextFrame([frame] { frame->set(); });
        // Asks for a frame so that the wait ends even when nothing else is redrawing.
        window->update();
        co_await *frame;
    }
}
