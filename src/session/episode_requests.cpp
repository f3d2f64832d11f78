/*
 * Turns a place in a series into a play request and finds the episode after it. episodeRequest
 * checks the client, the info and both indexes, takes the start from the caller or from saved
 * progress, and attaches a callback to nextOf. nextOf looks up the following place and calls
 * episodeRequest again, so requests chain until no episode is left. Places are zero-based list
 * indexes, separate from the season and episode numbers shown in labels.
 */
#include "session/episode_requests.h"

#include "prefs/app_prefs.h"
#include "provider/details.h"
#include "provider/titles.h"
#include "provider/xtream_client.h"

// Empty seasons are skipped: with counts 2, 0, 3, the place after (0, 1) is (2, 0), and after (2,
// 2) there is none.
std::optional<std::pair<int, int>> nextEpisodeAt(const QList<int> &counts, int season, int episode) {
    if (season < 0 || season >= counts.size()) return std::nullopt;
    if (episode + 1 < counts[season]) return std::pair{season, episode + 1};
    for (int s = season + 1; s < counts.size(); ++s)
        if (counts[s] > 0) return std::pair{s, 0};
    return std::nullopt;
}

QString episodeLabel(int seasonNumber, int episodeNumber) {
    return QStringLiteral("T%1:E%2").arg(seasonNumber).arg(episodeNumber);
}

std::optional<EpisodeMark> episodeMarkOf(const AppPrefs &prefs, const QString &seriesId, const QString &episodeId) {
    // The episode's own mark goes before the history, which serves only as a fallback for position
    // and length.
    if (auto mark = prefs.episodeMark(seriesId, episodeId)) return mark;
    if (auto entry = prefs.findHistory(QStringLiteral("episode"), episodeId))
        return EpisodeMark{entry->posMs, entry->durMs, false};
    return std::nullopt;
}

std::optional<SeriesResume> seriesResume(const AppPrefs &prefs, const QString &seriesId, const SeriesInfo &info) {
    const auto entry = prefs.findSeries(seriesId);
    if (!entry) return std::nullopt;
    // The saved entry may name an episode that this info does not contain; then there is nothing
    // to resume.
    const auto at = info.find(entry->id);
    if (!at) return std::nullopt;
    return SeriesResume{at->first, at->second, entry->posMs};
}

std::optional<PlayRequest> episodeRequest(const EpisodeSeries &series, int season, int index,
                                          std::optional<qint64> startMs, bool ask) {
    if (!series.client || !series.info) return std::nullopt;
    const auto &seasons = series.info->seasons;
    if (season < 0 || season >= seasons.size()) return std::nullopt;
    const auto &episodes = seasons[season].episodes;
    if (index < 0 || index >= episodes.size()) return std::nullopt;
    const Episode &e = episodes[index];
    qint64 posMs = 0;
    // A start given by the caller wins, even 0, which plays from the beginning despite saved
    // progress.
    if (startMs) {
        posMs = *startMs;
    } else if (series.prefs) {
        const auto mark = episodeMarkOf(*series.prefs, series.seriesId, e.id);
        posMs = mark && mark->resumable() ? mark->posMs : 0;
    }
    QStringList subtitle{episodeLabel(seasons[season].number, e.number)};
    if (!e.title.trimmed().isEmpty()) subtitle << e.title.trimmed();
    const QString url = series.client->episodeUrl(e.id, e.containerExt.isEmpty() ? QStringLiteral("mp4") : e.containerExt);
    // series is copied into the callback, so it can run after the caller's object is gone. The
    // saved position of the next episode is read only when it runs.
    PlayRequest::Next next = [series, season, index] { return nextOf(series, season, index); };
    return PlayRequest(QStringLiteral("episode"), e.id, splitYear(series.name).first, url, subtitle.join(QStringLiteral(" · ")),
                       e.image.isEmpty() ? series.cover : e.image, posMs, series.seriesId, ask, std::move(next));
}

std::optional<PlayRequest> nextOf(const EpisodeSeries &series, int season, int index) {
    if (!series.client || !series.info) return std::nullopt;
    QList<int> counts;
    for (const Season &s : series.info->seasons) counts << int(s.episodes.size());
    const auto at = nextEpisodeAt(counts, season, index);
    if (!at) return std::nullopt;
    return episodeRequest(series, at->first, at->second, std::nullopt, false);
}
