// The home screen's state on a provider-sized catalogue held in memory.
// Prints `bench NAME: VALUE UNIT` lines.
//
// home_ready_ms: from the home state meeting a session in its home phase until
// every row holds its first cards (the shelves of the big lists are computed
// in slices meanwhile); home_max_block_ms: the longest gap of a 1 ms timer in
// that time. QUNO_BENCH_SMALL runs it on the small catalogue.

#include "base/app_log.h"
#include "base/kv_store.h"
#include "base/platform_info.h"
#include "base/tasks.h"
#include "prefs/app_prefs.h"
#include "screens/home/home_screen_state.h"
#include "session/app_session.h"
#include "support/catalog_gen.h"
#include "support/panel_peer.h"
#include "support/provider_peer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "bench_support.h"

namespace {
using bench_support::figure;
using bench_support::spinUntil;
[[noreturn]] void fail(const char *what) { bench_support::fail("home", what); }


bool allRowsHaveCards(const HomeScreenState &state) {
    if (state.rows().empty()) return false;
    return std::all_of(state.rows().begin(), state.rows().end(), [](const HomeRow &r) { return !r.loading; });
}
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
    panel.script(0, "/home_featured", PanelScript::reply({{"status", "success"}}));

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
    figure("home_movies", double(catalog->vodCount()), "movies");

    HomeScreenState state;
    bench_support::BlockMeter meter;
    QElapsedTimer clock;
    clock.start();
    meter.start();
    state.setSession(&session);
    if (!spinUntil([&] { return allRowsHaveCards(state); })) fail("the rows never filled");
    const double readyMs = double(clock.nsecsElapsed()) / 1e6;
    const double maxBlockMs = meter.stop();
    figure("home_rows", double(state.rows().size()), "rows");
    figure("home_ready_ms", readyMs, "ms");
    figure("home_max_block_ms", maxBlockMs, "ms");
    return 0;
}
