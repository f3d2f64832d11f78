#pragma once
// Series and movie detail replies, the small per-client cache of movie details, and
// the window in which the player offers the next episode.

#include <QList>
#include <QString>
#include <QCoro/QCoroTask>

#include <nlohmann/json.hpp>

#include <memory>
#include <optional>
#include <utility>

class XtreamClient;

class Episode {
public:
    QString id; // stream id of the episode
    int number = 0;
    int season = 0;
    QString title;
    QString containerExt;
    QString image;
    QString plot;
    int minutes = 0;

    // `index` is the row's position in its list; it numbers rows that carry no number.
    static Episode fromJson(const nlohmann::ordered_json &row, int season, int index);
};

struct Season {
    int number = 0;
    QList<Episode> episodes; // by episode number ascending
};

class SeriesInfo {
public:
    QString plot;
    QString backdrop;
    QString cast;
    QString director;
    QList<Season> seasons; // by number ascending; none without episodes

    // Never fails: an unusable reply gives empty texts and no seasons.
    static SeriesInfo fromJson(const nlohmann::ordered_json &reply);
    // Season position and episode position of the first episode with that id.
    std::optional<std::pair<int, int>> find(const QString &episodeId) const;
};

class MovieInfo {
public:
    QString plot;
    QString genres; // "Drama · Action"
    QString director;
    QString cast;
    int minutes = 0;
    QString year; // four digits or empty
    QString age;
    QString backdrop;
    QString containerExt;

    static MovieInfo fromJson(const nlohmann::ordered_json &reply);
};

// Movie details per provider client, so moving the focus across shelves and grids
// asks once per movie. Up to 160 movies per client, oldest pushed out first; a
// failed request is forgotten so the next load asks again. The cache of a client
// lives as long as the client does.
class MoviePreview {
public:
    static constexpr int kMaxEntries = 160;
    // Fails as the request fails.
    static QCoro::Task<MovieInfo> load(std::shared_ptr<const XtreamClient> client, QString movieId);
    // Entries (pending or finished) held for the client.
    static int cachedCount(const std::shared_ptr<const XtreamClient> &client);
};

// Length in minutes of a detail reply's "info": "h:mm[:ss]" or "duration_secs".
int detailMinutes(const nlohmann::ordered_json &info);

// Seconds left while the next-episode card should show, else none. Times in ms.
std::optional<int> nextUpSecondsLeft(bool hide, bool declined, qint64 durationMs, bool hasNext, qint64 positionMs);
