// From AppSession::start to the home phase with a complete disk cache of the
// big generated catalogue (60,000 live, 250,000 movies, 15,000 series), over
// the loopback panel and provider, and the longest main-loop stall in that
// time. QUNO_BENCH_SMALL=1 runs the small catalogue instead.
//
// The time includes the session's own 350 ms pause on the boot screen.

#include "base/app_log.h"
#include "base/kv_store.h"
#include "base/platform_info.h"
#include "base/tasks.h"
#include "panel/brand.h"
#include "prefs/app_prefs.h"
#include "session/app_session.h"
#include "support/panel_peer.h"
#include "support/provider_peer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "bench_support.h"

namespace {

using bench_support::figure;
using bench_support::spinUntil;
[[noreturn]] void fail(const char *what) { bench_support::fail("open_list", what); }

// The longest gap between ticks of a 1 ms timer.
class StallMeter {
public:
    StallMeter() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_maxGapNs = std::max(m_maxGapNs, now - m_last);
            m_last = now;
        });
    }
    void start() {
        m_maxGapNs = 0;
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    double stopMs() {
        m_timer.stop();
        m_maxGapNs = std::max(m_maxGapNs, m_clock.nsecsElapsed() - m_last);
        return double(m_maxGapNs) / 1e6;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_maxGapNs = 0;
};


std::unique_ptr<AppSession> makeSession(const QString &lists, AppLog &log, const PanelPeer &panel) {
    auto store = KvStore::inMemory();
    store->put("session_ok", QStringLiteral("1"));
    auto prefs = std::make_unique<AppPrefs>(std::move(store));
    prefs->setDeviceLang([] { return QStringLiteral("en"); });
    AppSessionOptions options;
    options.panelBases = panel.bases();
    options.brandSource.address.clear();
    return std::make_unique<AppSession>(lists, log, PlatformInfo::desktop(), std::move(prefs), options);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const bool small = qEnvironmentVariableIsSet("QUNO_BENCH_SMALL");
    const CatalogSizes sizes = small ? CatalogSizes::small() : CatalogSizes();

    ProviderPeer provider;
    if (!provider.start()) fail("the provider did not start");
    provider.useGeneratedCatalog(sizes);
    PanelPeer panel;
    if (panel.addBase(false) < 0) fail("the panel did not start");
    const nlohmann::ordered_json list = {{"id", "1"}, {"url", provider.listUrl().toStdString()}, {"name", "Bench"}};
    panel.script(0, "/playlist_information",
                 PanelScript::reply({{"status", "success"},
                                     {"data", {{"device_key", "K1"}, {"has_own_playlist", true}, {"urls", {list}}}}}));
    panel.script(0, "/home_featured", PanelScript::reply({{"status", "success"}}));

    QTemporaryDir dir;
    const QString lists = dir.path() + "/lists";
    AppLog log;

    // A first run fills the disk cache.
    {
        auto session = makeSession(lists, log, panel);
        runDetached(session->start(), QStringLiteral("bench"));
        if (!spinUntil([&] { return session->phase() != Phase::boot; })) fail("the first open did not finish");
        if (session->phase() != Phase::home) fail("the first open did not reach home");
        auto catalog = session->catalog();
        if (!spinUntil([&] { return catalog->pending().isEmpty() && catalog->savedAt().has_value(); }))
            fail("the cache was not written");
        const QString folder = lists + "/" + ListSync::listKey(*session->login());
        if (!spinUntil([&] { return QFileInfo::exists(folder + "/series.json"); })) fail("no cache files");
        if (!catalog->failed().isEmpty()) fail("a part failed");
    }

    // The timed run: from start to home with the cache complete.
    auto session = makeSession(lists, log, panel);
    StallMeter meter;
    QElapsedTimer t;
    meter.start();
    t.start();
    runDetached(session->start(), QStringLiteral("bench"));
    if (!spinUntil([&] { return session->phase() != Phase::boot; })) fail("the cached open did not finish");
    const double ms = double(t.nsecsElapsed()) / 1e6;
    const double blockMs = meter.stopMs();
    if (session->phase() != Phase::home) fail("the cached open did not reach home");
    if (catalogItemCount(session->catalog()->vod()) != sizes.vod) fail("the cache gave other items");
    if (provider.count("get_vod_streams") != 1) fail("the cached open asked the provider for movies");

    figure("open_list_cache_ms", ms, "ms");
    figure("open_list_max_block_ms", blockMs, "ms");
    return 0;
}
