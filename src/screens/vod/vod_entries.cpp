#include "screens/vod/vod_entries.h"

#include "base/clock.h"
#include "base/latch.h"
#include "provider/related_titles.h"

#include <QThread>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>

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

// The sort keys of one run of entries, by place in the run: folded titles
// or dates.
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
};

// Strictly before, as orderCatalog orders: entry a of `ka` against entry b of `kb`.
bool sortsBefore(const SortKeys &ka, std::size_t a, const SortKeys &kb, std::size_t b) {
    if (ka.order == CatalogOrder::alphabetical) {
        if (ka.prefixes[a] != kb.prefixes[b]) return ka.prefixes[a] < kb.prefixes[b];
        return ka.title(a) < kb.title(b);
    }
    const qint64 da = ka.dates[a], db = kb.dates[b];
    const bool knownA = da > 0, knownB = db > 0;
    if (knownA != knownB) return knownA;
    if (!knownA) return false;
    return ka.order == CatalogOrder::newest ? da > db : da < db;
}

// One stretch of the list made into entries with their keys and sorted on
// its own. A run reads only the items' plain fields (never their lazily kept
// match keys), so runs can be made on worker threads.
struct OrderRun {
    std::size_t from = 0;
    std::vector<VodEntry> entries;
    SortKeys keys;
    std::vector<std::size_t> sorted;  // places in the run, in the order
};
using OrderRunPtr = std::shared_ptr<OrderRun>;

OrderRunPtr orderRun(const VodOrderKey &key, std::size_t from, std::size_t to) {
    auto run = std::make_shared<OrderRun>();
    run->from = from;
    run->entries.reserve(to - from);
    if (const auto *m = moviesOf(key))
        for (std::size_t i = from; i < to; ++i) run->entries.push_back(movieEntry((*m)[i]));
    else if (const auto *s = seriesOf(key))
        for (std::size_t i = from; i < to; ++i) run->entries.push_back(seriesEntry((*s)[i]));
    SortKeys &keys = run->keys;
    keys.order = key.order;
    const std::size_t n = run->entries.size();
    if (key.order == CatalogOrder::alphabetical) {
        keys.text.reserve(n * 24);
        keys.ends.reserve(n);
        keys.prefixes.reserve(n);
        for (const VodEntry &e : run->entries) keys.addTitle(foldText(e.title));
    } else {
        keys.dates.reserve(n);
        for (const VodEntry &e : run->entries) keys.dates.push_back(e.added);
    }
    run->sorted.resize(n);
    std::iota(run->sorted.begin(), run->sorted.end(), std::size_t(0));
    std::stable_sort(run->sorted.begin(), run->sorted.end(),
                     [&keys](std::size_t a, std::size_t b) { return sortsBefore(keys, a, keys, b); });
    return run;
}

// The runs' entries in the order, as (run, place in the run). Runs are in
// catalogue order and the left one wins ties, so equal keys keep the
// catalogue order.
using RunPlace = std::pair<std::uint32_t, std::uint32_t>;
std::vector<RunPlace> mergeRuns(const std::vector<OrderRunPtr> &runs) {
    std::vector<std::vector<RunPlace>> lists;
    for (std::uint32_t r = 0; r < runs.size(); ++r) {
        std::vector<RunPlace> l;
        l.reserve(runs[r]->sorted.size());
        for (std::size_t p : runs[r]->sorted) l.emplace_back(r, std::uint32_t(p));
        lists.push_back(std::move(l));
    }
    const auto less = [&runs](const RunPlace &a, const RunPlace &b) {
        return sortsBefore(runs[a.first]->keys, a.second, runs[b.first]->keys, b.second);
    };
    while (lists.size() > 1) {
        std::vector<std::vector<RunPlace>> next;
        for (std::size_t i = 0; i + 1 < lists.size(); i += 2) {
            std::vector<RunPlace> out;
            out.reserve(lists[i].size() + lists[i + 1].size());
            std::merge(lists[i].begin(), lists[i].end(), lists[i + 1].begin(), lists[i + 1].end(),
                       std::back_inserter(out), less);
            next.push_back(std::move(out));
        }
        if (lists.size() % 2) next.push_back(std::move(lists.back()));
        lists.swap(next);
    }
    return lists.empty() ? std::vector<RunPlace>() : std::move(lists.front());
}

// The record of the runs: their entries moved in (they keep their
// addresses) and listed in the order; not yet grouped.
std::shared_ptr<VodOrdered> recordOf(const VodOrderKey &key, const std::vector<OrderRunPtr> &runs) {
    auto r = std::make_shared<VodOrdered>();
    r->key = key;
    const std::vector<RunPlace> order = mergeRuns(runs);
    for (const OrderRunPtr &run : runs) r->blocks.push_back(std::move(run->entries));
    r->allPtrs.reserve(order.size());
    for (const auto &[run, place] : order) r->allPtrs.push_back(&r->blocks[run][place]);
    return r;
}

void groupByCategory(VodOrdered &r) {
    for (const VodEntry *e : r.allPtrs) r.byCategory[e->categoryId].push_back(e);
}

void placeIds(VodOrdered &r) {
    r.placeOf.reserve(qsizetype(r.allPtrs.size()));
    for (std::size_t i = 0; i < r.allPtrs.size(); ++i)
        if (!r.placeOf.contains(r.allPtrs[i]->id)) r.placeOf.insert(r.allPtrs[i]->id, qsizetype(i));
}

// The pieces of one ordering, started on the thread pool (plain functions:
// the GCC 12 rule in base/tasks.h).
QFuture<OrderRunPtr> startRun(const VodOrderKey &key, std::size_t from, std::size_t to) {
    return QtConcurrent::run([key, from, to] { return orderRun(key, from, to); });
}
QFuture<std::shared_ptr<VodOrdered>> startRecord(const VodOrderKey &key, std::vector<OrderRunPtr> runs) {
    return QtConcurrent::run([key, runs = std::move(runs)] { return recordOf(key, runs); });
}
QFuture<void> startGrouping(std::shared_ptr<VodOrdered> r) {
    return QtConcurrent::run([r] { groupByCategory(*r); });
}
QFuture<void> startPlacing(std::shared_ptr<VodOrdered> r) {
    return QtConcurrent::run([r] { placeIds(*r); });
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
    const std::vector<OrderRunPtr> runs{orderRun(key, 0, std::size_t(vodItemCount(key)))};
    const std::shared_ptr<VodOrdered> r = recordOf(key, runs);
    groupByCategory(*r);
    placeIds(*r);
    return r;
}

QCoro::Task<VodOrderedPtr> orderVodInBackground(VodOrderKey key, std::function<bool()> goOn) {
    // Runs of at least a few thousand items, at most one per thread of a few.
    const std::size_t n = std::size_t(vodItemCount(key));
    const std::size_t threads = std::size_t(std::clamp(QThread::idealThreadCount(), 1, kVodOrderThreads));
    const std::size_t count = std::clamp<std::size_t>(n / 4096, 1, threads);
    const std::size_t size = (n + count - 1) / std::max<std::size_t>(count, 1);
    std::vector<QFuture<OrderRunPtr>> started;
    for (std::size_t from = 0; from < n || started.empty(); from += size)
        started.push_back(startRun(key, from, std::min(n, from + size)));
    std::vector<OrderRunPtr> runs;
    for (QFuture<OrderRunPtr> &f : started) {
        OrderRunPtr run = co_await f;
        runs.push_back(std::move(run));
    }
    if (!goOn()) co_return VodOrderedPtr();
    QFuture<std::shared_ptr<VodOrdered>> merging = startRecord(key, std::move(runs));
    std::shared_ptr<VodOrdered> record = co_await merging;
    if (!goOn()) co_return VodOrderedPtr();
    // The two lookups are independent: one thread each.
    QFuture<void> grouping = startGrouping(record);
    QFuture<void> placing = startPlacing(record);
    co_await grouping;
    co_await placing;
    if (!goOn()) co_return VodOrderedPtr();
    co_return record;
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
