// Home shelves and related titles on a provider-sized movie list.
// Prints `bench NAME: VALUE UNIT` lines.
//
// shelf_ms: from asking for the shelves of a fresh list (match keys not yet
// known) until they are ready; shelf_max_block_ms: the longest time the event
// loop waited meanwhile (a separate run, measured by a zero timer);
// related_ms: otherVersions + similarItems of one title once the keys are known
// (the median over several titles); related_cold_ms: the same on a list whose
// keys are not known yet.

#include "panel/home_shelf.h"
#include "panel/panel_reply.h"
#include "provider/catalog.h"
#include "provider/related_titles.h"
#include "support/catalog_gen.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>

#include "bench_support.h"

namespace {

using bench_support::freshCopy;
using bench_support::LoopProbe;
using bench_support::parsedPart;
using bench_support::figure;

// Twenty picks: half found by TMDB id, half only by title (which builds the title index).
QList<TmdbPick> picksFor(const std::vector<VodItem> &items) {
    QList<TmdbPick> picks;
    const size_t step = std::max<size_t>(1, items.size() / 23);
    for (size_t i = 0; i < items.size() && picks.size() < 20; i += step) {
        const VodItem &v = items[i];
        TmdbPick p;
        p.title = v.name;
        p.year = v.year;
        p.id = picks.size() % 2 == 0 && !v.tmdbId.isEmpty() ? v.tmdbId.toLongLong() : 900000000 + qint64(i);
        picks << p;
    }
    return picks;
}

struct ShelfRun {
    double totalMs = 0;
    double maxBlockMs = 0;
    size_t featured = 0;
};

ShelfRun runShelf(const VodList &items, const CategoryList &cats, const QList<TmdbPick> &picks, bool probe) {
    ShelfRun run;
    QElapsedTimer total;
    LoopProbe loop(probe);
    bool ready = false;
    QObject context;
    total.start();
    loop.start();
    auto shelf = shelfOf(items, cats, picks, kMovieShelfSpec, &context, [&] { ready = true; });
    loop.mark();  // the first call's own share
    while (!shelf && !ready) QCoreApplication::processEvents(QEventLoop::AllEvents);
    run.totalMs = total.nsecsElapsed() / 1e6;
    run.maxBlockMs = loop.stopMs();
    if (!shelf) shelf = shelfOf(items, cats, picks, kMovieShelfSpec, &context, [] {});
    run.featured = shelf ? shelf->featured.size() : 0;
    return run;
}

double relatedMs(const VodList &items, size_t index) {
    const VodItem &item = (*items)[index];
    const auto allowed = [&](QStringView cat) { return !cat.isEmpty(); };
    QElapsedTimer t;
    t.start();
    const auto versions = otherVersions(item, *items, movieFields, allowed, qsizetype(items->size()));
    QSet<QString> excluded;
    for (const VodItem &v : versions) excluded.insert(v.streamId);
    const auto similar = similarItems(item, *items, movieFields, excluded, CatalogOrder::newest);
    const double ms = t.nsecsElapsed() / 1e6;
    if (similar.empty() && versions.empty()) std::fprintf(stderr, "no related titles for item %zu\n", index);
    return ms;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const CatalogSizes sizes = CatalogSizes::forBench();
    const VodList source = parsedPart<VodItem>(CatalogPart::vod, generateVodStreams(sizes.vod, sizes.vodCats));
    const CategoryList cats = parsedPart<Category>(CatalogPart::vodCats, generateCategories("vod", sizes.vodCats));
    const QList<TmdbPick> picks = picksFor(*source);
    figure("shelf_movies", double(source->size()), "movies");

    const ShelfRun timed = runShelf(freshCopy(*source, true), cats, picks, false);
    const ShelfRun probed = runShelf(freshCopy(*source, true), cats, picks, true);
    figure("shelf_ms", timed.totalMs, "ms");
    figure("shelf_max_block_ms", probed.maxBlockMs, "ms");
    figure("shelf_featured", double(timed.featured), "titles");

    const VodList cold = freshCopy(*source, true);
    const double coldMs = relatedMs(cold, cold->size() / 2);
    QList<double> warm;
    for (int i = 1; i <= 7; ++i) warm << relatedMs(cold, cold->size() * size_t(i) / 8);
    std::sort(warm.begin(), warm.end());
    figure("related_ms", warm[warm.size() / 2], "ms");
    figure("related_cold_ms", coldMs, "ms");
    return 0;
}
