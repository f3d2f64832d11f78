/*
 * Follows the window's active focus and keeps two things: the last focused item outside the stage,
 * and whether the focus is now in the stage. A handler on the surrounding route uses up Back while
 * staged, then returns the focus to the remembered item on the next frame. It needs both a window,
 * for the focus signal, and a route, for Back; hookRoute is tried whenever either may have become
 * available.
 */
#include "ui/kit/staged_back.h"

#include "base/clock.h"
#include "ui/kit/focusable.h"
#include "ui/kit/route_stack.h"
#include "ui/kit/tv_keys.h"

#include <QQmlEngine>
#include <QQuickWindow>

namespace {
bool inside(const QQuickItem *item, const QQuickItem *root) {
    for (const QQuickItem *p = item; p; p = p->parentItem())
        if (p == root) return true;
    return false;
}

// With one wrapper nested in another, only the inner one reacts to a focus inside it.
StagedBack *nearestAround(QQuickItem *item) {
    for (QQuickItem *p = item; p; p = p->parentItem())
        if (auto *s = qobject_cast<StagedBack *>(p)) return s;
    return nullptr;
}

// The route whose view holds `item`.
Route *routeAround(QQuickItem *item) {
    RouteStack *routes = RouteStack::around(item);
    if (!routes) return nullptr;
    // Searched from the top down; a route whose view is not attached yet has no item and is passed
    // over.
    for (int i = routes->depth() - 1; i >= 0; --i) {
        Route *r = routes->at(i);
        if (r->item() && inside(item, r->item())) return r;
    }
    return nullptr;
}

bool shownInWindow(const QQuickItem *item) {
    if (!item || !item->window()) return false;
    for (const QQuickItem *p = item; p; p = p->parentItem())
        if (!p->isVisible()) return false;
    return true;
}
} // namespace

StagedBack::StagedBack(QQuickItem *parent) : QQuickItem(parent) {}

StagedBack::~StagedBack() {
    // The route may have gone first, in which case the pointer is null.
    if (m_route) m_route->removeBackHandler(this);
}

void StagedBack::setStage(QQuickItem *stage) {
    if (m_stage == stage) return;
    m_stage = stage;
    emit stageChanged();
}

void StagedBack::setJsIsStage(const QJSValue &fn) {
    m_jsIsStage = fn;
    emit stageChanged();
}

// The C++ function comes first, then the script function, and the `stage` item only when neither
// is set.
bool StagedBack::isStageItem(QQuickItem *item) const {
    if (m_isStage) return m_isStage(item);
    if (m_jsIsStage.isCallable()) {
        QQmlEngine *engine = qmlEngine(this);
        if (!engine) return false;
        return QJSValue(m_jsIsStage).call({engine->toScriptValue(item)}).toBool();
    }
    return m_stage && inside(item, m_stage);
}

void StagedBack::componentComplete() {
    QQuickItem::componentComplete();
    hookRoute();
}

void StagedBack::itemChange(ItemChange change, const ItemChangeData &value) {
    QQuickItem::itemChange(change, value);
    if (change != ItemSceneChange) return;
    // The old window's signal must go before the new one is connected, or focus changes there
    // would still arrive. On leaving a scene the new window is null and nothing is connected.
    disconnect(m_focusConnection);
    if (value.window)
        m_focusConnection = connect(value.window, &QQuickWindow::activeFocusItemChanged, this, &StagedBack::focusChanged);
    hookRoute();
}

void StagedBack::hookRoute() {
    if (m_route) return;
    // The route's view is attached after it is built: look again on the next frame.
    Route *route = routeAround(this);
    if (!route) {
        // Without a window there is no retry here; entering one calls this again through
        // itemChange.
        if (!window()) return;
        QPointer<StagedBack> self(this);
        Clock::get().afterNextFrame([self] {
            // Calls back only when a route is found, so a wrapper outside any route doesn't try
            // again on every frame.
            if (self && !self->m_route && routeAround(self)) self->hookRoute();
        }, this);
        return;
    }
    m_route = route;
    QPointer<StagedBack> self(this);
    route->addBackHandler(this, [self] { return self && self->interceptBack(); });
}

void StagedBack::focusChanged() {
    QQuickWindow *w = window();
    QQuickItem *focus = w ? w->activeFocusItem() : nullptr;
    if (!focus || focus == w->contentItem()) return;
    // Resting on a scope rather than on an element.
    if ((focus->flags() & ItemIsFocusScope) && !Focusable::around(focus)) return;
    // A focus elsewhere, or in a nested wrapper, leaves both the remembered item and the staged
    // state as they were.
    if (nearestAround(focus) != this) return;
    const bool stage = isStageItem(focus);
    // Moves within the stage don't touch the remembered item, so it stays the last place before
    // the stage was entered.
    if (!stage) m_remembered = focus;
    setStaged(stage && TvKeys::modoControle());
}

void StagedBack::setStaged(bool on) {
    if (on == m_staged) return;
    m_staged = on;
    emit stagedChanged();
}

bool StagedBack::interceptBack() {
    if (!m_staged) return false;
    // Cleared before anything else, so another Back passes through even if the focus has not moved
    // yet.
    setStaged(false);
    emit back();
    QPointer<StagedBack> self(this);
    // Waits a frame, so that what back() set off, such as scrolling, is under way before the item
    // is checked and focused.
    Clock::get().afterNextFrame([self] {
        if (!self || !shownInWindow(self)) return;
        QQuickItem *r = self->m_remembered;
        if (r && shownInWindow(r) && r->isEnabled() && inside(r, self)) {
            r->forceActiveFocus(Qt::OtherFocusReason);
            if (r->hasActiveFocus()) return;
        }
        // Also reached when nothing was ever remembered. A wrapper no longer shown emits nothing.
        emit self->fallback();
    }, this);
    if (window()) window()->update();
    return true;
}
