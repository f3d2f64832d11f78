#pragma once
// Feeds a window's lifecycle to the session. On the desktop only a hidden or
// minimised window, or an application the platform hid or suspended, is in the
// background: a window that merely lost focus is not.

#include <QObject>
#include <QPointer>
#include <QWindow>

class AppSession;

class LifecycleWatch : public QObject {
    Q_OBJECT
public:
    LifecycleWatch(AppSession *session, QWindow *window, QObject *parent = nullptr);

    static bool inBackground(QWindow::Visibility visibility, Qt::ApplicationState state);
    bool background() const { return m_background; }

private:
    void update();

    QPointer<AppSession> m_session;
    QPointer<QWindow> m_window;
    bool m_background = false;
};
