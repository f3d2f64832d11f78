/*
 * Turns millisecond durations into short hour-and-minute texts; the two public functions differ
 * only in rounding and share one formatter that enforces the range.
 */
#include "provider/content_text.h"

#include <cmath>

namespace {
constexpr qint64 kMaxMinutes = 1073741824;

QString minutesText(qint64 m) {
    m = std::clamp<qint64>(m, 1, kMaxMinutes);
    if (m < 60) return QString::number(m) + QStringLiteral(" min");
    QString out = QString::number(m / 60) + u'h';
    if (const qint64 rest = m % 60; rest >= 1)
        out += u' ' + QString::number(rest).rightJustified(2, u'0') + QStringLiteral("min");
    return out;
}
} // namespace

QString formatLeft(qint64 ms) {
    // Halves away from zero; clamped before the cast so no value overflows.
    const double minutes = std::round(double(ms) / 60000.0);
    return minutesText(qint64(std::clamp(minutes, 1.0, double(kMaxMinutes))));
}

// Under a minute the division gives 0, which the clamp in minutesText lifts to "1 min".
QString formatMeasured(qint64 ms) { return minutesText(ms / 60000); }
