/*
 * Derives the age badge's colours and the version and running-time labels from catalogue values.
 * The ink follows from the fill by its luminance, so a new age colour gets a fitting ink without a
 * second table.
 */
#include "ui/kit/details_text.h"

#include "provider/content_text.h"
#include "provider/titles.h"
#include "ui/kit/content_labels.h"
#include "ui/kit/ui_strings.h"

#include <QStringList>

#include <cmath>

QColor ageColor(const QString &age) {
    QString kept;
    // Everything else is dropped before comparing, so "Livre" becomes "L" and "16 anos" becomes
    // "16".
    for (QChar c : age)
        if ((c >= u'0' && c <= u'9') || c == u'L' || c == u'l') kept.append(c.toUpper());
    if (kept == u"L") return QColor::fromRgba(0xFF2F9F3D);
    if (kept == u"10") return QColor::fromRgba(0xFF0089CA);
    if (kept == u"12") return QColor::fromRgba(0xFFF1CB1C);
    if (kept == u"14") return QColor::fromRgba(0xFFF3821D);
    if (kept == u"16") return QColor::fromRgba(0xFFDB2C2B);
    if (kept == u"18") return QColor::fromRgba(0xFF111111);
    QColor faint = QColor::fromRgba(0xFFF5F5F5);
    faint.setAlphaF(0.14);
    return faint;
}

bool ageInkDark(const QColor &fill) {
    // A see-through fill is judged as it shows over the page (0xFF080808).
    const double a = fill.alphaF(), page = 8.0 / 255.0;
    const auto channel = [&](double c) {
        c = a * c + (1 - a) * page;
        // Undoes the sRGB curve, since luminance is a weighted sum of linear light. The yellow for
        // 12 comes to about 0.61 and takes dark ink; the orange for 14, at about 0.35, takes light
        // ink. The faint fill is nearly the page's black once blended, so it gets light ink too.
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const double l = 0.2126 * channel(fill.redF()) + 0.7152 * channel(fill.greenF()) + 0.0722 * channel(fill.blueF());
    return l > 0.5;
}

QString minutesText(int minutes) {
    return minutes < 1 ? QString() : formatLeft(qint64(minutes) * 60000);
}

QString versionText(const QString &name) {
    // The year is split off first, and the tags are looked for in what remains of the name.
    const QStringList tags = versionTags(splitYear(name).first).first;
    if (tags.isEmpty()) return tr(QStringLiteral("fl_ver_normal"));
    QStringList labels;
    for (const QString &t : tags) labels << versionLabel(t);
    return labels.join(QStringLiteral(" · "));
}

DetailsText *DetailsText::create(QQmlEngine *, QJSEngine *) {
    return new DetailsText;
}

QColor DetailsText::ageInk(const QString &age) const {
    return ageInkDark(::ageColor(age)) ? QColor::fromRgba(0xFF080808) : QColor::fromRgba(0xFFF5F5F5);
}
