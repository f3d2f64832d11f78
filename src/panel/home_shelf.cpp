/*
 * Picks the featured and recent titles out of a catalogue list and remembers the result for that
 * list. shelfFor finds or creates a job in a table keyed by the list's address and starts
 * computeShelf: small lists finish inside the call, larger ones run in slices with the event loop
 * turning in between. The job is the state both share: computeShelf puts the finished shelf in it
 * and posts the waiting callbacks, and shelfFor marks it cancelled when a request with other
 * inputs replaces it. Table and jobs carry no locks, so all of this must stay on one thread.
 */
#include "panel/home_shelf.h"

#include "base/clock.h"
#include "base/tasks.h"
#include "provider/adult_filter.h"
#include "provider/titles.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPointer>
#include <QSet>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <unordered_map>

namespace {

const QString &vodTmdb(const VodItem &v) { return v.tmdbId; }
const QString &vodName(const VodItem &v) { return v.name; }
const QString &vodKey(const VodItem &v) { return v.matchKey(); }
const QString &vodCat(const VodItem &v) { return v.categoryId; }
int vodYear(const VodItem &v) { return v.year; }
qint64 vodAt(const VodItem &v) { return v.added; }

const QString &seriesTmdb(const SeriesItem &s) { return s.tmdbId; }
const QString &seriesName(const SeriesItem &s) { return s.name; }
const QString &seriesKey(const SeriesItem &s) { return s.matchKey(); }
const QString &seriesCat(const SeriesItem &s) { return s.categoryId; }
int seriesYear(const SeriesItem &s) { return s.year; }
qint64 seriesAt(const SeriesItem &s) { return s.lastModified; }

// `guarded` tells a waiter registered without a context from one whose context has since been
// destroyed; the QPointer is null in both cases.
struct Waiter {
    QPointer<QObject> context;
    bool guarded = false;
    std::function<void()> fn;
};

template <typename T>
struct ShelfJob {
    CategoryList categories;
    QList<TmdbPick> picks;
    std::optional<Shelf<T>> shelf;
    bool cancelled = false;
    std::vector<Waiter> waiting;
};

// Items list -> its job, without keeping the list alive.
template <typename T>
struct ShelfEntry {
    std::weak_ptr<const std::vector<T>> owner;
    std::shared_ptr<ShelfJob<T>> job;
};

// One table per item type. An address can be reused once its list is freed, so a hit counts only
// after the entry's weak owner is compared.
template <typename T>
std::unordered_map<const void *, ShelfEntry<T>> &shelfJobs() {
    static std::unordered_map<const void *, ShelfEntry<T>> jobs;
    return jobs;
}

// Compares the shared buffers, not the elements: equal picks held in another buffer count as
// different and cost a new computation. Two empty lists match whatever their pointers.
bool samePicks(const QList<TmdbPick> &a, const QList<TmdbPick> &b) {
    return a.size() == b.size() && (a.isEmpty() || a.constData() == b.constData());
}

// A context gets at most one waiter per job, so a view that asks repeatedly is told once; its
// first callback stays and later ones are dropped. Without a context each callback is added.
void addWaiter(std::vector<Waiter> &waiting, QObject *context, std::function<void()> fn) {
    if (!fn) return;
    if (context)
        for (const Waiter &w : waiting)
            if (w.guarded && w.context == context) return;
    waiting.push_back(Waiter{QPointer<QObject>(context), context != nullptr, std::move(fn)});
}

void callWaiters(std::vector<Waiter> waiting) {
    for (Waiter &w : waiting) {
        if (w.guarded && !w.context) continue;
        QObject *context = w.guarded ? w.context.data() : nullptr;
        Clock::get().post(std::move(w.fn), context);
    }
}

// The items under computation: held only while a slice runs, so a list that
// is replaced meanwhile is freed and its computation stops at the next break.
template <typename T>
class Slices {
public:
    Slices(std::weak_ptr<const std::vector<T>> weak, std::shared_ptr<ShelfJob<T>> job, bool sliced)
        : m_weak(std::move(weak)), m_job(std::move(job)), m_sliced(sliced) {
        m_clock.start();
    }
    // Without slicing this stays false, so a computation that must finish in one go reaches no
    // suspension.
    bool due() const { return m_sliced && m_clock.nsecsElapsed() >= kShelfSliceMs * 1000000; }
    // False when the computation must stop.
    QCoro::Task<bool> pause() {
        // The list is released before yielding so that its owner can free it meanwhile. References
        // taken from items() must not be used across a pause, nor items() itself after a false
        // result.
        m_items.reset();
        co_await yieldToLoop();
        if (m_job->cancelled) co_return false;
        m_items = m_weak.lock();
        m_clock.restart();
        co_return m_items != nullptr;
    }
    bool take() {
        m_items = m_weak.lock();
        return m_items != nullptr;
    }
    const std::vector<T> &items() const { return *m_items; }

private:
    std::weak_ptr<const std::vector<T>> m_weak;
    std::shared_ptr<ShelfJob<T>> m_job;
    std::shared_ptr<const std::vector<T>> m_items;
    QElapsedTimer m_clock;
    bool m_sliced;
};

// Stores the shelf only at the very end. An early return leaves it empty and calls nobody: either
// the list is gone, or a newer job has taken over the waiters.
template <typename T>
QCoro::Task<> computeShelf(std::weak_ptr<const std::vector<T>> weak, std::shared_ptr<ShelfJob<T>> job,
                           ShelfSpec<T> spec, bool sliced) {
    Slices<T> s(std::move(weak), job, sliced);
    if (sliced) {
        const bool go = co_await s.pause();
        if (!go) co_return;
    } else if (!s.take()) {
        co_return;
    }

    QSet<QString> adultCats;
    if (job->categories)
        for (const Category &c : *job->categories)
            if (isAdultName(c.name)) adultCats.insert(c.id);
    const auto isAdult = [&](const T &item) {
        return adultCats.contains(spec.cat(item)) || isAdultText(spec.name(item));
    };

    // Featured: by TMDB id, else by title key with a compatible year.
    std::vector<qsizetype> featured;
    const qsizetype count = qsizetype(s.items().size());
    if (!job->picks.isEmpty() && count > 0) {
        QSet<QString> pickIds;
        for (const TmdbPick &p : std::as_const(job->picks)) pickIds.insert(QString::number(p.id));
        QHash<QString, qsizetype> byTmdb;
        for (qsizetype i = 0; i < count; ++i) {
            if (i % 1000 == 999 && s.due()) {
                const bool go = co_await s.pause();
                if (!go) co_return;
            }
            const T &item = s.items()[size_t(i)];
            const QString &tmdb = spec.tmdb(item);
            // The first fitting item of an id wins. An adult one is not recorded, so a later copy
            // with the same id that is not adult can still be found.
            if (tmdb.isEmpty() || !pickIds.contains(tmdb) || byTmdb.contains(tmdb) || isAdult(item)) continue;
            byTmdb.insert(tmdb, i);
        }
        QHash<QString, QList<qsizetype>> byTitle;
        bool titlesBuilt = false;
        QSet<qsizetype> taken;
        for (const TmdbPick &pick : std::as_const(job->picks)) {
            if (featured.size() >= 20) break;
            const QString id = QString::number(pick.id);
            std::optional<qsizetype> found;
            // A pick whose item is already taken, such as a repeated pick, falls through to the
            // title search and may still find another copy.
            if (const auto it = byTmdb.constFind(id); it != byTmdb.constEnd() && !taken.contains(*it)) found = *it;
            if (!found) {
                // The title index is built once, and only when a pick misses by id.
                if (!titlesBuilt) {
                    for (qsizetype i = 0; i < count; ++i) {
                        if (i % 40 == 39 && s.due()) {
                            const bool go = co_await s.pause();
                            if (!go) co_return;
                        }
                        const QString &key = spec.key(s.items()[size_t(i)]);
                        if (!key.isEmpty()) byTitle[key].append(i);
                    }
                    titlesBuilt = true;
                }
                QStringList keys;
                for (const QString &title : {pick.title, pick.originalTitle}) {
                    const QString key = titleKey(title);
                    if (!key.isEmpty() && !keys.contains(key)) keys.append(key);
                }
                for (const QString &key : std::as_const(keys)) {
                    for (qsizetype i : byTitle.value(key)) {
                        const T &item = s.items()[size_t(i)];
                        const QString &tmdb = spec.tmdb(item);
                        // A different TMDB id rules the item out despite an equal title; an item
                        // without an id may still match.
                        if (!tmdb.isEmpty() && tmdb != id) continue;
                        if (taken.contains(i)) continue;
                        const int year = spec.year(item);
                        // Years may differ by one: 2019 fits a pick of 2020, 2018 does not. A zero
                        // on either side skips the test.
                        if (year != 0 && pick.year != 0 && std::abs(year - pick.year) > 1) continue;
                        if (isAdult(item)) continue;
                        found = i;
                        break;
                    }
                    if (found) break;
                }
            }
            if (found) {
                featured.push_back(*found);
                taken.insert(*found);
            }
            if (s.due()) {
                const bool go = co_await s.pause();
                if (!go) co_return;
            }
        }
    }

    // Recent: newest first; among equal times the earlier item first.
    std::vector<qsizetype> recent;
    // Runs parallel to `recent`, newest first; each insert and pop must be done on both.
    std::vector<qint64> recentAt;
    for (qsizetype i = 0; i < count; ++i) {
        if (i % 1000 == 999 && s.due()) {
            const bool go = co_await s.pause();
            if (!go) co_return;
        }
        const T &item = s.items()[size_t(i)];
        const qint64 at = spec.at(item);
        if (at < 1) continue;
        // Once 20 are held, a time equal to the oldest loses, which keeps the earlier item.
        if (recent.size() >= 20 && at <= recentAt.back()) continue;
        if (isAdult(item)) continue;
        // Finds the place behind all equal times: with 50, 40, 40, 30 held, a new 40 goes to index
        // 3.
        const auto pos = std::upper_bound(recentAt.begin(), recentAt.end(), at, std::greater<qint64>());
        const auto offset = pos - recentAt.begin();
        recentAt.insert(pos, at);
        recent.insert(recent.begin() + offset, i);
        if (recent.size() > 20) {
            recent.pop_back();
            recentAt.pop_back();
        }
    }

    Shelf<T> shelf;
    for (qsizetype i : featured) shelf.featured.push_back(s.items()[size_t(i)]);
    for (qsizetype i : recent) shelf.recent.push_back(s.items()[size_t(i)]);
    // Set before the waiters are posted, so a callback that asks again gets the finished shelf.
    // The items in it are copies and do not keep the list alive.
    job->shelf = std::move(shelf);
    callWaiters(std::exchange(job->waiting, {}));
}

template <typename T>
std::optional<Shelf<T>> shelfFor(const std::shared_ptr<const std::vector<T>> &items, const CategoryList &categories,
                                 const QList<TmdbPick> &picks, const ShelfSpec<T> &spec, QObject *context,
                                 std::function<void()> onReady) {
    // There is nothing to compute, so an empty shelf is returned and onReady is not called.
    if (!items || items->empty()) return Shelf<T>{};
    auto &jobs = shelfJobs<T>();
    // Drops the jobs of freed lists; a finished shelf may thus outlive its list until the next
    // request.
    for (auto it = jobs.begin(); it != jobs.end();) it = it->second.owner.expired() ? jobs.erase(it) : std::next(it);

    ShelfEntry<T> &entry = jobs[items.get()];
    // Catches an address reused by a new list, which must not be given its predecessor's shelf.
    if (entry.owner.lock() != items) entry = ShelfEntry<T>{};
    if (entry.job && entry.job->categories == categories && samePicks(entry.job->picks, picks)) {
        if (entry.job->shelf) return entry.job->shelf;
        addWaiter(entry.job->waiting, context, std::move(onReady));
        return std::nullopt;
    }
    auto job = std::make_shared<ShelfJob<T>>();
    job->categories = categories;
    job->picks = picks;
    if (entry.job) {
        // The old computation sees the flag when it next resumes from a pause; its waiters are
        // moved now, so that the new job answers them.
        entry.job->cancelled = true;
        job->waiting = std::exchange(entry.job->waiting, {});
    }
    entry.owner = items;
    entry.job = job;

    // A list of 3000 items is still computed here, one of 3001 in slices. When the shelf is
    // returned directly, this call's onReady goes unused.
    if (qsizetype(items->size()) <= kShelfAtOnce) {
        // Runs to its end before returning: it never pauses.
        runDetached(computeShelf<T>(items, job, spec, false), QStringLiteral("shelf"));
        if (job->shelf) return job->shelf;
    }
    addWaiter(job->waiting, context, std::move(onReady));
    if (qsizetype(items->size()) > kShelfAtOnce)
        runDetached(computeShelf<T>(items, job, spec, true), QStringLiteral("shelf"));
    return std::nullopt;
}

} // namespace

const ShelfSpec<VodItem> kMovieShelfSpec = {vodTmdb, vodName, vodKey, vodCat, vodYear, vodAt};
const ShelfSpec<SeriesItem> kSeriesShelfSpec = {seriesTmdb, seriesName, seriesKey, seriesCat, seriesYear, seriesAt};

std::optional<Shelf<VodItem>> shelfOf(const VodList &items, const CategoryList &categories,
                                      const QList<TmdbPick> &picks, const ShelfSpec<VodItem> &spec, QObject *context,
                                      std::function<void()> onReady) {
    return shelfFor(items, categories, picks, spec, context, std::move(onReady));
}

std::optional<Shelf<SeriesItem>> shelfOf(const SeriesList &items, const CategoryList &categories,
                                         const QList<TmdbPick> &picks, const ShelfSpec<SeriesItem> &spec,
                                         QObject *context, std::function<void()> onReady) {
    return shelfFor(items, categories, picks, spec, context, std::move(onReady));
}
