#pragma once
// Everything shown over a screen goes through one service: dialogs and sheets
// are routes of the navigation that answer when they close, the on-screen
// keyboard is a route that answers its text, toasts sit in the window's
// overlay. State objects call the routines below; their tests install a fake
// service (FakeDialogs) and answer by request name.

#include "base/latch.h"
#include "ui/kit/route_stack.h"

#include <QObject>
#include <QPointer>
#include <QQmlComponent>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>


// What a dialog or sheet shows. The content is a QML file or a component; its
// root may declare `property DialogHandle dialog` to close itself with a result.
struct DialogRequest {
    QString name;                         // what it asks ("confirm", "pin", ...)
    QUrl source;
    QPointer<QQmlComponent> component;
    QVariantMap properties;               // set on the content's root
    qreal width = 820;
    bool dismissible = true;              // a tap on the barrier closes it
    // Back never closes it: from the moment it opens, Back reaches the
    // handle's backRequested() and the content decides.
    bool interceptsBack = false;
    // A sheet that rises from the bottom edge instead of the right one.
    bool fromBottom = false;
};

struct KeyboardRequest {
    QString text;
    bool numeric = false;
    bool obscure = false;
    QString hint;
};

struct AppKeyboardResult {
    QString text;
    bool confirmed = false;
};

class DialogService {
public:
    virtual ~DialogService() = default;

    // The result the content closed with; null when dismissed (Back, barrier).
    virtual QCoro::Task<QVariant> dialog(DialogRequest request) = 0;
    virtual QCoro::Task<QVariant> sheet(DialogRequest request) = 0;
    // Nothing when the keyboard went away without closing itself.
    virtual QCoro::Task<std::optional<AppKeyboardResult>> keyboard(KeyboardRequest request) = 0;
    virtual void toast(const QString &title, const QString &text) = 0;
    // Asks the platform to close the app.
    virtual void closeApp() = 0;

    // The service in use: the installed one, else dialogs over the root navigator.
    static DialogService &get();
    // Installs a service (tests); nullptr restores the default. Not owned.
    static void set(DialogService *service);
};

// Dialogs and sheets as routes of a navigation (the root one when none is given).
class RouteDialogs final : public DialogService {
public:
    explicit RouteDialogs(RouteStack *routes = nullptr) : m_routes(routes) {}

    QCoro::Task<QVariant> dialog(DialogRequest request) override;
    QCoro::Task<QVariant> sheet(DialogRequest request) override;
    QCoro::Task<std::optional<AppKeyboardResult>> keyboard(KeyboardRequest request) override;
    void toast(const QString &title, const QString &text) override;
    void closeApp() override;

    // How the app is closed (the platform layer may replace it).
    static void setAppCloser(std::function<void()> closer);

private:
    RouteStack *routes() const;
    QCoro::Task<QVariant> show(int kind, DialogRequest request);
    QPointer<RouteStack> m_routes;
};

// The state of one open dialog or sheet: what its frame shows, and how its
// content closes it. It answers exactly once: with the content's result, or
// with null when the route goes away otherwise.
class DialogHandle : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the dialog service")
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QUrl source READ source CONSTANT)
    Q_PROPERTY(QQmlComponent *component READ component CONSTANT)
    Q_PROPERTY(QVariantMap properties READ properties CONSTANT)
    Q_PROPERTY(qreal width READ width CONSTANT)
    Q_PROPERTY(bool dismissible READ dismissible CONSTANT)
    Q_PROPERTY(bool closed READ closed NOTIFY closedChanged)
    Q_PROPERTY(bool interceptsBack READ interceptsBack WRITE setInterceptsBack NOTIFY interceptsBackChanged)
public:
    struct Answer {
        Latch latch;
        QVariant value;
    };

    DialogHandle(DialogRequest request, Route *route);

    QString name() const { return m_request.name; }
    QUrl source() const { return m_request.source; }
    QQmlComponent *component() const { return m_request.component; }
    QVariantMap properties() const { return m_request.properties; }
    qreal width() const { return m_request.width; }
    bool dismissible() const { return m_request.dismissible; }
    bool fromBottom() const { return m_request.fromBottom; }
    bool closed() const { return m_closed; }
    bool interceptsBack() const;
    void setInterceptsBack(bool on);

    std::shared_ptr<Answer> answer() const { return m_answer; }
    void setRoutes(RouteStack *routes) { m_routes = routes; }
    // Its route is the top one: nothing has been opened over it.
    bool onTop() const;

    // Closes with `result` (a null result reads as dismissed).
    Q_INVOKABLE void close(const QVariant &result = QVariant());
    Q_INVOKABLE void dismiss() { close(); }
    // A tap on the barrier.
    Q_INVOKABLE void barrierTapped();

signals:
    void closedChanged();
    void interceptsBackChanged();
    // Back while `interceptsBack` is set.
    void backRequested();

private:
    void gone();
    DialogRequest m_request;
    QPointer<Route> m_route;
    QPointer<RouteStack> m_routes;
    std::shared_ptr<Answer> m_answer = std::make_shared<Answer>();
    bool m_closed = false;
};

// The routines screens call.
QCoro::Task<QVariant> showV2Dialog(DialogRequest request);
QCoro::Task<QVariant> showV2Sheet(DialogRequest request);
void showToast(const QString &title, const QString &text = QString());

// A yes/no question: cancel comes first and has the focus; Back, a tap on the
// barrier and cancel answer false. Texts are shown as given.
struct Confirmation {
    QString title;
    QString text;
    QString confirmLabel;
    QString cancelLabel; // empty: the text of "cancel"
    QString name = QStringLiteral("confirm");
    qreal width = 820;
    QString confirmIcon; // empty: no icon
};
QCoro::Task<bool> askConfirm(Confirmation question);

// The exit question; closes the app when the viewer chooses to leave.
QCoro::Task<> askExitApp();

// Where the kit's QML files are served.
QUrl kitQml(const QString &file);
