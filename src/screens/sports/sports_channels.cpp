/*
 * Picks live channels for sport in two ways: by matching the broadcaster names given for an event
 * against channel group names, and by listing the groups found under categories whose names look
 * like sport. Both take hidden categories, adult content and the kids flag from the same set of
 * filter values and put each candidate through one shared check. The category list is cached and
 * rebuilt when its key changes, while the broadcaster lookup is worked out on each call.
 */
#include "screens/sports/sports_channels.h"

#include "prefs/app_prefs.h"
#include "provider/adult_filter.h"
#include "provider/titles.h"
#include "session/app_session.h"

#include <QRegularExpression>

#include <array>

namespace {
// Matched against folded names and pasted into patterns unescaped, so a new entry must be in
// folded form and free of regex characters.
constexpr std::array<const char *, 23> kKeywords = {
    "esporte", "sport", "futebol", "football", "soccer", "premiere", "espn", "combate",
    "ufc", "nba", "nfl", "f1", "formula", "tenis", "tennis", "golf",
    "dazn", "band sports", "copa", "liga", "champions", "brasileirao", "libertadores"};

// One pattern per keyword, made once.
const std::vector<QRegularExpression> &keywordPatterns() {
    // The pattern is bound at its start but open at its end: "sport" is found in "sports" and
    // "sporttv" but not in "transport".
    static const std::vector<QRegularExpression> patterns = [] {
        std::vector<QRegularExpression> out;
        for (const char *k : kKeywords)
            out.emplace_back(QStringLiteral("(^|[^a-z0-9])") + QString::fromLatin1(k));
        return out;
    }();
    return patterns;
}

// Reduces a name to bare letters and digits, so spacing and punctuation don't affect a match. A
// name with no such characters gives an empty string.
QString canonical(const QString &name, const QStringList &tags) {
    QString s = foldText(LiveGroups::split(name, tags).base);
    // Spelled out before the filter below drops symbols; otherwise "espn+" would become "espn" and
    // match a different channel, instead of "espnplus".
    s.replace(u'+', QStringLiteral(" plus "));
    QString out;
    out.reserve(s.size());
    for (QChar c : s)
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) out.append(c);
    return out;
}

bool streamRefused(const LiveStream &s, const QSet<QString> &adultIds, const QSet<QString> &hiddenIds,
                   bool restricted) {
    if (hiddenIds.contains(s.categoryId)) return true;
    return restricted && (adultIds.contains(s.categoryId) || isAdultName(s.name));
}
} // namespace

SportsFilters SportsFilters::of(AppSession &session) {
    SportsFilters f;
    // Without loaded categories the adult ids stay empty, and only the checks on channel names can
    // then catch adult content.
    if (const auto &catalog = session.catalog(); catalog && catalog->liveCats())
        for (const Category &c : *catalog->liveCats())
            if (isAdultName(c.name)) f.adultIds.insert(c.id);
    for (const QString &id : session.prefs().hiddenCategories(QStringLiteral("live"))) f.hiddenIds.insert(id);
    f.unlocked = session.adultUnlocked();
    f.kids = session.prefs().currentProfile().kids;
    return f;
}

bool isSportsCategory(const QString &name) {
    const QString folded = foldText(name);
    for (const QRegularExpression &re : keywordPatterns())
        if (re.match(folded).hasMatch()) return true;
    return false;
}

bool sportsChannelAllowed(const LiveGroup &group, const LiveBuild &build, const QSet<QString> &adultIds, bool unlocked,
                          const QSet<QString> &hiddenIds, bool kids) {
    const bool restricted = kids || !unlocked;
    // Emptiness is tested first because the lines after it read the group's best and first
    // variants.
    if (group.variants.isEmpty() || group.best().streamId.isEmpty()) return false;
    if (hiddenIds.contains(group.first().categoryId)) return false;
    if (restricted && (adultIds.contains(group.first().categoryId) || isAdultName(group.name))) return false;
    // One refused variant rejects the whole group, even when its other variants would pass.
    for (const LiveVariantPtr &v : build.setOf(group).variants)
        if (streamRefused(v->stream, adultIds, hiddenIds, restricted)) return false;
    return true;
}

QList<LiveGroupPtr> sportsChannels(const QStringList &broadcasts, const LiveBuild &build,
                                   const QSet<QString> &adultIds, bool unlocked, const QSet<QString> &hiddenIds,
                                   bool kids, QStringList qualityTags) {
    LiveGroups::sortByLength(qualityTags);
    QSet<QString> wanted;
    // Empty results are left out, or a broadcaster with no usable characters would match every
    // channel that also reduces to nothing.
    for (const QString &b : broadcasts)
        if (QString c = canonical(b, qualityTags); !c.isEmpty()) wanted.insert(c);
    QList<LiveGroupPtr> out;
    if (wanted.isEmpty()) return out;
    const bool restricted = kids || !unlocked;
    QSet<QString> kept;
    for (const QString &cat : build.categoryOrder) {
        if (hiddenIds.contains(cat) || (restricted && adultIds.contains(cat))) continue;
        for (const LiveGroupPtr &g : build.byCategory.value(cat)) {
            if (kept.contains(g->key) || !wanted.contains(canonical(g->base, qualityTags))) continue;
            if (!sportsChannelAllowed(*g, build, adultIds, unlocked, hiddenIds, kids)) continue;
            // Marked only once accepted, so a group listed under several categories appears once,
            // at its first place in category order.
            kept.insert(g->key);
            out.append(g);
        }
    }
    return out;
}

const QList<LiveGroupPtr> &SportsChannelList::get(const LiveBuildPtr &build, const CategoryList &cats,
                                                  const QString &profileId, const SportsFilters &filters) {
    QStringList hidden(filters.hiddenIds.begin(), filters.hiddenIds.end());
    // A set has no fixed order; sorting makes equal sets give equal keys and avoids needless
    // rebuilds.
    hidden.sort();
    // The separator keeps ids apart: "1","23" and "12","3" would otherwise join to the same text.
    Key key{build, cats, profileId, filters.kids, filters.unlocked, hidden.join(QChar(0x0001))};
    if (m_key && *m_key == key) return m_list;
    ++m_builds;
    // The returned reference is to this same list, so a later call with another key changes what
    // earlier callers hold.
    m_list.clear();
    if (build && cats) {
        QSet<QString> kept;
        for (const Category &c : *cats) {
            if (filters.hiddenIds.contains(c.id) || !isSportsCategory(c.name)) continue;
            if (filters.restricted() && filters.adultIds.contains(c.id)) continue;
            for (const LiveGroupPtr &g : build->byCategory.value(c.id)) {
                if (kept.contains(g->key) ||
                    !sportsChannelAllowed(*g, *build, filters.adultIds, filters.unlocked, filters.hiddenIds,
                                          filters.kids))
                    continue;
                kept.insert(g->key);
                m_list.append(g);
                if (m_list.size() >= kMax) break;
            }
            // The inner break leaves only the group loop; this one stops the categories too.
            if (m_list.size() >= kMax) break;
        }
    }
    // Stored for an empty result as well, so a missing build or category list is also answered
    // from the cache next time.
    m_key = std::move(key);
    return m_list;
}
