/*
 * Matches channel names from the panel with groups of the live catalogue through a simplified key.
 * The first request for a build fills an index from key to group, leaving out adult categories and
 * channels, and later requests reuse it while build, categories and tags stay the same. The
 * indexes sit in one static map without a lock, so calls must come from a single thread.
 */
#include "live/home_live.h"

#include "provider/adult_filter.h"
#include "provider/titles.h"
#include "provider/titles_blank.h"

#include <QHash>

#include <memory>
#include <unordered_map>

namespace {

bool isAsciiLetter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

qsizetype skipPatternSpaces(QStringView s, qsizetype i) {
    while (i < s.size() && isPatternSpace(s[i].unicode())) ++i;
    return i;
}

// Letters from `from`: their count when it is 2 or 3 and `end` follows, else 0.
qsizetype codeAt(QStringView s, qsizetype from) {
    // Reads up to four letters, because the fourth is what tells a longer word from a code: "br"
    // gives 2, "news" gives 0.
    qsizetype i = from;
    while (i < s.size() && i - from < 4 && isAsciiLetter(s[i])) ++i;
    const qsizetype n = i - from;
    return n >= 2 && n <= 3 ? n : 0;
}

// "^\[[A-Za-z]{2,3}\]\s*"
QStringView withoutBracketCode(QStringView s) {
    if (s.isEmpty() || s[0] != u'[') return s;
    const qsizetype n = codeAt(s, 1);
    if (!n || 1 + n >= s.size() || s[1 + n] != u']') return s;
    return s.sliced(skipPatternSpaces(s, 2 + n));
}

// "^[A-Za-z]{2,3}\s*[:|]\s*"
QStringView withoutColonCode(QStringView s) {
    const qsizetype n = codeAt(s, 0);
    if (!n) return s;
    const qsizetype i = skipPatternSpaces(s, n);
    if (i >= s.size() || (s[i] != u':' && s[i] != u'|')) return s;
    return s.sliced(skipPatternSpaces(s, i + 1));
}

struct HomeLiveIndex {
    // `cats` and `tags` record what the index was built from; homeLiveFromPanel compares them to
    // decide whether it still holds.
    QHash<QString, LiveGroupPtr> byKey;
    CategoryList cats;
    QString tags;
};

struct HomeLiveEntry {
    // Weak, so that the cache does not keep an old build alive. It also shows whether the address
    // used as the map key still belongs to the same build.
    std::weak_ptr<const LiveBuild> owner;
    std::shared_ptr<HomeLiveIndex> index;
};

std::unordered_map<const void *, HomeLiveEntry> &homeLiveIndexes() {
    static std::unordered_map<const void *, HomeLiveEntry> indexes;
    return indexes;
}

std::shared_ptr<HomeLiveIndex> buildIndex(const LiveBuild &build, const CategoryList &categories,
                                          const QStringList &tags) {
    auto index = std::make_shared<HomeLiveIndex>();
    index->cats = categories;
    // The separator keeps lists apart that a space would merge, such as one tag "FULL HD" and the
    // two tags "FULL" and "HD".
    index->tags = tags.join(QChar(0x0001));
    if (!categories) return index;
    for (const Category &cat : *categories) {
        if (isAdultName(cat.name)) continue;
        const auto groups = build.byCategory.constFind(cat.id);
        if (groups == build.byCategory.constEnd()) continue;
        for (const LiveGroupPtr &group : *groups) {
            const QString &name = group->first().name;
            if (isAdultText(name)) continue;
            const QString key = homeChannelKey(LiveGroups::split(name, tags).base);
            // The first group with a key wins, so the order of the categories decides between
            // channels of the same name. A name without usable characters has an empty key and is
            // left out.
            if (!key.isEmpty() && !index->byKey.contains(key)) index->byKey.insert(key, group);
        }
    }
    return index;
}

} // namespace

QString homeChannelKey(QStringView name) {
    // The bracket code goes first, so a name with both forms loses both.
    const QStringView rest = withoutColonCode(withoutBracketCode(trimView(name)));
    const QString folded = foldText(rest);
    QString out;
    out.reserve(folded.size());
    bool space = false;
    // A gap is only noted and is written before the next kept character, so none appears at either
    // end: "br: news--24!" gives "news 24".
    for (QChar c : folded) {
        const char16_t u = c.unicode();
        if ((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9')) {
            if (space && !out.isEmpty()) out.append(u' ');
            space = false;
            out.append(c);
        } else {
            space = true;
        }
    }
    return out;
}

QList<LiveGroupPtr> homeLiveFromPanel(const QStringList &names, const LiveBuildPtr &build,
                                      const CategoryList &categories, const QStringList &tags) {
    QList<LiveGroupPtr> out;
    if (names.isEmpty() || !build) return out;

    auto &indexes = homeLiveIndexes();
    for (auto it = indexes.begin(); it != indexes.end();)
        it = it->second.owner.expired() ? indexes.erase(it) : std::next(it);
    HomeLiveEntry &entry = indexes[build.get()];
    // A new build can get the address of a freed one. Comparing the owner keeps it from inheriting
    // the old index.
    if (entry.owner.lock() != build) entry = HomeLiveEntry{};
    const QString joined = tags.join(QChar(0x0001));
    if (!entry.index || entry.index->cats != categories || entry.index->tags != joined) {
        entry.owner = build;
        entry.index = buildIndex(*build, categories, tags);
    }

    for (const QString &name : names) {
        const QString key = homeChannelKey(name);
        if (key.isEmpty()) continue;
        const LiveGroupPtr group = entry.index->byKey.value(key);
        // Two panel names may lead to the same group, which is listed once. The limit below counts
        // groups found, not names tried.
        if (!group || out.contains(group)) continue;
        out.append(group);
        if (out.size() >= 20) break;
    }
    return out;
}
