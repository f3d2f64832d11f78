#pragma once
// The titles of the movie and series grids as grid entries, in the viewer's
// chosen order and grouped by category. The ordered result is kept per kind in
// one cache shared by every grid, keyed on the catalogue, the kind, the order
// and the kind's item list (both compared by identity), so coming back to a
// section does not sort again. Large lists are built and sorted on a few
// worker threads, which read only the items' plain fields; the main loop
// only hands the work out and takes the record back.

#include "panel/person_search.h"
#include "provider/catalog.h"
#include "provider/titles.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QCoro/QCoroTask>

#include <functional>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// One poster of a grid, from a movie or a series.
struct VodEntry {
    QString id;
    QString title;
    QString poster;
    QString rating;
    QString categoryId;
    qint64 added = 0;
    QString cast;
    QString director;
    QString tmdbId;
    int year = 0;
    QString plot;
    QString backdrop;
    // The item it was made from; lives as long as the list in the cache key.
    const VodItem *movie = nullptr;
    const SeriesItem *series = nullptr;

    // The item's kept key: filled when the list was built, safe on any thread.
    const QString &matchKey() const { return movie ? movie->matchKey() : series->matchKey(); }
};

VodEntry movieEntry(const VodItem &m);
// Dated by its added time, else by its last change.
VodEntry seriesEntry(const SeriesItem &s);

using VodEntries = std::vector<const VodEntry *>;

// What an ordering was made for. The catalogue and the list compare by
// identity; the key holds the list, so its address is never reused meanwhile.
struct VodOrderKey {
    VodOrderKey() = default;  // not an aggregate: it is handed to coroutines
    const Catalog *catalog = nullptr;
    QString kind;  // "movie" or "series"
    CatalogOrder order;
    std::shared_ptr<const void> list;

    bool operator==(const VodOrderKey &o) const {
        return catalog == o.catalog && kind == o.kind && order == o.order && list == o.list;
    }
};

// The key for the catalogue's current list of the kind.
VodOrderKey vodOrderKey(const Catalog &catalog, const QString &kind, CatalogOrder order);
// Items in the kind's list of the key.
qsizetype vodItemCount(const VodOrderKey &key);

// The folded texts of a record's entries, in the order of `allPtrs`, so that a
// search folds only its query.
struct VodSearchTexts {
    std::vector<QString> titles;  // foldText(title)
    std::vector<QString> people;  // cast and director folded, without spaces
};

// A search text prepared once and matched against many entries, with the
// outcome of matchesCatalogText.
struct VodTextQuery {
    explicit VodTextQuery(const QString &query);
    bool matches(const QString &foldedTitle, const QString &foldedPeople) const;
    QString title;
    QString person;  // empty when too short to search people
};
QString vodFoldedPeople(const QString &cast, const QString &director);

// Place in an ordered list of each id (its first entry), so that the recent
// and favourite chips look titles up instead of walking every entry: places
// by the id's hash in one open-addressed table, which is far quicker to fill
// than a hash of texts.
class VodPlaces {
public:
    VodPlaces() = default;
    // `hashes`: qHash of the id of each entry, in the list's order.
    explicit VodPlaces(const std::vector<std::size_t> &hashes);
    std::optional<qsizetype> find(const QString &id, const VodEntries &all) const;

private:
    std::vector<std::uint32_t> m_slots;  // place + 1; 0 is free
};

struct VodOrdered {
    VodOrderKey key;
    // Where the entries live, in catalogue order: one block per run of the
    // ordering, so the runs never copy their entries into one.
    std::vector<std::vector<VodEntry>> blocks;
    VodEntries allPtrs;         // every entry in the chosen order
    QHash<QString, VodEntries> byCategory;
    VodPlaces places;
    // Made on the first search (main loop only).
    mutable std::shared_ptr<const VodSearchTexts> searchTexts;
};
using VodOrderedPtr = std::shared_ptr<const VodOrdered>;

// The cache, one record per kind.
VodOrderedPtr vodOrderedFor(const QString &kind);
void storeVodOrdered(const QString &kind, VodOrderedPtr record);
void clearVodOrderedCache();

// Above this many items the entries are ordered, and their search texts
// folded, off the main loop.
inline constexpr qsizetype kVodSliceAbove = 2000;
// Worker threads one ordering uses at most; it leaves one core to the main
// loop besides.
inline constexpr int kVodOrderThreads = 8;

// Builds and sorts at once (any size).
VodOrderedPtr orderVodNow(const VodOrderKey &key);
// Builds, sorts and groups on worker threads; the main loop stays free and
// is only resumed between the steps, where `goOn` is asked and stops the
// work (none then). The key's list must not change meanwhile (it never does:
// lists are immutable and the key holds it).
QCoro::Task<VodOrderedPtr> orderVodInBackground(VodOrderKey key, std::function<bool()> goOn);

// The record's search texts, at once or on worker threads like the
// ordering (`goOn` as there).
std::shared_ptr<const VodSearchTexts> vodSearchTextsNow(const VodOrdered &record);
QCoro::Task<std::shared_ptr<const VodSearchTexts>> vodSearchTextsInBackground(VodOrderedPtr record,
                                                                             std::function<bool()> goOn);

// One search of the "#search" chip over a record with its search texts:
// the entries, in the record's order, outside the blocked categories whose
// texts match the folded query or that the credits name. Only plain entry
// fields are read (the title key is made from the title, never the item's
// kept one), so a search runs on worker threads as well.
struct VodSearch {
    VodSearch(VodOrderedPtr record, std::shared_ptr<const VodSearchTexts> texts, QString folded,
              QSet<QString> blocked, PersonCredits credits, QString kind);
    VodOrderedPtr record;
    std::shared_ptr<const VodSearchTexts> texts;
    QString folded;
    QSet<QString> blocked;
    PersonCredits credits;
    QString kind;
};
VodEntries vodSearchNow(const VodSearch &search);
// None when `goOn` turned false.
QCoro::Task<std::optional<VodEntries>> vodSearchInBackground(VodSearch search, std::function<bool()> goOn);
