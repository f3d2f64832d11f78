/*
 * Turns the pushes of a back end into Qt signals. Streams that filter repeats go through the
 * private push template, which compares with the stored value, stores the new one and emits; the
 * others emit directly and check only m_closed. resetTo empties the stored values when a media
 * changes, and close ends delivery for good, since nothing here sets the flag back.
 */
#pragma once
// The event streams screens listen to. Every stream but video params and error
// drops a value equal to the one it delivered before; those two deliver every
// value. Nothing is delivered once the streams are closed.

#include "player/player_types.h"

#include <QObject>

#include <optional>

class PlayerStream : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The slot and the signal passed here must belong together: a mixed-up pair of the same type,
    // such as playing and completed, would still compile but filter against the wrong stream.
    void pushPlaylist(const Playlist &v) { push(m_playlist, v, &PlayerStream::playlist); }
    void pushPlaying(bool v) { push(m_playing, v, &PlayerStream::playing); }
    void pushCompleted(bool v) { push(m_completed, v, &PlayerStream::completed); }
    void pushPosition(qint64 ms) { push(m_position, ms, &PlayerStream::position); }
    void pushDuration(qint64 ms) { push(m_duration, ms, &PlayerStream::duration); }
    void pushVolume(double v) { push(m_volume, v, &PlayerStream::volume); }
    void pushBuffering(bool v) { push(m_buffering, v, &PlayerStream::buffering); }
    void pushBuffer(qint64 ms) { push(m_buffer, ms, &PlayerStream::buffer); }
    void pushVideoParams(const VideoParams &v) {
        if (!m_closed) emit videoParams(v);
    }
    void pushTrack(const Track &v) { push(m_track, v, &PlayerStream::track); }
    void pushTracks(const Tracks &v) { push(m_tracks, v, &PlayerStream::tracks); }
    void pushWidth(std::optional<int> v) { push(m_width, v, &PlayerStream::width); }
    void pushHeight(std::optional<int> v) { push(m_height, v, &PlayerStream::height); }
    void pushSubtitle(const QStringList &v) { push(m_subtitle, v, &PlayerStream::subtitle); }
    void pushError(const QString &text) {
        if (!m_closed) emit error(text);
    }
    // Sources nothing in the app listens to; delivered as they come.
    void pushRate(double v) { if (!m_closed) emit rate(v); }
    void pushPitch(double v) { if (!m_closed) emit pitch(v); }
    void pushBufferingPercentage(double v) { if (!m_closed) emit bufferingPercentage(v); }
    void pushAudioParams(const AudioParams &v) { if (!m_closed) emit audioParams(v); }
    void pushAudioBitrate(std::optional<double> v) { if (!m_closed) emit audioBitrate(v); }
    void pushAudioDevice(const AudioDevice &v) { if (!m_closed) emit audioDevice(v); }
    void pushAudioDevices(const QList<AudioDevice> &v) { if (!m_closed) emit audioDevices(v); }
    void pushLog(const QString &v) { if (!m_closed) emit log(v); }

    // A new media (or none): forgets what was delivered and delivers the whole state.
    void resetTo(const PlayerState &s);
    // Only sets a flag: connections stay in place and later pushes return silently.
    // PlatformPlayer::dispose calls this before the release hooks, so whatever a hook pushes is no
    // longer heard.
    void close() { m_closed = true; }
    bool closed() const { return m_closed; }

signals:
    void playlist(const Playlist &value);
    void playing(bool value);
    void completed(bool value);
    void position(qint64 ms);
    void duration(qint64 ms);
    void volume(double value);
    void buffering(bool value);
    void buffer(qint64 ms);
    void videoParams(const VideoParams &value);
    void track(const Track &value);
    void tracks(const Tracks &value);
    void width(std::optional<int> value);
    void height(std::optional<int> value);
    void subtitle(const QStringList &lines);
    void error(const QString &text);
    void rate(double value);
    void pitch(double value);
    void bufferingPercentage(double value);
    void audioParams(const AudioParams &value);
    void audioBitrate(std::optional<double> value);
    void audioDevice(const AudioDevice &value);
    void audioDevices(const QList<AudioDevice> &value);
    void log(const QString &text);

private:
    // T comes from both the slot and the value, so the two must have exactly matching types; the
    // signal is a member pointer called on this object.
    template <typename T, typename Signal>
    void push(std::optional<T> &last, const T &v, Signal signal) {
        if (m_closed) return;
        if (last && *last == v) return;
        // Stored before the signal goes out: a directly connected listener that pushes the same
        // value again is then stopped by the comparison above instead of recursing.
        last = v;
        emit(this->*signal)(v);
    }

    bool m_closed = false;
    // Each slot is empty until its first delivery, so a first value is emitted even when it is
    // false, 0 or an empty list.
    std::optional<Playlist> m_playlist;
    std::optional<bool> m_playing, m_completed, m_buffering;
    std::optional<qint64> m_position, m_duration, m_buffer;
    std::optional<double> m_volume;
    std::optional<Track> m_track;
    std::optional<Tracks> m_tracks;
    // The outer optional tells whether anything was delivered, the inner one whether a size
    // exists. A first push of nullopt is therefore emitted and a second one dropped.
    std::optional<std::optional<int>> m_width, m_height;
    std::optional<QStringList> m_subtitle;
};
