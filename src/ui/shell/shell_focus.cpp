/*
 * Tracks which item has the active focus in the menu's window and moves it between content, side
 * menu and profile button. A change of focus reaches focusChanged, which remembers the last
 * content item and lets groupFocus expand or collapse the menu. The key handlers then use that
 * memory to go back. Items are held through QPointer, so one that has been destroyed reads as
 * null. Nothing is tracked until setMenu has given a menu that sits in a window.
 */
#include "ui/shell/shell_focus.h"

#include "ui/kit/tv_keys.h"
#include "ui/shell/section.h"

#include <QQuickWindow>

namespace {
bool inside(QQuickItem *item, QQuickItem *root) {
    for (QQuickItem *p = item; p; p = p->parentItem())
        if (p == root) return true;
    return false;
}

// The request can fail, for example inside a focus scope that is itself without focus, so the
// answer is read back from the item.
bool take(QQuickItem *item) {
    item->forceActiveFocus(Qt::OtherFocusReason);
    return item->hasActiveFocus();
}
} // namespace

ShellFocus::ShellFocus(QObject *parent) : QObject(parent) {}

void ShellFocus::setMenu(QQuickItem *menu) {
    if (m_menu == menu) return;
    if (m_menu) disconnect(m_menu, nullptr, this, nullptr);
    m_menu = menu;
    if (m_menu) connect(m_menu, &QQuickItem::windowChanged, this, &ShellFocus::watchWindow);
    watchWindow();
    emit menuChanged();
}

void ShellFocus::setProfileButton(QQuickItem *button) {
    if (m_profile == button) return;
    m_profile = button;
    emit profileButtonChanged();
}

void ShellFocus::setCurrent(int section) {
    if (m_current == section) return;
    m_current = section;
    emit currentChanged();
}

// Runs on setMenu and whenever the menu changes window. The early return keeps a single connection
// per window; without it focusChanged would run several times for one move.
void ShellFocus::watchWindow() {
    QQuickWindow *w = m_menu ? m_menu->window() : nullptr;
    if (w == m_window) return;
    disconnect(m_focusConn);
    m_window = w;
    if (w) m_focusConn = connect(w, &QQuickWindow::activeFocusItemChanged, this, &ShellFocus::focusChanged);
}

void ShellFocus::addEntry(int section, QQuickItem *entry) {
    // Registering an item again moves it instead of listing it twice. The stable sort keeps
    // entries of the same section in the order they were added.
    removeEntry(entry);
    m_entries.append({section, entry});
    std::stable_sort(m_entries.begin(), m_entries.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
}

void ShellFocus::removeEntry(QQuickItem *entry) {
    // Also drops entries whose item has since been destroyed.
    m_entries.removeIf([entry](const auto &e) { return !e.second || e.second == entry; });
}

bool ShellFocus::inMenu(QQuickItem *item) const { return m_menu && item && inside(item, m_menu); }

QQuickItem *ShellFocus::entryFor(int section) const {
    const int want = section < 0 ? int(Section::home) : section;
    for (const auto &e : m_entries)
        if (e.first == want && e.second) return e.second;
    return nullptr;
}

bool ShellFocus::canTake(QQuickItem *item) {
    return item && item->window() && item->isVisible() && item->isEnabled();
}

void ShellFocus::focusChanged() {
    if (!m_window) return;
    QQuickItem *focus = m_window->activeFocusItem();
    const bool in = inMenu(focus);
    // The window's content item holds the focus when nothing else does, so it is no place to
    // return to.
    if (focus && !in && focus != m_window->contentItem()) m_lastContent = focus;
    groupFocus(in);
}

void ShellFocus::groupFocus(bool in) {
    if (in == m_expanded) return;
    m_expanded = in;
    emit expandedChanged();
    if (!in || !TvKeys::modoControle()) return;
    // With the remote, entering the menu always lands on the current section.
    // Once the move that brought the focus here has ended: a focus change
    // inside this notice would be undone by it.
    QMetaObject::invokeMethod(this, [this] {
        // Everything is looked up again here: by now the focus may have left the menu or the
        // current section may have changed.
        QQuickItem *entry = entryFor(m_current);
        if (m_expanded && entry && !entry->hasActiveFocus()) entry->forceActiveFocus(Qt::OtherFocusReason);
    }, Qt::QueuedConnection);
}

bool ShellFocus::focusMenu() {
    if (!m_menu || !m_menu->isVisible()) return false;
    if (m_window && inMenu(m_window->activeFocusItem())) return false;
    QQuickItem *entry = entryFor(m_current);
    return entry && take(entry);
}

bool ShellFocus::focusProfile() {
    if (!canTake(m_profile)) return false;
    // Read before take() moves the focus, or the button would be remembered as its own origin.
    m_returnFromProfile = m_profile->window()->activeFocusItem();
    return take(m_profile);
}

bool ShellFocus::menuKey(int key, QQuickItem *entry) {
    switch (key) {
    case Qt::Key_Right:
        // The remembered item may since have been hidden, disabled or taken out of its window;
        // then the key is reported as not handled.
        if (canTake(m_lastContent) && !inMenu(m_lastContent)) return take(m_lastContent);
        return false;
    case Qt::Key_Left: return true;
    case Qt::Key_Up:
    case Qt::Key_Down: break;
    default: return false;
    }
    qsizetype at = -1;
    QList<QQuickItem *> order;
    for (const auto &e : m_entries)
        if (e.second) order.append(e.second);
    at = order.indexOf(entry);
    if (at < 0) return false;
    if (key == Qt::Key_Up) {
        // At either end of the menu the key still counts as handled, even when the focus stays
        // where it is.
        if (at == 0) focusProfile();
        else take(order[at - 1]);
        return true;
    }
    if (at + 1 < order.size()) take(order[at + 1]);
    return true;
}

bool ShellFocus::profileKey(int key) {
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Right: return true;
    case Qt::Key_Down:
    case Qt::Key_Left:
        // focusProfile() called while the button already had the focus stores the button itself,
        // hence the second test.
        if (canTake(m_returnFromProfile) && m_returnFromProfile != m_profile) return take(m_returnFromProfile);
        return false;
    default: return false;
    }
}
