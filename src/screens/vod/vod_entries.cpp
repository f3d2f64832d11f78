#include "screens/vod/vod_entries.h"

#include "provider/related_titles.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <QCoro/QCoroFuture>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <numeric>
#include <string_view>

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

// The folded titles of one run, one after another, and where each one ends:
// one block instead of a text per title, so there are few blocks to make
// and to free.
struct TitleTexts {
    std::vector<char16_t> text;
    std::vector<std::size_t> ends;

    void add(QStringView folded) {
        text.insert(text.end(), folded.utf16(), folded.utf16() + folded.size());
        ends.push_back(text.size());
    }
    QStringView at(std::size_t i) const {
        const std::size_t from = i ? ends[i - 1] : 0;
        return QStringView(text.data() + from, qsizetype(ends[i] - from));
    }
};

// The sort key of one entry, compared as a whole: `words` hold the first 16
// code units of the folded title, packed so that comparing them orders as
// comparing the titles does (with the length, most titles never need their
// text read), or the date made to sort ascending (unknown dates all alike
// and last); then the place in the catalogue, so equal keys keep the
// catalogue order.
struct SortKey {
    static constexpr qsizetype kPacked = 16;
    std::array<quint64, 4> words{};
    std::uint32_t length = 0;
    std::uint32_t run = 0;
    std::uint32_t place = 0;  // in the run
    std::uint32_t text = 0;   // where its folded title sits in the run's titles
};

SortKey titleKeyOf(const QString &folded, std::uint32_t run, std::uint32_t place) {
    SortKey k;
    k.length = std::uint32_t(folded.size());
    k.run = run;
    k.place = k.text = place;
    for (qsizetype i = 0; i < SortKey::kPacked && i < folded.size(); ++i)
        k.words[size_t(i / 4)] |= quint64(folded.at(i).unicode()) << (16 * (3 - i % 4));
    return k;
}

SortKey dateKeyOf(CatalogOrder order, qint64 added, std::uint32_t run, std::uint32_t place) {
    constexpr quint64 unknown = std::numeric_limits<quint64>::max();
    SortKey k;
    k.words[0] = added <= 0 ? unknown
                 : order == CatalogOrder::newest ? quint64(std::numeric_limits<qint64>::max() - added)
                                                 : quint64(added);
    k.run = run;
    k.place = place;
    return k;
}

struct OrderRun;
using OrderRunPtr = std::shared_ptr<OrderRun>;

// Strictly before, as orderCatalog orders; `runs` gives the folded titles
// for prefixes that are alike.
struct KeyLess {
    bool titles = false;
    const std::vector<OrderRunPtr> *runs = nullptr;
    bool operator()(const SortKey &a, const SortKey &b) const;
};

// One stretch of the list made into entries with their keys and sorted on
// its own. A run reads only the items' plain fields (never their lazily kept
// match keys), so runs are made on worker threads.
struct OrderRun {
    std::vector<VodEntry> entries;
    TitleTexts titles;
    std::vector<SortKey> sorted;
    std::vector<std::size_t> idHashes;  // qHash of each entry's id
    std::vector<int> categoryOf;        // index in `categories`
    std::vector<QString> categories;    // in the order first met
};

bool KeyLess::operator()(const SortKey &a, const SortKey &b) const {
    if (a.words != b.words) return a.words < b.words;
    if (titles) {
        // Alike so far: a title within the packed part is the shorter one, or
        // the same; two longer ones differ further on, if at all.
        if (a.length > SortKey::kPacked && b.length > SortKey::kPacked) {
            const QStringView ta = (*runs)[a.run]->titles.at(a.text), tb = (*runs)[b.run]->titles.at(b.text);
            if (ta != tb) return ta < tb;
        } else if (a.length != b.length) {
            return a.length < b.length;
        }
    }
    return a.run != b.run ? a.run < b.run : a.place < b.place;
}

template <typename Item, typename MakeEntry>
void buildRun(OrderRun &run, const std::vector<Item> &items, std::size_t from, std::size_t to, MakeEntry make) {
    run.entries.reserve(to - from);
    for (std::size_t i = from; i < to; ++i) run.entries.push_back(make(items[i]));
}

// `runs` holds this run at `index` (its keys are read while sorting).
void orderRun(const VodOrderKey &key, const std::vector<OrderRunPtr> &runs, std::uint32_t index, std::size_t from,
              std::size_t to) {
    OrderRun &run = *runs[index];
    if (const auto *m = moviesOf(key)) buildRun(run, *m, from, to, movieEntry);
    else if (const auto *s = seriesOf(key)) buildRun(run, *s, from, to, seriesEntry);
    const std::size_t n = run.entries.size();
    const bool titles = key.order == CatalogOrder::alphabetical;
    run.sorted.reserve(n);
    run.idHashes.reserve(n);
    run.categoryOf.reserve(n);
    if (titles) {
        run.titles.text.reserve(n * 24);
        run.titles.ends.reserve(n);
    }
    QHash<QString, int> categoryIndex;
    for (std::uint32_t p = 0; p < n; ++p) {
        const VodEntry &e = run.entries[p];
        if (titles) {
            const QString folded = foldText(e.title);
            run.sorted.push_back(titleKeyOf(folded, index, p));
            run.titles.add(folded);
        } else {
            run.sorted.push_back(dateKeyOf(key.order, e.added, index, p));
        }
        run.idHashes.push_back(qHash(e.id));
        auto cat = categoryIndex.constFind(e.categoryId);
        if (cat == categoryIndex.cend()) {
            cat = categoryIndex.insert(e.categoryId, int(run.categories.size()));
            run.categories.push_back(e.categoryId);
        }
        run.categoryOf.push_back(*cat);
    }
    std::sort(run.sorted.begin(), run.sorted.end(), KeyLess{titles, &runs});
    if (titles) {
        // The titles laid out again in the order, so that the merge reads
        // each run's texts front to back instead of all over.
        TitleTexts laid;
        laid.text.reserve(run.titles.text.size());
        laid.ends.reserve(n);
        for (std::uint32_t r = 0; r < n; ++r) {
            SortKey &k = run.sorted[r];
            laid.add(run.titles.at(k.text));
            k.text = r;
        }
        run.titles = std::move(laid);
    }
}

// Every run's keys in one order; the keys tell each entry apart, so the
// merge needs no tie rule of its own.
std::vector<SortKey> mergeRuns(const std::vector<OrderRunPtr> &runs, KeyLess less) {
    std::vector<std::vector<SortKey>> lists;
    for (const OrderRunPtr &run : runs) lists.push_back(std::move(run->sorted));
    while (lists.size() > 1) {
        std::vector<std::vector<SortKey>> next;
        for (std::size_t i = 0; i + 1 < lists.size(); i += 2) {
            std::vector<SortKey> out(lists[i].size() + lists[i + 1].size());
            std::merge(lists[i].begin(), lists[i].end(), lists[i + 1].begin(), lists[i + 1].end(), out.begin(),
                       less);
            next.push_back(std::move(out));
        }
        if (lists.size() % 2) next.push_back(std::move(lists.back()));
        lists.swap(next);
    }
    return lists.empty() ? std::vector<SortKey>() : std::move(lists.front());
}

// Freeing the entries or texts of a large list takes tens of milliseconds:
// their last holder hands them to the thread pool, where nothing reads them
// any more.
template <typename T>
std::shared_ptr<T> freedOnPool(T *p, std::size_t items) {
    return std::shared_ptr<T>(p, [large = qsizetype(items) > kVodSliceAbove](T *q) {
        QThreadPool *pool = QCoreApplication::instance() ? QThreadPool::globalInstance() : nullptr;
        if (pool && large) pool->start([q] { delete q; });
        else delete q;
    });
}

// The record of the sorted runs: their entries moved in (they keep their
// addresses), listed in the order, grouped and placed.
std::shared_ptr<VodOrdered> recordOf(const VodOrderKey &key, const std::vector<OrderRunPtr> &runs) {
    std::size_t items = 0;
    for (const OrderRunPtr &run : runs) items += run->entries.size();
    const std::shared_ptr<VodOrdered> r = freedOnPool(new VodOrdered, items);
    r->key = key;
    const std::vector<SortKey> order = mergeRuns(runs, KeyLess{key.order == CatalogOrder::alphabetical, &runs});
    for (const OrderRunPtr &run : runs) r->blocks.push_back(std::move(run->entries));

    // Each run's categories as places in one list of every category.
    QHash<QString, int> categoryIndex;
    std::vector<QString> categories;
    std::vector<std::vector<int>> categoryOfRun;
    for (const OrderRunPtr &run : runs) {
        std::vector<int> global;
        for (const QString &id : run->categories) {
            auto at = categoryIndex.constFind(id);
            if (at == categoryIndex.cend()) {
                at = categoryIndex.insert(id, int(categories.size()));
                categories.push_back(id);
            }
            global.push_back(*at);
        }
        categoryOfRun.push_back(std::move(global));
    }

    std::vector<VodEntries> byCategory(categories.size());
    std::vector<std::size_t> hashes;
    r->allPtrs.reserve(order.size());
    hashes.reserve(order.size());
    for (const SortKey &k : order) {
        const VodEntry *e = &r->blocks[k.run][k.place];
        r->allPtrs.push_back(e);
        hashes.push_back(runs[k.run]->idHashes[k.place]);
        byCategory[size_t(categoryOfRun[k.run][size_t(runs[k.run]->categoryOf[k.place])])].push_back(e);
    }
    r->byCategory.reserve(qsizetype(categories.size()));
    for (std::size_t c = 0; c < categories.size(); ++c) r->byCategory.insert(categories[c], std::move(byCategory[c]));
    r->places = VodPlaces(hashes);
    // The runs' keys and texts are freed here, not where the last holder is.
    for (const OrderRunPtr &run : runs) *run = OrderRun();
    return r;
}

// The runs of one ordering over [0, n), at most one per thread of a few and
// each of at least a few thousand items.
std::vector<std::pair<std::size_t, std::size_t>> runRanges(std::size_t n, std::size_t threads) {
    const std::size_t count = std::clamp<std::size_t>(n / 4096, 1, std::max<std::size_t>(threads, 1));
    const std::size_t size = (n + count - 1) / count;
    std::vector<std::pair<std::size_t, std::size_t>> out;
    for (std::size_t from = 0; out.empty() || from < n; from += std::max<std::size_t>(size, 1))
        out.emplace_back(from, std::min(n, from + size));
    return out;
}

std::vector<OrderRunPtr> emptyRuns(std::size_t count) {
    std::vector<OrderRunPtr> runs;
    for (std::size_t i = 0; i < count; ++i) runs.push_back(std::make_shared<OrderRun>());
    return runs;
}

int poolThreads() { return std::clamp(QThread::idealThreadCount() - 1, 1, kVodOrderThreads); }

// The work on [from, to) of a list, the run'th share of it.
using RunWork = std::function<void(std::uint32_t run, std::size_t from, std::size_t to)>;

QFuture<void> startRunWork(RunWork work, std::uint32_t run, std::size_t from, std::size_t to) {
    return QtConcurrent::run([work = std::move(work), run, from, to] { work(run, from, to); });
}

// `work` over the ranges, one pool thread each; the main loop is resumed
// when all have ended.
QCoro::Task<> inRuns(std::vector<std::pair<std::size_t, std::size_t>> ranges, RunWork work) {
    std::vector<QFuture<void>> started;
    for (std::size_t i = 0; i < ranges.size(); ++i)
        started.push_back(startRunWork(work, std::uint32_t(i), ranges[i].first, ranges[i].second));
    for (QFuture<void> &f : started) co_await f;
}

// The steps that need a whole list run as one job (plain functions: the
// GCC 12 rule in base/tasks.h).
RunWork orderWork(const VodOrderKey &key, std::shared_ptr<const std::vector<OrderRunPtr>> runs) {
    return [key, runs](std::uint32_t run, std::size_t from, std::size_t to) { orderRun(key, *runs, run, from, to); };
}
QFuture<std::shared_ptr<VodOrdered>> startRecord(const VodOrderKey &key,
                                                 std::shared_ptr<const std::vector<OrderRunPtr>> runs) {
    return QtConcurrent::run([key, runs] { return recordOf(key, *runs); });
}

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
    const std::vector<OrderRunPtr> runs = emptyRuns(1);
    orderRun(key, runs, 0, 0, std::size_t(vodItemCount(key)));
    return recordOf(key, runs);
}

QCoro::Task<VodOrderedPtr> orderVodInBackground(VodOrderKey key, std::function<bool()> goOn) {
    const auto runs = runRanges(std::size_t(vodItemCount(key)), std::size_t(poolThreads()));
    const auto made = std::make_shared<const std::vector<OrderRunPtr>>(emptyRuns(runs.size()));
    QCoro::Task<> sorting = inRuns(runs, orderWork(key, made));
    co_await std::move(sorting);
    if (!goOn()) co_return VodOrderedPtr();
    QFuture<std::shared_ptr<VodOrdered>> merging = startRecord(key, made);
    std::shared_ptr<VodOrdered> record = co_await merging;
    if (!goOn()) co_return VodOrderedPtr();
    co_return record;
}

VodPlaces::VodPlaces(const std::vector<std::size_t> &hashes) {
    std::size_t size = 16;
    while (size < 2 * hashes.size()) size *= 2;
    m_slots.assign(size, 0);
    const std::size_t mask = size - 1;
    // In the order of places, so a probe meets the first entry of an id first.
    for (std::size_t place = 0; place < hashes.size(); ++place) {
        std::size_t at = hashes[place] & mask;
        while (m_slots[at]) at = (at + 1) & mask;
        m_slots[at] = std::uint32_t(place + 1);
    }
}

std::optional<qsizetype> VodPlaces::find(const QString &id, const VodEntries &all) const {
    if (m_slots.empty()) return std::nullopt;
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t at = qHash(id) & mask; m_slots[at]; at = (at + 1) & mask) {
        const std::size_t place = m_slots[at] - 1;
        if (all[place]->id == id) return qsizetype(place);
    }
    return std::nullopt;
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

namespace {
bool holds(QStringView text, QStringView part) {
    // The standard search looks for the first character and compares the
    // rest, several times quicker than QString::contains on short texts.
    const std::u16string_view t(reinterpret_cast<const char16_t *>(text.utf16()), std::size_t(text.size()));
    return t.find(std::u16string_view(reinterpret_cast<const char16_t *>(part.utf16()), std::size_t(part.size()))) !=
           std::u16string_view::npos;
}

void foldTexts(VodSearchTexts &t, const VodOrdered &record, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
        const VodEntry &e = *record.allPtrs[i];
        t.titles[i] = foldText(e.title);
        t.people[i] = vodFoldedPeople(e.cast, e.director);
    }
}

VodSearchTexts *textsFor(std::size_t n) {
    auto *t = new VodSearchTexts;
    t->titles.resize(n);
    t->people.resize(n);
    return t;
}

QFuture<std::shared_ptr<VodSearchTexts>> startTexts(std::size_t n) {
    return QtConcurrent::run([n] { return freedOnPool(textsFor(n), n); });
}
// Each run writes only its own places of the texts.
RunWork foldWork(VodOrderedPtr record, std::shared_ptr<VodSearchTexts> texts) {
    return [record, texts](std::uint32_t, std::size_t from, std::size_t to) { foldTexts(*texts, *record, from, to); };
}

// The places in [from, to) of the search's finds, in order.
std::vector<std::uint32_t> findsIn(const VodSearch &s, std::size_t from, std::size_t to) {
    const VodTextQuery query(s.folded);
    const bool people = !s.credits.isEmpty();
    std::vector<std::uint32_t> out;
    for (std::size_t i = from; i < to; ++i) {
        const VodEntry &e = *s.record->allPtrs[i];
        if (s.blocked.contains(e.categoryId)) continue;
        if (query.matches(s.texts->titles[i], s.texts->people[i]) ||
            (people && s.credits.matches(s.kind, e.tmdbId, e.title, e.year, e.matchKey())))
            out.push_back(std::uint32_t(i));
    }
    return out;
}

VodEntries entriesAt(const VodOrdered &record, const std::vector<std::vector<std::uint32_t>> &finds) {
    VodEntries out;
    for (const auto &run : finds)
        for (std::uint32_t i : run) out.push_back(record.allPtrs[i]);
    return out;
}

// Each run writes only its own list of finds.
RunWork searchWork(std::shared_ptr<const VodSearch> search,
                   std::shared_ptr<std::vector<std::vector<std::uint32_t>>> finds) {
    return [search, finds](std::uint32_t run, std::size_t from, std::size_t to) {
        (*finds)[run] = findsIn(*search, from, to);
    };
}
} // namespace

VodSearch::VodSearch(VodOrderedPtr record, std::shared_ptr<const VodSearchTexts> texts, QString folded,
                     QSet<QString> blocked, PersonCredits credits, QString kind)
    : record(std::move(record)), texts(std::move(texts)), folded(std::move(folded)), blocked(std::move(blocked)),
      credits(std::move(credits)), kind(std::move(kind)) {}

VodEntries vodSearchNow(const VodSearch &search) {
    return entriesAt(*search.record, {findsIn(search, 0, search.record->allPtrs.size())});
}

QCoro::Task<std::optional<VodEntries>> vodSearchInBackground(VodSearch search, std::function<bool()> goOn) {
    const auto shared = std::make_shared<const VodSearch>(std::move(search));
    const auto runs = runRanges(shared->record->allPtrs.size(), std::size_t(poolThreads()));
    const auto finds = std::make_shared<std::vector<std::vector<std::uint32_t>>>(runs.size());
    QCoro::Task<> searching = inRuns(runs, searchWork(shared, finds));
    co_await std::move(searching);
    if (!goOn()) co_return std::nullopt;
    co_return entriesAt(*shared->record, *finds);
}

bool VodTextQuery::matches(const QString &foldedTitle, const QString &foldedPeople) const {
    if (holds(foldedTitle, title)) return true;
    return !person.isEmpty() && holds(foldedPeople, person);
}

std::shared_ptr<const VodSearchTexts> vodSearchTextsNow(const VodOrdered &record) {
    const std::size_t n = record.allPtrs.size();
    const std::shared_ptr<VodSearchTexts> t = freedOnPool(textsFor(n), n);
    foldTexts(*t, record, 0, n);
    return t;
}

QCoro::Task<std::shared_ptr<const VodSearchTexts>> vodSearchTextsInBackground(VodOrderedPtr record,
                                                                             std::function<bool()> goOn) {
    const std::size_t n = record->allPtrs.size();
    QFuture<std::shared_ptr<VodSearchTexts>> sizing = startTexts(n);
    std::shared_ptr<VodSearchTexts> texts = co_await sizing;
    if (!goOn()) co_return std::shared_ptr<const VodSearchTexts>();
    QCoro::Task<> folding = inRuns(runRanges(n, std::size_t(poolThreads())), foldWork(record, texts));
    co_await std::move(folding);
    if (!goOn()) co_return std::shared_ptr<const VodSearchTexts>();
    co_return texts;
}
