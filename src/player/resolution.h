#pragma once
// Resolutions a stream offers for the viewer to fix, from the player's video tracks.

#include "player/tracks.h"

#include <QList>
#include <QString>

#include <optional>

// One track per height, highest first; empty unless there are at least two.
QList<VideoTrack> resolutionsOf(const Tracks &tracks);
// The offered resolution that is the current choice; none while the engine chooses.
std::optional<VideoTrack> fixedResolution(const Track &current, const QList<VideoTrack> &resolutions);
// "720p".
QString resolutionLabel(const VideoTrack &track);
