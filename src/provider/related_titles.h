#pragma once
// What the details pages show around one title, from the catalogue alone: the
// credit buttons, the other versions of the same film or series (another
// quality, language or edition) and similar titles of its category; and the
// text match of the search screens. Main loop; nothing here keeps state.

#include "provider/catalog.h"
#include "provider/titles.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <vector>

struct CreditName {
    bool director = false;
    QString name;
    bool operator==(const CreditName &) const = default;
};

// The director's first name (flagged), then up to 10 cast names not seen yet
// (compared folded).
QList<CreditName> creditNames(const QString &director, const QString &cast);

// What the related routines read of a movie or a series. The texts are views
// into the item, which must outlive the fields; the match key is computed by
// the item on first use, so walks that can rule an item out by its name never
// pay for it.
struct TitleFields {
    qint64 added = 0;
    QStringView categoryId;
    QStringView id;    // stream id of a movie, series id of a series
    QStringView name;
    int year = 0;      // 0 when the catalogue gives none
    const void *item = nullptr;
    const QString &(*keyOf)(const void *item) = nullptr;

    const QString &key() const { return keyOf(item); }
};

TitleFields movieFields(const VodItem &movie);
// `added`, or `lastModified` when `added` is below 1.
TitleFields seriesFields(const SeriesItem &series);

// The name without its year and version tags, folded.
QString versionKey(QStringView name);
// The year written in the name, else the fields' year.
int versionYear(const TitleFields &fields);

namespace relateddetail {
// The key's first word (up to its first space).
QString firstWord(const QString &key);
// The key is the first word or starts with it and a space.
bool sameFirstWord(const QString &key, const QString &word);
// False only when versionKey(name) cannot be `key`: the name, folded one code
// unit at a time, does not begin with it.
bool mayHaveVersionKey(QStringView name, QStringView key);
} // namespace relateddetail

// Whether another item is a version of one title (apart from its category):
// another id, the same first word of the match key, the same version key, and
// the same year when both are known.
struct VersionProbe {
    QStringView id;
    QString vkey;
    QString word;
    int year = 0;

    explicit VersionProbe(const TitleFields &f)
        : id(f.id), vkey(versionKey(f.name)), word(vkey.isEmpty() ? QString() : relateddetail::firstWord(f.key())),
          year(versionYear(f)) {}
    // False for a title whose name folds to nothing: it has no versions.
    bool usable() const { return !vkey.isEmpty(); }
    bool matches(const TitleFields &g) const {
        if (g.id == id) return false;
        // The cheap test first: the key and the version key parse the whole name.
        if (!relateddetail::mayHaveVersionKey(g.name, vkey)) return false;
        if (!word.isEmpty() && !relateddetail::sameFirstWord(g.key(), word)) return false;
        if (versionKey(g.name) != vkey) return false;
        const int gYear = versionYear(g);
        return year == gYear || year < 1 || gYear < 1;
    }
};

// The same title under other tags, in item order, at most `limit`. `fields`
// reads an item (movieFields / seriesFields); `allowed` tests a category id
// (a QStringView).
template <typename T, typename Fields, typename Allowed>
std::vector<T> otherVersions(const T &item, const std::vector<T> &items, Fields &&fields, Allowed &&allowed,
                             qsizetype limit) {
    std::vector<T> out;
    const TitleFields f = fields(item);
    const VersionProbe probe(f);
    if (!probe.usable() || limit <= 0) return out;
    for (const T &other : items) {
        if (qsizetype(out.size()) >= limit) break;
        const TitleFields g = fields(other);
        if (probe.matches(g) && allowed(g.categoryId)) out.push_back(other);
    }
    return out;
}

// Up to 20 other titles of the item's category in the given order, leaving out
// `excluded` ids (the versions already shown).
template <typename T, typename Fields>
std::vector<T> similarItems(const T &item, const std::vector<T> &items, Fields &&fields,
                            const QSet<QString> &excluded, CatalogOrder order) {
    const TitleFields f = fields(item);
    std::vector<const T *> candidates;
    std::vector<TitleFields> read;
    for (const T &other : items) {
        TitleFields g = fields(other);
        if (g.categoryId != f.categoryId || g.id == f.id) continue;
        if (!excluded.isEmpty() && excluded.contains(g.id.toString())) continue;
        candidates.push_back(&other);
        read.push_back(std::move(g));
    }
    std::vector<std::size_t> pos(candidates.size());
    for (std::size_t i = 0; i < pos.size(); ++i) pos[i] = i;
    const std::vector<std::size_t> ordered = orderCatalog(
        pos, order, [&](std::size_t i) { return read[i].added; }, [&](std::size_t i) { return read[i].name; });
    std::vector<T> out;
    for (std::size_t i = 0; i < ordered.size() && out.size() < 20; ++i) out.push_back(*candidates[ordered[i]]);
    return out;
}

// The folded text, or the canonical form when it is one of the alternative
// spellings of the alias table.
QString personQuery(QStringView text);

// The folded title holds the folded query, or the cast and director (spaces
// ignored on both sides) hold the person query.
bool matchesCatalogText(const QString &query, const QString &title, const QString &cast, const QString &director);
