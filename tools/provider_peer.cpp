// Runs the loopback provider on its own, for benchmarks in a separate process
// and for running the app by hand.
//
//   provider_peer [--port N] [--live N] [--live-cats N] [--vod N] [--vod-cats N]
//                 [--series N] [--series-cats N] [--seed N] [--user U] [--password P]
//
// Prints the base address on the first line of stdout and the list address on
// the second, then serves until it is stopped.

#include "support/provider_peer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser cli;
    cli.setApplicationDescription("Loopback Xtream provider");
    cli.addHelpOption();
    const CatalogSizes defaults = CatalogSizes::forBench();
    auto intOption = [&](const char *name, const char *help, qint64 value) {
        QCommandLineOption o(QString::fromLatin1(name), QString::fromLatin1(help), "n", QString::number(value));
        cli.addOption(o);
        return o;
    };
    const auto port = intOption("port", "port on 127.0.0.1 (0: any free port)", 0);
    const auto live = intOption("live", "live streams", defaults.live);
    const auto liveCats = intOption("live-cats", "live categories", defaults.liveCats);
    const auto vod = intOption("vod", "movies", defaults.vod);
    const auto vodCats = intOption("vod-cats", "movie categories", defaults.vodCats);
    const auto series = intOption("series", "series", defaults.series);
    const auto seriesCats = intOption("series-cats", "series categories", defaults.seriesCats);
    const auto seed = intOption("seed", "generator seed", qint64(defaults.seed));
    const QCommandLineOption user("user", "user name", "text", "viewer");
    const QCommandLineOption password("password", "password", "text", "s3cret");
    cli.addOption(user);
    cli.addOption(password);
    cli.process(app);

    auto number = [&](const QCommandLineOption &o) {
        bool ok = false;
        const qint64 v = cli.value(o).toLongLong(&ok);
        if (!ok || v < 0) {
            std::fprintf(stderr, "provider_peer: --%s needs a number >= 0\n", qPrintable(o.names().first()));
            std::exit(2);
        }
        return v;
    };

    CatalogSizes sizes;
    sizes.live = int(number(live));
    sizes.liveCats = int(number(liveCats));
    sizes.vod = int(number(vod));
    sizes.vodCats = int(number(vodCats));
    sizes.series = int(number(series));
    sizes.seriesCats = int(number(seriesCats));
    sizes.seed = std::uint64_t(number(seed));

    ProviderPeer peer;
    peer.setCredentials(cli.value(user), cli.value(password));
    QElapsedTimer timer;
    timer.start();
    peer.useGeneratedCatalog(sizes);
    std::fprintf(stderr, "provider_peer: catalogue generated in %lld ms\n", static_cast<long long>(timer.elapsed()));
    if (!peer.start(quint16(number(port)))) {
        std::fprintf(stderr, "provider_peer: cannot listen on port %lld\n", static_cast<long long>(number(port)));
        return 1;
    }
    std::printf("%s\n%s\n", qPrintable(peer.baseUrl()), qPrintable(peer.listUrl()));
    std::fflush(stdout);
    return app.exec();
}
