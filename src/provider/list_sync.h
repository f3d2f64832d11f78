#pragma once
// Loads the catalogue of the open list: from a complete disk cache, or from the
// provider in six parts (the four small ones awaited, movies and series at most
// 6 s more and then in the background with two retries). Refreshes all six
// parts or none, retries one failed part, and writes the cache back.
//
// Every flow remembers the generation it started in and drops its result once
// stop() (or a newer open) has raised it. Main loop only.
//
// Pass callbacks as named variables (the GCC 12 rule in base/tasks.h).

#include "provider/catalog.h"
#include "provider/catalog_cache.h"
#include "provider/xtream_client.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QCoro/QCoroTask>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

// A list that cannot open; text() is "down" when a required part failed.
class ListLoadError : public std::runtime_error {
public:
    explicit ListLoadError(const QString &text)
        : std::runtime_error(("ListLoadError(" + text + ")").toStdString()), m_text(text) {}
    const QString &text() const { return m_text; }
    // "ListLoadError(<text>)"
    QString toString() const { return QString::fromUtf8(what()); }

private:
    QString m_text;
};

class ListSync : public QObject {
    Q_OBJECT
public:
    using CountFn = std::function<void(const QString &part, qsizetype count)>;
    using ArrivedFn = std::function<void(const QString &part)>;
    using AbandonFn = std::function<bool()>;
    using GateFn = std::function<QCoro::Task<>()>;

    static constexpr qint64 kBackgroundWaitMs = 6000;
    static constexpr qint64 kRetryDelaysMs[2] = {5000, 15000};
    static constexpr qint64 kStaleAfterMs = 3600 * 1000;

    // An empty root means no disk cache: nothing is read or written.
    explicit ListSync(QString cacheRoot, QObject *parent = nullptr);
    ~ListSync() override;

    static QString listKey(const XtreamLogin &login);
    // 90 s for "vod" and "series", 60 s for the other parts.
    static qint64 timeoutFor(const QString &part);

    // Opens the catalogue of the client's list. onCount(part, items) comes for
    // each part as its items are in hand; onArrived(part) after a background
    // part was applied or finally failed. Raises ListLoadError("down") when a
    // required part fails.
    QCoro::Task<std::shared_ptr<Catalog>> open(XtreamClient client, ArrivedFn onArrived = {},
                                               CountFn onCount = {});
    // Fetches all six parts again and replaces the catalogue only when all
    // arrived. A second call while one runs shares it, unless the running
    // one's abandon test answers true.
    QCoro::Task<bool> refresh(XtreamClient client, AbandonFn abandon = {}, CountFn onPart = {});
    // Fetches one part again into `catalog`; one retry per part at a time.
    QCoro::Task<bool> retryPart(XtreamClient client, std::shared_ptr<Catalog> catalog, QString part);
    // Whether a retry of the part runs in the current generation.
    bool partBusy(const QString &part) const;
    // Drops all work in progress: late results are ignored.
    void stop();
    // Deletes the list's disk cache (after any cache write already queued).
    void drop(const XtreamLogin &login);

    // Waited for before a background part is applied or the cache is written
    // after an open; none means no wait.
    void setIdleGate(GateFn gate) { m_idleGate = std::move(gate); }

    // The catalogue of the current open came from a cache older than an hour.
    bool stale() const { return m_stale; }
    void clearStale() { m_stale = false; }

    // The catalogue of the current open (or of the last refresh).
    std::shared_ptr<Catalog> catalog() const { return m_catalog; }

private:
    struct Flight;
    struct Retry;
    struct Refresh;
    struct OpenState;
    struct Fetched;
    using Staged = std::shared_ptr<CatalogCache::StagedRows>;
    using Stamps = std::array<quint64, 6>;
    using FetchedFn = std::function<void(const std::optional<Fetched> &)>;

    // One part: request, then parse off the main loop; none on any failure.
    // The cut rows go to a staging file under `cacheRoot` (none when empty).
    static QCoro::Task<std::optional<Fetched>> fetch(XtreamClient client, QString part, AbandonFn abandon,
                                                     QString cacheRoot);
    std::shared_ptr<Flight> startFetch(const XtreamClient &client, const QString &part, FetchedFn done);
    static QCoro::Task<> runFlight(XtreamClient client, QString part, std::shared_ptr<Flight> flight,
                                   FetchedFn done, QString cacheRoot);
    // Marks a part as just replaced in the catalogue; the new stamp.
    quint64 stampPart(CatalogPart part) { return ++m_partStamp[std::size_t(part)]; }

    QCoro::Task<std::optional<CatalogCache::Read>> readCache(QString key);
    QCoro::Task<> fill(std::shared_ptr<OpenState> state, XtreamClient client, CatalogPart part,
                       std::shared_ptr<Flight> first);
    QCoro::Task<> finishOpen(std::shared_ptr<OpenState> state, QString key);
    QCoro::Task<> runRefresh(XtreamClient client, AbandonFn abandon, CountFn onPart,
                             std::shared_ptr<Refresh> run);
    QCoro::Task<bool> refreshParts(XtreamClient client, AbandonFn abandon, CountFn onPart);
    QCoro::Task<> runRetry(XtreamClient client, std::shared_ptr<Catalog> catalog, QString part,
                           std::shared_ptr<Retry> retry, QString key);
    QCoro::Task<bool> writeCache(QString key, QHash<QString, Staged> parts);
    QCoro::Task<> waitGate();

    QString m_cacheRoot;
    int m_generation = 0;
    std::vector<QCoro::Task<>> m_background;
    QHash<QString, Staged> m_payloads;  // the cut rows of each part in hand, on disk
    // Raised each time a part is replaced, so a fetch that started before a
    // newer one was applied cannot put its older result on top.
    Stamps m_partStamp{};
    QHash<QString, std::shared_ptr<Retry>> m_retryJobs;
    bool m_stale = false;
    GateFn m_idleGate;
    std::shared_ptr<Refresh> m_refreshRun;
    std::shared_ptr<Catalog> m_catalog;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};
