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

namespace {

void print(const char *name, double value, const char *unit) {
    std::printf("bench %s: %.1f %s\n", name, value, unit);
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

// A copy without known match keys: each run starts as the app does with a new list.
VodList freshCopy(const std::vector<VodItem> &source) {
    std::vector<VodItem> out;
    out.reserve(source.size());
    for (const VodItem &v : source) {
        VodItem c;
        c.streamId = v.streamId;
        c.name = v.name;
        c.categoryId = v.categoryId;
        c.added = v.added;
        c.tmdbId = v.tmdbId;
        c.year = v.year;
        out.push_back(std::move(c));
    }
    return std::make_shared<const std::vector<VodItem>>(std::move(out));
}

struct ShelfRun {
    double totalMs = 0;
    double maxBlockMs = 0;
    size_t featured = 0;
};

ShelfRun runShelf(const VodList &items, const CategoryList &cats, const QList<TmdbPick> &picks, bool probe) {
    ShelfRun run;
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
    bool ready = false;
    QObject context;
    total.start();
    gap.start();
    auto shelf = shelfOf(items, cats, picks, kMovieShelfSpec, &context, [&] { ready = true; });
    longestNs = std::max(longestNs, gap.nsecsElapsed());  // the first call's own share
    gap.restart();
    while (!shelf && !ready) QCoreApplication::processEvents(QEventLoop::AllEvents);
    run.totalMs = total.nsecsElapsed() / 1e6;
    timer.stop();
    if (!shelf) shelf = shelfOf(items, cats, picks, kMovieShelfSpec, &context, [] {});
    run.featured = shelf ? shelf->featured.size() : 0;
    run.maxBlockMs = longestNs / 1e6;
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
    const VodList source = parsed<VodItem>(CatalogPart::vod, generateVodStreams(sizes.vod, sizes.vodCats));
    const CategoryList cats = parsed<Category>(CatalogPart::vodCats, generateCategories("vod", sizes.vodCats));
    const QList<TmdbPick> picks = picksFor(*source);
    print("shelf_movies", double(source->size()), "movies");

    const ShelfRun timed = runShelf(freshCopy(*source), cats, picks, false);
    const ShelfRun probed = runShelf(freshCopy(*source), cats, picks, true);
    print("shelf_ms", timed.totalMs, "ms");
    print("shelf_max_block_ms", probed.maxBlockMs, "ms");
    print("shelf_featured", double(timed.featured), "titles");

    const VodList cold = freshCopy(*source);
    const double coldMs = relatedMs(cold, cold->size() / 2);
    QList<double> warm;
    for (int i = 1; i <= 7; ++i) warm << relatedMs(cold, cold->size() * size_t(i) / 8);
    std::sort(warm.begin(), warm.end());
    print("related_ms", warm[warm.size() / 2], "ms");
    print("related_cold_ms", coldMs, "ms");
    return 0;
}
