/*
 * Keeps the open routes as a list model, bottom first, and carries the focus across their changes.
 * push saves the focused item of the route it covers; pop gives it back at once, then checks after
 * the next frame and falls back to a nearby or first tile. Which rows are shown is worked out from
 * kinds and loading states, so changes to it are announced by hand through ShownRole. setWindow
 * has to come before any focus can be saved, and it also lets items find the stack through their
 * window.
 */
#include "ui/kit/route_stack.h"

#include "base/clock.h"
#include "ui/kit/focus_mover.h"
#include "ui/kit/focusable.h"

#include <QQuickWindow>

namespace {
const char kRoutesProperty[] = "_quno_routes";

bool inside(QQuickItem *item, QQuickItem *root) {
    for (QQuickItem *p = item; p; p = p->parentItem())
        if (p == root) return true;
    return false;
}

// Whether `focus` is an item of `root` that holds the focus, not a scope left
// with it when its focused item went away.
bool holds(QQuickItem *focus, QQuickItem *root) {
    if (!focus || !inside(focus, root)) return false;
    // Tested before the flag below because a Focusable is itself a scope: a focused tile with no
    // field inside would otherwise pass for an empty scope.
    if (Focusable::around(focus)) return true;
    return !(focus->flags() & QQuickItem::ItemIsFocusScope) || focus->scopedFocusItem();
}
} // namespace

Route::Route(Kind kind, QString name, QObject *parent) : QObject(parent), m_kind(kind), m_name(std::move(name)) {}

// Returns the route itself, so that calls chain as in pushPage.
Route *Route::withSource(const QUrl &url, const QVariantMap &props) {
    m_source = url;
    m_properties = props;
    return this;
}

Route *Route::withComponent(QQmlComponent *component, const QVariantMap &props) {
    m_component = component;
    m_properties = props;
    return this;
}

Route *Route::withState(QObject *state) {
    m_state = state;
    return this;
}

void Route::setInterceptsBack(bool on) {
    if (on == m_intercepts) return;
    m_intercepts = on;
    emit interceptsBackChanged();
}

void Route::attach(QQuickItem *item) {
    if (m_item == item) return;
    if (m_item) disconnect(m_item, nullptr, this, nullptr);
    m_item = item;
    // Set only where the item declares it; setProperty on an unknown name would add a dynamic
    // property instead.
    if (item && item->metaObject()->indexOfProperty("route") >= 0)
        item->setProperty("route", QVariant::fromValue(this));
    const int ready = item ? item->metaObject()->indexOfProperty("ready") : -1;
    if (ready >= 0) {
        const QMetaProperty p = item->metaObject()->property(ready);
        // The signal is known only at run time, so it is connected through its meta-method, and
        // readReady has to be invokable by name.
        if (p.hasNotifySignal())
            connect(item, p.notifySignal(), this, metaObject()->method(metaObject()->indexOfMethod("readReady()")));
    }
    // `ready` may already have its final value, with no signal to follow.
    readReady();
    emit itemChanged();
}

void Route::readReady() {
    // No item, or an item without `ready`, gives an invalid value and counts as loaded; only a
    // `ready` that is false means loading.
    const QVariant ready = m_item ? m_item->property("ready") : QVariant();
    const bool loading = ready.isValid() && !ready.toBool();
    if (loading == m_loading) return;
    m_loading = loading;
    emit loadingChanged();
}

void Route::keepFocus(QQuickItem *item) {
    m_savedFocus = item;
    // The place is kept in scene coordinates, so it still serves when the item itself is gone.
    m_savedPlace = item ? item->mapRectToScene(QRectF(0, 0, item->width(), item->height())) : QRectF();
}

void Route::addBackHandler(QObject *owner, std::function<bool()> handler) {
    // One handler per owner: a new one replaces the old and moves to the end, where handleBack
    // asks first.
    removeBackHandler(owner);
    m_ownedHandlers.append({QPointer<QObject>(owner), std::move(handler)});
}

void Route::removeBackHandler(QObject *owner) {
    // Entries whose owner has been destroyed are swept out as well.
    m_ownedHandlers.removeIf([owner](const auto &h) { return !h.first || h.first == owner; });
}

bool Route::handleBack() {
    const auto owned = m_ownedHandlers; // a handler may remove itself
    // Newest first. The owner is tested at each step, since a handler that ran before may have
    // destroyed it.
    for (auto it = owned.crbegin(); it != owned.crend(); ++it)
        if (it->first && it->second()) return true;
    if (m_backHandler && m_backHandler()) return true;
    // Back counts as used here, so the route stays until something else removes it.
    if (m_intercepts) {
        emit backRequested();
        return true;
    }
    return false;
}

RouteStack::RouteStack(QObject *parent) : QAbstractListModel(parent) {}

int RouteStack::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : depth(); }

QVariant RouteStack::data(const QModelIndex &index, int role) const {
    // value() gives null for a row outside the list, so a stale index yields an empty answer.
    Route *r = m_routes.value(index.row());
    if (!r) return {};
    switch (role) {
    case RouteRole: return QVariant::fromValue(r);
    case KindRole: return int(r->kind());
    case ShownRole: return index.row() >= firstShown();
    default: return {};
    }
}

QHash<int, QByteArray> RouteStack::roleNames() const {
    return {{RouteRole, "route"}, {KindRole, "kind"}, {ShownRole, "shown"}};
}

int RouteStack::lastPageBelow(int index) const {
    for (int i = qMin(index, depth() - 1); i >= 0; --i)
        if (m_routes[i]->kind() == Route::Page) return i;
    return -1;
}

// With loaded pages at 0 and 2 and another kind at 1, the answer is 2 and rows 0 and 1 are hidden.
// While the page at 2 loads, the search goes on from 1 and gives 0, so all three are shown. The
// lowest page is accepted even while loading, and an empty stack gives 0.
int RouteStack::firstShown() const {
    // A page still being made covers nothing yet.
    int at = lastPageBelow(depth() - 1);
    while (at > 0 && m_routes[at]->loading()) at = lastPageBelow(at - 1);
    return qMax(0, at);
}

int RouteStack::indexHolding(QQuickItem *item) const {
    for (int i = depth() - 1; i >= 0; --i)
        if (m_routes[i]->item() && inside(item, m_routes[i]->item())) return i;
    return -1;
}

void RouteStack::remember(Route *covered) {
    if (!covered || !m_window) return;
    QQuickItem *focus = m_window->activeFocusItem();
    // Focus outside the covered route is not recorded, and what was kept earlier stays.
    if (covered->item() && inside(focus, covered->item())) covered->keepFocus(focus);
}

bool RouteStack::giveKeptFocus(Route *route) {
    QQuickItem *kept = route->keptFocus();
    if (!kept || !route->item() || !kept->isVisible() || !kept->isEnabled() || !inside(kept, route->item()))
        return false;
    kept->forceActiveFocus(Qt::OtherFocusReason);
    // The request may not take effect, so the result is read back; restoreFocus then tries the
    // next choice.
    return kept->hasActiveFocus();
}

void RouteStack::restoreFocus(Route *route) {
    // At once, before whatever answers the route that went: a page that moves
    // the focus on when a dialog answers (a form's next field) must not be
    // undone by this.
    giveKeptFocus(route);
    // Either object may be gone by the time the frame has been drawn.
    QPointer<Route> r(route);
    QPointer<RouteStack> self(this);
    // Once the uncovered route is drawn again, only when nothing in it holds
    // the focus by then: the kept item, else (it went while covered) the
    // tile nearest to where it stood, else the first one.
    Clock::get().afterNextFrame([r, self] {
        // Something else may have been pushed over it meanwhile.
        if (!r || !r->item() || !self || self->top() != r) return;
        QQuickWindow *window = r->item()->window();
        QQuickItem *focus = window ? window->activeFocusItem() : nullptr;
        if (holds(focus, r->item())) return;
        if (self->giveKeptFocus(r)) return;
        // The place is empty when no item was kept or it had no size; the first tile is used then.
        if (!r->keptPlace().isEmpty() && FocusMover::focusNearestIn(r->item(), r->keptPlace())) return;
        FocusMover::focusFirstIn(r->item());
    }, this);
    if (m_window) m_window->update();
}

void RouteStack::watchLoading(Route *route) {
    connect(route, &Route::loadingChanged, this, [this] {
        // Finishing to load moves firstShown without adding or removing a row, so every row's
        // ShownRole is announced. depthChanged follows although the depth is the same.
        if (depth() > 0) emit dataChanged(index(0), index(depth() - 1), {ShownRole});
        emit depthChanged();
    });
}

void RouteStack::push(Route *route) {
    if (!route) return;
    // The stack owns the route from here on.
    route->setParent(this);
    watchLoading(route);
    Route *below = top();
    // Must run before the insertion, which can make a view build the new page and move the focus
    // out of the route below.
    remember(below);
    const int oldFirst = firstShown();
    beginInsertRows({}, depth(), depth());
    m_routes.append(route);
    endInsertRows();
    // Only the older rows need this, as the new row is read when inserted. A second page that is
    // already loaded moves firstShown from 0 to 1 and hides row 0; one still loading changes
    // nothing yet.
    if (firstShown() != oldFirst && depth() > 1)
        emit dataChanged(index(0), index(depth() - 2), {ShownRole});
    emit depthChanged();
    if (below && below->kind() == Route::Page && route->kind() == Route::Page) emit below->covered();
}

bool RouteStack::pop() {
    // The last route stays, and false tells the caller of maybePop that Back was not used.
    if (depth() <= 1) return false;
    Route *gone = m_routes.last();
    beginRemoveRows({}, depth() - 1, depth() - 1);
    m_routes.removeLast();
    endRemoveRows();
    emit dataChanged(index(0), index(depth() - 1), {ShownRole});
    emit depthChanged();
    Route *uncovered = top();
    if (gone->kind() == Route::Page && uncovered->kind() == Route::Page) emit uncovered->uncovered();
    // Deletion is deferred because `popped` is still to be emitted from this route.
    gone->deleteLater();
    restoreFocus(uncovered);
    // Last: a dialog's answer may go on to push the next route.
    emit gone->popped();
    return true;
}

void RouteStack::replace(Route *route) {
    if (!route) return;
    if (depth() == 0) {
        push(route);
        return;
    }
    route->setParent(this);
    watchLoading(route);
    Route *gone = m_routes.last();
    // Saved because Back from a route that is still loading returns to this one.
    remember(gone);
    beginInsertRows({}, depth(), depth());
    m_routes.append(route);
    endInsertRows();
    // The replaced route goes once the new one has arrived: while the new one
    // is still being made, it stays drawn under it (and Back from the new one
    // returns to it, as from any page still on its way).
    QPointer<Route> arriving(route);
    const auto drop = [this, gone, arriving] {
        // A new route popped before it finished is no longer in the list, and then the old one
        // must stay.
        if (arriving && !arriving->loading() && m_routes.contains(arriving)) dropReplaced(gone);
    };
    // With `gone` as the context, the connection ends when that route is destroyed.
    if (route->loading()) connect(route, &Route::loadingChanged, gone, drop);
    else dropReplaced(gone);
}

void RouteStack::dropReplaced(Route *gone) {
    const int at = int(m_routes.indexOf(gone));
    // A later loadingChanged can call this again before the deferred deletion; the route is no
    // longer found and nothing happens.
    if (at < 0) return;
    beginRemoveRows({}, at, at);
    m_routes.removeAt(at);
    endRemoveRows();
    // At least the arriving route is left, so the range is valid. No focus is restored, as the row
    // was taken from beneath another.
    emit dataChanged(index(0), index(depth() - 1), {ShownRole});
    emit depthChanged();
    emit gone->popped();
    gone->deleteLater();
}

// Each route leaves through pop, top first, with its own `popped`; back handlers are not asked.
void RouteStack::popToFirst() {
    while (depth() > 1) pop();
}

bool RouteStack::remove(Route *route) {
    const int at = int(m_routes.indexOf(route));
    if (at < 0) return false;
    if (at == depth() - 1 && depth() > 1) return pop();
    // Any other top route has left through pop, so this is true only for the sole route. Unlike
    // pop, remove can empty the stack, hence the depth check before dataChanged.
    const bool wasTop = at == depth() - 1;
    beginRemoveRows({}, at, at);
    m_routes.removeAt(at);
    endRemoveRows();
    if (depth() > 0) emit dataChanged(index(0), index(depth() - 1), {ShownRole});
    emit depthChanged();
    route->deleteLater();
    if (wasTop && top()) restoreFocus(top());
    emit route->popped();
    return true;
}

bool RouteStack::maybePop() {
    Route *r = top();
    if (!r) return false;
    // The route is asked before anything is removed, and can keep itself open.
    if (r->handleBack()) return true;
    return pop();
}

void RouteStack::pushPage(const QUrl &source, const QVariantMap &props, const QString &name) {
    push((new Route(Route::Page, name))->withSource(source, props));
}

RouteStack *RouteStack::of(QQuickWindow *window) {
    return window ? window->property(kRoutesProperty).value<RouteStack *>() : nullptr;
}

RouteStack *RouteStack::around(QQuickItem *item) {
    for (QQuickItem *p = item; p; p = p->parentItem()) {
        // The nearest ancestor carrying the property wins over the window's stack, so a stack set
        // on an inner item serves the items inside it.
        const QVariant v = p->property(kRoutesProperty);
        if (v.isValid()) return v.value<RouteStack *>();
    }
    return item ? of(item->window()) : nullptr;
}

void RouteStack::setWindow(QQuickWindow *window) {
    m_window = window;
    if (window) window->setProperty(kRoutesProperty, QVariant::fromValue(this));
}
