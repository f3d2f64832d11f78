/*
 * Finds the route whose view contains a hook and registers the hook's script function there as a
 * Back handler. The search climbs from the hook to the nearest item, then compares that item's
 * ancestors with the routes' items. If no route matches at completion, the hook waits for a
 * route's item to change and registers then.
 */
#include "ui/shell/back_hook.h"

#include "ui/kit/route_stack.h"
#include "ui/shell/navigation.h"

#include <QQuickItem>

namespace {
bool inside(QQuickItem *item, QQuickItem *root) {
    for (QQuickItem *p = item; p; p = p->parentItem())
        if (p == root) return true;
    return false;
}

QQuickItem *itemAbove(QObject *o) {
    for (; o; o = o->parent())
        if (auto *item = qobject_cast<QQuickItem *>(o)) return item;
    return nullptr;
}
} // namespace

Route *routeOf(QQuickItem *item) {
    RouteStack *routes = item ? navigatorOf(item) : nullptr;
    if (!routes) return nullptr;
    // Searches from the top of the stack down, so the uppermost matching route wins.
    for (int i = routes->depth() - 1; i >= 0; --i) {
        Route *r = routes->at(i);
        if (r->item() && inside(item, r->item())) return r;
    }
    return nullptr;
}

BackHook::BackHook(QObject *parent) : QObject(parent) {}

BackHook::~BackHook() {
    // The hook is the key its handler was added under; m_route is already null if the route was
    // destroyed first.
    if (m_route) m_route->removeBackHandler(this);
}

void BackHook::setHandler(const QJSValue &fn) {
    m_handler = fn;
    emit handlerChanged();
}

void BackHook::componentComplete() {
    QQuickItem *item = itemAbove(parent());
    m_route = routeOf(item);
    if (!m_route && item) {
        // The route's item may be attached only once its view has loaded.
        QPointer<BackHook> self(this);
        QPointer<QQuickItem> at(item);
        if (RouteStack *routes = navigatorOf(item)) {
            // Which route will hold the item is not known yet, so each is watched; the first match
            // sets m_route, which turns later signals away.
            for (int i = 0; i < routes->depth(); ++i) {
                Route *r = routes->at(i);
                connect(r, &Route::itemChanged, this, [self, at, r] {
                    if (!self || !at || self->m_route || !r->item() || !inside(at, r->item())) return;
                    self->m_route = r;
                    r->addBackHandler(self, [self] { return self && self->run(); });
                });
            }
        }
        return;
    }
    if (m_route) {
        QPointer<BackHook> self(this);
        m_route->addBackHandler(this, [self] { return self && self->run(); });
    }
}

bool BackHook::run() {
    // Without a function to call the answer is false, meaning the Back was not dealt with here.
    if (!m_handler.isCallable()) return false;
    const QJSValue r = m_handler.call();
    return r.toBool();
}
