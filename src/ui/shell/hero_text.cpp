/*
 * Works out the small texts and measures of a hero area: a row counter, the facts worth showing,
 * and letter spacing around a circle. It also keeps the shared switch for ambient motion, whose
 * notifier makes each HeroText signal a change.
 */
#include "ui/shell/hero_text.h"

#include <QGuiApplication>
#include <QStyleHints>

#include <cmath>

namespace {
QString two(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

// Invalid, null and non-numeric values become "no number" instead of 0, which would read as the
// first position.
std::optional<int> intOf(const QVariant &v) {
    if (!v.isValid() || v.isNull()) return std::nullopt;
    bool ok = false;
    const int n = v.toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}
} // namespace

QString rowCounterText(std::optional<int> position, std::optional<int> total) {
    if (!total || *total < 1) return {};
    // The position counts from zero: 4 of 12 gives "05 / 12", and a missing position counts as the
    // first.
    return two(position ? *position + 1 : 1) + QStringLiteral(" / ") + two(*total);
}

QStringList shownFacts(const QStringList &facts) {
    QStringList out;
    for (const QString &f : facts)
        if (!f.isEmpty()) out << f;
    return out;
}

namespace {
bool g_animationsOff = false;
} // namespace

AmbientMotionNotifier &AmbientMotionNotifier::instance() {
    static AmbientMotionNotifier n;
    return n;
}

bool ambientMotion() {
    // The environment is read at the first call only; setting the variable later has no effect.
    static const bool harness = qgetenv("QUNO_TEST_HARNESS") == "true";
    return !harness && !g_animationsOff;
}

void setPlatformAnimationsOff(bool off) {
    if (off == g_animationsOff) return;
    g_animationsOff = off;
    emit AmbientMotionNotifier::instance().changed();
}

OrbitLayout orbitLayout(qreal size, qreal textWidth, int glyphs) {
    OrbitLayout l;
    l.radius = 79.0 / 170.0 * size;
    // Returning here keeps the divisions below from dividing by zero.
    if (textWidth <= 0 || glyphs <= 0) return l;
    const qreal c = 2 * M_PI * l.radius;
    l.turns = qBound(1, int(std::floor(c / textWidth)), 1024);
    // Spreads what is left of the circle over all glyphs. Size 170 gives radius 79 and a
    // circumference of about 496.4; a text 200 wide with 20 glyphs fits twice, leaving 96.4 / 40,
    // about 2.4 per glyph. A text longer than the circle still gets one turn, with negative
    // spacing.
    l.extra = (c - l.turns * textWidth) / (l.turns * glyphs);
    return l;
}

HeroText::HeroText() {
    connect(&AmbientMotionNotifier::instance(), &AmbientMotionNotifier::changed, this, &HeroText::ambientChanged);
}

QString HeroText::counter(const QVariant &position, const QVariant &total) const {
    return rowCounterText(intOf(position), intOf(total));
}
