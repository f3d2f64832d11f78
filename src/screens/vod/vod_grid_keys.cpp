/*
 * Decides keys from where the posters lie in the scene instead of from model rows. gridKey mostly
 * returns an outcome for its caller to act on, but a page key starts a detached focus move here.
 * firstIn picks the top-left poster, which focusFirstAfterFrame focuses once a frame has passed.
 */
#include "screens/vod/vod_grid_keys.h"

#include "base/tasks.h"
#include "ui/kit/after_frame.h"
#include "ui/kit/focus_mover.h"
#include "ui/kit/focusable.h"
#include "ui/kit/page_focus.h"

#include <QKeyEvent>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

namespace {
bool inside(const QQuickItem *item, const QQuickItem *root) {
    for (const QQuickItem *p = item; p; p = p->parentItem())
        if (p == root) return true;
    return false;
}
QRectF sceneRect(const QQuickItem *item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }
} // namespace

namespace vodkeys {
Outcome gridKey(QQuickItem *grid, int key, bool scrolled) {
    if (!grid || !grid->window()) return pass;
    QQuickWindow *window = grid->window();
    Focusable *current = Focusable::around(window->activeFocusItem());
    if (!current || !inside(current, grid)) return pass;
    const QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    if (const int step = pageKeyStep(&press)) {
        runDetached(pageFocus(grid, step > 0), QStringLiteral("grid page"));
        return handled;
    }
    if (key != Qt::Key_Right && key != Qt::Key_Up) return pass;
    const QRectF r = sceneRect(current);
    for (QQuickItem *item : FocusMover::focusables(grid)) {
        if (item == current) continue;
        const QRectF c = sceneRect(item);
        // A neighbour must overlap the current poster vertically and start at its right edge, give
        // or take 1 pixel: if the current one ends at x 300, a poster starting at 299 counts.
        if (key == Qt::Key_Right && c.left() >= r.right() - 1 && c.top() < r.bottom() && c.bottom() > r.top())
            return pass;
        if (key == Qt::Key_Up && c.bottom() <= r.top() + 1) return pass;
    }
    if (key == Qt::Key_Right) return handled;  // the end of a row
    // Nothing was found above, but only an unscrolled grid takes that as the top row; otherwise Up
    // stays with normal traversal.
    return scrolled ? pass : toChips;
}

QQuickItem *firstIn(QQuickItem *grid) {
    if (!grid) return nullptr;
    QQuickItem *best = nullptr;
    QPointF at;
    for (QQuickItem *item : FocusMover::focusables(grid)) {
        if (item->width() <= 0 || item->height() <= 0) continue;
        const QPointF p = item->mapToScene(QPointF(0, 0));
        // The 1 pixel tolerance keeps fractional layout offsets from splitting a row: (0, 11.2)
        // beats (200, 10.6) because x decides.
        if (!best || p.y() < at.y() - 1 || (std::abs(p.y() - at.y()) <= 1 && p.x() < at.x())) {
            best = item;
            at = p;
        }
    }
    return best;
}
} // namespace vodkeys

VodGridKeys *VodGridKeys::create(QQmlEngine *, QJSEngine *) { return new VodGridKeys; }

void VodGridKeys::focusFirstAfterFrame(QQuickItem *grid) const {
    if (!grid) return;
    // The grid may be destroyed before the frame comes; the pointer is then null and firstIn
    // returns none.
    QPointer<QQuickItem> g(grid);
    afterFrame(grid, [g] {
        if (QQuickItem *first = vodkeys::firstIn(g)) first->forceActiveFocus(Qt::OtherFocusReason);
    });
}

void VodGridKeys::focusAfterFrame(QQuickItem *item) const {
    if (!item) return;
    QPointer<QQuickItem> i(item);
    afterFrame(item, [i] {
        if (i && i->isVisible()) i->forceActiveFocus(Qt::OtherFocusReason);
    });
}
