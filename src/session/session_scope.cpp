/*
 * Finds the session for a view by walking up its parents to a scope, or to an object marked with
 * one, and ties rebuild routines to the session's change signal. cover() sets that mark, so it has
 * to run before views below ask for the session.
 */
#include "session/session_scope.h"

#include "session/app_session.h"

#include <QVariant>

#include <stdexcept>

namespace {

constexpr const char *kScopeProperty = "_quno_session_scope";

// The visual parent of a Qt Quick item (its "parent" property), else the object parent.
QObject *upOf(QObject *o) {
    // An item without a visual parent falls through to its object parent, so the walk can go on.
    if (o->inherits("QQuickItem")) {
        if (auto *visual = o->property("parent").value<QObject *>()) return visual;
    }
    return o->parent();
}

} // namespace

SessionScope::SessionScope(AppSession *session, QObject *parent) : QObject(parent), m_session(session) {}

SessionScope::~SessionScope() {
    // The views are the receivers of these connections, so they would otherwise outlast the scope.
    for (const auto &c : std::as_const(m_dependents)) QObject::disconnect(c);
}

void SessionScope::cover(QObject *root) {
    if (root) root->setProperty(kScopeProperty, QVariant::fromValue<QObject *>(this));
}

SessionScope *SessionScope::find(QObject *view) {
    for (QObject *o = view; o; o = upOf(o)) {
        if (auto *scope = qobject_cast<SessionScope *>(o)) return scope;
        const QVariant mark = o->property(kScopeProperty);
        if (mark.isValid())
            if (auto *scope = qobject_cast<SessionScope *>(mark.value<QObject *>())) return scope;
    }
    return nullptr;
}

AppSession &SessionScope::read(QObject *view) {
    SessionScope *scope = find(view);
    if (!scope || !scope->m_session) throw std::logic_error("no session scope above this view");
    return *scope->m_session;
}

AppSession &SessionScope::of(QObject *view, std::function<void()> rebuild) {
    SessionScope *scope = find(view);
    if (!scope || !scope->m_session) throw std::logic_error("no session scope above this view");
    scope->depend(view, std::move(rebuild));
    return *scope->m_session;
}

void SessionScope::depend(QObject *view, std::function<void()> rebuild) {
    // One registration per view: a later of() replaces the routine.
    if (auto it = m_dependents.find(view); it != m_dependents.end()) {
        // Without this both routines would run on a change. The destroyed hook from the first
        // registration still serves.
        QObject::disconnect(*it);
    } else {
        connect(view, &QObject::destroyed, this, [this, view] { m_dependents.remove(view); });
    }
    // With the view as context, Qt drops the connection when the view dies.
    m_dependents.insert(view, connect(m_session, &AppSession::changed, view, std::move(rebuild)));
}
