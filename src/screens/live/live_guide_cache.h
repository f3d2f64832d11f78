#pragma once
// The live screen's short guides: one cached guide per channel, fetched
// through a bounded queue with at most a few requests under way, the
// focused channel first and then the rows asked for last, with a back-off
// after failures. Each row that reads a guide has a counter; a guide that
// arrives (or a request dropped from the queue) ticks only that row.
// Lives as long as the screen; nothing is kept across visits.

#include "live/epg.h"
#include "live/live_build.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QCoro/QCoroTask>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <vector>

// Where the guides come from (the screen fills it from its session hooks).
struct LiveGuideSource {
    // The provider's short guide; throws on failure.
    std::function<QCoro::Task<std::vector<nlohmann::ordered_json>>(QString streamId, int limit)> shortEpg;
    // A provider client exists: without one nothing is fetched.
    std::function<bool()> ready;
    std::function<int()> clockOffset;
};

class LiveGuideCache : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kFreshMs = 600000;
    static constexpr int kQueueMax = 30;
    static constexpr int kInFlightMax = 3;
    static constexpr int kLimit = 10;

    LiveGuideCache(LiveGuideSource source, QObject *parent = nullptr);

    // Asks for the channel's guide: queues it unless it is fresh, backing off,
    // under way or queued already.
    void wantEpg(const LiveGroup &group);
    // The cached items of the channel, however old; empty without a group or an entry.
    QList<EpgItem> guide(const LiveGroup *group) const;
    bool epgBusy(const LiveGroup &group) const;
    bool failed(const LiveGroup &group) const;

    // The info panel's channel, fetched before the rest of the queue.
    void setFocused(std::optional<QString> streamId) { m_focused = std::move(streamId); }
    const std::optional<QString> &focused() const { return m_focused; }

    // A row that shows the channel's guide is told when it changes.
    void watchRow(const QString &streamId) { m_rowTicks.insert(streamId, m_rowTicks.value(streamId, 0)); }
    int rowTick(const QString &streamId) const { return m_rowTicks.value(streamId, 0); }

    const QStringList &queue() const { return m_queue; }
    const QSet<QString> &inFlight() const { return m_inFlight; }

    // The screen was left: replies still land in the cache, but nothing more
    // is fetched or ticked.
    void stop() { m_stopped = true; }

signals:
    // The row counter of a watched channel moved.
    void rowTicked(const QString &streamId);
    // A fetch ended (after its row ticked), before the next one starts.
    void arrived(const QString &streamId);

private:
    struct Entry {
        qint64 atMs = 0;
        QList<EpgItem> items;
    };
    struct Fail {
        qint64 atMs = 0;
        int n = 0;
    };

    void pumpEpg();
    QCoro::Task<> fetchEpg(QString id, int offset);
    void tick(const QString &id);

    LiveGuideSource m_source;
    QHash<QString, Entry> m_cache;
    QSet<QString> m_inFlight;
    QStringList m_queue;
    QHash<QString, Fail> m_fails;
    std::optional<QString> m_focused;
    QHash<QString, int> m_rowTicks;
    bool m_pumpQueued = false;
    bool m_stopped = false;
};
