#pragma once
// What both playing screens need of their one player, whatever back end plays:
// making it (or taking a warm one) with its tuning and video output, telling
// when an open has really started, whether an error ends the open at once,
// whether the server refused the stream for good, the Android metrics poll,
// and the diagnostics of the Android picture checks. The screens keep their
// own rules for what a start, an error or a stall means to them.
//
// Start signals: libmpv positions over zero once the open reached the player
// (also the Android back end while it plays through its libmpv fallback), the
// television's video ready, the Android first frame. None counts after stop.

#include "base/clock.h"
#include "base/latch.h"
#include "player/platform_player.h"
#include "player/playback_tuning.h"
#include "player/player.h"
#include "player/video_mode.h"
#include "player/video_output.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

class AppLog;

class StreamKeeper : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject *backEnd READ backEnd NOTIFY playerChanged)
    Q_PROPERTY(VideoOutput *videoOutput READ videoOutput NOTIFY videoOutputChanged)
public:
    static constexpr qint64 kMetricsEveryMs = 60000;

    // `place`: where its log lines are filed ("live", "player").
    StreamKeeper(QString place, AppLog *log, QObject *parent = nullptr);
    ~StreamKeeper() override;

    // A new player from the factory, tuned for `mode` (live or on demand).
    void make(VideoMode mode, bool live);
    // A player prepared elsewhere (already tuned), with its video output if any.
    void take(std::shared_ptr<Player> player, std::shared_ptr<VideoOutput> output);

    const std::shared_ptr<Player> &player() const { return m_p; }
    PlatformPlayer::Kind kind() const;
    // The back end, for the view that shows it.
    QObject *backEnd() const;
    VideoOutput *videoOutput() const { return m_vc.get(); }
    // Set once the tuning is applied (every open waits for it).
    Latch &tuned() { return m_tuned; }
    const PlaybackTuning &tuning() const { return m_tune; }

    // Opens on the player; what the player throws is passed on.
    QCoro::Task<> open(Media media, bool play);
    // A warm player's media counts as opened here.
    void adopted();
    // Stops the player; nothing of the stopped media counts any more.
    QCoro::Task<> stop();
    // Nothing counts any more; disposes of the player in the background.
    void dispose();

    // An error of this back end ends the open at once (no grace): the
    // television, and Android unless it plays through its libmpv fallback.
    bool errorsFinal() const;
    // The Android back end's last failure was HTTP 401, 403 or 410.
    bool refusedByHttp() const;

    // Android only: every 60 s the metrics of the current open, until the next
    // open, stop or stopMetrics. Failed or dropped polls are skipped.
    void pollMetrics(std::function<void(const QVariantMap &)> onMetrics);
    void stopMetrics() { m_metricsTimer.reset(); }
    bool polling() const { return bool(m_metricsTimer); }

    // The picture fit a stored fit starts as: the television has no zoom.
    static VideoFit startFit(VideoFit stored, PlatformPlayer::Kind kind);
    // The fit after `fit` when cycling; the television skips zoom.
    static VideoFit nextFit(VideoFit fit, PlatformPlayer::Kind kind);

signals:
    void playerChanged();
    void videoOutputChanged();
    // The current open shows its picture (may come more than once per open).
    void started();
    // The player reported an error; `final`: see errorsFinal.
    void error(const QString &text, bool final);
    // Android: the native side is healing the picture (already logged).
    void healing(const QString &text);
    // Android: the device can't decode this video (already logged); the screen tells the viewer.
    void unsupportedVideo();

private:
    void subscribe();
    QCoro::Task<> tune();
    QCoro::Task<> pollOnce(int seq, std::function<void(const QVariantMap &)> onMetrics);
    void log(const QString &text);
    bool current() const { return m_active && !m_gone; }

    QString m_place;
    AppLog *m_log;
    std::shared_ptr<Player> m_p;
    PlaybackTuning m_tune;
    std::shared_ptr<VideoOutput> m_vc;
    Latch m_tuned;
    QList<QMetaObject::Connection> m_subs;
    int m_seq = 0;         // raised by every open and stop
    int m_reached = -1;    // the open whose call reached the player
    bool m_active = false; // an open stands (not stopped since)
    bool m_gone = false;
    Timer m_metricsTimer;
};
