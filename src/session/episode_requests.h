#pragma once
// The play requests of a series' episodes as the series page builds them, and
// the lookup of the episode after one: the next episode of the same season,
// else the first episode of the first later season that has any. No network
// request; a lookup may be called any number of times.

#include "session/play_request.h"

#include "prefs/watch_history.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

class AppPrefs;
class SeriesInfo;
class XtreamClient;

struct EpisodeSeries {
    std::shared_ptr<const XtreamClient> client;
    std::shared_ptr<const SeriesInfo> info;
    QString seriesId;
    QString name;   // the catalogue name (its year is left out of the title)
    QString cover;
    // For the episodes' marks; must outlive the requests (the session's preferences do).
    const AppPrefs *prefs = nullptr;
};

// The position (season, episode) of the episode after (season, episode) given
// the episode count of every season: the next one of the same season, else the
// first of the first later season that has any; none after the last one or for
// a season that is not in the list.
std::optional<std::pair<int, int>> nextEpisodeAt(const QList<int> &counts, int season, int episode);

// "T2:E5": the season's number and the episode's.
QString episodeLabel(int seasonNumber, int episodeNumber);

// The episode's stored mark, else one made from its history entry (not
// watched); none without either.
std::optional<EpisodeMark> episodeMarkOf(const AppPrefs &prefs, const QString &seriesId, const QString &episodeId);

// Where the series page continues: the season and episode positions of the
// series' last history entry and its position, when that episode is still in
// the info.
struct SeriesResume {
    int season = 0;
    int episode = 0;
    qint64 posMs = 0;
};
std::optional<SeriesResume> seriesResume(const AppPrefs &prefs, const QString &seriesId, const SeriesInfo &info);

// The request of the episode at (season position, episode position), or none
// when there is no such episode or no client. Without a start position the
// episode's mark gives it when resumable, else 0.
std::optional<PlayRequest> episodeRequest(const EpisodeSeries &series, int season, int index,
                                          std::optional<qint64> startMs, bool ask);

// The request of the episode after (season, index), with ask off; none after
// the last episode, or without the detail reply or the client.
std::optional<PlayRequest> nextOf(const EpisodeSeries &series, int season, int index);
