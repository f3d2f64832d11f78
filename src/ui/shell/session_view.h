#pragma once
// The base of a screen's state object: it finds the session through the
// scope above its view when the view is built (tests hand it one), and
// rebuilds after every notification of the session and every change of the
// text language.

#include "session/app_session.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>


class SessionView : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QObject *session READ sessionObject NOTIFY sessionChanged)
public:
    explicit SessionView(QObject *parent = nullptr);

    AppSession *session() const { return m_session; }
    // Without a view (tests): the session to read, watched as the scope would.
    void setSession(AppSession *session);

    void classBegin() override {}
    void componentComplete() override;

signals:
    void sessionChanged();
    // The state was rebuilt; views re-read it.
    void changed();

protected:
    // Reads the session again; the default only tells the view.
    virtual void rebuild() { emit changed(); }

private:
    void attach(bool retry);
    QObject *sessionObject() const;
    QPointer<AppSession> m_session;
};
