#include "session/episode_requests.h"

#include "prefs/app_prefs.h"
#include "provider/details.h"
#include "provider/titles.h"
#include "provider/xtream_client.h"

namespace {
QString episodeLabel(const Episode &e) {
    QStringList parts;
    parts << QStringLiteral("T%1:E%2").arg(e.season).arg(e.number);
    if (!e.title.trimmed().isEmpty()) parts << e.title.trimmed();
    return parts.join(QStringLiteral(" · "));
}
} // namespace

std::optional<PlayRequest> episodeRequest(const EpisodeSeries &series, int season, int index,
                                          std::optional<qint64> startMs, bool ask) {
    if (!series.client || !series.info) return std::nullopt;
    const auto &seasons = series.info->seasons;
    if (season < 0 || season >= seasons.size()) return std::nullopt;
    const auto &episodes = seasons[season].episodes;
    if (index < 0 || index >= episodes.size()) return std::nullopt;
    const Episode &e = episodes[index];
    qint64 posMs = 0;
    if (startMs) {
        posMs = *startMs;
    } else if (series.prefs) {
        const auto mark = series.prefs->episodeMark(series.seriesId, e.id);
        posMs = mark && mark->resumable() ? mark->posMs : 0;
    }
    const QString url = series.client->episodeUrl(e.id, e.containerExt.isEmpty() ? QStringLiteral("mp4") : e.containerExt);
    PlayRequest::Next next = [series, season, index] { return nextOf(series, season, index); };
    return PlayRequest(QStringLiteral("episode"), e.id, splitYear(series.name).first, url, episodeLabel(e),
                       e.image.isEmpty() ? series.cover : e.image, posMs, series.seriesId, ask, std::move(next));
}

std::optional<PlayRequest> nextOf(const EpisodeSeries &series, int season, int index) {
    if (!series.client || !series.info) return std::nullopt;
    const auto &seasons = series.info->seasons;
    if (season < 0 || season >= seasons.size()) return std::nullopt;
    if (index + 1 < seasons[season].episodes.size()) return episodeRequest(series, season, index + 1, std::nullopt, false);
    for (int s = season + 1; s < seasons.size(); ++s)
        if (!seasons[s].episodes.isEmpty()) return episodeRequest(series, s, 0, std::nullopt, false);
    return std::nullopt;
}
