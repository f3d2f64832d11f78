/*
 * Formats times and durations by plain arithmetic and small built-in tables. The static functions
 * do the work; the invokable ones call them and ignore their language argument, which exists for
 * the bindings.
 */
#include "ui/kit/date_text.h"

#include "ui/kit/ui_strings.h"

#include <QQmlEngine>

namespace {
bool english() { return Strings::lang() == QLatin1String("en"); }
// Pads to two digits with a zero: 5 becomes "05".
QString two(qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }
} // namespace

DateText *DateText::create(QQmlEngine *, QJSEngine *) { return new DateText; }

QString DateText::time(const QDateTime &local) {
    const QTime t = local.time();
    if (!english()) return two(t.hour()) + QLatin1Char(':') + two(t.minute());
    // The 12-hour clock has no hour 0: 0:05 reads "12:05 AM", 12:05 "12:05 PM" and 13:07 "1:07
    // PM".
    const int h12 = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
    return QString::number(h12) + QLatin1Char(':') + two(t.minute()) +
           (t.hour() >= 12 ? QLatin1String(" PM") : QLatin1String(" AM"));
}

QString DateText::shortDate(const QDateTime &local) {
    static const char *const enDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char *const enMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static const char *const ptDays[] = {"dom.", "seg.", "ter.", "qua.", "qui.", "sex.", "sáb."};
    static const char *const ptMonths[] = {"jan.", "fev.", "mar.", "abr.", "mai.", "jun.",
                                           "jul.", "ago.", "set.", "out.", "nov.", "dez."};
    // Expects a valid date, since weekday and month index the tables directly.
    const QDate d = local.date();
    const int wd = d.dayOfWeek() % 7; // Qt: Monday 1 .. Sunday 7; lists start on Sunday
    const int m = d.month() - 1;
    if (english())
        return QLatin1String(enDays[wd]) + QLatin1String(", ") + QLatin1String(enMonths[m]) +
               QLatin1Char(' ') + QString::number(d.day());
    // The Portuguese names go through fromUtf8 because "sáb." is not plain ASCII. The day comes
    // before the month here, after it in English.
    return QString::fromUtf8(ptDays[wd]) + QLatin1String(", ") + QString::number(d.day()) +
           QLatin1Char(' ') + QString::fromUtf8(ptMonths[m]);
}

QString DateText::clock(qint64 ms) {
    // Part seconds are cut off and negative positions show as 0:00. 65000 ms gives "1:05", 3725000
    // ms gives "1:02:05".
    const qint64 total = qMax<qint64>(0, ms / 1000);
    const qint64 h = total / 3600, m = (total / 60) % 60, s = total % 60;
    if (h == 0) return QString::number(m) + QLatin1Char(':') + two(s);
    return QString::number(h) + QLatin1Char(':') + two(m) + QLatin1Char(':') + two(s);
}

QString DateText::duration(qint64 ms) {
    // Started minutes don't count: 59 min 59 s is "59 min", and 6720000 ms is 112 minutes, "1h
    // 52min".
    const qint64 minutes = qMax<qint64>(0, ms / 60000);
    if (minutes < 60) return QString::number(minutes) + QLatin1String(" min");
    return QString::number(minutes / 60) + QLatin1String("h ") + two(minutes % 60) + QLatin1String("min");
}

QString DateText::timeText(const QDateTime &local, const QString &) const { return time(local); }
QString DateText::shortDateText(const QDateTime &local, const QString &) const { return shortDate(local); }
