/*
 * Turns raw catalogue values into short display texts, using the current language where wording or
 * the decimal sign depends on it.
 */
#include "ui/kit/content_labels.h"

#include "ui/kit/ui_strings.h"

#include <cmath>

QString ratingText(const QString &rating) {
    bool ok = false;
    const double value = rating.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || value <= 0) return {};
    QString text = QString::number(value, 'f', 1);
    if (Strings::lang() != u"en") text.replace(u'.', u',');
    return text;
}

QString versionLabel(const QString &tag) {
    static const QList<std::pair<QString, QString>> fixed = {
        {"4k", "4K"}, {"fullhd", "Full HD"}, {"hd", "HD"}, {"hdr", "HDR"},
        {"3d", "3D"}, {"imax", "IMAX"},      {"atmos", "Atmos"}};
    for (const auto &[key, text] : fixed)
        if (key == tag) return text;
    return Strings::text(QStringLiteral("fl_ver_") + tag);
}
