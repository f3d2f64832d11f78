// The search screen's state on a provider-sized catalogue held in memory.
// Prints `bench NAME: VALUE UNIT` lines.
//
// search_keystroke_ms: one more character typed into a three-character query,
// from the submission (the debounce ending) until its results are ready (the
// median over several words); search_max_block_ms: the longest gap of a 1 ms
// timer from the screen meeting the session (its title index is built then)
// to the last keystroke; search_naive_ms: the same keystroke as one plain
// fold-and-contains walk over every title; search_speedup: naive over indexed.
// QUNO_BENCH_SMALL runs it on the small catalogue.

#include "base/app_log.h"
#include "base/kv_store.h"
#include "base/platform_info.h"
#include "base/tasks.h"
#include "panel/home_shelf.h"
#include "prefs/app_prefs.h"
#include "provider/related_titles.h"
#include "provider/titles.h"
#include "screens/search/search_screen_state.h"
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
[[noreturn]] void fail(const char *what) { bench_support::fail("search", what); }


double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Words of four letters or more at the start of titles spread over the list.
QStringList wordsOf(const std::vector<VodItem> &movies, int count) {
    QStringList out;
    for (size_t i = 0; i < movies.size() && out.size() < count; i += std::max<size_t>(1, movies.size() / 97)) {
        for (const QString &w : foldText(movies[i].name).split(u' ', Qt::SkipEmptyParts)) {
            bool letters = w.size() >= 4;
            for (QChar c : w.left(4)) letters = letters && c >= u'a' && c <= u'z';
            if (letters && !out.contains(w.left(4))) {
                out << w.left(4);
                break;
            }
        }
    }
    return out;
}

// The plain walk: every title folded and searched, as a search without an index would.
int naiveWalk(const Catalog &c, const QString &query) {
    int n = 0;
    for (const VodItem &m : *c.vod()) n += matchesCatalogText(query, m.name, m.cast, m.director) ? 1 : 0;
    for (const SeriesItem &s : *c.series()) n += matchesCatalogText(query, s.name, s.cast, s.director) ? 1 : 0;
    return n;
}
} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    CatalogSizes sizes = CatalogSizes::forBench();
    if (!qEnvironmentVariableIsSet("QUNO_BENCH_SMALL")) sizes.vod = 310000;  // with the series: 325,000 titles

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
    panel.script(0, "/person_search", PanelScript::reply(personSearchReply(nlohmann::ordered_json::array(),
                                                                           nlohmann::ordered_json::array())));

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
    figure("search_titles", double(catalog->vodCount() + catalog->seriesCount()), "titles");
    figure("search_channels", double(catalog->liveCount()), "channels");
    // Home, beneath every section screen, has built the grouped channels and
    // the shelves the trending cards come from already.
    if (!session.liveBuild()) fail("no live build");
    const TmdbFeatured featured = session.featured();
    if (!spinUntil([&] {
            const bool movies = shelfOf(catalog->vod(), catalog->vodCats(), featured.movies, kMovieShelfSpec, &app, {})
                                    .has_value();
            const bool series = shelfOf(catalog->series(), catalog->seriesCats(), featured.series, kSeriesShelfSpec,
                                        &app, {})
                                    .has_value();
            return movies && series;
        }))
        fail("the shelves did not fill");
    const QStringList words = wordsOf(*catalog->vod(), 9);
    if (words.size() < 3) fail("no words to type");

    const char *phase = "opening";
    SearchScreenState state;
    // The longest gap between ticks of a 1 ms timer.
    QElapsedTimer clock;
    qint64 last = 0, maxGapNs = 0;
    QTimer meter;
    meter.setTimerType(Qt::PreciseTimer);
    meter.setInterval(1);
    QObject::connect(&meter, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        if (qEnvironmentVariableIsSet("QUNO_BENCH_GAPS") && now - last > 10000000)
            std::fprintf(stderr, "gap %.1f ms while %s\n", double(now - last) / 1e6, phase);
        maxGapNs = std::max(maxGapNs, now - last);
        last = now;
    });
    const auto tick = [&] {
        const qint64 now = clock.nsecsElapsed();
        maxGapNs = std::max(maxGapNs, now - last);
        last = now;
    };

    // The screen opens (its trending cards), then searches.
    clock.start();
    meter.start();
    state.setSession(&session);
    tick();

    std::vector<double> keystrokes, naive;
    int found = 0;
    for (const QString &word : words) {
        phase = "searching three letters";
        state.submit(word.left(3));
        tick();
        if (!spinUntil([&] { return !state.searching(); })) fail("the search did not end");
        // Let the three-letter query's person search answer first.
        QElapsedTimer settle;
        settle.start();
        phase = "waiting";
        spinUntil([&] { return settle.elapsed() > 50; });
        QElapsedTimer t;
        t.start();
        phase = "typing the fourth";
        state.submit(word);
        tick();
        if (!spinUntil([&] { return !state.searching(); })) fail("the search did not end");
        keystrokes.push_back(double(t.nsecsElapsed()) / 1e6);
        found += state.results().count();
    }
    meter.stop();
    tick();
    int naiveFound = 0;
    for (const QString &word : words) {
        QElapsedTimer t;
        t.start();
        naiveFound += naiveWalk(*catalog, word);
        naive.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    if (naiveFound < found) fail("the plain walk found less than the capped search");
    const double indexed = median(keystrokes), plain = median(naive);
    figure("search_results", double(found), "results");
    figure("search_keystroke_ms", indexed, "ms");
    figure("search_max_block_ms", double(maxGapNs) / 1e6, "ms");
    figure("search_naive_ms", plain, "ms");
    figure("search_speedup", indexed > 0 ? plain / indexed : 0, "x");
    return 0;
}
