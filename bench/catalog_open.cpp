// Opening a large catalogue: fresh from the provider and from a complete disk
// cache, the longest stall of the main loop during each open, the client's
// peak memory, and QJsonDocument's parse of the same replies for comparison.
//
// The provider runs as a separate process (tools/provider_peer, found beside
// this program or named by QUNO_PROVIDER_PEER), so the memory figures count
// only the client; the open from the cache runs in a child process of its own.

#include "provider/catalog.h"
#include "provider/list_sync.h"
#include "provider/xtream_client.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <memory>
#include <optional>

#include "bench_support.h"

namespace {

const QStringList kActions = {"get_live_streams",      "get_live_categories", "get_vod_categories",
                              "get_series_categories", "get_vod_streams",     "get_series"};

using bench_support::figure;
using bench_support::spinUntil;
using bench_support::StallMeter;
[[noreturn]] void fail(const char *what) { bench_support::fail("catalog_open", what); }

// A memory line of /proc/self/status ("VmHWM:" the peak, "VmRSS:" now), in MiB.
double statusMb(const char *key) {
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key)) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}
double peakRssMb() { return statusMb("VmHWM:"); }
double rssNowMb() { return statusMb("VmRSS:"); }

// QUNO_BENCH_TRACE=1 prints where memory and main-loop stalls occur (stderr).
void trace(const char *what) {
    if (!qEnvironmentVariableIsSet("QUNO_BENCH_TRACE")) return;
    malloc_trim(0);
    std::fprintf(stderr, "rss %s: %.1f MiB (peak %.1f)\n", what, rssNowMb(), peakRssMb());
}

// Spins the loop until `done` holds (or gives up after `limitMs`).

struct OpenResult {
    std::shared_ptr<Catalog> catalog;
    bool done = false;
    bool failed = false;
    int arrived = 0;
};

QCoro::Task<> runOpen(ListSync *sync, XtreamClient client, OpenResult *out) {
    ListSync::ArrivedFn arrived = [out](const QString &) { ++out->arrived; };
    ListSync::CountFn counted;
    if (qEnvironmentVariableIsSet("QUNO_BENCH_TRACE")) {
        auto since = std::make_shared<QElapsedTimer>();
        since->start();
        counted = [since](const QString &part, qsizetype n) {
            std::fprintf(stderr, "part %s (%lld) at %.1f ms\n", qPrintable(part), static_cast<long long>(n),
                         since->nsecsElapsed() / 1e6);
        };
    }
    try {
        auto catalog = co_await sync->open(std::move(client), arrived, counted);
        out->catalog = catalog;
    } catch (...) {
        out->failed = true;
    }
    out->done = true;
}

struct Peer {
    QProcess process;
    QString listUrl;
    bool start() {
        QString program = qEnvironmentVariable("QUNO_PROVIDER_PEER");
        if (program.isEmpty()) program = QCoreApplication::applicationDirPath() + "/provider_peer";
        if (!QFileInfo(program).isExecutable()) return false;
        process.setProgram(program);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start();
        if (!process.waitForStarted(10000)) return false;
        QByteArray out;
        while (out.count('\n') < 2) {
            if (!process.waitForReadyRead(120000)) return false;
            out += process.readAllStandardOutput();
        }
        listUrl = QString::fromUtf8(out.split('\n').value(1)).trimmed();
        return !listUrl.isEmpty();
    }
    ~Peer() {
        process.kill();
        process.waitForFinished(5000);
    }
};

// Opens and waits until all six parts are applied; returns the time taken.
double timedOpen(ListSync &sync, const XtreamClient &client, StallMeter &meter, double &stallMs,
                 std::shared_ptr<Catalog> &catalog) {
    OpenResult result;
    QElapsedTimer t;
    meter.start();
    t.start();
    auto task = runOpen(&sync, client, &result);
    if (!spinUntil([&] { return result.done && (result.failed || result.catalog->pending().isEmpty()); }))
        fail("open did not finish");
    const double ms = double(t.nsecsElapsed()) / 1e6;
    stallMs = meter.stopMs();
    if (result.failed || !result.catalog->failed().isEmpty()) fail("open failed");
    catalog = result.catalog;
    return ms;
}

// The open from the disk cache, in a process of its own so that its memory
// figure is not raised by what the fresh open left on the heap. Prints
// "open_ms", "block_ms", "rss_mb" and "vod" lines for the parent.
int cacheOpenChild(const QString &root, const QString &listUrl) {
    const auto login = XtreamLogin::fromUrl(listUrl);
    if (!login) fail("no list address");
    StallMeter meter;
    double stallMs = 0;
    ListSync cached(root);
    std::shared_ptr<Catalog> catalog;
    const double ms = timedOpen(cached, XtreamClient(*login), meter, stallMs, catalog);
    const double rss = peakRssMb();
    trace("cache open");
    std::printf("open_ms %.3f\nblock_ms %.3f\nrss_mb %.3f\nvod %lld\n", ms, stallMs, rss,
                static_cast<long long>(catalogItemCount(catalog->vod())));
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == u"--cache-open") return cacheOpenChild(args[2], args[3]);

    Peer peer;
    if (!peer.start()) fail("cannot start tools/provider_peer (build it, or set QUNO_PROVIDER_PEER)");
    const auto login = XtreamLogin::fromUrl(peer.listUrl);
    if (!login) fail("the peer gave no list address");
    const XtreamClient client(*login);

    QTemporaryDir root;
    trace("start");
    // With the trace on, each rise of the peak by 16 MiB or more is printed
    // with the time since start, to tell which step sets it.
    QTimer peakWatch;
    QElapsedTimer sinceStart;
    sinceStart.start();
    double lastPeak = peakRssMb();
    if (qEnvironmentVariableIsSet("QUNO_BENCH_TRACE")) {
        QObject::connect(&peakWatch, &QTimer::timeout, [&] {
            const double now = peakRssMb();
            if (now - lastPeak >= 16) {
                std::fprintf(stderr, "peak %.1f MiB at %lld ms\n", now, static_cast<long long>(sinceStart.elapsed()));
                lastPeak = now;
            }
        });
        peakWatch.start(20);
    }
    StallMeter meter;
    double freshStall = 0, cacheStall = 0;
    double freshMs = 0, cacheMs = 0;
    double freshRss = 0, cacheRss = 0;
    qsizetype vodCount = 0;
    {
        ListSync fresh(root.path());
        std::shared_ptr<Catalog> catalog;
        freshMs = timedOpen(fresh, client, meter, freshStall, catalog);
        freshRss = peakRssMb();
        trace("fresh open");
        vodCount = catalogItemCount(catalog->vod());
        // The cache is written after the open, off the main loop.
        if (!spinUntil([&] { return catalog->savedAt().has_value(); })) fail("the cache was not written");
        if (!spinUntil([&] { return QFileInfo::exists(root.path() + "/" + ListSync::listKey(*login) + "/series.json"); }))
            fail("no cache files");
        trace("cache written");
        if (qEnvironmentVariableIsSet("QUNO_BENCH_TRACE")) {
            qint64 total = 0;
            const QString folder = root.path() + "/" + ListSync::listKey(*login);
            for (const QFileInfo &fi : QDir(folder).entryInfoList(QDir::Files)) total += fi.size();
            std::fprintf(stderr, "cache files: %.1f MiB\n", total / 1048576.0);
        }
    }
    {
        QProcess child;
        child.setProgram(QCoreApplication::applicationFilePath());
        child.setArguments({"--cache-open", root.path(), peer.listUrl});
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start();
        if (!child.waitForFinished(120000) || child.exitCode() != 0) fail("the cache open failed");
        QHash<QByteArray, double> got;
        for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> kv = line.split(' ');
            if (kv.size() == 2) got.insert(kv[0], kv[1].toDouble());
        }
        if (qsizetype(got.value("vod")) != vodCount) fail("the cache gave other items");
        cacheMs = got.value("open_ms");
        cacheStall = got.value("block_ms");
        cacheRss = got.value("rss_mb");
    }
    const double rssMb = std::max(freshRss, cacheRss);

    // The same replies once more, for the parse comparison.
    qint64 jsonBytes = 0;
    double oursMs = 0, qjsonMs = 0;
    for (const QString &action : kActions) {
        std::optional<QByteArray> body;
        auto fetch = [](XtreamClient c, QString a, std::optional<QByteArray> *out) -> QCoro::Task<> {
            auto bytes = co_await c.getBytes(a, 120000);
            *out = std::move(bytes);
        };
        auto task = fetch(client, action, &body);
        if (!spinUntil([&] { return body.has_value(); })) fail("fetch for the parse comparison failed");
        jsonBytes += body->size();
        const auto part = kCatalogParts[std::size_t(kActions.indexOf(action))];
        QElapsedTimer t;
        t.start();
        auto parsed = parseCatalogPart(part, *body);
        oursMs += double(t.nsecsElapsed()) / 1e6;
        if (!parsed) fail("our parse failed");
        parsed.reset();
        t.restart();
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(*body, &error);
        qjsonMs += double(t.nsecsElapsed()) / 1e6;
        if (error.error != QJsonParseError::NoError || !doc.isArray()) fail("QJsonDocument failed");
    }

    const double jsonMb = double(jsonBytes) / (1024.0 * 1024.0);
    figure("catalog_open_fresh_ms", freshMs, "ms");
    figure("catalog_open_cache_ms", cacheMs, "ms");
    figure("catalog_json_mb", jsonMb, "MiB");
    figure("catalog_peak_rss_mb", rssMb, "MiB");
    figure("catalog_peak_rss_fresh_mb", freshRss, "MiB");
    figure("catalog_peak_rss_cache_mb", cacheRss, "MiB");
    figure("catalog_peak_rss_ratio", rssMb / jsonMb, "x");
    figure("catalog_max_block_ms", std::max(freshStall, cacheStall), "ms");
    figure("catalog_max_block_fresh_ms", freshStall, "ms");
    figure("catalog_max_block_cache_ms", cacheStall, "ms");
    figure("catalog_parse_ms", oursMs, "ms");
    figure("qjson_parse_ms", qjsonMs, "ms");
    figure("qjson_ratio", qjsonMs / oursMs, "x");
    return 0;
}
