#pragma once
// The viewer's own channels seen from the sports feed: the live channels of
// sports categories, and the channels whose names equal a match's
// broadcasters. Both leave out hidden categories and, while adult content is
// locked or on a kids profile, adult channels.

#include "live/live_build.h"
#include "provider/catalog.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class AppSession;

// What may be offered, read from the session at the moment of use.
struct SportsFilters {
    QSet<QString> adultIds;   // live categories with an adult name
    QSet<QString> hiddenIds;  // live categories hidden in the settings
    bool unlocked = false;
    bool kids = false;
    bool restricted() const { return kids || !unlocked; }

    static SportsFilters of(AppSession &session);
};

// The folded name holds a sports keyword at its start or after a character
// other than a lower-case letter or digit.
bool isSportsCategory(const QString &name);

bool sportsChannelAllowed(const LiveGroup &group, const LiveBuild &build, const QSet<QString> &adultIds, bool unlocked,
                          const QSet<QString> &hiddenIds, bool kids);

// The groups, over every category in the build's order, whose base name equals
// one of the broadcasters once both are made canonical (tag, case, accents,
// blanks, punctuation and "+" aside); each group once.
QList<LiveGroupPtr> sportsChannels(const QStringList &broadcasts, const LiveBuild &build,
                                   const QSet<QString> &adultIds, bool unlocked, const QSet<QString> &hiddenIds,
                                   bool kids, QStringList qualityTags);

// The channel groups of the sports categories, at most 40, worked out again
// only when one of what it depends on changed.
class SportsChannelList {
public:
    static constexpr int kMax = 40;

    const QList<LiveGroupPtr> &get(const LiveBuildPtr &build, const CategoryList &cats, const QString &profileId,
                                   const SportsFilters &filters);
    // How many times the list was worked out (for tests).
    int builds() const { return m_builds; }

private:
    struct Key {
        LiveBuildPtr build;
        CategoryList cats;
        QString profile;
        bool kids = false;
        bool unlocked = false;
        QString hidden;
        bool operator==(const Key &) const = default;
    };
    std::optional<Key> m_key;
    QList<LiveGroupPtr> m_list;
    int m_builds = 0;
};
