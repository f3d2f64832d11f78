#pragma once
// The dialog routines as seen by views: each answers a task whose `then`
// gets the result (Dialogs.confirm(...).then(ok => ...)).

#include <QJSValue>
#include <QObject>
#include <QQuickItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroQmlTask>

class QQmlEngine;
class QJSEngine;

class Dialogs : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static Dialogs *create(QQmlEngine *, QJSEngine *);

    // `content`: a Component or the address of a QML file. Null when dismissed.
    Q_INVOKABLE QCoro::QmlTask show(const QVariant &content, qreal width, const QVariantMap &properties = {},
                                    bool dismissible = true, const QString &name = QString());
    Q_INVOKABLE QCoro::QmlTask sheet(const QVariant &content, const QVariantMap &properties = {},
                                     const QString &name = QString());
    // A sheet that rises from the bottom edge (the phone's sections sheet).
    Q_INVOKABLE QCoro::QmlTask bottomSheet(const QVariant &content, const QVariantMap &properties = {},
                                           const QString &name = QString());
    Q_INVOKABLE void toast(const QString &title, const QString &text = QString());
    // Cancel first and focused; true only for the confirming button.
    Q_INVOKABLE QCoro::QmlTask confirm(const QString &title, const QString &text, const QString &confirmLabel,
                                       const QString &cancelLabel = QString(), qreal width = 820);
    Q_INVOKABLE QCoro::QmlTask askExitApp();
    Q_INVOKABLE QCoro::QmlTask askParentalPin();
    // `check`: function (pin) → error text, or null to accept. The PIN, or null.
    Q_INVOKABLE QCoro::QmlTask askPinStep(const QString &title, const QString &text, const QJSValue &check = QJSValue());
    // {text, confirmed}, or null.
    Q_INVOKABLE QCoro::QmlTask keyboard(const QString &text, bool numeric = false, bool obscure = false,
                                        const QString &hint = QString());
    // For a text item: {text, confirmed, changed}, or null when none opened.
    Q_INVOKABLE QCoro::QmlTask keyboardForField(QObject *input, const QString &hint, bool numeric = false,
                                                bool obscure = false);
    Q_INVOKABLE bool usesAppKeyboard(QQuickItem *view) const;
    // Moves the focus on to the next element after `item` (a field's "next").
    Q_INVOKABLE bool focusNext(QQuickItem *item) const;

    Q_INVOKABLE QString playErrorTitle(bool isLive, const QVariant &online) const;
    Q_INVOKABLE QVariant playErrorHint(const QVariant &online) const;
    Q_INVOKABLE QString listIssueReasonText(const QString &reason) const;

private:
    Dialogs() = default;
};
