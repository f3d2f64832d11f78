/*
 * Shows dialogs, sheets and the keyboard as routes on a stack and lets the caller await the
 * answer. Each call builds a route with its state, pushes it and sleeps on a latch; closing, or
 * the route being popped, sets the latch and the coroutine returns the stored value. The free
 * functions go through DialogService::get(), so a service put in with set() receives their calls
 * as well.
 */
#include "ui/kit/dialog_service.h"

#include "ui/kit/app_keyboard.h"
#include "ui/kit/route_stack.h"
#include "ui/kit/toast.h"
#include "ui/kit/tv_keys.h"
#include "ui/kit/ui_strings.h"

#include <QCoreApplication>

namespace {
DialogService *g_service = nullptr;
std::function<void()> g_closer;

RouteDialogs &defaultService() {
    static RouteDialogs d;
    return d;
}
} // namespace

QUrl kitQml(const QString &file) { return QUrl(QStringLiteral("qrc:/Quno/Kit/") + file); }

DialogService &DialogService::get() { return g_service ? *g_service : defaultService(); }
// The service is not owned here and must outlive its use; null brings back the default one.
void DialogService::set(DialogService *service) { g_service = service; }

RouteStack *RouteDialogs::routes() const { return m_routes ? m_routes.data() : TvKeys::backNavigator(); }

void RouteDialogs::setAppCloser(std::function<void()> closer) { g_closer = std::move(closer); }

QCoro::Task<QVariant> RouteDialogs::show(int kind, DialogRequest request) {
    RouteStack *stack = routes();
    // Without a stack there is nowhere to show anything, and the caller gets an empty answer at
    // once.
    if (!stack) co_return QVariant();
    const bool sheet = kind == Route::Sheet;
    // Name and back setting are read from the request before the handle takes it over by move.
    auto *route = new Route(Route::Kind(kind), request.name);
    route->setInterceptsBack(request.interceptsBack);
    auto *handle = new DialogHandle(std::move(request), route);
    handle->setRoutes(stack);
    const QString frame = !sheet                ? QStringLiteral("V2DialogFrame.qml")
                          : handle->fromBottom() ? QStringLiteral("V2BottomSheetFrame.qml")
                                                 : QStringLiteral("V2SheetFrame.qml");
    route->withSource(kitQml(frame))->withState(handle);
    // The coroutine holds its own share of the answer, because the handle belongs to the route and
    // may be gone with it by the time the wait ends.
    std::shared_ptr<DialogHandle::Answer> answer = handle->answer();
    stack->push(route);
    co_await answer->latch;
    co_return answer->value;
}

QCoro::Task<QVariant> RouteDialogs::dialog(DialogRequest request) { return show(Route::Dialog, std::move(request)); }
QCoro::Task<QVariant> RouteDialogs::sheet(DialogRequest request) { return show(Route::Sheet, std::move(request)); }

QCoro::Task<std::optional<AppKeyboardResult>> RouteDialogs::keyboard(KeyboardRequest request) {
    RouteStack *stack = routes();
    if (!stack) co_return std::nullopt;
    auto *route = new Route(Route::Keyboard, QStringLiteral("keyboard"));
    auto *state = new AppKeyboardState(request, route);
    struct Pending {
        Latch latch;
        std::optional<AppKeyboardResult> value;
    };
    // Shared between this coroutine and the two connections below, so it lives as long as any of
    // them needs it.
    auto pending = std::make_shared<Pending>();
    QPointer<RouteStack> routes(stack);
    QPointer<Route> self(route);
    // Back never pops the keyboard directly: it closes itself unconfirmed.
    route->setBackHandler([state] {
        state->close(false);
        // Reports Back as handled. The caller then receives the typed text with `ok` false, which
        // differs from the empty result of a route that was popped.
        return true;
    });
    QObject::connect(state, &AppKeyboardState::closedWith, route, [pending, routes, self](const QString &text, bool ok) {
        // The value is stored before the route is removed: should the removal signal popped, the
        // latch is set there and the waiting caller must already find its answer.
        pending->value = AppKeyboardResult{text, ok};
        if (routes && self) routes->remove(self);
        pending->latch.set();
    });
    // Wakes the caller when the route leaves without the keyboard closing; the value is then still
    // empty.
    QObject::connect(route, &Route::popped, route, [pending] { pending->latch.set(); });
    route->withSource(kitQml(QStringLiteral("AppKeyboard.qml")))->withState(state);
    stack->push(route);
    co_await pending->latch;
    co_return pending->value;
}

void RouteDialogs::toast(const QString &title, const QString &text) { Toasts::show(title, text); }

void RouteDialogs::closeApp() {
    if (g_closer) g_closer();
    else QCoreApplication::quit();
}

// The route is the parent, so the handle lives no longer than it. Its signals are passed on here
// for the dialog's content to use.
DialogHandle::DialogHandle(DialogRequest request, Route *route)
    : QObject(route), m_request(std::move(request)), m_route(route) {
    connect(route, &Route::popped, this, &DialogHandle::gone);
    connect(route, &Route::backRequested, this, &DialogHandle::backRequested);
    connect(route, &Route::interceptsBackChanged, this, &DialogHandle::interceptsBackChanged);
}

bool DialogHandle::onTop() const { return m_routes && m_route && m_routes->top() == m_route; }

bool DialogHandle::interceptsBack() const { return m_route && m_route->interceptsBack(); }

void DialogHandle::setInterceptsBack(bool on) {
    if (m_route) m_route->setInterceptsBack(on);
}

void DialogHandle::close(const QVariant &result) {
    if (m_closed) return;
    // Set before the route is removed, so that a popped signal during the removal finds the handle
    // closed and gone() does nothing. Later calls are ignored too: the first result stands.
    m_closed = true;
    m_answer->value = result;
    emit closedChanged();
    if (m_routes && m_route) m_routes->remove(m_route);
    // Comes last, when the value is stored and the route is off the stack, since the caller may go
    // on and open another dialog.
    m_answer->latch.set();
}

void DialogHandle::barrierTapped() {
    if (m_request.dismissible) close();
}

// The route went without a result (Back, or the navigation moved on).
void DialogHandle::gone() {
    if (m_closed) return;
    m_closed = true;
    emit closedChanged();
    // No result is written, yet the latch must be set or the caller would wait forever.
    m_answer->latch.set();
}

QCoro::Task<QVariant> showV2Dialog(DialogRequest request) { return DialogService::get().dialog(std::move(request)); }
QCoro::Task<QVariant> showV2Sheet(DialogRequest request) { return DialogService::get().sheet(std::move(request)); }
void showToast(const QString &title, const QString &text) { DialogService::get().toast(title, text); }

// Takes the question by value, as a reference could dangle while the coroutine waits.
QCoro::Task<bool> askConfirm(Confirmation question) {
    DialogRequest request;
    request.name = question.name;
    request.source = kitQml(QStringLiteral("ConfirmDialog.qml"));
    request.width = question.width;
    request.properties = {
        {QStringLiteral("title"), question.title},
        {QStringLiteral("text"), question.text},
        {QStringLiteral("confirmLabel"), question.confirmLabel},
        {QStringLiteral("confirmIcon"), question.confirmIcon},
        {QStringLiteral("cancelLabel"), question.cancelLabel.isEmpty() ? ::tr(QStringLiteral("cancel")) : question.cancelLabel},
    };
    const QVariant answer = co_await showV2Dialog(std::move(request));
    // Demands a real bool, because toBool() also turns many strings and numbers into true. Back or
    // a dismissed dialog brings no bool and so counts as no.
    co_return answer.typeId() == QMetaType::Bool && answer.toBool();
}

QCoro::Task<> askExitApp() {
    Confirmation question;
    question.name = QStringLiteral("exit");
    question.title = ::tr(QStringLiteral("exit_title"));
    question.text = ::tr(QStringLiteral("exit_text"));
    question.cancelLabel = ::tr(QStringLiteral("stay"));
    question.confirmLabel = ::tr(QStringLiteral("exit"));
    const bool leave = co_await askConfirm(std::move(question));
    // Closes only on a clear yes; every other way out of the dialog keeps the app running.
    if (leave) DialogService::get().closeApp();
}
