// Parse time of the largest catalogue parts off the main loop: the provider's
// reply to items plus cut rows, and the cache file back to items.
#include "provider/catalog.h"
#include "provider/titles.h"
#include "support/catalog_gen.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <malloc.h>

namespace {

// Best of a few runs; each run's result is freed outside the timing.
template <typename F>
double best(int runs, const F &fn) {
    double out = 1e18;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        [[maybe_unused]] auto result = fn();
        out = std::min(out, double(t.nsecsElapsed()) / 1e6);
    }
    return out;
}

// Resident and peak resident memory of this process in MB (Linux).
double statusMb(const char *field) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field)) return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toDouble() / 1024;
    return 0;
}

void resetPeak() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly)) f.write("5");
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const CatalogSizes sizes = CatalogSizes::forBench();
    const QByteArray vod = generateVodStreams(sizes.vod, sizes.vodCats, sizes.seed);
    const QByteArray live = generateLiveStreams(sizes.live, sizes.liveCats, sizes.seed);
    const QByteArray series = generateSeries(sizes.series, sizes.seriesCats, sizes.seed);

    // Memory the parse of the movie reply needs on top of the reply itself,
    // at its peak and once it is done (items and cut rows kept).
    double peakMb = 0, keptMb = 0;
    {
        QByteArray body = vod;
        body.detach();
        const double before = statusMb("VmRSS:");
        resetPeak();
        auto parsed = parseCatalogPart(CatalogPart::vod, std::move(body));
        peakMb = statusMb("VmHWM:") - before;
        keptMb = statusMb("VmRSS:") - before;
    }

    QByteArray cut;
    const double vodMs = best(3, [&] {
        auto parsed = parseCatalogPart(CatalogPart::vod, vod);
        if (!parsed || catalogItemCount(parsed->items) != sizes.vod) std::abort();
        cut = parsed->cacheBytes;
        return parsed;
    });
    const QByteArray file = "{\"at\":1,\"items\":" + cut + "}";
    const double cacheMs = best(3, [&] {
        auto cached = parseCatalogCacheFile(CatalogPart::vod, file);
        if (!cached || catalogItemCount(cached->items) != sizes.vod) std::abort();
        return cached;
    });
    const double liveMs = best(3, [&] {
        auto parsed = parseCatalogPart(CatalogPart::live, live);
        if (!parsed) std::abort();
        return parsed;
    });
    const double seriesMs = best(3, [&] {
        auto parsed = parseCatalogPart(CatalogPart::series, series);
        if (!parsed) std::abort();
        return parsed;
    });
    // Heap held by the movie items alone (what stays in memory once the
    // reply and its cut rows are gone).
    auto heapInUse = [] {
        const struct mallinfo2 m = mallinfo2();
        return double(m.uordblks + m.hblkhd);
    };
    const double heapBefore = heapInUse();
    auto movies = parseCatalogPart(CatalogPart::vod, vod);
    movies->cacheBytes = QByteArray();
    const double itemsMb = (heapInUse() - heapBefore) / 1e6;

    // Title keys and folded names of every movie, as search and matching
    // compute them on first use.
    const auto &list = *std::get<VodList>(movies->items);
    const double keyMs = best(1, [&] {
        qsizetype n = 0;
        for (const VodItem &v : list) n += v.matchKey().size();
        return n;
    });
    const double foldMs = best(3, [&] {
        qsizetype n = 0;
        for (const VodItem &v : list) n += foldText(v.name).size();
        return n;
    });
    const double tagsMs = best(1, [&] {
        qsizetype n = 0;
        for (const VodItem &v : list) n += versionTags(splitYear(v.name).first).first.size();
        return n;
    });

    std::printf("bench catalog_parse_vod_mb: %.1f MB\n", double(vod.size()) / 1e6);
    std::printf("bench catalog_parse_vod_ms: %.0f ms\n", vodMs);
    std::printf("bench catalog_parse_vod_cache_ms: %.0f ms\n", cacheMs);
    std::printf("bench catalog_parse_live_ms: %.0f ms\n", liveMs);
    std::printf("bench catalog_parse_series_ms: %.0f ms\n", seriesMs);
    std::printf("bench catalog_cut_ratio: %.2f ratio\n", double(cut.size()) / double(vod.size()));
    std::printf("bench catalog_parse_vod_peak_mb: %.0f MB\n", peakMb);
    std::printf("bench catalog_parse_vod_kept_mb: %.0f MB\n", keptMb);
    std::printf("bench catalog_items_vod_mb: %.1f MB\n", itemsMb);
    std::printf("bench title_key_vod_ms: %.0f ms\n", keyMs);
    std::printf("bench fold_text_vod_ms: %.0f ms\n", foldMs);
    std::printf("bench version_tags_vod_ms: %.0f ms\n", tagsMs);
    return 0;
}
