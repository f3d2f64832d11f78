/*
 * Turns three written date forms into epoch milliseconds and writes a time back in the first of
 * them. The parser looks for a comma: with one, the word count and the kind of day name pick
 * between the two comma forms; without one, the text has to fit the asctime form. Each field goes
 * through a strict helper that signals failure with an empty optional or a zero, and QDate and
 * QTime decide on ranges at the end. No state is kept between calls.
 */
#include "provider/xtream_http_date.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>
#include <QTimeZone>

#include <array>

namespace {
// Monday comes first to match QDate::dayOfWeek(), which runs from 1 for Monday to 7 for Sunday;
// formatHttpDate indexes with that number minus one.
constexpr std::array<const char *, 7> kDays = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr std::array<const char *, 7> kLongDays = {"Monday", "Tuesday", "Wednesday", "Thursday",
                                                   "Friday", "Saturday", "Sunday"};
constexpr std::array<const char *, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

bool isDayName(QStringView s, bool longForm) {
    if (longForm) {
        for (const char *d : kLongDays)
            if (s == QLatin1StringView(d)) return true;
    } else {
        for (const char *d : kDays)
            if (s == QLatin1StringView(d)) return true;
    }
    return false;
}

// Gives 1 to 12, or 0 for an unknown name, which callers test as false. The match is
// case-sensitive: "Nov" gives 11, "nov" gives 0.
int monthOf(QStringView s) {
    for (int i = 0; i < 12; ++i)
        if (s == QLatin1StringView(kMonths[i])) return i + 1;
    return 0;
}

// Digits only, exactly `minLen`..`maxLen` of them.
std::optional<int> number(QStringView s, int minLen, int maxLen) {
    // The upper bound also keeps v from overflowing, since callers ask for four digits at most.
    // The lower bound keeps an empty text from reading as 0.
    if (s.size() < minLen || s.size() > maxLen) return std::nullopt;
    int v = 0;
    for (QChar c : s) {
        if (c < u'0' || c > u'9') return std::nullopt;
        v = v * 10 + (c.unicode() - u'0');
    }
    return v;
}

std::optional<QTime> timeOf(QStringView s) {
    const auto parts = s.split(u':');
    if (parts.size() != 3) return std::nullopt;
    const auto h = number(parts[0], 2, 2), m = number(parts[1], 2, 2), sec = number(parts[2], 2, 2);
    if (!h || !m || !sec) return std::nullopt;
    const QTime t(*h, *m, *sec);
    // QTime refuses 24:00:00 and a leap second such as 23:59:60, so a date with either is rejected
    // as a whole.
    if (!t.isValid()) return std::nullopt;
    return t;
}

std::optional<qint64> make(int y, int mo, int d, const QTime &t) {
    // QDate rejects days the month does not have, such as 30 Feb. The day name is not compared
    // with the date.
    const QDate date(y, mo, d);
    if (!date.isValid()) return std::nullopt;
    return QDateTime(date, t, QTimeZone::utc()).toMSecsSinceEpoch();
}

QList<QStringView> words(QStringView s) {
    QList<QStringView> out;
    // Skipping empty parts lets the padded day of "Nov  6" split into the same words as "Nov 16".
    for (QStringView w : s.split(u' ', Qt::SkipEmptyParts)) out.append(w);
    return out;
}
} // namespace

std::optional<qint64> parseHttpDate(QStringView text) {
    const QStringView s = text.trimmed();
    const qsizetype comma = s.indexOf(u',');
    if (comma >= 0) {
        const QStringView day = s.left(comma);
        const auto w = words(s.mid(comma + 1));
        if (w.size() == 5 && isDayName(day, false)) {  // Sun, 06 Nov 1994 08:49:37 GMT
            const auto d = number(w[0], 1, 2), y = number(w[2], 4, 4);
            const int mo = monthOf(w[1]);
            const auto t = timeOf(w[3]);
            if (!d || !y || !mo || !t || w[4] != u"GMT") return std::nullopt;
            return make(*y, mo, *d, *t);
        }
        if (w.size() == 3 && isDayName(day, true)) {  // Sunday, 06-Nov-94 08:49:37 GMT
            const auto dp = w[0].split(u'-');
            if (dp.size() != 3) return std::nullopt;
            const auto d = number(dp[0], 1, 2), yy = number(dp[2], 2, 2);
            const int mo = monthOf(dp[1]);
            const auto t = timeOf(w[1]);
            if (!d || !yy || !mo || !t || w[2] != u"GMT") return std::nullopt;
            // Two-digit years turn over at 70: 69 becomes 2069, 70 becomes 1970 and 94 becomes
            // 1994.
            const int y = *yy < 70 ? 2000 + *yy : 1900 + *yy;
            return make(y, mo, *d, *t);
        }
        return std::nullopt;
    }
    const auto w = words(s);  // Sun Nov  6 08:49:37 1994
    if (w.size() != 5 || !isDayName(w[0], false)) return std::nullopt;
    const int mo = monthOf(w[1]);
    const auto d = number(w[2], 1, 2), y = number(w[4], 4, 4);
    const auto t = timeOf(w[3]);
    if (!mo || !d || !y || !t) return std::nullopt;
    return make(*y, mo, *d, *t);
}

QByteArray formatHttpDate(qint64 msSinceEpoch) {
    const QDateTime dt = QDateTime::fromMSecsSinceEpoch(msSinceEpoch, QTimeZone::utc());
    const QDate d = dt.date();
    const QTime t = dt.time();
    // Names come from the fixed tables, so the text does not follow the system's language.
    return QString::asprintf("%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[d.dayOfWeek() - 1], d.day(),
                             kMonths[d.month() - 1], d.year(), t.hour(), t.minute(), t.second())
        .toLatin1();
}
