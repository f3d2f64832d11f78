#pragma once
// The eight sections of the app in menu order, with what the menus show of
// each: icon, label key, name, and place among the phone tabs.

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace Sections {
Q_NAMESPACE
QML_NAMED_ELEMENT(Section)
enum class Section { home, search, live, movies, series, sports, myList, settings };
Q_ENUM_NS(Section)
} // namespace Sections

using Section = Sections::Section;

inline constexpr Section kAllSections[] = {Section::home,   Section::search, Section::live,   Section::movies,
                                           Section::series, Section::sports, Section::myList, Section::settings};

// The member name ("home", "myList"), used in focus labels and view keys.
QString sectionName(Section s);
std::optional<Section> sectionFromName(const QString &name);
QString sectionIcon(Section s);
QString sectionLabelKey(Section s);
// The label in the language in force.
QString sectionLabel(Section s);
QList<Section> allSections();
// The phone tabs among `offered`: home, live, movies, series, search.
QList<Section> phoneTabs(const QList<Section> &offered);

// The section tables as seen by views (`Sections.items`, `Sections.tabs`).
class SectionTable : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Sections)
    QML_SINGLETON
    Q_PROPERTY(QVariantList items READ items NOTIFY changed)
    Q_PROPERTY(QVariantList tabs READ tabs NOTIFY changed)
public:
    explicit SectionTable(QObject *parent = nullptr);
    // {section, name, icon, label}, in menu order.
    QVariantList items() const;
    QVariantList tabs() const;
    Q_INVOKABLE QString name(int section) const { return sectionName(Section(section)); }
signals:
    void changed();
};
