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

namespace {

void print(const char *name, double value, const char *unit) {
    std::printf("bench %s: %.2f %s\n", name, value, unit);
    std::fflush(stdout);
}

template <typename T>
std::shared_ptr<const std::vector<T>> parsed(CatalogPart part, QByteArray bytes) {
    auto p = parseCatalogPart(part, std::move(bytes));
    if (!p) {
        std::fprintf(stderr, "generated part did not parse\n");
        std::exit(1);
    }
    return std::get<std::shared_ptr<const std::vector<T>>>(p->items);
}

VodList freshCopy(const std::vector<VodItem> &source) {
    std::vector<VodItem> out;
    out.reserve(source.size());
    for (const VodItem &v : source) {
        VodItem c;
        c.streamId = v.streamId;
        c.name = v.name;
        c.categoryId = v.categoryId;
        c.added = v.added;
        c.year = v.year;
        out.push_back(std::move(c));
    }
    return std::make_shared<const std::vector<VodItem>>(std::move(out));
}

struct Run {
    double totalMs = 0;
    double maxBlockMs = 0;
    double rebuildMs = 0;
    size_t versions = 0, similar = 0;
};

Run runPage(const VodList &items, const CategoryList &cats, size_t index, bool probe) {
    Run run;
    QElapsedTimer total, gap;
    QTimer timer;
    qint64 longestNs = 0;
    if (probe) {
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            longestNs = std::max(longestNs, gap.nsecsElapsed());
            gap.restart();
        });
        timer.start();
    }
    Related<VodItem> related;
    const VodItem &item = (*items)[index];
    bool ready = items->size() <= size_t(relatedmemo::kSliceAbove);
    total.start();
    gap.start();
    related.update(item, items, cats, &movieFields, CatalogOrder::newest, {}, [&] { ready = true; });
    longestNs = std::max(longestNs, gap.nsecsElapsed());
    gap.restart();
    while (!ready) QCoreApplication::processEvents(QEventLoop::AllEvents);
    run.totalMs = total.nsecsElapsed() / 1e6;
    timer.stop();
    run.maxBlockMs = longestNs / 1e6;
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
    const VodList source = parsed<VodItem>(CatalogPart::vod, generateVodStreams(sizes.vod, sizes.vodCats));
    const CategoryList cats = parsed<Category>(CatalogPart::vodCats, generateCategories("vod", sizes.vodCats));
    print("related_page_movies", double(source->size()), "movies");
    const auto index = [&](int i) { return source->size() * size_t(i) / 6; };
    const auto byTime = [](const Run &a, const Run &b) { return a.totalMs < b.totalMs; };
    double maxBlock = 0;
    QList<Run> cold;
    for (int i = 1; i <= 3; ++i) {
        cold << runPage(freshCopy(*source), cats, index(i), false);
        maxBlock = std::max(maxBlock, runPage(freshCopy(*source), cats, index(i), true).maxBlockMs);
    }
    std::sort(cold.begin(), cold.end(), byTime);
    // Keys known: copies of the items keep them; a new list object still recomputes.
    const VodList known = freshCopy(*source);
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
