#pragma once
// The sign-in screen's state: the way in shown (device address or partner
// code) and its tabs, the error under the form and where the focus goes after
// a failed submission, and the submission itself. Every effect goes through
// the session.

#include "ui/shell/session_view.h"

#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>

class EntryState : public SessionView {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString mode READ mode NOTIFY changed)
    Q_PROPERTY(bool partner READ partner NOTIFY changed)
    Q_PROPERTY(bool showTabs READ showTabs NOTIFY changed)
    Q_PROPERTY(bool canDemo READ canDemo NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString submitLabel READ submitLabel NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool codeError READ codeError NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString mac READ mac NOTIFY changed)
    Q_PROPERTY(QString deviceKey READ deviceKey NOTIFY changed)
    // The three numbered steps of the device way: each a list of {text, value}
    // pieces, value pieces drawn as placeholders.
    Q_PROPERTY(QVariantList macSteps READ macSteps NOTIFY changed)
    Q_PROPERTY(QString tagline READ tagline NOTIFY changed)
public:
    explicit EntryState(QObject *parent = nullptr);

    QString mode() const;
    bool partner() const { return mode() == u"partner"; }
    bool showTabs() const;
    bool canDemo() const;
    QString subtitle() const;
    QString submitLabel() const;
    QString error() const { return m_error; }
    bool codeError() const { return m_codeError; }
    bool busy() const { return m_busy; }
    QString mac() const;
    QString deviceKey() const;
    QVariantList macSteps() const;
    QString tagline() const;

    // After a failed submission: whether the code field shows its error, and
    // which part takes the focus ("code", "user", "pass" or "submit").
    static bool codeErrorFor(const QString &key, const QString &code);
    static QString focusFor(const QString &key, const QString &code, const QString &user);
    // The pieces of a text with {name} placeholders.
    static QVariantList rich(const QString &text, const QVariantMap &values);
    // The pieces as styled text, outside texts escaped; placeholders yellow and monospaced.
    Q_INVOKABLE QString richLine(const QVariantList &pieces) const;

    Q_INVOKABLE void chooseTab(const QString &mode);
    Q_INVOKABLE void previewBrand(const QString &code);
    Q_INVOKABLE void submit(const QString &code, const QString &user, const QString &password);
    Q_INVOKABLE void startDemo();
    // Back: to the issue screen when opened from it, else the exit question.
    Q_INVOKABLE bool back();

    QCoro::Task<> submitTask(QString code, QString user, QString password);

signals:
    // After a submission: move the focus to this part.
    void focusRequested(const QString &part);
    // The submission succeeded; the view clears the password.
    void succeeded();

private:
    QString m_error;
    bool m_codeError = false;
    bool m_busy = false;
};
