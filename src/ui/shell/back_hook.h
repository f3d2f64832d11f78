#pragma once
// Back on the route that holds a view: `handler` (a function answering true
// when it dealt with the Back) is asked before the route's own handling, for
// as long as the hook lives. Views declare it as a child:
//   BackHook { handler: () => state.back() }

#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

class QQuickItem;
class Route;

// The route whose view holds `item`, or none.
Route *routeOf(QQuickItem *item);

class BackHook : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QJSValue handler READ handler WRITE setHandler NOTIFY handlerChanged)
public:
    explicit BackHook(QObject *parent = nullptr);
    ~BackHook() override;

    QJSValue handler() const { return m_handler; }
    void setHandler(const QJSValue &fn);

    void classBegin() override {}
    void componentComplete() override;

signals:
    void handlerChanged();

private:
    bool run();
    QJSValue m_handler;
    QPointer<Route> m_route;
};
