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
using bench_support::makeSession;
using bench_support::StallMeter;
[[noreturn]] void fail(const char *what) { bench_support::fail("open_list", what); }
} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const bool small = qEnvironmentVariableIsSet("QUNO_BENCH_SMALL");
    const CatalogSizes sizes = small ? CatalogSizes::small() : CatalogSizes();

    ProviderPeer provider;
    PanelPeer panel;
    bench_support::servePeers(provider, panel, sizes, "open_list");

    QTemporaryDir dir;
    const QString lists = dir.path() + "/lists";
    AppLog log;

    // A first run fills the disk cache.
    {
        auto session = makeSession(lists, log, panel);
        bench_support::openToHome(*session, "open_list");
        auto catalog = session->catalog();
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
