#pragma once
// What an episode card or line shows of one episode and its saved mark.

#include "prefs/watch_history.h"
#include "provider/details.h"

#include <QString>

#include <optional>

struct EpisodeDisplay {
    QString duration;  // measured length, else the info's minutes, else ""
    QString left;      // "25 min left" while resumable, else ""
    QString title;     // the episode's title, else "Episode {n}"
    QString meta;      // duration and time left joined with " · "
    QString image;     // the episode's image, else the fallback
    std::optional<double> progress;  // while resumable
    bool resumable = false;
    bool watched = false;
};

EpisodeDisplay episodeDisplay(const Episode &episode, const std::optional<EpisodeMark> &mark,
                              const QString &fallbackImage);
// "EP 07", "EP 123".
QString episodeBadge(int number);
