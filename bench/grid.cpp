// The movie grid's state on a provider-sized catalogue held in memory.
// Prints `bench NAME: VALUE UNIT` lines.
//
// grid_open_ms: from the grid state meeting the open list, sorted by title and
// with nothing ordered yet, until its first chip holds its posters (the
// entries are built and sorted in slices meanwhile); grid_max_block_ms: the
// longest gap of a 1 ms timer in that time; grid_chip_ms: the slowest switch
// from one category chip to the next, until its posters are listed;
// grid_search_ms: the first three-letter search, until its results are listed
// (the titles are folded for searching in slices meanwhile).
// QUNO_BENCH_SMALL runs it on the small catalogue.

#include "base/app_log.h"
#include "base/kv_store.h"
#include "base/platform_info.h"
#include "base/tasks.h"
#include "prefs/app_prefs.h"
#include "screens/vod/vod_screen_state.h"
#include "session/app_session.h"
#include "support/catalog_gen.h"
#include "support/panel_peer.h"
#include "support/provider_peer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "bench_support.h"

namespace {
using bench_support::figure;
using bench_support::spinUntil;
[[noreturn]] void fail(const char *what) { bench_support::fail("grid", what); }

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const CatalogSizes sizes = CatalogSizes::forBench();

    ProviderPeer provider;
    if (!provider.start()) fail("the provider did not start");
    provider.useGeneratedCatalog(sizes);
    PanelPeer panel;
    if (panel.addBase(false) < 0) fail("the panel did not start");
    const nlohmann::ordered_json list = {{"id", "1"}, {"url", provider.listUrl().toStdString()}, {"name", "Bench"}};
    panel.script(0, "/playlist_information",
                 PanelScript::reply({{"status", "success"},
                                     {"data", {{"device_key", "K1"}, {"has_own_playlist", true}, {"urls", {list}}}}}));

    QTemporaryDir dir;
    AppLog log;
    auto store = KvStore::inMemory();
    store->put("session_ok", QStringLiteral("1"));
    auto prefs = std::make_unique<AppPrefs>(std::move(store));
    prefs->setDeviceLang([] { return QStringLiteral("en"); });
    AppSessionOptions options;
    options.panelBases = panel.bases();
    options.brandSource.address.clear();
    AppSession session(dir.path() + "/lists", log, PlatformInfo::desktop(), std::move(prefs), options);
    runDetached(session.start(), QStringLiteral("bench"));
    if (!spinUntil([&] { return session.phase() != AppSession::Phase::boot; })) fail("the list did not open");
    if (session.phase() != AppSession::Phase::home) fail("the list did not reach home");
    auto catalog = session.catalog();
    if (!spinUntil([&] { return catalog->pending().isEmpty() && catalog->savedAt().has_value(); }))
        fail("the catalogue did not settle");
    figure("grid_movies", double(catalog->vodCount()), "movies");
    figure("grid_series", double(catalog->seriesCount()), "series");
    bool stored = false;
    auto order = [&]() -> QCoro::Task<> {
        co_await session.prefs().setCatalogOrder(QStringLiteral("movie"), CatalogOrder::alphabetical);
        stored = true;
    };
    runDetached(order(), QStringLiteral("bench"));
    if (!spinUntil([&] { return stored; })) fail("the order was not stored");
    clearVodOrderedCache();

    // The longest gap between ticks of a 1 ms timer.
    QElapsedTimer clock;
    qint64 last = 0, maxGapNs = 0;
    QTimer meter;
    meter.setTimerType(Qt::PreciseTimer);
    meter.setInterval(1);
    QObject::connect(&meter, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        maxGapNs = std::max(maxGapNs, now - last);
        last = now;
    });

    VodScreenState state;
    state.setKind(QStringLiteral("movie"));
    clock.start();
    meter.start();
    state.setSession(&session);
    maxGapNs = std::max(maxGapNs, clock.nsecsElapsed() - last);
    last = clock.nsecsElapsed();
    if (!spinUntil([&] { return !state.ordering() && !state.shown().empty(); })) fail("the grid never filled");
    const double openMs = double(clock.nsecsElapsed()) / 1e6;
    meter.stop();
    maxGapNs = std::max(maxGapNs, clock.nsecsElapsed() - last);
    figure("grid_open_ms", openMs, "ms");
    figure("grid_max_block_ms", double(maxGapNs) / 1e6, "ms");

    // Through the category chips, one after another.
    QStringList keys;
    for (const VodChip &c : state.chipModel()->chips())
        if (!c.key.startsWith(u'#') && !c.adult) keys << c.key;
    double slowest = 0;
    for (const QString &key : keys.mid(0, 12)) {
        QElapsedTimer t;
        t.start();
        runDetached(state.select(key), QStringLiteral("bench"));
        if (!spinUntil([&] { return state.shownKey() == key; })) fail("the chip did not switch");
        slowest = std::max(slowest, double(t.nsecsElapsed()) / 1e6);
    }
    figure("grid_chips", double(std::min<qsizetype>(keys.size(), 12)), "chips");
    figure("grid_chip_ms", slowest, "ms");

    // A search over every movie (no person credits: the panel has none).
    QElapsedTimer t;
    t.start();
    state.runSearch(QStringLiteral("the"));
    if (!spinUntil([&] { return !state.folding(); })) fail("the search never ended");
    figure("grid_search_ms", double(t.nsecsElapsed()) / 1e6, "ms");
    figure("grid_search_results", double(state.shown().size()), "titles");
    state.dispose();
    return 0;
}
