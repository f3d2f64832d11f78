#pragma once
// The issue screen's state: for the network and the list variants, the icon,
// title, status, paragraphs, steps and the buttons that fit the case, and
// what each button does.

#include "ui/shell/session_view.h"

#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class IssueState : public SessionView {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool network READ network NOTIFY changed)
    Q_PROPERTY(QString icon READ icon NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QStringList paragraphs READ paragraphs NOTIFY changed)
    Q_PROPERTY(QStringList steps READ steps NOTIFY changed)
    // {id, label, icon}, in order; the first takes the focus.
    Q_PROPERTY(QVariantList buttons READ buttons NOTIFY changed)
    Q_PROPERTY(QString mac READ mac NOTIFY changed)
    Q_PROPERTY(QString deviceKey READ deviceKey NOTIFY changed)
    Q_PROPERTY(QString panelHint READ panelHint NOTIFY changed)
public:
    using SessionView::SessionView;

    // The buttons of a case, by id: "retry", "other", "logout", "partner",
    // "demo", "exit".
    static QStringList buttonsFor(bool network, const QString &issueCode, bool partnerSource, bool partnerAllowed,
                                  bool canDemo);

    bool network() const;
    QString icon() const { return network() ? QStringLiteral("wifi_off") : QStringLiteral("warning"); }
    QString title() const;
    QString status() const;
    QStringList paragraphs() const;
    QStringList steps() const;
    QVariantList buttons() const;
    QString mac() const;
    QString deviceKey() const;
    QString panelHint() const;

    Q_INVOKABLE void press(const QString &id);
    // Back: the exit question.
    Q_INVOKABLE bool back();

private:
    QString code() const;
    bool partnerSource() const;
};
