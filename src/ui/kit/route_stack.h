#pragma once
// The navigation: one stack of routes that the window renders. Pages cover
// each other; dialogs, sheets and the keyboard sit over the page below them.
// Back asks the top route first; the last route is never popped by Back.

#include <QAbstractListModel>
#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>

#include <QQuickWindow>

class Route : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("routes are made by RouteStack")
    Q_PROPERTY(Kind kind READ kind CONSTANT)
    Q_PROPERTY(QUrl source READ source CONSTANT)
    Q_PROPERTY(QQmlComponent *component READ component CONSTANT)
    Q_PROPERTY(QVariantMap properties READ properties CONSTANT)
    Q_PROPERTY(QObject *state READ state CONSTANT)
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(bool interceptsBack READ interceptsBack WRITE setInterceptsBack NOTIFY interceptsBackChanged)
    Q_PROPERTY(QQuickItem *item READ item NOTIFY itemChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
public:
    enum Kind { Page, Dialog, Sheet, Keyboard };
    Q_ENUM(Kind)

    Route(Kind kind, QString name, QObject *parent = nullptr);

    Kind kind() const { return m_kind; }
    QUrl source() const { return m_source; }
    QQmlComponent *component() const { return m_component; }
    QVariantMap properties() const { return m_properties; }
    QObject *state() const { return m_state; }
    QString name() const { return m_name; }
    QQuickItem *item() const { return m_item; }
    // While the route's view is still being made in the background: it takes
    // no input yet and the page below stays drawn. A view says so with a
    // `ready` property (with its notify signal); one without is ready at once.
    bool loading() const { return m_loading; }

    Route *withSource(const QUrl &url, const QVariantMap &props = {});
    Route *withComponent(QQmlComponent *component, const QVariantMap &props = {});
    Route *withState(QObject *state);

    // Back on this route: a handler answering true has dealt with it.
    void setBackHandler(std::function<bool()> handler) { m_backHandler = std::move(handler); }
    // Handlers of views inside the route, asked before the route's own, the
    // last added first; each goes with its owner.
    void addBackHandler(QObject *owner, std::function<bool()> handler);
    void removeBackHandler(QObject *owner);
    // While set, Back emits backRequested() instead of popping.
    bool interceptsBack() const { return m_intercepts; }
    void setInterceptsBack(bool on);

    // The view calls this when the route's item exists.
    Q_INVOKABLE void attach(QQuickItem *item);

    // Focus kept while the route is covered, given back when it is uncovered;
    // where it stood (in the window), for when it is gone by then.
    void keepFocus(QQuickItem *item);
    QQuickItem *keptFocus() const { return m_savedFocus; }
    QRectF keptPlace() const { return m_savedPlace; }

signals:
    void itemChanged();
    void loadingChanged();
    void interceptsBackChanged();
    void backRequested();
    void covered();
    void uncovered();
    void popped();

private:
    friend class RouteStack;
    bool handleBack();
    Q_SLOT void readReady();

    Kind m_kind;
    QString m_name;
    QUrl m_source;
    QPointer<QQmlComponent> m_component;
    QVariantMap m_properties;
    QPointer<QObject> m_state;
    QPointer<QQuickItem> m_item;
    QPointer<QQuickItem> m_savedFocus;
    QRectF m_savedPlace;
    bool m_intercepts = false;
    bool m_loading = false;
    std::function<bool()> m_backHandler;
    QList<QPair<QPointer<QObject>, std::function<bool()>>> m_ownedHandlers;
};

class RouteStack : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the window owns the navigation")
    Q_PROPERTY(int depth READ depth NOTIFY depthChanged)
    Q_PROPERTY(int firstShown READ firstShown NOTIFY depthChanged)
    Q_PROPERTY(Route *top READ top NOTIFY depthChanged)
public:
    enum Roles { RouteRole = Qt::UserRole + 1, KindRole, ShownRole };

    explicit RouteStack(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int depth() const { return int(m_routes.size()); }
    Route *top() const { return m_routes.isEmpty() ? nullptr : m_routes.last(); }
    Route *at(int i) const { return m_routes.value(i); }
    QQuickItem *topItem() const { return top() ? top()->item() : nullptr; }
    // The lowest route still drawn: the top page and everything above it.
    int firstShown() const;
    // The route whose view holds `item`; -1 for none.
    int indexHolding(QQuickItem *item) const;

    // Takes ownership of the route.
    void push(Route *route);
    // Pops the top route; refused (false) for the last one.
    bool pop();
    // Puts `route` in place of the top route, which stays under it until the
    // new one has arrived.
    void replace(Route *route);
    // Back to the first route.
    void popToFirst();
    // Takes `route` out wherever it is (a dialog closing itself); false when
    // it is not in this stack.
    bool remove(Route *route);
    // Back: the top route may deal with it; otherwise pop when not the last.
    Q_INVOKABLE bool maybePop();

    Q_INVOKABLE void pushPage(const QUrl &source, const QVariantMap &props = {}, const QString &name = {});

    // The navigation a window shows, and the one that holds `item`.
    static RouteStack *of(QQuickWindow *window);
    static RouteStack *around(QQuickItem *item);
    void setWindow(QQuickWindow *window);

signals:
    void depthChanged();

private:
    int lastPageBelow(int index) const;
    void watchLoading(Route *route);
    void dropReplaced(Route *gone);
    void remember(Route *covered);
    void restoreFocus(Route *route);
    bool giveKeptFocus(Route *route);

    QList<Route *> m_routes;
    QPointer<QQuickWindow> m_window;
};
