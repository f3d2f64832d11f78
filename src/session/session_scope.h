#pragma once
// How every view reaches the one AppSession. The root view places one scope
// above its navigator and covers the object its views descend from; a view
// finds the nearest covering scope by walking up its parents (visual parents
// first for Qt Quick items).
//
// of() also registers the view: its rebuild routine runs after every
// notification of the session while the view lives. read() registers nothing.
// Both fail (std::logic_error) when no scope covers the view. QML views bind to
// `session` directly; its properties notify.

#include <QHash>
#include <QObject>
#include <QPointer>

#include <functional>

class AppSession;

class SessionScope : public QObject {
    Q_OBJECT
    Q_PROPERTY(AppSession *session READ session CONSTANT)
public:
    explicit SessionScope(AppSession *session, QObject *parent = nullptr);
    ~SessionScope() override;

    AppSession *session() const { return m_session; }

    // Views at or below `root` find this scope.
    void cover(QObject *root);

    static AppSession &of(QObject *view, std::function<void()> rebuild);
    static AppSession &read(QObject *view);
    // The nearest covering scope, or none.
    static SessionScope *find(QObject *view);

    // Views registered through of() that still live.
    int dependents() const { return int(m_dependents.size()); }

private:
    void depend(QObject *view, std::function<void()> rebuild);

    QPointer<AppSession> m_session;
    QHash<QObject *, QMetaObject::Connection> m_dependents;
};
