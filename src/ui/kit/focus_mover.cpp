/*
 * Moves the focus by listing the usable elements under the top route, choosing one and forcing the
 * active focus onto it. Arrow moves first try to retrace the last move, then choose by geometry,
 * and scroll a surrounding list when no tile is in line. Stepping ignores geometry between tiles
 * and walks the reading order, wrapping at both ends. The move history is one object shared by all
 * windows.
 */
#include "ui/kit/focus_mover.h"

#include "ui/kit/focusable.h"
#include "ui/kit/route_stack.h"

#include <QQuickWindow>

#include <algorithm>

namespace {
QRectF sceneRect(QQuickItem *item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); }

void collect(QQuickItem *item, QList<QQuickItem *> &out) {
    // A hidden or disabled item shuts out its whole subtree, whereas a focusable without size is
    // skipped but its children are still visited.
    if (!item->isVisible() || !item->isEnabled()) return;
    if (auto f = qobject_cast<Focusable *>(item); f && f->width() > 0 && f->height() > 0) out.append(f);
    for (QQuickItem *child : item->childItems()) collect(child, out);
}

// Lists build only the tiles near their viewport: when nothing lies beyond
// the focused tile, move the list around it one tile on so the next tile
// exists, and let the caller look again.
bool nudgeList(QQuickItem *current, FocusDir dir) {
    const bool vertical = dir == FocusDir::Up || dir == FocusDir::Down;
    const qreal sign = (dir == FocusDir::Down || dir == FocusDir::Right) ? 1 : -1;
    // Climbs from the tile outwards, so when an inner list cannot move that way, an outer one with
    // the same axis gets its turn.
    for (QQuickItem *p = current->parentItem(); p; p = p->parentItem()) {
        if (!p->inherits("QQuickFlickable")) continue;
        const char *prop = vertical ? "contentY" : "contentX";
        const qreal view = vertical ? p->height() : p->width();
        const qreal min = p->property(vertical ? "originY" : "originX").toReal();
        const qreal max = min + p->property(vertical ? "contentHeight" : "contentWidth").toReal() - view;
        const qreal now = p->property(prop).toReal();
        // With tile height 200, position 100, origin 0, content 1000 and view 600, Down gives 300
        // within the limit of 400. Content shorter than the view makes max fall below min, and
        // qMax then pins the position to min.
        const qreal to = qBound(min, now + sign * (vertical ? current->height() : current->width()), qMax(min, max));
        if (qAbs(to - now) < 0.5) continue;
        p->setProperty(prop, to);
        return true;
    }
    return false;
}

bool take(QQuickItem *item) {
    if (!item) return false;
    item->forceActiveFocus(Qt::OtherFocusReason);
    // Read back from the item, so callers learn whether the focus really arrived.
    return item->hasActiveFocus();
}
} // namespace

FocusHistory &FocusMover::history() {
    static FocusHistory h;
    return h;
}

QQuickItem *FocusMover::scope(QQuickWindow *window) {
    if (!window) return nullptr;
    if (RouteStack *routes = RouteStack::of(window))
        if (QQuickItem *top = routes->topItem()) return top;
    return window->contentItem();
}

QList<QQuickItem *> FocusMover::focusables(QQuickItem *root) {
    QList<QQuickItem *> out;
    if (root) collect(root, out);
    // Tiles that compare as equal keep their order in the item tree.
    std::stable_sort(out.begin(), out.end(),
                     [](QQuickItem *a, QQuickItem *b) { return readsBefore(sceneRect(a), sceneRect(b)); });
    return out;
}

bool FocusMover::move(QQuickWindow *window, FocusDir dir) {
    QQuickItem *root = scope(window);
    QQuickItem *current = Focusable::around(window ? window->activeFocusItem() : nullptr);
    if (!root || !current) return false;
    const QList<QQuickItem *> all = focusables(root);
    // The focused tile may lie outside the scope, for instance under a route opened over it; the
    // direction is then ignored.
    if (!all.contains(current)) return focusFirstIn(root);
    // Retracing comes before geometry so that Right then Left returns to the same tile even if
    // another lies closer. A remembered tile now hidden, disabled or out of scope is passed over.
    if (auto *back = qobject_cast<QQuickItem *>(history().reverse(current, dir)); back && all.contains(back))
        return take(back);
    auto pick = [&](const QList<QQuickItem *> &items) -> QQuickItem * {
        QList<QQuickItem *> others;
        QList<QRectF> rects;
        for (QQuickItem *item : items) {
            if (item == current) continue;
            others.append(item);
            rects.append(sceneRect(item));
        }
        const int i = pickFocus(sceneRect(current), rects, dir);
        return i < 0 ? nullptr : others[i];
    };
    // A tile out of line is only a fallback: the list is scrolled and the focusables collected
    // afresh, as new tiles are not in the old list. If that search finds nothing, the first choice
    // stands.
    QQuickItem *next = pick(all);
    // A tile in line may still be unbuilt beyond the edge of the list.
    if (!(next && inLine(sceneRect(current), sceneRect(next), dir)) && nudgeList(current, dir))
        if (QQuickItem *built = pick(focusables(root))) next = built;
    if (!next) return false;
    history().record(current, next, dir);
    return take(next);
}

bool FocusMover::step(QQuickWindow *window, bool forward) {
    QQuickItem *root = scope(window);
    const QList<QQuickItem *> all = focusables(root);
    if (all.isEmpty()) return false;
    // A null window has a null scope and an empty list, so it has already returned above.
    Focusable *current = Focusable::around(window->activeFocusItem());
    int i = current ? int(all.indexOf(current)) : -1;
    if (i < 0) return take(forward ? all.first() : all.last());
    // Going back adds size - 1 to avoid a negative remainder: with five items, index 0 becomes (0
    // + 4) % 5 = 4.
    i = (i + (forward ? 1 : all.size() - 1)) % all.size();
    return take(all[i]);
}

bool FocusMover::focusFirst(QQuickWindow *window) { return focusFirstIn(scope(window)); }

bool FocusMover::focusFirstIn(QQuickItem *root) {
    const QList<QQuickItem *> all = focusables(root);
    return !all.isEmpty() && take(all.first());
}

bool FocusMover::focusNearestIn(QQuickItem *root, const QRectF &place) {
    QQuickItem *best = nullptr;
    qreal bestDistance = 0;
    for (QQuickItem *item : focusables(root)) {
        const QPointF d = sceneRect(item).center() - place.center();
        // The squared distance ranks the same as the real one, so no root is needed.
        const qreal distance = d.x() * d.x() + d.y() * d.y();
        if (!best || distance < bestDistance) {
            best = item;
            bestDistance = distance;
        }
    }
    return take(best);
}
