#pragma once
// How the benchmarks print their figures, give up, wait on the loop and
// measure its stalls; generated lists ready to use; and the session that the
// screen benchmarks open to home over the loopback peers.

#include "base/app_log.h"
#include "base/kv_store.h"
#include "base/platform_info.h"
#include "base/tasks.h"
#include "prefs/app_prefs.h"
#include "provider/catalog.h"
#include "session/app_session.h"
#include "support/catalog_gen.h"
#include "support/panel_peer.h"
#include "support/provider_peer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

namespace bench_support {
inline void figure(const char *name, double value, const char *unit) {
    std::printf("bench %s: %.1f %s\n", name, value, unit);
    std::fflush(stdout);
}

[[noreturn]] inline void fail(const char *bench, const char *what) {
    std::fprintf(stderr, "bench %s: %s\n", bench, what);
    std::exit(1);
}

// The middle of the runs; -1 when there were none.
inline double median(QList<double> v) {
    if (v.isEmpty()) return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Runs the loop until `done` or `limitMs` have passed.
template <typename Pred>
bool spinUntil(Pred done, int limitMs = 600000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

// The longest gap between ticks of a 1 ms timer: how long the main loop went
// without serving its timers. With QUNO_BENCH_TRACE set, each gap over 10 ms
// is printed (stderr) with the phase named last.
class StallMeter {
public:
    StallMeter() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    }
    void start() {
        m_maxGapNs = m_maxEndNs = 0;
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    // Counts the time since the last tick as a gap too: after a call that
    // held the loop, before the timer has had its turn.
    void tick() {
        const qint64 now = m_clock.nsecsElapsed();
        if (m_trace && now - m_last > 10000000)
            std::fprintf(stderr, "stall %.1f ms ending at %.1f ms%s%s\n", (now - m_last) / 1e6, now / 1e6,
                         m_phase ? " while " : "", m_phase ? m_phase : "");
        if (now - m_last > m_maxGapNs) {
            m_maxGapNs = now - m_last;
            m_maxEndNs = now;
        }
        m_last = now;
    }
    void setPhase(const char *phase) { m_phase = phase; }
    double elapsedMs() const { return double(m_clock.nsecsElapsed()) / 1e6; }
    // When the longest gap ended, in ms after start().
    double maxEndMs() const { return double(m_maxEndNs) / 1e6; }
    // Stops the timer; the longest gap in ms.
    double stopMs() {
        m_timer.stop();
        tick();
        return double(m_maxGapNs) / 1e6;
    }

private:
    QTimer m_timer;
    const bool m_trace = qEnvironmentVariableIsSet("QUNO_BENCH_TRACE");
    const char *m_phase = nullptr;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_maxGapNs = 0;
    qint64 m_maxEndNs = 0;
};

// The longest wait of a zero timer while it runs: how long the loop went
// without a turn. `mark` counts the time since the last turn, after a call
// that held the loop.
class LoopProbe {
public:
    explicit LoopProbe(bool on) : m_on(on) {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { mark(); });
    }
    void start() {
        m_gap.start();
        if (m_on) m_timer.start();
    }
    void mark() {
        m_longestNs = std::max(m_longestNs, m_gap.nsecsElapsed());
        m_gap.restart();
    }
    double stopMs() {
        m_timer.stop();
        return double(m_longestNs) / 1e6;
    }

private:
    const bool m_on;
    QTimer m_timer;
    QElapsedTimer m_gap;
    qint64 m_longestNs = 0;
};

// A generated part, parsed; the benchmark ends when it does not parse.
template <typename T>
std::shared_ptr<const std::vector<T>> parsedPart(CatalogPart part, QByteArray bytes) {
    auto p = parseCatalogPart(part, std::move(bytes));
    if (!p) {
        std::fprintf(stderr, "generated part did not parse\n");
        std::exit(1);
    }
    return std::get<std::shared_ptr<const std::vector<T>>>(p->items);
}

// A copy of the movies with only what the list gives (and, with `withTmdb`,
// their TMDB ids): each run starts as the app does with a new list.
inline VodList freshCopy(const std::vector<VodItem> &source, bool withTmdb) {
    std::vector<VodItem> out;
    out.reserve(source.size());
    for (const VodItem &v : source) {
        VodItem c;
        c.streamId = v.streamId;
        c.name = v.name;
        c.categoryId = v.categoryId;
        c.added = v.added;
        if (withTmdb) c.tmdbId = v.tmdbId;
        c.year = v.year;
        out.push_back(std::move(c));
    }
    return std::make_shared<const std::vector<VodItem>>(std::move(out));
}

// The provider with the generated catalogue, and the panel of a device whose
// list it is (with empty featured titles).
inline void servePeers(ProviderPeer &provider, PanelPeer &panel, const CatalogSizes &sizes, const char *bench) {
    if (!provider.start()) fail(bench, "the provider did not start");
    provider.useGeneratedCatalog(sizes);
    if (panel.addBase(false) < 0) fail(bench, "the panel did not start");
    const nlohmann::ordered_json list = {{"id", "1"}, {"url", provider.listUrl().toStdString()}, {"name", "Bench"}};
    panel.script(0, "/playlist_information",
                 PanelScript::reply({{"status", "success"},
                                     {"data", {{"device_key", "K1"}, {"has_own_playlist", true}, {"urls", {list}}}}}));
    panel.script(0, "/home_featured", PanelScript::reply({{"status", "success"}}));
}

// A session on an in-memory store, past its first sign-in, in English.
inline std::unique_ptr<AppSession> makeSession(const QString &lists, AppLog &log, const PanelPeer &panel) {
    auto store = KvStore::inMemory();
    store->put("session_ok", QStringLiteral("1"));
    auto prefs = std::make_unique<AppPrefs>(std::move(store));
    prefs->setDeviceLang([] { return QStringLiteral("en"); });
    AppSessionOptions options;
    options.panelBases = panel.bases();
    options.brandSource.address.clear();
    return std::make_unique<AppSession>(lists, log, PlatformInfo::desktop(), std::move(prefs), options);
}

// Starts the session and waits for home, with every catalogue part in and saved.
inline void openToHome(AppSession &session, const char *bench) {
    runDetached(session.start(), QStringLiteral("bench"));
    if (!spinUntil([&] { return session.phase() != AppSession::Phase::boot; })) fail(bench, "the list did not open");
    if (session.phase() != AppSession::Phase::home) fail(bench, "the list did not reach home");
    auto catalog = session.catalog();
    if (!spinUntil([&] { return catalog->pending().isEmpty() && catalog->savedAt().has_value(); }))
        fail(bench, "the catalogue did not settle");
}

// The peers and a session of its own folder, open at home.
struct HomeSession {
    ProviderPeer provider;
    PanelPeer panel;
    QTemporaryDir dir;
    AppLog log;
    std::unique_ptr<AppSession> session;

    // `script` adds to the panel's replies before the session starts.
    HomeSession(const CatalogSizes &sizes, const char *bench, const std::function<void(PanelPeer &)> &script = {}) {
        servePeers(provider, panel, sizes, bench);
        if (script) script(panel);
        session = makeSession(dir.path() + "/lists", log, panel);
        openToHome(*session, bench);
    }
};
} // namespace bench_support
