#pragma once
// Time, short date, playing position and running time as texts in the
// language in force ("en" gives English, anything else Portuguese). The day,
// month and AM/PM names are part of the formatting, not of the text tables.

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

class DateText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static DateText *create(QQmlEngine *, QJSEngine *);

    static QString time(const QDateTime &local);
    static QString shortDate(const QDateTime &local);
    static QString clock(qint64 ms);
    static QString duration(qint64 ms);

    // Views bind with the language as an argument so the text follows it:
    // DateText.timeText(t, Strings.lang).
    Q_INVOKABLE QString timeText(const QDateTime &local, const QString &lang = {}) const;
    Q_INVOKABLE QString shortDateText(const QDateTime &local, const QString &lang = {}) const;
    Q_INVOKABLE QString clockText(double ms) const { return clock(qint64(ms)); }
    Q_INVOKABLE QString durationText(double ms) const { return duration(qint64(ms)); }

private:
    DateText() = default;
};
