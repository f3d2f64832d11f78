#pragma once
// The update prompt's state machine: download the offered update, get the
// permission to install it, hand it to the platform's installer. One action
// runs at a time; once Later or Continue is chosen nothing more starts.

#include "session/update_offer.h"
#include "ui/kit/dialog_service.h"
#include "ui/shell/update_actions.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class UpdatePromptState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by showUpdatePrompt")
    Q_PROPERTY(Stage stage READ stage NOTIFY changed)
    Q_PROPERTY(QString stageName READ stageName NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(bool required READ required CONSTANT)
    Q_PROPERTY(QString notes READ notes CONSTANT)
    Q_PROPERTY(qreal progress READ progress NOTIFY changed)
    Q_PROPERTY(QString statusText READ statusText NOTIFY changed)
    Q_PROPERTY(bool statusError READ statusError NOTIFY changed)
    // {id, key, label, primary}, in order; the first takes the focus.
    Q_PROPERTY(QVariantList buttons READ buttons NOTIFY changed)
    Q_PROPERTY(bool closed READ closed NOTIFY closedChanged)
    // The prompt's focus scope: the focus may not leave it while it is on top.
    Q_PROPERTY(QQuickItem *scope READ scope WRITE setScope NOTIFY scopeChanged)
    // The dialog the prompt is shown in: Back reaches the prompt through it,
    // and the prompt closes it.
    Q_PROPERTY(DialogHandle *dialog READ dialog WRITE setDialog NOTIFY dialogChanged)
public:
    enum Stage { offer, downloading, failed, permission, permissionManual, installing, installFailed };
    Q_ENUM(Stage)

    UpdatePromptState(AppUpdate update, UpdateActions actions, QObject *parent = nullptr);

    Stage stage() const { return m_stage; }
    QString stageName() const;
    QString title() const;
    bool required() const { return m_update.required; }
    QString notes() const { return m_update.notes.trimmed(); }
    qreal progress() const { return m_progress; }
    QString statusText() const;
    bool statusError() const { return m_stage == failed || m_stage == installFailed; }
    QVariantList buttons() const;
    QStringList buttonIds() const;
    int attempts() const { return m_attempts; }
    bool closed() const { return m_closed; }
    bool snoozed() const { return m_snoozed; }
    QQuickItem *scope() const { return m_scope; }
    void setScope(QQuickItem *scope);
    DialogHandle *dialog() const { return m_dialog; }
    void setDialog(DialogHandle *dialog);

    Q_INVOKABLE void press(const QString &id);
    // Back inside the prompt: Later, or on a required offer the exit question.
    Q_INVOKABLE void back();
    // The app came back to the foreground.
    Q_INVOKABLE void appResumed();

    QCoro::Task<> start();
    QCoro::Task<> install();
    QCoro::Task<> openSettings();
    QCoro::Task<> later();
    void continueLater();
    QCoro::Task<> resumeInstall();

signals:
    void changed();
    void closedChanged();
    void scopeChanged();
    void dialogChanged();

private:
    void set(Stage stage);
    QCoro::Task<> run(std::function<QCoro::Task<>()> action);
    QCoro::Task<> startBody();
    QCoro::Task<> installFile();
    void pop();
    void guard();
    // Its dialog is the top route (or it has none yet).
    bool onTop() const;

    AppUpdate m_update;
    UpdateActions m_actions;
    Stage m_stage = offer;
    qreal m_progress = 0;
    int m_attempts = 0;
    bool m_running = false;
    bool m_closing = false;
    bool m_closed = false;
    bool m_snoozed = false;
    bool m_refocusPending = false;
    std::optional<QString> m_file;
    QPointer<QQuickItem> m_scope;
    QPointer<DialogHandle> m_dialog;
    QMetaObject::Connection m_focusConn;
};

// Opens the prompt as a dialog 960 wide that a tap outside does not close;
// completes when it closes.
QCoro::Task<> showUpdatePrompt(AppUpdate update, UpdateActions actions);
