// Other versions and similar titles of one movie as its details page asks for
// them, on a provider-sized movie list. Prints `bench NAME: VALUE UNIT` lines.
//
// related_page_ms: from the page's first update until the results are ready,
// on a list whose match keys are known (the home shelves and grids have read
// them); related_page_cold_ms: the same on a fresh list, whose keys the sliced
// pass computes first; related_page_max_block_ms: the longest the event loop
// waited in either (a separate run, measured by a zero timer);
// related_page_rebuild_ms: an update with the same inputs, which every rebuild
// of the page costs.

#include "provider/catalog.h"
#include "provider/related_memo.h"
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

void print(const char *name, double value, const char *unit) {
    std::printf("bench %s: %.2f %s\n", name, value, unit);
    std::fflush(stdout);
}

struct Run {
    double totalMs = 0;
    double maxBlockMs = 0;
    double rebuildMs = 0;
    size_t versions = 0, similar = 0;
};

Run runPage(const VodList &items, const CategoryList &cats, size_t index, bool probe) {
    Run run;
    QElapsedTimer total;
    LoopProbe loop(probe);
    Related<VodItem> related;
    const VodItem &item = (*items)[index];
    bool ready = items->size() <= size_t(relatedmemo::kSliceAbove);
    total.start();
    loop.start();
    related.update(item, items, cats, &movieFields, CatalogOrder::newest, {}, [&] { ready = true; });
    loop.mark();
    while (!ready) QCoreApplication::processEvents(QEventLoop::AllEvents);
    run.totalMs = total.nsecsElapsed() / 1e6;
    run.maxBlockMs = loop.stopMs();
    QElapsedTimer again;
    again.start();
    related.update(item, items, cats, &movieFields, CatalogOrder::newest, {}, [] {});
    run.rebuildMs = again.nsecsElapsed() / 1e6;
    run.versions = related.versions().size();
    run.similar = related.similar().size();
    return run;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const CatalogSizes sizes = CatalogSizes::forBench();
    const VodList source = parsedPart<VodItem>(CatalogPart::vod, generateVodStreams(sizes.vod, sizes.vodCats));
    const CategoryList cats = parsedPart<Category>(CatalogPart::vodCats, generateCategories("vod", sizes.vodCats));
    print("related_page_movies", double(source->size()), "movies");
    const auto index = [&](int i) { return source->size() * size_t(i) / 6; };
    const auto byTime = [](const Run &a, const Run &b) { return a.totalMs < b.totalMs; };
    double maxBlock = 0;
    QList<Run> cold;
    for (int i = 1; i <= 3; ++i) {
        cold << runPage(freshCopy(*source, false), cats, index(i), false);
        maxBlock = std::max(maxBlock, runPage(freshCopy(*source, false), cats, index(i), true).maxBlockMs);
    }
    std::sort(cold.begin(), cold.end(), byTime);
    // Keys known: copies of the items keep them; a new list object still recomputes.
    const VodList known = freshCopy(*source, false);
    (void)runPage(known, cats, index(1), false);
    QList<Run> runs;
    for (int i = 1; i <= 5; ++i) {
        runs << runPage(std::make_shared<const std::vector<VodItem>>(*known), cats, index(i), false);
        maxBlock = std::max(maxBlock,
                            runPage(std::make_shared<const std::vector<VodItem>>(*known), cats, index(i), true).maxBlockMs);
    }
    std::sort(runs.begin(), runs.end(), byTime);
    const Run &median = runs[runs.size() / 2];
    print("related_page_ms", median.totalMs, "ms");
    print("related_page_cold_ms", cold[cold.size() / 2].totalMs, "ms");
    print("related_page_max_block_ms", maxBlock, "ms");
    print("related_page_rebuild_ms", median.rebuildMs, "ms");
    print("related_page_similar", double(median.similar), "titles");
    return 0;
}
