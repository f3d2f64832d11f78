/*
 * Turns window visibility and application state signals into background and foreground calls on
 * the session, one for each change between the two.
 */
#include "session/lifecycle_watch.h"

#include "session/app_session.h"

#include <QGuiApplication>

LifecycleWatch::LifecycleWatch(AppSession *session, QWindow *window, QObject *parent)
    : QObject(parent), m_session(session), m_window(window) {
    if (window) connect(window, &QWindow::visibilityChanged, this, &LifecycleWatch::update);
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, &LifecycleWatch::update);
    // From what the session believes: a window shown after the watch is made
    // is no return to the foreground.
    m_background = session && !session->foreground();
}

bool LifecycleWatch::inBackground(QWindow::Visibility visibility, Qt::ApplicationState state) {
    if (state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended) return true;
    return visibility == QWindow::Hidden || visibility == QWindow::Minimized;
}

void LifecycleWatch::update() {
    // Either may be destroyed before the watch; its pointer then reads null and the signal is
    // ignored.
    if (!m_window || !m_session) return;
    const bool background = inBackground(m_window->visibility(), QGuiApplication::applicationState());
    // Both signals end here, so one minimising may arrive twice; the second finds the value
    // unchanged and calls nothing.
    if (background == m_background) return;
    m_background = background;
    if (background)
        m_session->onBackground();
    else
        m_session->onForeground();
}
