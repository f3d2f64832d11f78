/*
 * Derives an avatar's name, colours and initial from a profile, choosing the ink by the
 * background's relative luminance.
 */
#include "ui/shell/profile_avatar.h"

#include "ui/kit/ui_strings.h"

#include <QTextBoundaryFinder>

#include <cmath>

namespace {
constexpr QRgb kColors[] = {0xFFFFE000, 0xFFF5F5F5, 0xFF2A2A2A, 0xFFF3821D, 0xFF5EB6E6, 0xFF2F9F3D};

// Undoes the sRGB gamma, as the luminance weights apply to linear light.
double channel(double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

double luminance(const QColor &c) {
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
} // namespace

QString profileName(const Profile &p) {
    return p.name.isEmpty() ? ::tr(QStringLiteral("fl_quno_profile_main")) : p.name;
}

QColor profileColor(const Profile &p) { return QColor::fromRgba(kColors[qBound(0, p.color, 5)]); }

// Index 2, the dark grey, has yellow ink. Elsewhere 0.4 divides: the orange at about 0.35 gets
// light ink, the blue at about 0.42 dark ink.
QColor profileInk(const Profile &p) {
    if (qBound(0, p.color, 5) == 2) return QColor::fromRgba(0xFFFFE000);
    return luminance(profileColor(p)) > 0.4 ? QColor::fromRgba(0xFF080808) : QColor::fromRgba(0xFFF5F5F5);
}

QString profileInitial(const Profile &p) {
    const QString name = profileName(p);
    QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, name);
    const qsizetype end = f.toNextBoundary();
    return (end > 0 ? name.left(end) : name).toUpper();
}
