/*
 * Turns focus changes, hover and clicks into a tile's highlight, activation and scrolling. A focus
 * change reaches itemChange and goes on to focusChange, which updates the highlight and, unless
 * the mouse is in use, calls reveal; that measures the tile against the flickables around it and
 * hands the target offset to ScrollGlide. A mouse release ends in activate, which emits only for a
 * tile that isn't inert. Autofocus is settled a frame after completion and yields to a visible
 * tile that already has the focus, unless that tile is in a lower route.
 */
#include "ui/kit/focusable.h"

#include "ui/kit/route_stack.h"
#include "ui/kit/scroll_glide.h"
#include "ui/kit/tv_keys.h"
#include "ui/kit/vyt_env.h"

#include <QCursor>
#include <QMetaMethod>
#include <QPointer>
#include <QQuickWindow>

#include "base/clock.h"

namespace {
bool isFlickable(QQuickItem *item) { return item && item->inherits("QQuickFlickable"); }

// Holds property names, so that measure can read either direction through the same code.
struct Axis {
    const char *offset, *origin, *contentSize, *marginStart, *marginEnd;
    bool vertical;
};
const Axis kVertical{"contentY", "originY", "contentHeight", "topMargin", "bottomMargin", true};
const Axis kHorizontal{"contentX", "originX", "contentWidth", "leftMargin", "rightMargin", false};

// The axis of `flick` measured for `tile`; nothing when the list can't scroll that way.
std::optional<RevealAxis> measure(QQuickItem *flick, QQuickItem *tile, const Axis &ax) {
    auto *content = flick->property("contentItem").value<QQuickItem *>();
    if (!content) return std::nullopt;
    // In content coordinates the rectangle compares directly with contentX or contentY, wherever
    // the list is scrolled now.
    const QRectF r = tile->mapRectToItem(content, QRectF(0, 0, tile->width(), tile->height()));
    const qreal view = ax.vertical ? flick->height() : flick->width();
    RevealAxis a;
    // With origin 0, margins 20, content 1000 and view 400, the offset runs from -20 to 620. A
    // tile from 500 to 600 has leading 500 (its start at the view's start) and trailing 200 (its
    // end at the view's end), so offsets from 200 to 500 show it whole.
    a.offset = flick->property(ax.offset).toReal();
    a.min = flick->property(ax.origin).toReal() - flick->property(ax.marginStart).toReal();
    a.max = flick->property(ax.origin).toReal() + flick->property(ax.contentSize).toReal() +
            flick->property(ax.marginEnd).toReal() - view;
    // Half a pixel of slack keeps rounding from making a list that fits look scrollable.
    if (a.max <= a.min + 0.5 || view <= 0) return std::nullopt;
    a.leading = ax.vertical ? r.top() : r.left();
    a.trailing = (ax.vertical ? r.bottom() : r.right()) - view;
    return a;
}
} // namespace

Focusable::Focusable(QQuickItem *parent) : QQuickItem(parent) {
    // A scope, so that a field inside the tile gets the focus the tile is given.
    setFlag(ItemIsFocusScope, true);
    setAcceptHoverEvents(true);
    setAcceptedMouseButtons(Qt::LeftButton);
    setActiveFocusOnTab(false);
    // The highlight depends on both of these, so it can change while the focus stays put.
    connect(&TvKeys::instance(), &TvKeys::modoControleChanged, this, &Focusable::updateHighlight);
    connect(VytEnv::notifier(), &VytEnvNotifier::changed, this, &Focusable::updateHighlight);
}

bool Focusable::inert() const {
    if (m_inert >= 0) return m_inert == 1;
    static const QMetaMethod sig = QMetaMethod::fromSignal(&Focusable::activated);
    return !isSignalConnected(sig);
}

void Focusable::setInert(bool inert) {
    // The field starts at -1, so even a first setInert(false) is stored, as 0; from then on
    // connections to `activated` no longer decide.
    if (m_inert == int(inert)) return;
    m_inert = inert ? 1 : 0;
    updateCursor();
    emit inertChanged();
}

bool Focusable::handles(const QString &signal) const {
    const QMetaObject *meta = metaObject();
    // Starts at method 0, so inherited signals are found too. The first signal with the name
    // decides.
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod m = meta->method(i);
        if (m.methodType() == QMetaMethod::Signal && QLatin1String(m.name()) == signal) return isSignalConnected(m);
    }
    return false;
}

void Focusable::activate() {
    if (!inert()) emit activated();
}

Focusable *Focusable::around(QQuickItem *item) {
    for (QQuickItem *p = item; p; p = p->parentItem())
        if (auto f = qobject_cast<Focusable *>(p)) return f;
    return nullptr;
}

void Focusable::connectNotify(const QMetaMethod &signal) {
    QQuickItem::connectNotify(signal);
    // A first handler can end the inert state, and the cursor shows that state.
    if (signal == QMetaMethod::fromSignal(&Focusable::activated)) updateCursor();
}

void Focusable::componentComplete() {
    QQuickItem::componentComplete();
    updateCursor();
    if (!m_autofocus) return;
    // The tile may be destroyed before the frame comes.
    QPointer<Focusable> self(this);
    Clock::get().afterNextFrame([self] {
        // The flag is read again: a binding may have turned it off meanwhile
        // (a screen that learnt its real layout after it was built).
        if (!self || !self->m_autofocus || !self->window() || !self->isVisible()) return;
        QQuickItem *current = self->window()->activeFocusItem();
        // A page made in the background comes while the page below is still
        // drawn: a tile left focused there does not count.
        const RouteStack *routes = RouteStack::around(self);
        // indexHolding gives -1 outside every route, so focus held outside the stack also counts
        // as below. With the current item in route 0 and this tile in route 1, 0 < 1 and the tile
        // takes the focus.
        const bool below = routes && routes->indexHolding(current) < routes->indexHolding(self);
        if (current && current != self->window()->contentItem() && current->isVisible() &&
            Focusable::around(current) && !below)
            return; // someone already has the focus
        self->forceActiveFocus(Qt::OtherFocusReason);
    }, this);
    // Asks for a frame, since the callback waits for one and nothing else may be due to redraw.
    if (window()) window()->update();
}

void Focusable::itemChange(ItemChange change, const ItemChangeData &value) {
    QQuickItem::itemChange(change, value);
    if (change == ItemActiveFocusHasChanged) focusChange(value.boolValue);
    if (change == ItemParentHasChanged) updateHighlight();
}

void Focusable::focusChange(bool focused) {
    if (focused == m_focused) return;
    m_focused = focused;
    emit focusedChanged();
    updateHighlight();
    if (!focused) return;
    emit focusGained();
    // Scrolling while the mouse is in use would slide the tile from under the pointer.
    if (!m_revealOnFocus || TvKeys::mouseActive()) return;
    reveal();
}

void Focusable::reveal() {
    if (!window() || width() <= 0 || height() <= 0) return;
    if (m_revealIfHidden) {
        // Every flickable above is handled, so a tile in a row inside a page can scroll both the
        // row and the page.
        for (QQuickItem *p = parentItem(); p; p = p->parentItem()) {
            if (!isFlickable(p)) continue;
            for (const Axis &ax : {kVertical, kHorizontal}) {
                auto a = measure(p, this, ax);
                if (!a) continue;
                if (auto to = reveal::ifHidden(*a, m_alignment))
                    ScrollGlide::glide(p, ax.offset, *to, ScrollGlide::kRevealMs);
            }
        }
        return;
    }
    for (QQuickItem *p = parentItem(); p; p = p->parentItem()) {
        if (!isFlickable(p)) continue;
        for (const Axis &ax : {kVertical, kHorizontal}) {
            auto a = measure(p, this, ax);
            if (!a) continue;
            if (auto to = reveal::withMargin(*a, m_margin, m_alignLeading))
                ScrollGlide::glide(p, ax.offset, *to, ScrollGlide::kRevealMs);
        }
        // Stops at the first flickable even when neither of its axes could scroll.
        break; // the nearest list only
    }
}

void Focusable::updateHighlight() {
    const bool h = m_focused && (TvKeys::modoControle() || VytEnv::of(this));
    if (h == m_highlighted) return;
    m_highlighted = h;
    emit highlightedChanged();
}

void Focusable::updateCursor() {
    if (inert()) unsetCursor();
    else setCursor(Qt::PointingHandCursor);
}

void Focusable::hovered(QHoverEvent *event) {
    event->ignore();
    // Only a real mouse move: items sliding under a resting pointer don't take the focus.
    if (!TvKeys::pointerMoved()) return;
    // Hover from touch or a pen stops here; an event without a device passes.
    if (event->pointingDevice() && event->pointingDevice()->type() != QInputDevice::DeviceType::Mouse) return;
    // Must come before the focus moves: focusChange runs inside forceActiveFocus and reads this
    // state to skip the reveal.
    TvKeys::setMouseActive(true);
    if (!hasActiveFocus() && isEnabled() && isVisible()) forceActiveFocus(Qt::MouseFocusReason);
}

void Focusable::hoverEnterEvent(QHoverEvent *event) { hovered(event); }
void Focusable::hoverMoveEvent(QHoverEvent *event) {
    if (!hasActiveFocus()) hovered(event);
    else event->ignore();
}

// Without accepting the press, the item would not get the release that activates it.
void Focusable::mousePressEvent(QMouseEvent *event) { event->accept(); }

void Focusable::mouseReleaseEvent(QMouseEvent *event) {
    // A press dragged off the tile and released outside does nothing.
    if (!contains(event->position())) return;
    // Focus comes first, so that if the handler pushes a route, RouteStack::push finds this tile
    // focused and keeps it for the way back.
    forceActiveFocus(Qt::MouseFocusReason);
    activate();
}
