/*
 * Keeps one table row per section and answers the lookups for name, icon and label from it.
 * SectionTable turns the rows into maps for QML, translating the labels anew at each read.
 */
#include "ui/shell/section.h"

#include "ui/kit/ui_strings.h"

#include <QVariantMap>

namespace {
struct Row {
    Section section;
    const char *name;
    const char *icon;
    const char *label;
};
// Rows must stand in the order of the enumerators, because row() uses the section's value as the
// index. A section added to the enum needs its row at the same place.
constexpr Row kRows[] = {
    {Section::home, "home", "home", "home"},
    {Section::search, "search", "search", "search"},
    {Section::live, "live", "live", "live"},
    {Section::movies, "movies", "film", "movies"},
    {Section::series, "series", "series", "series"},
    {Section::sports, "sports", "sports", "fl_quno_sports"},
    {Section::myList, "myList", "bookmark", "fl_quno_mylist"},
    {Section::settings, "settings", "settings", "fl_quno_settings"},
};
const Row &row(Section s) { return kRows[int(s)]; }

QVariantMap itemOf(Section s) {
    return {{"section", int(s)},
            {"name", sectionName(s)},
            {"icon", sectionIcon(s)},
            {"label", sectionLabel(s)}};
}
} // namespace

QString sectionName(Section s) { return QString::fromLatin1(row(s).name); }
QString sectionIcon(Section s) { return QString::fromLatin1(row(s).icon); }
QString sectionLabelKey(Section s) { return QString::fromLatin1(row(s).label); }
QString sectionLabel(Section s) { return ::tr(sectionLabelKey(s)); }

// Matches the name column exactly, case included: "movies" is found, while its icon name "film"
// gives nullopt.
std::optional<Section> sectionFromName(const QString &name) {
    for (const Row &r : kRows)
        if (name == QLatin1String(r.name)) return r.section;
    return std::nullopt;
}

QList<Section> allSections() { return QList<Section>(std::begin(kAllSections), std::end(kAllSections)); }

// The fixed list sets the order, whatever the order of `offered`: search and home come out as
// home, search.
QList<Section> phoneTabs(const QList<Section> &offered) {
    QList<Section> out;
    for (Section s : {Section::home, Section::live, Section::movies, Section::series, Section::search})
        if (offered.contains(s)) out << s;
    return out;
}

// The labels depend on the language, so a switch has to make views read both lists again.
SectionTable::SectionTable(QObject *parent) : QObject(parent) {
    connect(&Strings::instance(), &Strings::langChanged, this, &SectionTable::changed);
}

QVariantList SectionTable::items() const {
    QVariantList out;
    for (Section s : kAllSections) out << itemOf(s);
    return out;
}

QVariantList SectionTable::tabs() const {
    QVariantList out;
    for (Section s : phoneTabs(allSections())) out << itemOf(s);
    return out;
}
