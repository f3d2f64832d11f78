// The home screen's state on a provider-sized catalogue held in memory.
// Prints `bench NAME: VALUE UNIT` lines.
//
// home_ready_ms: from the home state meeting a session in its home phase until
// every row holds its first cards (the shelves of the big lists are computed
// in slices meanwhile); home_max_block_ms: the longest gap of a 1 ms timer in
// that time. QUNO_BENCH_SMALL runs it on the small catalogue.

#include "base/app_log.h"
#include "screens/home/home_screen_state.h"
#include "session/app_session.h"
#include "support/catalog_gen.h"
#include "support/panel_peer.h"
#include "support/provider_peer.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>

#include "bench_support.h"

namespace {
using namespace bench_support;
[[noreturn]] void fail(const char *what) { bench_support::fail("home", what); }

bool allRowsHaveCards(const HomeScreenState &state) {
    if (state.rows().empty()) return false;
    return std::all_of(state.rows().begin(), state.rows().end(), [](const HomeRow &r) { return !r.loading; });
}
} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const CatalogSizes sizes = CatalogSizes::forBench();

    const HomeSession opened(sizes, "home");
    AppSession &session = *opened.session;
    auto catalog = session.catalog();
    figure("home_movies", double(catalog->vodCount()), "movies");

    StallMeter meter;
    HomeScreenState state;
    meter.start();
    state.setSession(&session);
    meter.tick();
    if (!spinUntil([&] { return allRowsHaveCards(state); })) fail("the rows never filled");
    const double readyMs = meter.elapsedMs();
    const double maxBlockMs = meter.stopMs();
    figure("home_rows", double(state.rows().size()), "rows");
    figure("home_ready_ms", readyMs, "ms");
    figure("home_max_block_ms", maxBlockMs, "ms");
    return 0;
}
