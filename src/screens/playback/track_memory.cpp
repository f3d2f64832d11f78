/*
 * Keeps a copy of the chosen tracks and puts them back through restore, which can be called
 * repeatedly while the new stream's lists fill. A flag per track kind stops later calls from
 * overriding a choice made since, until rearm lowers it.
 */
#include "screens/playback/track_memory.h"

#include "base/tasks.h"
#include "player/player.h"

namespace {
const QString kPlace = QStringLiteral("player");
}

void TrackMemory::remember(const PlayerState &state) {
    m_track = state.track;
    m_volume = state.volume;
    m_rate = 1.0;
}

void TrackMemory::forget() {
    m_track.reset();
    m_volume.reset();
    m_rate.reset();
}

std::optional<VideoTrack> TrackMemory::match(const VideoTrack &wanted, const QList<VideoTrack> &tracks) {
    if (isPseudoTrackId(wanted.id)) return wanted;
    for (const auto &t : tracks)
        if (t.id == wanted.id) return t;
    // Without both dimensions there is no fallback. A kept 1920x1080 track whose id is gone takes
    // the first real 1920x1080 track listed.
    if (wanted.width && wanted.height)
        for (const auto &t : tracks)
            if (!isPseudoTrackId(t.id) && t.width == wanted.width && t.height == wanted.height) return t;
    return std::nullopt;
}

void TrackMemory::restore(const std::shared_ptr<Player> &player) {
    if (!m_track || !player) return;
    const Tracks &tracks = player->state().tracks;
    if (!m_audioBack) {
        // A kept pseudo-track matches even an empty list, so it is put back on the first call.
        if (const auto found = match(m_track->audio, realTracks(tracks.audio))) {
            m_audioBack = true;
            runDetached(player->setAudioTrack(*found), kPlace);
        }
    }
    if (!m_subtitleBack) {
        if (const auto found = match(m_track->subtitle, realTracks(tracks.subtitle))) {
            m_subtitleBack = true;
            runDetached(player->setSubtitleTrack(*found), kPlace);
        }
    }
    if (!m_videoBack) {
        if (const auto found = match(m_track->video, tracks.video)) {
            m_videoBack = true;
            runDetached(player->setVideoTrack(*found), kPlace);
        }
    }
}
