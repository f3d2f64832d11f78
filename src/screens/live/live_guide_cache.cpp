/*
 * Takes a stream id from wantEpg through m_queue and m_inFlight to an entry in m_cache or m_fails,
 * keyed throughout by the group's best stream. pumpEpg fills the free places, and a fetch that
 * ends calls it again, so the queue drains without a timer. Rows hear of the outcome through tick.
 */
#include "screens/live/live_guide_cache.h"

#include "base/clock.h"
#include "base/tasks.h"

#include <QPointer>

#include <algorithm>

LiveGuideCache::LiveGuideCache(LiveGuideSource source, QObject *parent) : QObject(parent), m_source(std::move(source)) {}

void LiveGuideCache::wantEpg(const LiveGroup &group) {
    const LiveStream &best = group.best();
    const QString id = best.streamId;
    if (id.isEmpty() || best.epgChannelId.isEmpty()) return;
    const qint64 now = Clock::get().nowMs();
    // An entry that is too old is fetched again but stays readable meanwhile. An empty guide
    // counts as fresh too.
    if (auto it = m_cache.constFind(id); it != m_cache.cend() && now - it->atMs < kFreshMs) return;
    if (auto it = m_fails.constFind(id); it != m_fails.cend()) {
        static constexpr qint64 waits[3] = {60000, 300000, 600000};
        // The first failure waits 60000 ms, the second 300000, and the third and later ones
        // 600000: n = 5 is clamped to index 2.
        const qint64 wait = waits[std::clamp(it->n - 1, 0, 2)];
        if (now - it->atMs < wait) return;
    }
    if (m_inFlight.contains(id) || m_queue.contains(id)) return;
    m_queue << id;
    if (m_queue.size() > kQueueMax) {
        // The oldest request gives way to the newest. Its tick is posted, because wantEpg may be
        // running inside a row's own read.
        const QString dropped = m_queue.takeFirst();
        QPointer<LiveGuideCache> self(this);
        Clock::get().post([self, dropped] {
            // Its row stops showing the loading text.
            if (self && !self->m_stopped) self->tick(dropped);
        }, this);
    }
    // Later, so that a build asking for many rows has queued them all first.
    if (!m_pumpQueued) {
        m_pumpQueued = true;
        QPointer<LiveGuideCache> self(this);
        Clock::get().post([self] {
            if (!self) return;
            // Cleared before pumping, so that a request made from here on can queue another pump.
            self->m_pumpQueued = false;
            self->pumpEpg();
        }, this);
    }
}

void LiveGuideCache::pumpEpg() {
    // Ids stay queued when the source is not ready, for a later pump to take.
    if (m_stopped || !m_source.shortEpg || !m_source.ready || !m_source.ready()) return;
    const int offset = m_source.clockOffset ? m_source.clockOffset() : 0;
    while (m_inFlight.size() < kInFlightMax && !m_queue.isEmpty()) {
        const int focused = m_focused ? int(m_queue.indexOf(*m_focused)) : -1;
        // The newest request goes first unless the focused channel is waiting: from A, B, C with B
        // focused, the order is B, C, A.
        const QString id = focused >= 0 ? m_queue.takeAt(focused) : m_queue.takeLast();
        m_inFlight.insert(id);
        runDetached(fetchEpg(id, offset), QStringLiteral("live"));
    }
}

QCoro::Task<> LiveGuideCache::fetchEpg(QString id, int offset) {
    QPointer<LiveGuideCache> self(this);
    // A copy in the coroutine, since the cache may be destroyed during the waits. Up to the check
    // of self, only such copies are used.
    auto fetch = m_source.shortEpg;
    bool ok = false;
    QList<EpgItem> items;
    try {
        auto rows = co_await fetch(id, kLimit);
        items = EpgItem::parseList(rows, offset);
        const QDateTime now = Clock::get().now().toLocalTime();
        const bool stale = !items.isEmpty() &&
                           std::none_of(items.begin(), items.end(), [&](const EpgItem &e) { return e.end() > now; });
        // A guide whose programmes have all ended is asked for once more. The second answer is
        // kept whatever it holds, so this cannot loop, and a throw there counts as a failure.
        if (stale) {
            auto again = co_await fetch(id, kLimit);
            items = EpgItem::parseList(again, offset);
        }
        ok = true;
    } catch (...) {
        ok = false;
    }
    if (!self) co_return;
    const qint64 now = Clock::get().nowMs();
    if (ok) {
        m_cache.insert(id, Entry{now, items});
        // Success clears the count, so the next failure starts at the shortest wait again.
        m_fails.remove(id);
    } else {
        m_fails.insert(id, Fail{now, m_fails.value(id).n + 1});
    }
    // Before the tick, so that a row reading epgBusy then sees the request as ended, and pumpEpg
    // finds the place free.
    m_inFlight.remove(id);
    if (m_stopped) co_return;
    tick(id);
    emit arrived(id);
    // A receiver of the signals may have destroyed the cache.
    if (!self) co_return;
    pumpEpg();
}

void LiveGuideCache::tick(const QString &id) {
    auto it = m_rowTicks.find(id);
    if (it == m_rowTicks.end()) return;
    // Raised before the signal, so that a receiver reads the new count.
    ++*it;
    emit rowTicked(id);
}

QList<EpgItem> LiveGuideCache::guide(const LiveGroup *group) const {
    if (!group) return {};
    return m_cache.value(group->best().streamId).items;
}

bool LiveGuideCache::epgBusy(const LiveGroup &group) const {
    const QString id = group.best().streamId;
    return m_inFlight.contains(id) || m_queue.contains(id);
}

bool LiveGuideCache::failed(const LiveGroup &group) const { return m_fails.contains(group.best().streamId); }
