#include "screens/vod/vod_entries.h"

#include "base/clock.h"
#include "base/latch.h"
#include "provider/related_titles.h"

#include <QTimer>

#include <algorithm>
#include <array>
#include <map>
#include <numeric>

VodEntry movieEntry(const VodItem &m) {
    VodEntry e;
    e.id = m.streamId;
    e.title = m.name;
    e.poster = m.icon;
    e.rating = m.rating;
    e.categoryId = m.categoryId;
    e.added = m.added;
    e.cast = m.cast;
    e.director = m.director;
    e.tmdbId = m.tmdbId;
    e.year = m.year;
    e.movie = &m;
    return e;
}

VodEntry seriesEntry(const SeriesItem &s) {
    VodEntry e;
    e.id = s.seriesId;
    e.title = s.name;
    e.poster = s.cover;
    e.rating = s.rating;
    e.categoryId = s.categoryId;
    e.added = s.added > 0 ? s.added : s.lastModified;
    e.cast = s.cast;
    e.director = s.director;
    e.tmdbId = s.tmdbId;
    e.year = s.year;
    e.plot = s.plot;
    e.backdrop = s.backdropPath;
    e.series = &s;
    return e;
}

VodOrderKey vodOrderKey(const Catalog &catalog, const QString &kind, CatalogOrder order) {
    VodOrderKey k;
    k.catalog = &catalog;
    k.kind = kind;
    k.order = order;
    if (kind == u"movie") k.list = catalog.vod();
    else k.list = catalog.series();
    return k;
}

namespace {
const std::vector<VodItem> *moviesOf(const VodOrderKey &key) {
    return key.kind == u"movie" ? static_cast<const std::vector<VodItem> *>(key.list.get()) : nullptr;
}
const std::vector<SeriesItem> *seriesOf(const VodOrderKey &key) {
    return key.kind == u"movie" ? nullptr : static_cast<const std::vector<SeriesItem> *>(key.list.get());
}

std::map<QString, VodOrderedPtr> &cache() {
    static std::map<QString, VodOrderedPtr> c;
    return c;
}

// The sort keys of the entries: folded titles or dates.
struct SortKeys {
    CatalogOrder order;
    // Every folded title, one after another, and where each one ends: one
    // block instead of a text per title, whose freeing at the end (all at
    // once, in malloc's deferred merging of small blocks) stalled the loop.
    std::vector<char16_t> text;
    std::vector<std::size_t> ends;
    // The first 8 code units of each title, packed so that comparing two
    // prefixes orders as comparing the titles does; only equal prefixes
    // read the titles themselves.
    std::vector<std::array<quint64, 2>> prefixes;
    std::vector<qint64> dates;

    void addTitle(const QString &folded) {
        std::array<quint64, 2> p{0, 0};
        for (qsizetype k = 0; k < 8; ++k) {
            const quint64 u = k < folded.size() ? folded.at(k).unicode() : 0;
            p[size_t(k / 4)] |= u << (16 * (3 - k % 4));
        }
        prefixes.push_back(p);
        text.insert(text.end(), folded.utf16(), folded.utf16() + folded.size());
        ends.push_back(text.size());
    }
    QStringView title(std::size_t i) const {
        const std::size_t from = i ? ends[i - 1] : 0;
        return QStringView(text.data() + from, qsizetype(ends[i] - from));
    }

    // Strictly before, as orderCatalog orders.
    bool less(std::size_t a, std::size_t b) const {
        if (order == CatalogOrder::alphabetical) {
            if (prefixes[a] != prefixes[b]) return prefixes[a] < prefixes[b];
            return title(a) < title(b);
        }
        const qint64 da = dates[a], db = dates[b];
        const bool ka = da > 0, kb = db > 0;
        if (ka != kb) return ka;
        if (!ka) return false;
        return order == CatalogOrder::newest ? da > db : da < db;
    }
};

std::shared_ptr<VodOrdered> recordOf(const VodOrderKey &key) {
    auto r = std::make_shared<VodOrdered>();
    r->key = key;
    return r;
}

// Appends the entry at catalogue position `p` as the next in the order.
void groupOne(VodOrdered &r, std::size_t p) {
    const VodEntry &e = r.all[p];
    if (!r.placeOf.contains(e.id)) r.placeOf.insert(e.id, qsizetype(r.allPtrs.size()));
    r.allPtrs.push_back(&e);
    r.byCategory[e.categoryId].push_back(&e);
}

void group(VodOrdered &r, const std::vector<std::size_t> &order) {
    r.allPtrs.reserve(r.all.size());
    r.placeOf.reserve(qsizetype(r.all.size()));
    for (std::size_t p : order) groupOne(r, p);
}

// Gives the loop a turn through a zero timer: a posted event would resume the
// work before the loop's due timers ran, so two slices could pass as one.
QCoro::Task<> yieldSlice() {
    Latch latch;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &latch, &Latch::set);
    timer.start(0);
    co_await latch;
}

struct Stopwatch {
    QElapsedTimer t;
    Stopwatch() { t.start(); }
    bool due() const { return t.nsecsElapsed() >= kVodSliceNs; }
    void restart() { t.restart(); }
};
} // namespace

qsizetype vodItemCount(const VodOrderKey &key) {
    if (const auto *m = moviesOf(key)) return qsizetype(m->size());
    if (const auto *s = seriesOf(key)) return qsizetype(s->size());
    return 0;
}

VodOrderedPtr vodOrderedFor(const QString &kind) {
    const auto it = cache().find(kind);
    return it == cache().end() ? nullptr : it->second;
}

void storeVodOrdered(const QString &kind, VodOrderedPtr record) { cache()[kind] = std::move(record); }

void clearVodOrderedCache() { cache().clear(); }

VodOrderedPtr orderVodNow(const VodOrderKey &key) {
    std::vector<VodEntry> built;
    if (const auto *m = moviesOf(key)) {
        built.reserve(m->size());
        for (const VodItem &i : *m) built.push_back(movieEntry(i));
    } else if (const auto *s = seriesOf(key)) {
        built.reserve(s->size());
        for (const SeriesItem &i : *s) built.push_back(seriesEntry(i));
    }
    std::vector<std::size_t> pos(built.size());
    std::iota(pos.begin(), pos.end(), std::size_t(0));
    const std::vector<std::size_t> sorted = orderCatalog(
        pos, key.order, [&](std::size_t i) { return built[i].added; }, [&](std::size_t i) { return built[i].title; });
    auto r = recordOf(key);
    r->all = std::move(built);
    group(*r, sorted);
    return r;
}

QCoro::Task<VodOrderedPtr> orderVodSliced(VodOrderKey key, std::function<bool()> goOn) {
    // The caller is in the middle of a rebuild: the first slice gets a turn of its own.
    co_await yieldSlice();
    if (!goOn()) co_return VodOrderedPtr();
    Stopwatch watch;
    // Entries one by one, in catalogue order.
    std::vector<VodEntry> built;
    const auto *movies = moviesOf(key);
    const auto *series = seriesOf(key);
    const std::size_t n = movies ? movies->size() : series ? series->size() : 0;
    built.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        built.push_back(movies ? movieEntry((*movies)[i]) : seriesEntry((*series)[i]));
        if (watch.due()) {
            co_await yieldSlice();
            if (!goOn()) co_return VodOrderedPtr();
            watch.restart();
        }
    }
    co_await yieldSlice();
    if (!goOn()) co_return VodOrderedPtr();
    watch.restart();

    // The keys, then a stable merge sort over positions: runs sorted whole,
    // then merged pairwise, each step checking the watch.
    SortKeys keys;
    keys.order = key.order;
    if (key.order == CatalogOrder::alphabetical) {
        keys.text.reserve(n * 24);
        keys.ends.reserve(n);
        keys.prefixes.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            keys.addTitle(foldText(built[i].title));
            if (watch.due()) {
                co_await yieldSlice();
                if (!goOn()) co_return VodOrderedPtr();
                watch.restart();
            }
        }
    } else {
        keys.dates.reserve(n);
        for (const VodEntry &e : built) keys.dates.push_back(e.added);
    }
    std::vector<std::size_t> pos(n), buffer(n);
    std::iota(pos.begin(), pos.end(), std::size_t(0));
    const SortKeys *k = &keys;
    const auto less = [k](std::size_t a, std::size_t b) { return k->less(a, b); };
    constexpr std::size_t kRun = 1024;
    for (std::size_t at = 0; at < n; at += kRun) {
        std::stable_sort(pos.begin() + qsizetype(at), pos.begin() + qsizetype(std::min(n, at + kRun)), less);
        if (watch.due()) {
            co_await yieldSlice();
            if (!goOn()) co_return VodOrderedPtr();
            watch.restart();
        }
    }
    for (std::size_t width = kRun; width < n; width *= 2) {
        for (std::size_t lo = 0; lo < n; lo += 2 * width) {
            const std::size_t mid = std::min(n, lo + width), hi = std::min(n, lo + 2 * width);
            std::size_t i = lo, j = mid, out = lo;
            while (i < mid || j < hi) {
                // Equal keys: the left run first, so the catalogue order holds.
                if (j >= hi || (i < mid && !keys.less(pos[j], pos[i]))) buffer[out++] = pos[i++];
                else buffer[out++] = pos[j++];
                if ((out & 1023) == 0 && watch.due()) {
                    co_await yieldSlice();
                    if (!goOn()) co_return VodOrderedPtr();
                    watch.restart();
                }
            }
        }
        pos.swap(buffer);
    }

    // The entries stay where they were built; the order is a list of pointers.
    auto r = recordOf(key);
    r->all = std::move(built);
    r->allPtrs.reserve(n);
    r->placeOf.reserve(qsizetype(n));
    for (std::size_t i = 0; i < n; ++i) {
        groupOne(*r, pos[i]);
        if ((i & 255) == 0 && watch.due()) {
            co_await yieldSlice();
            if (!goOn()) co_return VodOrderedPtr();
            watch.restart();
        }
    }
    // The caller stores and shows the result in a turn of its own.
    co_await yieldSlice();
    if (!goOn()) co_return VodOrderedPtr();
    co_return r;
}

QString vodFoldedPeople(const QString &cast, const QString &director) {
    QString t = foldText(QString(cast + u',' + director));
    t.remove(u' ');
    return t;
}

VodTextQuery::VodTextQuery(const QString &query) : title(foldText(query)), person(personQuery(query)) {
    person.remove(u' ');
    if (person.size() <= 2) person.clear();
}

bool VodTextQuery::matches(const QString &foldedTitle, const QString &foldedPeople) const {
    if (foldedTitle.contains(title)) return true;
    return !person.isEmpty() && foldedPeople.contains(person);
}

namespace {
void addTexts(VodSearchTexts &t, const VodEntry &e) {
    t.titles.push_back(foldText(e.title));
    t.people.push_back(vodFoldedPeople(e.cast, e.director));
}
} // namespace

std::shared_ptr<const VodSearchTexts> vodSearchTextsNow(const VodOrdered &record) {
    auto t = std::make_shared<VodSearchTexts>();
    t->titles.reserve(record.allPtrs.size());
    t->people.reserve(record.allPtrs.size());
    for (const VodEntry *e : record.allPtrs) addTexts(*t, *e);
    return t;
}

QCoro::Task<std::shared_ptr<const VodSearchTexts>> vodSearchTextsSliced(VodOrderedPtr record,
                                                                        std::function<bool()> goOn) {
    Stopwatch watch;
    auto t = std::make_shared<VodSearchTexts>();
    t->titles.reserve(record->allPtrs.size());
    t->people.reserve(record->allPtrs.size());
    for (const VodEntry *e : record->allPtrs) {
        addTexts(*t, *e);
        if (watch.due()) {
            co_await yieldSlice();
            if (!goOn()) co_return std::shared_ptr<const VodSearchTexts>();
            watch.restart();
        }
    }
    // Never done within the call that started it: its caller is a rebuild.
    co_await yieldSlice();
    if (!goOn()) co_return std::shared_ptr<const VodSearchTexts>();
    co_return t;
}
