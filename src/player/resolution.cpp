/*
 * Reduces a stream's video tracks to one per height for the viewer to pick from, and finds the
 * current choice in that reduced list.
 */
#include "player/resolution.h"

#include <algorithm>

QList<VideoTrack> resolutionsOf(const Tracks &tracks) {
    QList<VideoTrack> kept;
    for (const VideoTrack &t : tracks.video) {
        if (isPseudoTrackId(t.id) || !t.height || *t.height < 1) continue;
        // Tracks without a height were skipped above, so each kept one has a height to
        // dereference, here and in the sort.
        auto same = std::find_if(kept.begin(), kept.end(), [&](const VideoTrack &k) { return *k.height == *t.height; });
        if (same == kept.end()) {
            kept.append(t);
        } else if (t.bitrate.value_or(0) > same->bitrate.value_or(0)) {
            // Of two tracks of one height the richer one stays; on a tie the earlier.
            *same = t;
        }
    }
    std::stable_sort(kept.begin(), kept.end(), [](const VideoTrack &a, const VideoTrack &b) { return *a.height > *b.height; });
    if (kept.size() < 2) return {};
    return kept;
}

std::optional<VideoTrack> fixedResolution(const Track &current, const QList<VideoTrack> &resolutions) {
    const VideoTrack &sel = current.video;
    if (isPseudoTrackId(sel.id)) return std::nullopt;
    for (const VideoTrack &r : resolutions) {
        // The height counts as well as the id because the selected track may have lost its place
        // to a richer one: a chosen 720 track with bitrate 2000 still matches the kept 720 track
        // with 3000.
        if (r.id == sel.id || (sel.height && r.height && *r.height == *sel.height)) return r;
    }
    return std::nullopt;
}

QString resolutionLabel(const VideoTrack &track) {
    return QString::number(track.height.value_or(0)) + QLatin1Char('p');
}
