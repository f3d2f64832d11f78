#pragma once
// Rating and version texts in the language in force.

#include <QString>

// One decimal, with "," unless the language is "en"; empty for a text that is
// no number, or a number of 0 or less.
QString ratingText(const QString &rating);
// "4K", "Full HD", ... for the fixed tags; the "fl_ver_" text for the others.
QString versionLabel(const QString &tag);
