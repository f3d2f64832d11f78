#pragma once
// Deterministic provider catalogues for tests, benchmarks and the standalone
// peer: the JSON bytes a provider sends for each of the six catalogue parts.
// The same sizes and seed always give the same bytes.
//
// Names look like a real provider's: country prefixes, quality tags ("FHD",
// "HD", "SD", "4K", "H265"), accents, years in titles ("Title (1999)",
// "Title - 2004"), alternates ("ALT"). Live channels come as groups of
// quality variants of one base name, as providers list them.

#include <QByteArray>
#include <QString>

#include <cstdint>

struct CatalogSizes {
    int live = 60000;        // live streams
    int liveCats = 120;      // live categories
    int vod = 250000;        // movies
    int vodCats = 80;        // movie categories
    int series = 15000;      // series
    int seriesCats = 60;     // series categories
    std::uint64_t seed = 1;

    static CatalogSizes small() { return {300, 12, 800, 10, 120, 8, 1}; }
    // What benchmarks run on: the full sizes, or the small ones when
    // QUNO_BENCH_SMALL is set (the test run builds and runs every benchmark once).
    static CatalogSizes forBench();
};

// One part's reply as the provider sends it: a JSON array of rows.
QByteArray generateLiveStreams(int count, int categories, std::uint64_t seed = 1);
QByteArray generateVodStreams(int count, int categories, std::uint64_t seed = 1);
QByteArray generateSeries(int count, int categories, std::uint64_t seed = 1);
// `section` is "live", "vod" or "series"; ids run from 1 to count.
QByteArray generateCategories(const QString &section, int count, std::uint64_t seed = 1);

// Detail replies for one title, consistent with the lists above (same seed).
QByteArray generateSeriesInfo(int seriesId, std::uint64_t seed = 1);
QByteArray generateVodInfo(int streamId, std::uint64_t seed = 1);
// A guide reply {"epg_listings":[...]} of `count` programmes of 30 minutes each,
// starting at `startSecs` (epoch seconds), titles and descriptions in Base64.
QByteArray generateEpg(int streamId, int count, qint64 startSecs);

struct GeneratedCatalog {
    QByteArray live, liveCats, vodCats, seriesCats, vod, series;

    // By part name: "live", "live_cats", "vod_cats", "series_cats", "vod", "series".
    QByteArray part(const QString &name) const;
    // By provider action: "get_live_streams", ..., "get_series"; empty when unknown.
    QByteArray forAction(const QString &action) const;
    qint64 totalBytes() const;
};

GeneratedCatalog generateCatalog(const CatalogSizes &sizes = {});
