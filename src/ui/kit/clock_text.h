#pragma once
// The header clock's text: the time read when the clock is made and then
// every 15 s, in the language in force.

#include "base/clock.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class ClockText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text NOTIFY textChanged)
public:
    static constexpr qint64 kTickMs = 15000;

    explicit ClockText(QObject *parent = nullptr);

    QString text() const { return m_text; }

signals:
    void textChanged();

private:
    void read();
    void refresh();

    QDateTime m_time;
    QString m_text;
    Timer m_timer;
};
