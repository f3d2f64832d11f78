// Live grouping, address plans and guide parsing on a provider-sized catalogue.
// Prints `bench NAME: VALUE UNIT` lines.

#include "provider/catalog.h"
#include "live/epg.h"
#include "live/live_build.h"
#include "live/live_url.h"
#include "provider/xtream_json.h"
#include "support/catalog_gen.h"
#include "support/sync_wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

QStringList builtInTags() {
    QStringList t{"FHD",      "HD",       "SD",        "4K",     "UHD",   "FHD ALT",   "HD ALT", "UHD ALT",
                  "SD ALT",   "HD ALT 01", "HD ALT 02", "FHD H265", "FHD²", "HD²",       "SD²",    "4K²",
                  "FHD³",     "HD³",      "SD³",       "FHD H265²", "FULL HD", "FHD2",   "HD2",    "SD2"};
    LiveGroups::sortByLength(t);
    return t;
}

void print(const char *name, double value, const char *unit) {
    std::printf("bench %s: %.1f %s\n", name, value, unit);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int streams = CatalogSizes::forBench().live;
    const QStringList tags = builtInTags();

    auto parsed = parseCatalogPart(CatalogPart::live, generateLiveStreams(streams, 120));
    if (!parsed) {
        std::fprintf(stderr, "generated live part did not parse\n");
        return 1;
    }
    const LiveList live = std::get<LiveList>(parsed->items);
    print("live_streams", double(live->size()), "streams");

    // One pass, as a reference for the sliced build. The first build of a process pays
    // for fresh memory; the figures are medians of five runs after one warm-up.
    const auto median = [](QList<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    QElapsedTimer t;
    QList<double> onePass;
    qsizetype wholeStreams = 0;
    for (int run = 0; run < 6; ++run) {
        t.start();
        const LiveBuild whole = LiveGroups::build(*live, tags, true);
        if (run > 0) onePass << t.nsecsElapsed() / 1e6;
        wholeStreams = whole.byStreamId.size();
    }
    print("live_group_onepass_ms", median(onePass), "ms");

    // The sliced build the session runs: its time alone, then, in separate runs, how
    // long a zero timer waits between its turns (the longest block over all runs; the
    // probe's own turns would slow the build down if both were measured at once).
    QList<double> sliced;
    qint64 longestNs = 0;
    double firstAllocMs = 0;
    LiveBuildPtr build;
    for (int run = 0; run < 9; ++run) {
        const bool probing = run >= 6;
        // The build being replaced is freed on a pool thread; let that finish first, as
        // it would long before the next rebuild in the app. Its small blocks land in the
        // allocator's fast lists, and the next mid-sized allocation on this thread merges
        // them all in one go; in the app other work pays that long before a rebuild.
        QThreadPool::globalInstance()->waitForDone();
        t.restart();
        { std::vector<char> merge(64 * 1024); }
        if (run > 0) firstAllocMs = std::max(firstAllocMs, t.nsecsElapsed() / 1e6);
        QElapsedTimer gap;
        QTimer probe;
        probe.setInterval(0);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            longestNs = std::max(longestNs, gap.nsecsElapsed());
            gap.restart();
        });
        if (probing) probe.start();
        gap.start();
        t.restart();
        LiveBuildPtr next = syncWait(LiveGroups::buildSliced(live, tags, true));
        if (run > 0 && !probing) sliced << t.nsecsElapsed() / 1e6;
        if (probing) longestNs = std::max(longestNs, gap.nsecsElapsed());
        probe.stop();
        build = std::move(next);
    }
    print("live_group_ms", median(sliced), "ms");
    print("live_max_block_ms", longestNs / 1e6, "ms");
    print("live_free_merge_ms", firstAllocMs, "ms");
    qsizetype groups = 0;
    for (const auto &g : build->byCategory) groups += g.size();
    print("live_groups", double(groups), "groups");
    if (wholeStreams != build->byStreamId.size()) {
        std::fprintf(stderr, "sliced and one-pass builds differ\n");
        return 1;
    }

    // A candidate plan for every group, as the live screen makes on tuning.
    LiveUrlMemory memory;
    memory.remember("http://provider.example:8080", "root_ts");
    const LiveUrlAccount account{"http://provider.example:8080", "http://provider.example:8080", "user", "pass"};
    qsizetype candidates = 0;
    t.restart();
    for (const auto &groups : build->byCategory) {
        for (const auto &g : groups) {
            const auto order = LiveGroups::playOrder(build->setOf(*g).variants, nullptr, QStringLiteral("HD"));
            candidates += LiveUrl::plan(memory, LiveGroups::streamIds(order), account).size();
        }
    }
    print("live_plan_ms", t.nsecsElapsed() / 1e6, "ms");
    print("live_plan_candidates", double(candidates), "addresses");

    // The full guide of 500 channels over 7 days (30-minute programmes).
    const int channels = 500, perChannel = 7 * 48;
    QList<QByteArray> replies;
    replies.reserve(channels);
    for (int c = 0; c < channels; ++c) replies.append(generateEpg(c + 1, perChannel, 1767225600 - 86400));
    qsizetype items = 0;
    t.restart();
    for (const QByteArray &r : replies) items += EpgItem::parseReply(r, 30).size();
    print("epg_parse_ms", t.nsecsElapsed() / 1e6, "ms");
    print("epg_items", double(items), "items");

    // The same guide from the rows the client's full-guide request hands over.
    std::vector<Json> docs;
    docs.reserve(replies.size());
    for (const QByteArray &r : replies) docs.push_back(decodeJsonBytes(r));
    t.restart();
    items = 0;
    for (const Json &d : docs) items += EpgItem::parseList(d["epg_listings"], 30).size();
    print("epg_rows_ms", t.nsecsElapsed() / 1e6, "ms");
    return items == 0;
}
