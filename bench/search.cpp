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
#include "base/tasks.h"
#include "panel/home_shelf.h"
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

#include <algorithm>

#include "bench_support.h"

namespace {
using namespace bench_support;
[[noreturn]] void fail(const char *what) { bench_support::fail("search", what); }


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

    const HomeSession opened(sizes, "search", [](PanelPeer &panel) {
        panel.script(0, "/person_search", PanelScript::reply(personSearchReply(nlohmann::ordered_json::array(),
                                                                               nlohmann::ordered_json::array())));
    });
    AppSession &session = *opened.session;
    auto catalog = session.catalog();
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

    SearchScreenState state;
    StallMeter meter;

    // The screen opens (its trending cards), then searches.
    meter.setPhase("opening");
    meter.start();
    state.setSession(&session);
    meter.tick();

    QList<double> keystrokes, naive;
    int found = 0;
    for (const QString &word : words) {
        meter.setPhase("searching three letters");
        state.submit(word.left(3));
        meter.tick();
        if (!spinUntil([&] { return !state.searching(); })) fail("the search did not end");
        // Let the three-letter query's person search answer first.
        QElapsedTimer settle;
        settle.start();
        meter.setPhase("waiting");
        spinUntil([&] { return settle.elapsed() > 50; });
        QElapsedTimer t;
        t.start();
        meter.setPhase("typing the fourth");
        state.submit(word);
        meter.tick();
        if (!spinUntil([&] { return !state.searching(); })) fail("the search did not end");
        keystrokes.push_back(double(t.nsecsElapsed()) / 1e6);
        found += state.results().count();
    }
    const double maxBlockMs = meter.stopMs();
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
    figure("search_max_block_ms", maxBlockMs, "ms");
    figure("search_naive_ms", plain, "ms");
    figure("search_speedup", indexed > 0 ? plain / indexed : 0, "x");
    return 0;
}
