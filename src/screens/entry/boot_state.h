#pragma once
// The boot screen's state: one row per load step of the session's step map,
// the share of steps done, and the "All set" line. Rebuilt on every
// notification of the session.

#include "ui/shell/session_view.h"

#include <QMap>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class BootState : public SessionView {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(bool empty READ empty NOTIFY changed)
    Q_PROPERTY(qreal progress READ progress NOTIFY changed)
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(QString version READ version NOTIFY changed)
public:
    using SessionView::SessionView;

    struct Row {
        QString key;
        QString label;
        bool done = false;
        bool current = false;
        QString value;
    };
    // The five rows for a step map, in order.
    static QList<Row> rowsFor(const QMap<QString, QString> &steps);
    // A count with a group separator ("," in English, "." otherwise); other
    // values unchanged.
    static QString countText(const QString &value, const QString &lang);
    static QString valueText(const QString &value);

    QVariantList rows() const;
    bool empty() const { return m_steps.isEmpty(); }
    qreal progress() const;
    bool ready() const { return m_steps.contains(QStringLiteral("ready")); }
    QString version() const;

    // Back: the screen never pops; it asks whether to leave.
    Q_INVOKABLE bool back();

protected:
    void rebuild() override;

private:
    QMap<QString, QString> m_steps;
};
