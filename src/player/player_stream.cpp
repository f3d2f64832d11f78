/*
 * Restarts the streams for a new media by clearing the remembered values and then pushing the
 * given state, field by field.
 */
#include "player/player_stream.h"

void PlayerStream::resetTo(const PlayerState &s) {
    m_playlist.reset();
    m_playing.reset();
    m_completed.reset();
    m_buffering.reset();
    m_position.reset();
    m_duration.reset();
    m_buffer.reset();
    m_volume.reset();
    m_track.reset();
    m_tracks.reset();
    m_width.reset();
    m_height.reset();
    m_subtitle.reset();
    // Pushing comes after the resets because push drops a value equal to the remembered one; a
    // volume unchanged between two media would otherwise not be announced.
    pushPlaylist(s.playlist);
    pushPlaying(s.playing);
    pushCompleted(s.completed);
    pushPosition(s.positionMs);
    pushDuration(s.durationMs);
    pushVolume(s.volume);
    pushBuffering(s.buffering);
    pushBuffer(s.bufferMs);
    pushVideoParams(s.videoParams);
    pushTrack(s.track);
    pushTracks(s.tracks);
    pushWidth(s.width);
    pushHeight(s.height);
    pushSubtitle(s.subtitle);
}
