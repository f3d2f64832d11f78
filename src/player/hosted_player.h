#pragma once
// The base of the back ends whose player lives on the host's side (the
// television's AVPlay, Android's native player): operations go out as named
// commands with a map of entries, and the player's events come back as maps
// with a "type". Both hosts report state, tracks, subtitles, errors and the
// end of the stream in the same form, applied here; how a picture size is
// read, which tracks come on top and the error text's prefix stay each back
// end's own.

#include "player/platform_player.h"

#include <QVariantMap>

#include <optional>

class HostedPlayer : public PlatformPlayer {
    Q_OBJECT
public:
    // Sends a command; whether it still counts when answered. How a failure is
    // told is the back end's own.
    virtual QCoro::Task<bool> command(QString name, QVariantMap entries = QVariantMap()) = 0;
    bool released() const { return m_released; }

    // "play", "pause" and "rate" {rate}; the state takes the rate once the command counts.
    QCoro::Task<> play() override;
    QCoro::Task<> pause() override;
    QCoro::Task<> setRate(double rate) override;
    // "volume" {volume} as given; once it counts the state keeps it within 0..100.
    QCoro::Task<> setVolume(double volume) override;

protected:
    // The state of a new media, or of none: what belongs to the player, volume and rate, stays.
    void restartState(const Playlist &playlist = Playlist(), bool playing = false);
    // A "state" event: position and duration in ms (clamped to ten years) and
    // playing and buffering, each when present; the picture size as the back end
    // read it (none keeps it). All six go to their streams.
    void applyState(const QVariantMap &event, std::optional<int> width, std::optional<int> height);
    // A "tracks" event's lists: audio "auto", "no" and the entries of "audio";
    // subtitles "no" and those of "subtitle"; video "auto" alone.
    static Tracks tracksOf(const QVariantMap &event);
    void setTracks(const Tracks &tracks);
    // A "subtitle" event: its "lines".
    void applySubtitle(const QVariantMap &event);
    // A "complete" event: completed, neither playing nor buffering.
    void applyComplete();
    // An "error" event: neither playing nor buffering; the error stream gets
    // `prefix` and the event's message (see safeNativeMessage).
    void applyError(const QVariantMap &event, const QString &prefix);
    bool m_released = false;
};

// The message when it is 1 to 100 letters a-z or A-Z, digits, "_", ":", " " or
// "-", else "playback_error".
QString safeNativeMessage(const QString &message);
