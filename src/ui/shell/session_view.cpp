#include "ui/shell/session_view.h"

#include "session/app_session.h"
#include "session/session_scope.h"
#include "ui/kit/ui_strings.h"

SessionView::SessionView(QObject *parent) : QObject(parent) {
    connect(&Strings::instance(), &Strings::langChanged, this, [this] { rebuild(); });
}

QObject *SessionView::sessionObject() const { return m_session; }

void SessionView::setSession(AppSession *session) {
    if (m_session == session) return;
    if (m_session) disconnect(m_session, nullptr, this, nullptr);
    m_session = session;
    if (m_session) connect(m_session, &AppSession::changed, this, [this] { rebuild(); });
    emit sessionChanged();
    rebuild();
}

void SessionView::componentComplete() { attach(true); }

void SessionView::attach(bool retry) {
    if (m_session) return;
    if (!SessionScope::find(this)) {
        // A view built before its tree is attached looks again once it is.
        if (retry) {
            QMetaObject::invokeMethod(this, [this] { attach(false); }, Qt::QueuedConnection);
            return;
        }
        // A view outside every scope: a programming error, shown but survived.
        qWarning("%s: no session scope above this view", metaObject()->className());
        return;
    }
    m_session = &SessionScope::of(this, [this] { rebuild(); });
    emit sessionChanged();
    rebuild();
}
