#pragma once
// The Android back end: a native player in the host application, reached by
// calls on "quno/live" and shown through the native view "quno/live-video".
// Every call carries the native player's id and the sequence number of the
// moment it was asked for; a raise of the number (open, stop, release) drops
// whatever was asked before it, so late calls and replies do no harm. It may
// hand playback to an inner libmpv player (the fallback), which then takes
// seeking and track selection too.
//
// Calls from the native side on "quno/live": "event" with {"id", "seq", "type", ...},
// "seq" that of the open the event belongs to; an older one is dropped:
//   "state" {position, duration, playing, buffering, width, height}
//   "tracks" {audio, subtitle, video: lists of {id, title, language[, height]}}
//   "subtitle" {lines}, "complete", "error" {message, httpStatus}
//   "firstFrame", "noPicture" {value}, "healing" {text}, "unsupportedVideo" {value}

#include "player/method_channel.h"
#include "player/hosted_player.h"

#include "player/video_output.h"

#include <QPointer>

#include <optional>

class Player;

class AndroidMediaPlayer : public HostedPlayer {
    Q_OBJECT
public:
    // Asks the native side for a player ("create"; answers its id). Every call waits for the id.
    static std::shared_ptr<AndroidMediaPlayer> create();
    ~AndroidMediaPlayer() override;

    Kind kind() const override { return Kind::Android; }

    QCoro::Task<> open(Media media, bool play = true) override;
    QCoro::Task<> stop() override;
    QCoro::Task<> play() override;
    QCoro::Task<> pause() override;
    QCoro::Task<> seek(qint64 positionMs) override;
    QCoro::Task<> setVolume(double volume) override;
    QCoro::Task<> setRate(double rate) override;
    QCoro::Task<> setVideoTrack(VideoTrack track) override;
    QCoro::Task<> setAudioTrack(AudioTrack track) override;
    QCoro::Task<> setSubtitleTrack(SubtitleTrack track) override;
    // Release, once; every call completes with the first one's outcome.
    QCoro::Task<> dispose() override;

    // Sends a player command; false when it was dropped or failed. A failure that
    // still matters reaches the error stream as "native_<name>_error".
    QCoro::Task<bool> command(QString name, QVariantMap entries = QVariantMap()) override;
    // Frame, size, rebuffer and stall counts; none after release or when overtaken.
    // A failed call fails.
    QCoro::Task<std::optional<QVariantMap>> metrics();
    // "externalScreenOn"; failures are ignored.
    QCoro::Task<> screen(bool active);

    std::optional<int> nativeId() const { return m_nativeId; }
    std::optional<int> lastHttpStatus() const { return m_httpStatus; }
    int sequence() const { return m_seq; }

    // Hands playback to a libmpv player and shows its video output.
    void adoptFallback(std::shared_ptr<Player> player, VideoOutput *controller);
    Player *fallbackPlayer() const { return m_fallback.get(); }
    VideoOutput *fallbackController() const { return m_fallbackController; }
    const Track &requestedTrack() const { return m_requested; }

    // Process-wide, not tied to a player; failures are ignored.
    static QCoro::Task<> preload(QString url, qint64 startMs);
    static QCoro::Task<> cancelPreload();

signals:
    void nativeIdChanged();
    void fallbackControllerChanged();
    void firstFrame(bool value);
    void noPicture(bool value);
    void healing(const QString &text);
    void unsupportedVideo(bool value);

private:
    friend class AndroidEvents;
    AndroidMediaPlayer();
    QCoro::Task<> createNative();
    QCoro::Task<int> waitNativeId();
    QCoro::Task<> release();
    QCoro::Task<> disposeNative();
    void onEvent(const QVariantMap &event);
    void subscribeFallback();
    // A track choice: remembered, then handed to the fallback player when there
    // is one, else sent as `name` {track}; the selection takes it once that counts.
    template <typename T>
    QCoro::Task<> chooseTrack(QString name, T Track::*kind, QCoro::Task<> (Player::*toFallback)(T), T track);

    MethodChannel m_live{kLiveChannel};
    std::optional<int> m_nativeId;
    std::shared_ptr<Latch> m_created = std::make_shared<Latch>();
    bool m_createFailed = false;
    bool m_subscribed = false;
    std::optional<int> m_httpStatus;
    int m_seq = 0;
    bool m_sourcesClosed = false;
    // An open under way (awaited, at most briefly, on release).
    std::shared_ptr<Latch> m_step;
    bool m_opened = false;           // an open was sent since the last stop
    bool m_firstFrameSeen = false;   // first frame reported for this open
    Track m_requested;
    std::shared_ptr<Player> m_fallback;
    QPointer<VideoOutput> m_fallbackController;
    QList<QMetaObject::Connection> m_subs;
};
