/*
 * Turns calls from QML into the C++ dialog coroutines and their typed answers into variants that a
 * script can read. Loose arguments are gathered into a request struct and handed to the matching
 * routine, whose task is returned as a QmlTask. An absent optional becomes an empty QVariant, and
 * a result with several parts becomes a map. The object keeps no state of its own, so calls do not
 * depend on each other.
 */
#include "ui/kit/dialogs_qml.h"

#include "ui/kit/app_keyboard.h"
#include "ui/kit/dialog_service.h"
#include "ui/kit/dialog_texts.h"
#include "ui/kit/focus_mover.h"
#include "ui/kit/pin_pad.h"

#include <QCoro/QCoroQml>
#include <QQmlEngine>
#include <QQuickWindow>

namespace {
// An unset value has to be caught before toBool(), which would turn it into false and so report
// the device as offline rather than unknown.
std::optional<bool> onlineOf(const QVariant &v) {
    if (!v.isValid() || v.isNull()) return std::nullopt;
    return v.toBool();
}

DialogRequest requestFor(const QVariant &content, const QVariantMap &properties, const QString &name) {
    DialogRequest r;
    r.name = name;
    r.properties = properties;
    // The cast gives null for anything but a component, and the content is then read as an
    // address. One request thus carries a component or a source, not both.
    if (auto *component = qvariant_cast<QQmlComponent *>(content)) r.component = component;
    else r.source = content.toUrl();
    return r;
}

// Boxes the bool so that yes/no questions answer a QVariant like the other routines.
QCoro::Task<QVariant> asVariant(QCoro::Task<bool> task) {
    const bool v = co_await std::move(task);
    co_return QVariant(v);
}
} // namespace

Dialogs *Dialogs::create(QQmlEngine *, QJSEngine *) {
    // The flag is shared by the whole process, so a second engine creating its own singleton skips
    // the registration.
    static bool registered = false;
    if (!registered) {
        QCoro::Qml::registerTypes();
        registered = true;
    }
    return new Dialogs;
}

QCoro::QmlTask Dialogs::show(const QVariant &content, qreal width, const QVariantMap &properties, bool dismissible,
                             const QString &name) {
    DialogRequest r = requestFor(content, properties, name);
    r.width = width;
    r.dismissible = dismissible;
    return showV2Dialog(std::move(r));
}

QCoro::QmlTask Dialogs::sheet(const QVariant &content, const QVariantMap &properties, const QString &name) {
    return showV2Sheet(requestFor(content, properties, name));
}

QCoro::QmlTask Dialogs::bottomSheet(const QVariant &content, const QVariantMap &properties, const QString &name) {
    DialogRequest r = requestFor(content, properties, name);
    r.fromBottom = true;
    return showV2Sheet(std::move(r));
}

void Dialogs::toast(const QString &title, const QString &text) { showToast(title, text); }

QCoro::QmlTask Dialogs::confirm(const QString &title, const QString &text, const QString &confirmLabel,
                                const QString &cancelLabel, qreal width) {
    Confirmation q;
    q.title = title;
    q.text = text;
    q.confirmLabel = confirmLabel;
    q.cancelLabel = cancelLabel;
    q.width = width;
    return asVariant(askConfirm(std::move(q)));
}

// The leading :: picks the free function; without it the method would call itself without end.
QCoro::QmlTask Dialogs::askExitApp() { return ::askExitApp(); }

QCoro::QmlTask Dialogs::askParentalPin() { return asVariant(::askParentalPin()); }

QCoro::QmlTask Dialogs::askPinStep(const QString &title, const QString &text, const QJSValue &check) {
    PinCheckFn fn;
    // Without a callable the check stays an empty function. The script value is captured by copy
    // because the check runs after this method has returned.
    if (check.isCallable()) {
        fn = [check](const QString &pin) -> std::optional<QString> {
            const QJSValue r = QJSValue(check).call({pin});
            // Null, undefined and empty text accept the PIN. Any other value becomes the error
            // text, so a script function returning false refuses with the message "false".
            if (r.isNull() || r.isUndefined() || r.toString().isEmpty()) return std::nullopt;
            return r.toString();
        };
    }
    // The values go in as parameters, not captures: the lambda object is gone once this statement
    // ends, while parameters are kept in the coroutine's frame across the wait.
    return [](QString title, QString text, PinCheckFn fn) -> QCoro::Task<QVariant> {
        const std::optional<QString> pin = co_await ::askPinStep(std::move(title), std::move(text), std::move(fn));
        co_return pin ? QVariant(*pin) : QVariant();
    }(title, text, std::move(fn));
}

QCoro::QmlTask Dialogs::keyboard(const QString &text, bool numeric, bool obscure, const QString &hint) {
    KeyboardRequest r{text, numeric, obscure, hint};
    // Takes the request as a parameter for the same lifetime reason as in askPinStep.
    return [](KeyboardRequest r) -> QCoro::Task<QVariant> {
        const std::optional<AppKeyboardResult> result = co_await showAppKeyboard(std::move(r));
        if (!result) co_return QVariant();
        co_return QVariantMap{{QStringLiteral("text"), result->text}, {QStringLiteral("confirmed"), result->confirmed}};
    }(std::move(r));
}

QCoro::QmlTask Dialogs::keyboardForField(QObject *input, const QString &hint, bool numeric, bool obscure) {
    KeyboardRequest r;
    r.hint = hint;
    r.numeric = numeric;
    r.obscure = obscure;
    return [](QObject *input, KeyboardRequest r) -> QCoro::Task<QVariant> {
        const std::optional<FieldKeyboardResult> result = co_await appKeyboardForField(input, std::move(r));
        if (!result) co_return QVariant();
        co_return QVariantMap{{QStringLiteral("text"), result->answer.text},
                              {QStringLiteral("confirmed"), result->answer.confirmed},
                              {QStringLiteral("changed"), result->changed}};
    }(input, std::move(r));
}

bool Dialogs::usesAppKeyboard(QQuickItem *view) const { return ::usesAppKeyboard(view); }

bool Dialogs::focusNext(QQuickItem *item) const {
    // The item only supplies the window; the step itself starts from whatever holds the active
    // focus there.
    return item && item->window() && FocusMover::step(item->window(), true);
}

QString Dialogs::playErrorTitle(bool isLive, const QVariant &online) const {
    return ::playErrorTitle(isLive, onlineOf(online));
}

QVariant Dialogs::playErrorHint(const QVariant &online) const {
    const auto hint = ::playErrorHint(onlineOf(online));
    return hint ? QVariant(*hint) : QVariant();
}

QString Dialogs::listIssueReasonText(const QString &reason) const { return ::listIssueReasonText(reason); }
