#pragma once
// The per-list, per-profile records that let the viewer continue watching: the
// watch history (newest first, at most 20), episode marks and measured movie
// durations. AppPrefs reads and writes them; these are the records and their JSON.

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

struct WatchEntry {
    QString kind;      // "movie" or "episode"
    QString id;        // stream id of the movie or the episode
    QString seriesId;  // empty for a movie
    QString title;
    QString subtitle;
    QString img;
    qint64 posMs = 0;
    qint64 durMs = 0;  // 0 when unknown
    qint64 ts = 0;     // ms since 1970 when saved

    // posMs / durMs clamped to 0..1; 0 without a duration.
    double progress() const;
    bool isEpisode() const { return kind == QLatin1String("episode"); }

    // Keys in field order: "kind", "id", "series_id", "title", "subtitle", "img",
    // "pos_ms", "dur_ms", "ts".
    nlohmann::ordered_json toJson() const;
    // Lenient: texts as their text form, numbers truncated, absent members empty or 0.
    static std::optional<WatchEntry> fromJson(const nlohmann::ordered_json &value);

    bool operator==(const WatchEntry &) const = default;
};

struct EpisodeMark {
    qint64 posMs = 0;
    qint64 durMs = 0;
    bool watched = false;

    double progress() const;
    // Worth offering to resume: past 10 s and short of 90 %.
    bool resumable() const { return posMs > 10000 && durMs > 0 && progress() < 0.9; }

    bool operator==(const EpisodeMark &) const = default;
};

// Limits of the stored records.
constexpr int kHistoryMax = 20;
constexpr int kMarkSeriesMax = 200;
constexpr int kMarkEpisodesMax = 2000;
constexpr int kDurationsMax = 600;
