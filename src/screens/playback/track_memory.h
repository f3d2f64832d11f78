#pragma once
// What a reopen or a retry carries over to the new stream: the chosen audio,
// subtitle and video tracks, the volume and the normal speed. Each track is
// put back once, as soon as the new stream lists a match for it.

#include "player/tracks.h"

#include <QList>

#include <memory>
#include <optional>

class Player;
struct PlayerState;

// The real tracks of a list: the "auto" and "no" pseudo-tracks are in every list.
template <class T> QList<T> realTracks(const QList<T> &tracks) {
    QList<T> real;
    for (const auto &t : tracks)
        if (!isPseudoTrackId(t.id)) real << t;
    return real;
}

class TrackMemory {
public:
    // Keeps the player's present choice for the next stream.
    void remember(const PlayerState &state);
    // A new request: nothing is carried over.
    void forget();
    // A new stream of the same request: every kept track is to be put back again.
    void rearm() { m_audioBack = m_subtitleBack = m_videoBack = false; }
    // Puts back each kept track the player's lists now match, once each.
    void restore(const std::shared_ptr<Player> &player);

    bool holdsTracks() const { return m_track.has_value(); }
    const std::optional<double> &volume() const { return m_volume; }
    bool resetsRate() const { return m_rate.has_value(); }

    // The track among `tracks` that stands for `wanted`: a pseudo-track stands
    // for itself; else of those with the same title and language (where
    // `wanted` has them) the one with its id, or the only one.
    template <class T> static std::optional<T> match(const T &wanted, const QList<T> &tracks) {
        if (isPseudoTrackId(wanted.id)) return wanted;
        QList<T> candidates;
        for (const auto &t : tracks) {
            if (!wanted.title.isEmpty() && t.title != wanted.title) continue;
            if (!wanted.language.isEmpty() && t.language != wanted.language) continue;
            candidates << t;
        }
        for (const auto &t : candidates)
            if (t.id == wanted.id) return t;
        if (candidates.size() == 1) return candidates.first();
        return std::nullopt;
    }
    // A video track: the same id, else (ids may differ on the new stream) the same picture size.
    static std::optional<VideoTrack> match(const VideoTrack &wanted, const QList<VideoTrack> &tracks);

private:
    std::optional<Track> m_track;
    std::optional<double> m_volume;
    std::optional<double> m_rate;
    bool m_audioBack = false;
    bool m_subtitleBack = false;
    bool m_videoBack = false;
};
