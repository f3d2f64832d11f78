/*
 * Fills a catalogue from the disk cache or from six provider replies, and keeps it current. An
 * open tries the cache first; otherwise it starts all six fetches, awaits the required parts
 * itself and leaves the other two to fill(), after which finishOpen() writes the cache. Refreshes
 * and retries run beside this, so three pieces of state keep the flows apart: the generation ends
 * work of an earlier open, the stamp of each part rejects a result that a newer one has overtaken,
 * and m_payloads collects the staged rows, which are written only when all six parts are there.
 */
#include "provider/list_sync.h"

#include "base/clock.h"
#include "base/latch.h"
#include "base/background.h"
#include "base/tasks.h"

#include <array>
#include <exception>

#include <QFile>

namespace {
const QString kVod = QStringLiteral("vod");
const QString kSeries = QStringLiteral("series");

// A missing entry and a null holder both count as absent. A holder with an empty path passes,
// since that part is in hand even though it has no file.
template <typename Staged>
bool holdsAllParts(const QHash<QString, Staged> &parts) {
    for (CatalogPart p : kCatalogParts) {
        auto it = parts.constFind(catalogPartName(p));
        if (it == parts.constEnd() || !*it) return false;
    }
    return true;
}
} // namespace

// A part's items, and its cut rows on disk (a file of an empty name when they
// could not be staged).
struct ListSync::Fetched {
    CatalogItems items;
    Staged rows;
};

// One part's fetch already under way; its result is picked up later.
struct ListSync::Flight {
    Latch done;
    // Filled in before the latch is set; still empty after that, it means the part failed.
    std::optional<Fetched> result;
};

// Shared by all callers that ask for the same part while its retry runs. They hold the pointer
// themselves, so the result outlives the entry in m_retryJobs.
struct ListSync::Retry {
    Latch done;
    bool result = false;
};

struct ListSync::Refresh {
    Latch done;
    // Kept so that a later refresh() call can ask whether this run is being given up before it
    // joins.
    AbandonFn abandon;
    bool result = false;
    // Carries an exception out of the detached run; refresh() rethrows it to its caller.
    std::exception_ptr error;
};

// The background half of one open.
struct ListSync::OpenState {
    int generation = 0;
    std::shared_ptr<Catalog> catalog;
    ArrivedFn onArrived;
    CountFn onCount;
    // fill() sets its part's latch on each of its returns, for failed and overtaken parts too,
    // because open() and finishOpen() wait for both latches.
    Latch vodHandled;
    Latch seriesHandled;
    bool backgroundFailed = false;
    // The part stamps as this open left them; a background part is applied
    // only while its stamp is unchanged (no refresh or retry replaced it).
    Stamps stamps{};

    Latch &handled(CatalogPart part) { return part == CatalogPart::vod ? vodHandled : seriesHandled; }
};

ListSync::ListSync(QString cacheRoot, QObject *parent) : QObject(parent), m_cacheRoot(std::move(cacheRoot)) {
    if (m_cacheRoot.isEmpty()) return;
    // The root is passed as a parameter, which the coroutine keeps in its own frame; a capture
    // would vanish with the temporary lambda at the first suspension. No `this` is involved, so
    // the sweep may outlive the object.
    runDetached(
        [](QString root) -> QCoro::Task<> {
            try {
                auto job = [root] { CatalogCache::sweepStaging(root); };
                co_await runInBackground(std::move(job));
            } catch (...) {
            }
        }(m_cacheRoot),
        QStringLiteral("list_sweep"));
}

// Suspended flows hold their own reference to this flag and read it on resuming, before they touch
// a member.
ListSync::~ListSync() { *m_alive = false; }

QString ListSync::listKey(const XtreamLogin &login) { return CatalogCache::listKey(login); }

qint64 ListSync::timeoutFor(const QString &part) {
    return XtreamClient::partTimeoutMs(part);
}

// Static and with arguments taken by value, so a fetch that is still running does not depend on
// the object being there.
QCoro::Task<std::optional<ListSync::Fetched>> ListSync::fetch(XtreamClient client, QString part, AbandonFn abandon,
                                                             QString cacheRoot) {
    const auto which = catalogPartFromName(part);
    if (!which) co_return std::nullopt;
    const QString key = listKey(client.login());
    QByteArray bytes;
    // Tells a failed request from a reply of zero bytes, which still goes to the parser.
    bool got = false;
    try {
        auto body = co_await client.getBytes(catalogPartAction(*which), catalogPartTimeoutMs(*which));
        bytes = std::move(body);
        got = true;
    } catch (...) {
        // HTTP errors, time-outs and transport errors all make a missing part.
    }
    if (!got) co_return std::nullopt;
    // Asked between download and parse: it spares the parse but does not cut the request short.
    if (abandon && abandon()) co_return std::nullopt;
    // The background runner takes one job at a time, in the order the replies
    // came in: that is the parse chain.
    std::optional<Fetched> fetched;
    try {
        auto job = [p = *which, body = std::move(bytes), root = cacheRoot, key]() mutable -> std::optional<Fetched> {
            // The cut rows are written out as they are made, so only the items
            // stay in memory; without a file they are not kept at all.
            // Without a staging file (no cache root, or none could be made)
            // the part is still in hand, under an empty name: the cache
            // write then does nothing, as for any other failed write.
            const QString path = CatalogCache::newStagingPath(root, key, p);
            // Declared before `file`, so on an early return the file is closed first and its
            // holder released after it.
            auto rows = std::make_shared<CatalogCache::StagedRows>(path);
            QFile file(path);
            const bool staging = !path.isEmpty() && file.open(QIODevice::WriteOnly | QIODevice::Truncate);
            // A short write counts as a failure, and without a staging file each chunk is refused.
            const CutRowsSink sink = [&file, staging](const char *data, qsizetype size) {
                return staging && file.write(data, size) == size;
            };
            auto parsed = parseCatalogPart(p, std::move(body), sink);
            if (!parsed) return std::nullopt;
            // Buffered data can still fail to reach the disk at the flush, so the file is judged
            // only after it is closed. A failure costs just the rows; the parsed items are
            // returned all the same.
            if (staging) {
                const bool flushed = file.flush();
                file.close();
                // A half-written file is removed with its holder.
                if (!flushed || !parsed->cutWritten || file.error() != QFileDevice::NoError)
                    rows = std::make_shared<CatalogCache::StagedRows>(QString());
            }
            return Fetched{std::move(parsed->items), std::move(rows)};
        };
        auto result = co_await runInBackground(std::move(job));
        fetched = std::move(result);
    } catch (...) {
        fetched.reset();
    }
    co_return fetched;
}

QCoro::Task<> ListSync::runFlight(XtreamClient client, QString part, std::shared_ptr<Flight> flight,
                                  FetchedFn done, QString cacheRoot) {
    // An open's fetches have no abandon test. They run to their end, and the generation check of
    // whoever waits for them drops a late result.
    const AbandonFn never;
    auto result = co_await fetch(std::move(client), part, never, std::move(cacheRoot));
    flight->result = std::move(result);
    // Runs before the latch is set, so the callback sees the result before a waiter moves it away.
    if (done) done(flight->result);
    flight->done.set();
}

std::shared_ptr<ListSync::Flight> ListSync::startFetch(const XtreamClient &client, const QString &part,
                                                       FetchedFn done) {
    auto flight = std::make_shared<Flight>();
    runDetached(runFlight(client, part, flight, std::move(done), m_cacheRoot), QStringLiteral("list_open"));
    return flight;
}

// An exception while reading counts as having no cache, and open() then goes to the provider.
QCoro::Task<std::optional<CatalogCache::Read>> ListSync::readCache(QString key) {
    const QString folder = CatalogCache::folderFor(m_cacheRoot, key);
    if (folder.isEmpty()) co_return std::nullopt;
    std::optional<CatalogCache::Read> read;
    try {
        auto job = [folder] { return CatalogCache::read(folder); };
        auto result = co_await runInBackground(std::move(job));
        read = std::move(result);
    } catch (...) {
        read.reset();
    }
    co_return read;
}

QCoro::Task<bool> ListSync::writeCache(QString key, QHash<QString, Staged> parts) {
    // Members are read only before the await, so the write can finish after the object is gone.
    const QString folder = CatalogCache::folderFor(m_cacheRoot, key);
    if (folder.isEmpty() || !holdsAllParts(parts)) co_return false;
    // Paths stand in the order of kCatalogParts and are collected before `parts` is moved into the
    // job. A part that could not be staged gives an empty path.
    std::array<QString, 6> files;
    for (std::size_t i = 0; i < kCatalogParts.size(); ++i) files[i] = parts.value(catalogPartName(kCatalogParts[i]))->path();
    // Taken when the write is requested, so time spent queued behind other jobs counts towards the
    // cache's age.
    const qint64 at = Clock::get().nowMs();
    bool ok = false;
    try {
        // The staged files stay alive (held by `parts`) until the job is done.
        auto job = [folder, files, parts = std::move(parts), at] { return CatalogCache::writeStaged(folder, files, at); };
        auto written = co_await runInBackground(std::move(job));
        ok = written;
    } catch (...) {
        ok = false;
    }
    co_return ok;
}

QCoro::Task<> ListSync::waitGate() {
    GateFn gate = m_idleGate;  // kept here: the wait may outlive a later setIdleGate
    if (!gate) co_return;
    co_await gate();
}

QCoro::Task<std::shared_ptr<Catalog>> ListSync::open(XtreamClient client, ArrivedFn onArrived, CountFn onCount) {
    // Raises the generation and clears the payloads, so flows of the former open can no longer
    // apply anything to this one.
    stop();
    auto alive = m_alive;
    const int gen = m_generation;
    const QString key = listKey(client.login());
    auto catalog = std::make_shared<Catalog>();
    m_catalog = catalog;
    auto state = std::make_shared<OpenState>();
    state->generation = gen;
    state->catalog = catalog;

    auto cached = co_await readCache(key);
    // An overtaken open is not an error: its caller gets the catalogue made above, filled as far
    // as it came.
    if (!*alive || gen != m_generation) co_return catalog;

    if (cached) {
        for (std::size_t i = 0; i < kCatalogParts.size(); ++i) {
            // The new stamp also makes a retry that began before this point drop its result.
            stampPart(kCatalogParts[i]);
            catalog->set(kCatalogParts[i], cached->items[i]);
            if (onCount) onCount(catalogPartName(kCatalogParts[i]), catalogItemCount(cached->items[i]));
        }
        catalog->setSavedAt(QDateTime::fromMSecsSinceEpoch(cached->atMs));
        // Tested again because onCount may have called stop(). A cache saved 90 minutes ago is
        // 5,400,000 ms old, above 3,600,000, and so stale; one of exactly an hour is not.
        if (*alive && gen == m_generation) m_stale = Clock::get().nowMs() - cached->atMs > kStaleAfterMs;
        // m_payloads is still empty on this path, so retrying a single part afterwards does not
        // rewrite the cache, while a refresh brings all six parts itself.
        co_return catalog;
    }

    // All six at once; the four required ones report as they come in.
    std::array<std::shared_ptr<Flight>, 6> flights;
    for (std::size_t i = 0; i < kCatalogParts.size(); ++i) {
        const CatalogPart part = kCatalogParts[i];
        const QString name = catalogPartName(part);
        FetchedFn done;
        if (catalogPartRequired(part)) {
            // The flight may end after a stop() or after the object is gone, so the flag is tested
            // before any member is read.
            done = [this, alive, gen, name, onCount](const std::optional<Fetched> &r) {
                if (*alive && gen == m_generation && r && onCount) onCount(name, catalogItemCount(r->items));
            };
        }
        flights[i] = startFetch(client, name, std::move(done));
    }

    // All fetches are already running, so waiting for them in turn takes about as long as the
    // slowest required part. A failure is noticed when its part's turn comes.
    for (std::size_t i = 0; i < kCatalogParts.size(); ++i) {
        const CatalogPart part = kCatalogParts[i];
        if (!catalogPartRequired(part)) continue;
        co_await flights[i]->done;
        if (!*alive || gen != m_generation) co_return catalog;
        auto &result = flights[i]->result;
        if (!result) throw ListLoadError(QStringLiteral("down"));
        m_payloads.insert(catalogPartName(part), std::move(result->rows));
        catalog->set(part, std::move(result->items));
        stampPart(part);
        result.reset();
    }

    // The baseline for fill(): a background part whose stamp later differs from this copy was
    // replaced by a refresh or retry in the meantime.
    state->stamps = m_partStamp;
    state->onArrived = std::move(onArrived);
    state->onCount = std::move(onCount);
    // Marked before fill() is called, because a fill whose flight has already ended can run on at
    // once and remove the mark.
    catalog->addPending(kVod);
    catalog->addPending(kSeries);
    for (std::size_t i = 0; i < kCatalogParts.size(); ++i) {
        if (catalogPartRequired(kCatalogParts[i])) continue;
        m_background.push_back(fill(state, client, kCatalogParts[i], flights[i]));
    }
    m_background.push_back(finishOpen(state, key));

    auto bothHandled = [](std::shared_ptr<OpenState> s) -> QCoro::Task<> {
        co_await s->vodHandled;
        co_await s->seriesHandled;
    };
    // If both parts are settled after 2 s, the open returns then. If movies take 9 s, it returns
    // at 6 s with "vod" still pending, and fill() applies the part later and reports it through
    // onArrived.
    co_await firstOrDeadline(bothHandled(state), kBackgroundWaitMs);
    co_return catalog;
}

QCoro::Task<> ListSync::fill(std::shared_ptr<OpenState> state, XtreamClient client, CatalogPart part,
                             std::shared_ptr<Flight> first) {
    auto alive = m_alive;
    const QString name = catalogPartName(part);
    auto current = [&] { return *alive && state->generation == m_generation; };

    co_await first->done;
    std::optional<Fetched> result = std::move(first->result);
    first.reset();
    bool overtaken = false;
    // The delay comes before each new attempt: after the first failure 5 s and a fetch, after the
    // second 15 s and a fetch. A third failure leaves the result empty, and the part is marked
    // failed below.
    for (std::size_t attempt = 0; !result && attempt < std::size(kRetryDelaysMs); ++attempt) {
        if (!current()) {
            overtaken = true;
            break;
        }
        co_await sleepMs(kRetryDelaysMs[attempt]);
        if (!current()) {
            overtaken = true;
            break;
        }
        const AbandonFn never;
        auto again = co_await fetch(client, name, never, m_cacheRoot);
        result = std::move(again);
    }
    // Only a part that is going to be applied waits for the gate; a final failure is reported
    // without delay.
    if (!overtaken && current() && result) co_await waitGate();
    if (overtaken || !current()) {
        state->handled(part).set();
        co_return;
    }

    Catalog &catalog = *state->catalog;
    const std::size_t index = std::size_t(part);
    // If the open left the stamp at 0 and a refresh raised it to 1 meanwhile, the two differ and
    // this copy goes. The test covers a failed fetch as well, so a part that a retry has already
    // brought in is not marked failed.
    if (m_partStamp[index] != state->stamps[index]) {
        // A refresh or retry that finished meanwhile has put a newer copy of
        // this part in place (and its rows into the payloads): this older
        // one is dropped.
        result.reset();
        catalog.removePending(name);
        // Listeners must see `pending` lose it, as for a part that arrived.
        catalog.notifyChanged();
        if (state->onArrived) state->onArrived(name);
        state->handled(part).set();
        co_return;
    }
    if (result) {
        m_payloads.insert(name, std::move(result->rows));
        const qsizetype count = catalogItemCount(result->items);
        catalog.set(part, std::move(result->items));
        state->stamps[index] = stampPart(part);
        result.reset();
        if (state->onCount) state->onCount(name, count);
    } else {
        catalog.addFailed(name);
        state->backgroundFailed = true;
    }
    catalog.removePending(name);
    catalog.notifyChanged();
    if (state->onArrived) state->onArrived(name);
    // Set last, so that whoever waits on it finds the part applied and the listeners told.
    state->handled(part).set();
}

QCoro::Task<> ListSync::finishOpen(std::shared_ptr<OpenState> state, QString key) {
    auto alive = m_alive;
    auto current = [&] { return *alive && state->generation == m_generation; };
    // Handled does not mean arrived: the latches are also set for failed and overtaken parts,
    // hence the two tests that follow.
    co_await state->vodHandled;
    co_await state->seriesHandled;
    if (!current() || state->backgroundFailed) co_return;
    co_await waitGate();
    if (!current()) co_return;
    // Written only once all six parts are applied; a part that is missing
    // would read back as a complete cache without it.
    if (!holdsAllParts(m_payloads)) co_return;
    co_await writeCache(key, m_payloads);
    if (!current()) co_return;
    state->catalog->setSavedAt(Clock::get().now());
}

QCoro::Task<bool> ListSync::refresh(XtreamClient client, AbandonFn abandon, CountFn onPart) {
    if (auto running = m_refreshRun) {
        // A run whose test answers true may end with false, so this caller starts its own instead
        // of sharing that outcome. A caller that does join has its own abandon and onPart ignored.
        if (!(running->abandon && running->abandon())) {
            co_await running->done;
            if (running->error) std::rethrow_exception(running->error);
            co_return running->result;
        }
    }
    auto run = std::make_shared<Refresh>();
    run->abandon = abandon;
    // Stored before the run starts, because runRefresh() clears this slot at its end and could
    // otherwise do so before it was filled.
    m_refreshRun = run;
    runDetached(runRefresh(std::move(client), std::move(abandon), std::move(onPart), run),
                QStringLiteral("list_refresh"));
    co_await run->done;
    if (run->error) std::rethrow_exception(run->error);
    co_return run->result;
}

QCoro::Task<> ListSync::runRefresh(XtreamClient client, AbandonFn abandon, CountFn onPart,
                                   std::shared_ptr<Refresh> run) {
    auto alive = m_alive;
    try {
        auto ok = co_await refreshParts(std::move(client), std::move(abandon), std::move(onPart));
        run->result = ok;
    } catch (...) {
        run->error = std::current_exception();
    }
    // stop() or a newer refresh may have changed the slot meanwhile; only this run's own entry is
    // cleared.
    if (*alive && m_refreshRun == run) m_refreshRun.reset();
    run->done.set();
}

QCoro::Task<bool> ListSync::refreshParts(XtreamClient client, AbandonFn abandon, CountFn onPart) {
    auto alive = m_alive;
    const int gen = m_generation;
    const QString key = listKey(client.login());
    auto current = [&] { return *alive && gen == m_generation; };
    auto abandoned = [&] { return abandon && abandon(); };

    // Parts are fetched one after another and held here. The first failure, abandon or change of
    // generation ends the refresh with false and leaves the catalogue untouched.
    std::array<std::optional<Fetched>, 6> parts;
    for (std::size_t i = 0; i < kCatalogParts.size(); ++i) {
        const QString name = catalogPartName(kCatalogParts[i]);
        auto got = co_await fetch(client, name, abandon, m_cacheRoot);
        if (!current() || !got || abandoned()) co_return false;
        parts[i] = std::move(got);
        // Reported on arrival, before anything is applied, so counts can come from a refresh that
        // still ends with false.
        if (onPart) onPart(name, catalogItemCount(parts[i]->items));
    }
    if (abandoned() || !current()) co_return false;

    // All six are in: only now is anything replaced.
    if (!m_catalog) m_catalog = std::make_shared<Catalog>();
    // Held locally, because an open during the cache write below puts another catalogue into
    // m_catalog, while the saved time belongs to this one.
    auto catalog = m_catalog;
    QHash<QString, Staged> payloads;
    for (std::size_t i = 0; i < kCatalogParts.size(); ++i) {
        payloads.insert(catalogPartName(kCatalogParts[i]), std::move(parts[i]->rows));
        catalog->set(kCatalogParts[i], std::move(parts[i]->items));
        stampPart(kCatalogParts[i]);
        parts[i].reset();
    }
    // Background parts of the open may still be loading; they will find their stamps changed and
    // drop their results, so nothing is left pending.
    catalog->setPending({});
    catalog->setFailed({});
    // Copied, not moved: the write keeps its own hold on the staged files, so a stop() that clears
    // the member does not take them away from it.
    m_payloads = payloads;
    co_await writeCache(key, std::move(payloads));
    catalog->setSavedAt(Clock::get().now());
    if (current()) m_stale = false;
    catalog->notifyChanged();
    co_return true;
}

QCoro::Task<bool> ListSync::retryPart(XtreamClient client, std::shared_ptr<Catalog> catalog, QString part) {
    // With the generation in the key, as in "3:vod", a retry left over from an earlier open
    // neither blocks nor answers for the same part in the current one.
    const QString key = QString::number(m_generation) + u':' + part;
    std::shared_ptr<Retry> retry = m_retryJobs.value(key);
    if (!retry) {
        retry = std::make_shared<Retry>();
        m_retryJobs.insert(key, retry);
        runDetached(runRetry(std::move(client), std::move(catalog), part, retry, key), QStringLiteral("list_retry"));
    }
    co_await retry->done;
    co_return retry->result;
}

QCoro::Task<> ListSync::runRetry(XtreamClient client, std::shared_ptr<Catalog> catalog, QString part,
                                 std::shared_ptr<Retry> retry, QString key) {
    auto alive = m_alive;
    const int gen = m_generation;
    auto current = [&] { return *alive && gen == m_generation; };
    const auto which = catalogPartFromName(part);
    const QString listKeyText = listKey(client.login());
    // Remembered before the request, to show afterwards whether another flow replaced the part. A
    // name that matches no part is never applied, and the retry ends with false.
    const quint64 stamp = which ? m_partStamp[std::size_t(*which)] : 0;
    try {
        const AbandonFn never;
        auto got = co_await fetch(std::move(client), part, never, m_cacheRoot);
        // Dropped when a newer copy of the part was applied meanwhile.
        if (got && which && catalog && current() && m_partStamp[std::size_t(*which)] == stamp) {
            catalog->set(*which, std::move(got->items));
            stampPart(*which);
            catalog->removeFailed(part);
            m_payloads.insert(part, std::move(got->rows));
            got.reset();
            catalog->notifyChanged();
            // The cache is written when this part closed the last gap. While another part is
            // failed or has no staged rows, the retry still succeeds but writes nothing.
            if (current() && catalog->failed().isEmpty() && holdsAllParts(m_payloads)) {
                co_await writeCache(listKeyText, m_payloads);
                if (current()) catalog->setSavedAt(Clock::get().now());
            }
            retry->result = true;
        }
    } catch (...) {
        retry->result = false;
    }
    if (*alive) {
        auto it = m_retryJobs.find(key);
        if (it != m_retryJobs.end() && *it == retry) m_retryJobs.erase(it);
    }
    // Comes after the entry is removed, so a caller woken here can start a fresh retry of the same
    // part.
    retry->done.set();
}

bool ListSync::partBusy(const QString &part) const {
    return m_retryJobs.contains(QString::number(m_generation) + u':' + part);
}

void ListSync::stop() {
    // Nothing is cancelled: requests under way run on, and their flows find a different generation
    // when they resume. Entries in m_retryJobs stay until their own retry removes them.
    ++m_generation;
    m_background.clear();
    m_payloads = {};
    m_stale = false;
    // Lets the next refresh() start a run of its own. Callers already waiting hold the old run and
    // still get its outcome.
    m_refreshRun.reset();
}

// Removes only the folder on disk; the catalogue in memory and the generation stay as they are.
void ListSync::drop(const XtreamLogin &login) {
    const QString folder = CatalogCache::folderFor(m_cacheRoot, listKey(login));
    if (folder.isEmpty()) return;
    // Through the one background runner, so a cache write queued before it
    // cannot bring the folder back afterwards.
    runDetached(
        [](QString dir) -> QCoro::Task<> {
            try {
                auto job = [dir] { return CatalogCache::remove(dir); };
                auto removed = co_await runInBackground(std::move(job));
                Q_UNUSED(removed);
            } catch (...) {
            }
        }(folder),
        QStringLiteral("list_drop"));
}
