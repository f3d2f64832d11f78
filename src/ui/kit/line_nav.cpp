/*
 * Moves the focus between and along named lines and scrolls the flickable when the focus enters
 * another line. A NavLine registers once it has both a nav and a name, and again when its scene
 * changes, which gives the nav a window to watch. onKey picks a target and gives it the focus; the
 * window's focus signal then leads through focusMoved to reveal, so focus changes made elsewhere
 * can scroll too. Lines, remembered items, flickable and window are held weakly and can turn null.
 */
#include "ui/kit/line_nav.h"

#include "ui/kit/after_frame.h"
#include "ui/kit/focus_mover.h"
#include "ui/kit/focusable.h"
#include "ui/kit/scroll_glide.h"
#include "ui/kit/tv_keys.h"

#include <QQuickWindow>

#include <cmath>
#include <limits>

namespace {
bool inside(const QQuickItem *item, const QQuickItem *root) {
    for (const QQuickItem *p = item; p; p = p->parentItem())
        if (p == root) return true;
    return false;
}

// Visibility is tested up the whole parent chain; opacity plays no part, so a fully transparent
// item still counts as shown.
bool shown(const QQuickItem *item) {
    if (!item || !item->window()) return false;
    for (const QQuickItem *p = item; p; p = p->parentItem())
        if (!p->isVisible()) return false;
    return true;
}

QPointF centre(const QQuickItem *item) {
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
}

QRectF sceneRect(const QQuickItem *item) {
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}
} // namespace

NavLine::NavLine(QQuickItem *parent) : QQuickItem(parent) {
    setActiveFocusOnTab(false);
}

NavLine::~NavLine() {
    if (m_nav) m_nav->removeLine(this);
}

void NavLine::setNav(LineNav *nav) {
    if (m_nav == nav) return;
    if (m_nav) m_nav->removeLine(this);
    m_nav = nav;
    if (m_nav && !m_name.isEmpty()) m_nav->addLine(this);
    emit navChanged();
}

void NavLine::setName(const QString &name) {
    if (m_name == name) return;
    // Must come before the name changes, because removeLine looks the entry up by the line's
    // current name and would otherwise leave the old key behind.
    if (m_nav) m_nav->removeLine(this);
    m_name = name;
    setObjectName(QStringLiteral("linha-") + name);
    if (m_nav && !m_name.isEmpty()) m_nav->addLine(this);
    emit nameChanged();
}

void NavLine::setPrefer(QQuickItem *item) {
    if (m_prefer == item) return;
    m_prefer = item;
    emit preferChanged();
}

void NavLine::itemChange(ItemChange change, const ItemChangeData &value) {
    QQuickItem::itemChange(change, value);
    // A line set up before it had a window registers again here so that addLine can watch that
    // window; the repeated insert overwrites the same key.
    if (change == ItemSceneChange && m_nav && !m_name.isEmpty()) m_nav->addLine(this);
}

LineNav::LineNav(QObject *parent) : QObject(parent) {}

LineNav::~LineNav() {
    disconnect(m_focusConnection);
}

void LineNav::setOrder(const QStringList &order) {
    if (m_order == order) return;
    m_order = order;
    emit orderChanged();
}

void LineNav::setFlickable(QQuickItem *flick) {
    if (m_flick == flick) return;
    m_flick = flick;
    if (flick && flick->window()) watch(flick->window());
    emit flickableChanged();
}

void LineNav::addLine(NavLine *line) {
    m_lines.insert(line->name(), line);
    if (line->window()) watch(line->window());
}

void LineNav::removeLine(NavLine *line) {
    const auto it = m_lines.find(line->name());
    // Another line may have taken the name: if B replaced A under "cast", destroying A must leave
    // B's entry alone.
    if (it != m_lines.end() && it.value() == line) m_lines.erase(it);
}

void LineNav::dispose() {
    for (const auto &line : std::as_const(m_lines))
        if (line && line->nav() == this) line->setNav(nullptr);
    m_lines.clear();
    m_lastFocus.clear();
    disconnect(m_focusConnection);
    // Without this, watch would see the same window on a later addLine and return before
    // connecting again.
    m_window = nullptr;
}

void LineNav::watch(QQuickWindow *window) {
    if (m_window == window) return;
    disconnect(m_focusConnection);
    m_window = window;
    m_focusConnection = connect(window, &QQuickWindow::activeFocusItemChanged, this, &LineNav::focusMoved);
}

QQuickItem *LineNav::focusedItem() const {
    return m_window ? m_window->activeFocusItem() : nullptr;
}

QString LineNav::lineOf(QQuickItem *item) const {
    if (!item) return {};
    // Lines in the order win; the second loop finds registered lines that the order leaves out,
    // which onKey does not navigate.
    for (const QString &name : m_order) {
        NavLine *l = m_lines.value(name);
        if (l && inside(item, l)) return name;
    }
    for (auto it = m_lines.begin(); it != m_lines.end(); ++it)
        if (it.value() && inside(item, it.value())) return it.key();
    return {};
}

void LineNav::focusMoved() {
    const QString now = lineOf(focusedItem());
    // Moves within a line stop here. Leaving all lines stores an empty name, so coming back to the
    // same line reveals it again.
    if (now == m_focusLine) return;
    m_focusLine = now;
    if (!now.isEmpty()) reveal(now);
}

QList<QQuickItem *> LineNav::items(const QString &name) const {
    NavLine *l = m_lines.value(name);
    if (!l || !shown(l)) return {};
    return FocusMover::focusables(l);
}

QQuickItem *LineNav::first() const {
    const QList<QQuickItem *> buttons = items(QStringLiteral("buttons"));
    return buttons.isEmpty() ? nullptr : buttons.first();
}

bool LineNav::below(QQuickItem *item) const {
    const QString name = lineOf(item);
    return !name.isEmpty() && name != u"buttons";
}

QQuickItem *LineNav::pick(const QString &name, const QList<QQuickItem *> &items, QQuickItem *from) const {
    if (items.isEmpty()) return nullptr;
    if (NavLine *l = m_lines.value(name))
        if (QQuickItem *p = l->prefer(); p && items.contains(p)) return p;
    if (QQuickItem *last = m_lastFocus.value(name); last && items.contains(last)) return last;
    const qreal screenW = items.first()->window() ? items.first()->window()->width() : 0;
    const qreal fromX = from ? centre(from).x() : 0;
    QQuickItem *best = items.first();
    int bestOff = std::numeric_limits<int>::max();
    qreal bestDist = std::numeric_limits<qreal>::max();
    for (QQuickItem *item : items) {
        const QRectF r = sceneRect(item);
        // Items wholly outside the window's width lose to those that show. With width 1920 and the
        // focus at x 1900, an item centred at 1700 beats one spanning 1930 to 1970, though that is
        // only 50 away.
        const int off = r.right() <= 0 || r.left() >= screenW ? 1 : 0;
        const qreal dist = std::abs(r.center().x() - fromX);
        if (off < bestOff || (off == bestOff && dist < bestDist)) {
            best = item;
            bestOff = off;
            bestDist = dist;
        }
    }
    return best;
}

bool LineNav::onKey(int key) {
    if (key != Qt::Key_Left && key != Qt::Key_Right && key != Qt::Key_Up && key != Qt::Key_Down) return false;
    QQuickItem *focus = focusedItem();
    if (!focus || !shown(focus)) return false;
    int a = -1;
    for (int i = 0; i < m_order.size(); ++i) {
        NavLine *l = m_lines.value(m_order[i]);
        if (l && inside(focus, l)) {
            a = i;
            break;
        }
    }
    if (a < 0) return false;
    QQuickItem *node = Focusable::around(focus);
    if (!node) node = focus;

    if (key == Qt::Key_Left || key == Qt::Key_Right) {
        const bool right = key == Qt::Key_Right;
        const QPointF c = centre(node);
        QQuickItem *best = nullptr;
        qreal bestScore = std::numeric_limits<qreal>::max();
        for (QQuickItem *item : items(m_order[a])) {
            if (item == node) continue;
            const QPointF d = centre(item) - c;
            if (right ? d.x() <= 1 : d.x() >= -1) continue;
            // Vertical offset costs double, which favours the same row: 100 across and 0 down
            // scores 100, while 40 across and 50 down scores 140 and loses.
            const qreal score = std::abs(d.x()) + 2 * std::abs(d.y());
            if (score < bestScore) {
                best = item;
                bestScore = score;
            }
        }
        if (best) {
            best->forceActiveFocus(Qt::TabFocusReason);
            return true;
        }
        // With nothing further along, Right is swallowed but Left is reported unused and left to
        // the caller.
        return right;
    }

    const bool up = key == Qt::Key_Up;
    m_lastFocus.insert(m_order[a], node);
    // Hidden or empty lines are stepped over: in the order a, b, c with b hidden, Down from a
    // lands in c. At either end nothing moves, yet the key still counts as used.
    for (int i = a + (up ? -1 : 1); i >= 0 && i < m_order.size(); i += up ? -1 : 1) {
        const QList<QQuickItem *> found = items(m_order[i]);
        if (found.isEmpty()) continue;
        // Set before the focus moves, because the focus signal runs reveal during
        // forceActiveFocus, and reveal reads and clears the flag.
        m_goingUp = up;
        if (QQuickItem *target = pick(m_order[i], found, node)) target->forceActiveFocus(Qt::TabFocusReason);
        break;
    }
    return true;
}

void LineNav::reveal(const QString &name) {
    const bool up = m_goingUp;
    m_goingUp = false;
    if (TvKeys::mouseActive()) return;
    NavLine *l = m_lines.value(name);
    if (!l) return;
    // The callback runs later, when the nav or the line may be gone, hence the weak pointers and
    // the new visibility check.
    QPointer<LineNav> self(this);
    QPointer<NavLine> line(l);
    afterFrame(l, [self, line, name, up] {
        if (!self || !line || !shown(line)) return;
        QQuickItem *flick = self->m_flick;
        if (!flick) return;
        // Going up into the first line scrolls to 0, so content above that line comes into view
        // too.
        if (up && !self->m_order.isEmpty() && self->m_order.first() == name) {
            ScrollGlide::glide(flick, "contentY", 0, kRevealMs);
            return;
        }
        auto *content = flick->property("contentItem").value<QQuickItem *>();
        if (!content) return;
        const QRectF r = line->mapRectToItem(content, QRectF(0, 0, line->width(), line->height()));
        RevealAxis a;
        a.offset = flick->property("contentY").toReal();
        a.min = flick->property("originY").toReal() - flick->property("topMargin").toReal();
        a.max = flick->property("originY").toReal() + flick->property("contentHeight").toReal() +
                flick->property("bottomMargin").toReal() - flick->height();
        // Content shorter than the view would put the end before the start: 500 high in a 700
        // view, with origin and margins 0, gives -200, raised to 0.
        if (a.max < a.min) a.max = a.min;
        // Both are scroll offsets: leading puts the line's top at the view's top, trailing its
        // bottom at the view's bottom. A line from 900 to 1200 in a 700 view gives 900 and 500.
        a.leading = r.top();
        a.trailing = r.bottom() - flick->height();
        if (auto to = reveal::ifHidden(a, up ? 0 : 1)) ScrollGlide::glide(flick, "contentY", *to, kRevealMs);
    });
}
