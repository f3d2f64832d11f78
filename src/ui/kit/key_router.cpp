/*
 * Decides what a key press does before and after the focused item sees it. safetyNet runs first:
 * it updates the input state shared through TvKeys and consumes only the few keys that must not
 * reach the item. fallback gets the presses left over and turns them into focus moves, scrolling,
 * activation or Back. Both look at the window's active focus item to choose, and both return true
 * when the key is used up.
 */
#include "ui/kit/key_router.h"

#include "ui/kit/focus_mover.h"
#include "ui/kit/focusable.h"
#include "ui/kit/route_stack.h"
#include "ui/kit/tv_keys.h"

#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QQuickWindow>

#include <optional>

namespace {
std::optional<FocusDir> arrow(int key) {
    switch (key) {
    case Qt::Key_Up: return FocusDir::Up;
    case Qt::Key_Down: return FocusDir::Down;
    case Qt::Key_Left: return FocusDir::Left;
    case Qt::Key_Right: return FocusDir::Right;
    default: return std::nullopt;
    }
}

// True when the focus is nowhere useful: on no item, on the window's root, or on an empty focus
// scope outside any tile.
bool restingOnScope(QQuickWindow *window, QQuickItem *focus) {
    if (!focus || focus == window->contentItem()) return true;
    return (focus->flags() & QQuickItem::ItemIsFocusScope) && !focus->scopedFocusItem() &&
           !Focusable::around(focus);
}

QQuickItem *flickableAround(QQuickItem *item) {
    for (QQuickItem *p = item; p; p = p->parentItem())
        if (p->inherits("QQuickFlickable")) return p;
    return nullptr;
}

// Meta+arrows scroll by a line, Page Up/Down by a page, in the list around the focus.
bool scroll(QQuickWindow *window, qreal dx, qreal dy, bool pages) {
    QQuickItem *flick = flickableAround(window->activeFocusItem());
    if (!flick) return false;
    const char *prop = dy != 0 ? "contentY" : "contentX";
    const qreal step = pages ? (dy != 0 ? flick->height() : flick->width()) : 64;
    const qreal origin = flick->property(dy != 0 ? "originY" : "originX").toReal();
    const qreal size = flick->property(dy != 0 ? "contentHeight" : "contentWidth").toReal();
    const qreal view = dy != 0 ? flick->height() : flick->width();
    const qreal now = flick->property(prop).toReal();
    // The offset is held within the content: at 580, with origin 0, size 1000 and a view of 400, a
    // line down gives 644 and is cut to 600. The qMax keeps the upper bound from falling below the
    // origin when the content is shorter than the view.
    const qreal to = qBound(origin, now + step * (dy != 0 ? dy : dx), qMax(origin, origin + size - view));
    flick->setProperty(prop, to);
    return true;
}
} // namespace

bool KeyRouter::inEditableText(QQuickItem *item) {
    for (QQuickItem *p = item; p; p = p->parentItem()) {
        // Text inputs carry this flag. A read-only one is passed over and the climb goes on; one
        // without a `readOnly` property counts as editable.
        if (!(p->flags() & QQuickItem::ItemAcceptsInputMethod)) continue;
        const QVariant ro = p->property("readOnly");
        if (!ro.isValid() || !ro.toBool()) return true;
    }
    return false;
}

bool KeyRouter::safetyNet(QQuickWindow *window, QKeyEvent *event) {
    if (event->type() != QEvent::KeyPress) return false;
    // Any key press restarts the timer, not just navigation keys.
    TvKeys::restartSinceKey();
    const int key = event->key();
    if (TvKeys::isNavKey(key)) {
        TvKeys::setModoControle(true);
        TvKeys::setMouseActive(false);
        // Forgetting the last pointer move keeps tiles that slide under a resting mouse from
        // taking the focus in Focusable::hovered.
        TvKeys::clearPointerMoved();
    }
    QQuickItem *focus = window->activeFocusItem();
    if (key == Qt::Key_Select) {
        // Outside a field Select is left alone here, so it can still reach fallback and activate
        // the tile.
        if (!inEditableText(focus)) return false;
        QGuiApplication::inputMethod()->show();
        return true;
    }
    const auto dir = arrow(key);
    if (!dir) return false;
    // Without a real starting point a direction means nothing, so any arrow goes to the first
    // focusable.
    if (restingOnScope(window, focus)) return FocusMover::focusFirst(window);
    // Up and Down leave the field before it sees them; Left and Right are left to its cursor.
    if ((*dir == FocusDir::Up || *dir == FocusDir::Down) && inEditableText(focus)) {
        FocusMover::move(window, *dir);
        return true;
    }
    return false;
}

bool KeyRouter::fallback(QQuickWindow *window, QKeyEvent *event) {
    if (event->type() != QEvent::KeyPress) return false;
    const int key = event->key();
    // Arrows and Enter on the numeric keypad carry this modifier and should count as plain keys.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    QQuickItem *focus = window->activeFocusItem();

    if (const auto dir = arrow(key)) {
        if (mods == Qt::MetaModifier) {
            const qreal dx = *dir == FocusDir::Left ? -1 : *dir == FocusDir::Right ? 1 : 0;
            const qreal dy = *dir == FocusDir::Up ? -1 : *dir == FocusDir::Down ? 1 : 0;
            return scroll(window, dx, dy, false);
        }
        if (mods != Qt::NoModifier) return false;
        // Text fields keep their arrows.
        if (inEditableText(focus)) return false;
        // The arrow counts as used whether or not there was somewhere to go.
        FocusMover::move(window, *dir);
        return true;
    }
    switch (key) {
    case Qt::Key_Return: case Qt::Key_Enter: case Qt::Key_Space: case Qt::Key_Select:
        if (mods != Qt::NoModifier) return false;
        // The focus may sit on an item inside the tile, so the tile is looked for upwards.
        if (Focusable *f = Focusable::around(focus)) {
            f->activate();
            return true;
        }
        return false;
    case Qt::Key_Tab:
        return FocusMover::step(window, !(mods & Qt::ShiftModifier));
    case Qt::Key_Backtab:
        // Qt commonly reports Shift+Tab as this key of its own, hence the fixed backward step.
        return FocusMover::step(window, false);
    case Qt::Key_PageUp: case Qt::Key_PageDown:
        return scroll(window, 0, key == Qt::Key_PageUp ? -1 : 1, true);
    case Qt::Key_Escape: case Qt::Key_Back: case Qt::Key_Backspace:
        // A held Back key acts once; Backspace in a field edits the field.
        if (event->isAutoRepeat() || mods != Qt::NoModifier) return false;
        if (key == Qt::Key_Backspace && inEditableText(focus)) return false;
        back(window);
        return true;
    default:
        return false;
    }
}

void KeyRouter::back(QQuickWindow *window) {
    // When takeBack refuses, the press does nothing, though fallback still reports it as used.
    if (!TvKeys::takeBack()) return;
    QQuickItem *focus = window ? window->activeFocusItem() : nullptr;
    RouteStack *routes = nullptr;
    // The stack nearest the focus pops first, so nested navigation unwinds from the inside; the
    // navigator held by TvKeys serves when the focus is in none.
    if (focus && focus->window()) routes = RouteStack::around(focus);
    if (!routes) routes = TvKeys::backNavigator();
    if (routes) routes->maybePop();
}
