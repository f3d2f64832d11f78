// Preference store figures: a write of the full history plus an episode mark into
// a series holding 2,000 marks (the player's periodic save), and the start-up read
// of a store holding every record at its limits.
//
//   bench prefs_write_ms            median of one history save + one mark save
//   bench prefs_write_max_ms        slowest of those
//   bench prefs_startup_read_ms     open + first read of every record
//   bench prefs_startup_open_ms     the open alone (the marks are parsed on first use)
//   bench prefs_startup_read_max_marks_ms   the same with 200 series x 2,000 marks

#include "prefs/app_prefs.h"
#include "base/app_log.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
const QString kList = QStringLiteral("0123456789abcdef");

void done(QCoro::Task<> task) { Q_UNUSED(task); }  // writes complete before they return

WatchEntry entry(int i) {
    const bool ep = i % 2 == 0;
    return WatchEntry{ep ? "episode" : "movie", QString::number(100000 + i), ep ? QString::number(i) : QString(),
                      QStringLiteral("Title number %1 with a longer name").arg(i), QStringLiteral("S01E%1").arg(i % 20),
                      QStringLiteral("http://img.example.com/covers/%1/poster-large.jpg").arg(i), 600000 + i,
                      5400000, 0};
}

// Fills a store with every record at its limits; `episodesPerSeries` marks in each of 200 series.
void fill(AppPrefs &p, int seriesCount, int episodesPerSeries) {
    p.setListKey(kList);
    for (int i = 0; i < 20; ++i) done(p.saveHistory(entry(i)));
    for (int i = 0; i < 30; ++i) done(p.addRecentLive(QString::number(5000 + i)));
    for (int i = 0; i < 600; ++i) {
        auto t = p.rememberDuration(QString::number(200000 + i), 5400000 + i * 1000);
        Q_UNUSED(t);
    }
    for (const char *kind : {"live", "movie", "series"}) {
        QStringList ids, hidden;
        for (int i = 0; i < 500; ++i) ids << QString::number(300000 + i);
        for (int i = 0; i < 40; ++i) hidden << QString::number(i);
        auto array = nlohmann::ordered_json::array();
        for (const QString &id : ids) array.push_back(id.toStdString());
        p.store().put(p.scoped(QStringLiteral("fav_") + kind), QString::fromStdString(array.dump()));
        done(p.setHiddenCategories(kind, hidden));
    }
    for (int i = 0; i < 50; ++i) done(p.markSeen(QStringLiteral("msg-%1").arg(i)));
    for (int i = 0; i < 500; ++i) done(p.rememberQuality(QStringLiteral("group %1").arg(i), QStringLiteral("FHD")));
    for (int i = 0; i < 5; ++i) {
        auto t = p.addProfile(QStringLiteral("Profile %1").arg(i), i, i == 2);
        Q_UNUSED(t);
    }
    // The marks, written whole once (what many saves would have left behind).
    auto marks = nlohmann::ordered_json::object();
    for (int s = 0; s < seriesCount; ++s) {
        nlohmann::ordered_json episodes = nlohmann::ordered_json::object();
        for (int e = 0; e < episodesPerSeries; ++e)
            episodes.emplace(std::to_string(900000 + s * 10000 + e), nlohmann::ordered_json::array({1200000 + e, 2700000, e % 3 == 0 ? 1 : 0}));
        nlohmann::ordered_json series = nlohmann::ordered_json::object();
        series["e"] = std::move(episodes);
        series["ts"] = 1767225600000LL + s;
        marks.emplace(std::to_string(700000 + s), std::move(series));
    }
    p.store().put(p.scoped(QStringLiteral("episode_marks")), QString::fromStdString(marks.dump()));
    AppLog log;
    log.attach(p.appLogWriter(), {});
    for (int i = 0; i < 30; ++i) log.add(AppLogKind::Load, QStringLiteral("catalogue part %1 failed: status 503").arg(i), std::nullopt, "list_bg");
    done(p.setBrand(QStringLiteral("acme"), QString(8000, QLatin1Char('b')), QString(88, QLatin1Char('s'))));
}

struct Startup {
    double openMs = 0;   // the store read into memory
    double totalMs = 0;  // and the first read of every record
};

Startup startupRead(const QString &path) {
    QElapsedTimer t;
    t.start();
    auto prefs = AppPrefs::open(nullptr, path);
    const double openMs = double(t.nsecsElapsed()) / 1e6;
    prefs->setListKey(kList);
    AppLog log;
    log.attach(prefs->appLogWriter(), prefs->appLogQueue());
    qint64 sink = prefs->profiles().size() + prefs->history().size() + prefs->recentsLive().size();
    sink += prefs->favorites(QStringLiteral("live")).size() + prefs->hiddenCategories(QStringLiteral("movie")).size();
    sink += prefs->realDurationMs(QStringLiteral("200001"));
    sink += prefs->episodeMark(QStringLiteral("700000"), QStringLiteral("900000")).has_value();
    sink += prefs->qualityChoices().size() + prefs->msgSeen().size() + prefs->lang().size();
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (sink < 0) std::printf("%lld\n", static_cast<long long>(sink));
    return {openMs, ms};
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;

    {
        auto prefs = AppPrefs::open(nullptr, dir.filePath("write.sqlite"));
        prefs->setListKey(kList);
        for (int i = 0; i < 20; ++i) done(prefs->saveHistory(entry(i)));
        for (int e = 0; e < 2000; ++e) done(prefs->saveEpisodeMark("s0", QString::number(e), false, 2700000, 1200000));
        std::vector<double> times;
        for (int i = 0; i < 300; ++i) {
            QElapsedTimer t;
            t.start();
            done(prefs->saveHistory(entry(i % 40)));
            done(prefs->saveEpisodeMark("s0", QString::number(i * 7 % 2000), false, 2700000, 1300000 + i));
            times.push_back(double(t.nsecsElapsed()) / 1e6);
        }
        std::printf("bench prefs_write_ms: %.3f ms\n", median(times));
        std::printf("bench prefs_write_max_ms: %.3f ms\n", *std::max_element(times.begin(), times.end()));
    }

    auto startup = [&](const QString &name, int series, int perSeries) {
        const QString path = dir.filePath(name);
        {
            auto prefs = AppPrefs::open(nullptr, path);
            fill(*prefs, series, perSeries);
        }
        std::vector<double> open, total;
        for (int i = 0; i < 5; ++i) {
            const Startup s = startupRead(path);
            open.push_back(s.openMs);
            total.push_back(s.totalMs);
        }
        return Startup{median(open), median(total)};
    };
    // 2,000 marks spread over the 200 series the marks may hold.
    const Startup usual = startup("startup.sqlite", 200, 10);
    std::printf("bench prefs_startup_read_ms: %.3f ms\n", usual.totalMs);
    std::printf("bench prefs_startup_open_ms: %.3f ms\n", usual.openMs);
    std::fflush(stdout);
    // Every series at 2,000 marks (400,000 marks, about 12 MB of JSON).
    const Startup full = startup("full.sqlite", 200, 2000);
    std::printf("bench prefs_startup_read_max_marks_ms: %.3f ms\n", full.totalMs);
    std::printf("bench prefs_startup_open_max_marks_ms: %.3f ms\n", full.openMs);
    return 0;
}
