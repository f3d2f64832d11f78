// The movie grid's state on a provider-sized catalogue held in memory.
// Prints `bench NAME: VALUE UNIT` lines.
//
// grid_open_ms: from the grid state meeting the open list, sorted by title and
// with nothing ordered yet, until its first chip holds its posters (the
// entries are built and sorted in slices meanwhile); grid_max_block_ms: the
// longest gap of a 1 ms timer in that time; grid_chip_ms: the slowest switch
// from one category chip to the next, until its posters are listed;
// grid_search_ms: the first three-letter search, until its results are listed
// (the titles are folded and matched on worker threads meanwhile);
// grid_search_max_block_ms: the longest gap of the 1 ms timer in that time.
// QUNO_BENCH_SMALL runs it on the small catalogue.

#include "base/app_log.h"
#include "base/tasks.h"
#include "screens/vod/vod_screen_state.h"
#include "session/app_session.h"
#include "support/catalog_gen.h"
#include "support/panel_peer.h"
#include "support/provider_peer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>

#include "bench_support.h"

namespace {
using namespace bench_support;
[[noreturn]] void fail(const char *what) { bench_support::fail("grid", what); }

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const CatalogSizes sizes = CatalogSizes::forBench();

    const HomeSession opened(sizes, "grid");
    AppSession &session = *opened.session;
    auto catalog = session.catalog();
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

    StallMeter meter;
    VodScreenState state;
    state.setKind(QStringLiteral("movie"));
    meter.start();
    state.setSession(&session);
    meter.tick();
    if (!spinUntil([&] { return !state.ordering() && !state.shown().empty(); })) fail("the grid never filled");
    const double openMs = meter.elapsedMs();
    const double maxBlockMs = meter.stopMs();
    figure("grid_open_ms", openMs, "ms");
    figure("grid_max_block_ms", maxBlockMs, "ms");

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
    meter.start();
    state.runSearch(QStringLiteral("the"));
    meter.tick();
    if (!spinUntil([&] { return !state.searching(); })) fail("the search never ended");
    figure("grid_search_ms", meter.elapsedMs(), "ms");
    figure("grid_search_max_block_ms", meter.stopMs(), "ms");
    figure("grid_search_results", double(state.shown().size()), "titles");
    state.dispose();
    return 0;
}
