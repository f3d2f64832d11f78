#pragma once
// The full-screen player for movies, episodes and catch-up programmes: the
// state object behind PlayerScreen.qml. It owns the screen's player and makes
// every decision (resume prompt, opening and the warm hand-over, watchdogs,
// reopen and retry, saving, track memory, controls, keys, seeking, tracks,
// fit, next episode); the view only draws it and forwards input.
//
// The view answers what only a window can do through signals: a focus
// request by node label ("player", "play", "retry", "bar"), a toast, the
// resume prompt (answered with answerResume), and leaving (popRequested). The
// tracks sheet is a sheet route of the dialog service. Without a window the
// state runs on the fake engine, the fake clock and the fake dialogs.

#include "base/clock.h"
#include "base/latch.h"
#include "player/player.h"
#include "player/playback_tuning.h"
#include "player/screen_awake.h"
#include "player/stream_keeper.h"
#include "player/tracks.h"
#include "player/video_output.h"
#include "player/video_mode.h"
#include "prefs/watch_history.h"
#include "provider/transport_retry.h"
#include "screens/playback/player_phone_controls.h"
#include "screens/playback/progress_saver.h"
#include "screens/playback/resume_prompt.h"
#include "screens/playback/track_memory.h"
#include "session/play_request.h"
#include "ui/kit/video_screens.h"

#include <QMarginsF>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

// The tracks sheet's content (a sheet route of the dialog service).
inline constexpr const char *kTrackSheetQml = "qrc:/Quno/Screens/Playback/TrackSheet.qml";

class AppLog;
class AppPrefs;
struct WarmVod;

// What the screen needs of the session. Without preferences nothing is saved
// and no resume point is found (as without a session).
struct PlayerScreenEnv {
    AppPrefs *prefs = nullptr;
    AppLog *log = nullptr;
    // The session notifies its listeners (the screens below show new progress).
    std::function<void()> notify;
    bool tv = false;
    // The connectivity probe: true online, false offline, none when not known.
    std::function<QCoro::Task<std::optional<bool>>()> online;
    // Whether the application state notices of the Qt application are followed.
    bool followApplication = true;
};

class PlayerScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by openPlayer")
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(double positionMs READ shownPositionMs NOTIFY changed)
    Q_PROPERTY(double durationMs READ durationMs NOTIFY changed)
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(bool playing READ playing NOTIFY changed)
    Q_PROPERTY(bool buffering READ buffering NOTIFY changed)
    Q_PROPERTY(bool osd READ osd NOTIFY changed)
    Q_PROPERTY(bool hasError READ hasError NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString errorHint READ errorHint NOTIFY changed)
    Q_PROPERTY(int fit READ fitValue NOTIFY changed)
    Q_PROPERTY(int nextLeft READ nextLeftValue NOTIFY changed)
    Q_PROPERTY(QString nextTitle READ nextTitle NOTIFY changed)
    Q_PROPERTY(bool hasNextLookup READ hasNextLookup NOTIFY changed)
    Q_PROPERTY(bool sheetOpen READ sheetOpen NOTIFY changed)
    Q_PROPERTY(bool asking READ asking NOTIFY changed)
    Q_PROPERTY(bool resolutionPill READ resolutionPill NOTIFY changed)
    Q_PROPERTY(QString resolutionText READ resolutionText NOTIFY changed)
    Q_PROPERTY(bool tv READ tv CONSTANT)
    Q_PROPERTY(VideoOutput *videoOutput READ videoOutput NOTIFY changed)
    Q_PROPERTY(StreamKeeper *keeper READ keeper CONSTANT)
    Q_PROPERTY(bool routeCurrent READ routeCurrent WRITE setRouteCurrent NOTIFY routeCurrentChanged)
    Q_PROPERTY(PlayerPhoneControls *phone READ phone CONSTANT)

public:
    static constexpr qint64 kOpenTimeoutMs = 30000;
    static constexpr qint64 kErrorGraceMs = 4000;
    static constexpr qint64 kStallMs = 20000;
    static constexpr int kMaxReopens = 2;
    static constexpr qint64 kMinLeftMs = 15000;
    static constexpr qint64 kStableMs = 30000;
    static constexpr qint64 kLimitWaitMs = 2000;
    static constexpr qint64 kStatusTimeoutMs = 6000;
    static constexpr qint64 kWarmReadyMs = 8000;
    static constexpr qint64 kSlowCheckMs = 30000;
    static constexpr qint64 kSaveEveryMs = 10000;
    static constexpr qint64 kOsdHideMs = 5000;
    static constexpr qint64 kSeekDelayMs = 650;
    static constexpr qint64 kEndMarginMs = 2000;

    PlayerScreenState(PlayRequest request, PlayerScreenEnv env, QObject *parent = nullptr);
    ~PlayerScreenState() override;

    // The screen is first shown: takes or makes the player, subscribes, and
    // starts after the next frame.
    Q_INVOKABLE void setUp();
    // The screen goes away: saves when leaving has not, releases everything.
    Q_INVOKABLE void dispose();

    // ---- what the view reads ----
    const PlayRequest &request() const { return m_req; }
    QString title() const { return m_req.title(); }
    QString subtitle() const { return m_req.subtitle(); }
    qint64 positionMs() const { return m_position; }
    // The pending seek target, else the position.
    double shownPositionMs() const { return double(m_seekTo.value_or(m_position)); }
    double durationMs() const { return double(m_dur); }
    double progress() const;
    bool ready() const { return m_ready; }
    bool playing() const { return m_playing; }
    bool buffering() const { return m_buffering; }
    bool osd() const { return m_osd; }
    bool hasError() const { return m_error.has_value(); }
    QString errorText() const { return m_error.value_or(QString()); }
    QString errorHint() const { return m_errorHint.value_or(QString()); }
    VideoFit fit() const { return m_fit; }
    int fitValue() const { return int(m_fit); }
    // Whole seconds the next-episode card shows, or none when no card shows.
    std::optional<int> nextLeft() const;
    int nextLeftValue() const { return nextLeft().value_or(-1); }
    QString nextTitle() const;
    const std::optional<PlayRequest> &nextRequest() const { return m_next; }
    bool hasNextLookup() const { return bool(m_req.next()); }
    bool sheetOpen() const { return m_sheetOpen; }
    bool asking() const { return m_asking; }
    bool resolutionPill() const;
    QString resolutionText() const;
    // Where the subtitles sit: clear of the controls on a phone in portrait,
    // inside the picture's middle and above its foot elsewhere.
    Q_INVOKABLE QMarginsF subtitleInset(bool phonePortrait, bool controlsShown) const;
    bool tv() const { return m_tv; }
    VideoOutput *videoOutput() const { return m_keeper->videoOutput(); }
    StreamKeeper *keeper() const { return m_keeper; }
    bool routeCurrent() const { return m_routeCurrent; }
    void setRouteCurrent(bool current);

    bool failed() const { return m_failed; }
    bool wantPlay() const { return m_wantPlay; }
    bool late() const { return m_late; }
    int reopens() const { return m_reopens; }
    int generation() const { return m_gen; }
    qint64 lastPosMs() const { return m_lastPos; }
    std::optional<qint64> seekTarget() const { return m_seekTo; }
    bool limited() const { return m_limited; }
    bool nextDeclined() const { return m_nextDeclined; }
    bool disposed() const { return m_gone; }
    const std::shared_ptr<Player> &player() const { return m_p; }

    // ---- input from the view ----
    // A key press (or repeat) that the focused control declined; true when used.
    // `onScreenNode`: the screen's own node holds the focus.
    Q_INVOKABLE bool onKey(int key, bool onScreenNode);
    Q_INVOKABLE void handleBack();
    Q_INVOKABLE void tap();
    Q_INVOKABLE void togglePlay();
    Q_INVOKABLE void nudge(int seconds, bool withOsd = true);
    Q_INVOKABLE void scrub(double fraction);
    Q_INVOKABLE void scrubEnd();
    // "audio", "subtitles" or "resolution".
    Q_INVOKABLE void openTracks(const QString &which);
    Q_INVOKABLE void cycleFit();
    // The phone gestures' pinch: outwards zooms, inwards shows the whole picture.
    Q_INVOKABLE void pinch(bool zoomIn);
    // Full screen, picture in picture and the levels the phone gestures change.
    PlayerPhoneControls *phone() const { return m_phone; }
    Q_INVOKABLE void watchNext();
    Q_INVOKABLE void declineNext();
    // The controls' next button and the track-next key.
    Q_INVOKABLE void skipToNext() { goNext(false); }
    Q_INVOKABLE void manualRetry();
    Q_INVOKABLE void showControls() { showOsd(); }
    Q_INVOKABLE void hideControls() { hideOsd(); }
    Q_INVOKABLE void leaveScreen() { leave(); }
    // 1 continue, 0 start over, -1 dismissed.
    Q_INVOKABLE void answerResume(int answer);

    // The application's lifecycle (followed from the Qt application unless the env says not).
    void appBackground();
    void appResumed();

    // Labels of the track sheet's heading and the track names.
    static QString trackName(const QString &title, const QString &language, int index);

signals:
    void changed();
    void routeCurrentChanged();
    void focusRequested(const QString &node);
    void toastRequested(const QString &title, const QString &text);
    // {poster, title, line, progress, stoppedAt, resumeLabel, startOverLabel, heading}
    void resumePromptRequested(const QVariantMap &prompt);
    // The prompt was dismissed by Back.
    void overlayClosed();
    void popRequested();

private:
    bool currentFor(int g) const;
    void rebuild() { emit changed(); }
    void log(const QString &text);
    void toast(const QString &title, const QString &text = {});
    void focusLater(const QString &node, std::function<bool()> still);
    void updateAwake();

    QCoro::Task<> start();
    QCoro::Task<std::optional<bool>> askResume(WatchEntry entry);
    QCoro::Task<> open(qint64 startMs, bool late = false);
    QCoro::Task<bool> adoptWarm(std::shared_ptr<WarmVod> warm, qint64 startMs);
    void markReady();
    void leave();

    // Player events.
    void onTracks();
    void onPosition(qint64 ms);
    void onDuration(qint64 ms);
    void onPlaying(bool playing);
    void onBuffering(bool buffering);
    void onStarted();
    void onError(const QString &text, bool final);
    void onCompleted(bool completed);

    // Watchdogs, reopen and retry.
    void armPlaybackWatchdogs();
    void onStall(bool cut = false);
    QCoro::Task<> stallProbe(int g, quint64 stallSeq, bool cut);
    bool canReopen() const;
    void reopen();
    void fail(const QString &kind);
    QCoro::Task<> failFlow(int g, QString kind, bool stoppedByHttp);
    QCoro::Task<> askLimit(int g, QString url, std::shared_ptr<Latch> done);
    void waitForTransport();
    QCoro::Task<> retryProbe(int g);
    bool retryAllowed(int g) const;
    qint64 retryStartMs() const { return m_lastPos > 0 ? m_lastPos : m_openAtMs; }
    void trackStability();

    // Controls.
    void showOsd(const QString &focus = {});
    void armOsd();
    void hideOsd();
    void setIntent(bool want);
    bool playingNow() const;
    void startSeek(qint64 delayMs, bool withOsd);
    QCoro::Task<> seekNow(qint64 target, bool withOsd);
    QCoro::Task<> tracksSheet(QString which);

    // Next episode.
    void goNext(bool done);
    void finished();

    // Saving and track memory.
    bool saveNow(bool done = false);
    void save(bool done = false, bool notify = false);
    void rememberPlayback();
    void restoreTracks();

public:
    static std::optional<AudioTrack> trackMatch(const AudioTrack &wanted, const QList<AudioTrack> &tracks) {
        return TrackMemory::match(wanted, tracks);
    }
    static std::optional<SubtitleTrack> trackMatch(const SubtitleTrack &wanted, const QList<SubtitleTrack> &tracks) {
        return TrackMemory::match(wanted, tracks);
    }

private:
    PlayerScreenEnv m_env;
    PlayRequest m_req;
    std::shared_ptr<WarmVod> m_warm;
    StreamKeeper *m_keeper;
    // The keeper's player, while the screen lives.
    std::shared_ptr<Player> m_p;
    QList<QMetaObject::Connection> m_subs;
    qint64 m_dur = 0;
    qint64 m_position = 0;
    std::optional<qint64> m_seekTo;
    bool m_playing = false;
    bool m_buffering = true;
    bool m_osd = true;
    bool m_ready = false;
    bool m_asking = false;
    bool m_leaving = false;
    std::optional<PlayRequest> m_next;
    bool m_nextDeclined = false;
    bool m_sheetOpen = false;
    std::optional<QString> m_error;
    bool m_failed = false;
    bool m_background = false;
    VideoFit m_fit = VideoFit::Original;
    std::optional<QString> m_errorHint;
    int m_gen = 0;
    QString m_lastError;
    Timer m_osdTimer;
    Timer m_saveTimer;
    Timer m_seekTimer;
    Timer m_openTimer;
    Timer m_stallTimer;
    quint64 m_stallSeq = 0;
    Timer m_errorTimer;
    Timer m_slowTimer;
    Timer m_stableTimer;
    int m_reopens = 0;
    qint64 m_lastPos = 0;
    bool m_reopening = false;
    qint64 m_openAtMs = 0;
    TransportRetry m_retry;
    bool m_limited = false;
    bool m_limitAsked = false;
    std::shared_ptr<Latch> m_limitCheck;
    bool m_wantPlay = true;
    bool m_late = false;
    TrackMemory m_kept;
    ProgressSaver m_saver;
    bool m_tv = false;
    bool m_osdOnResume = false;
    bool m_saved = false;
    bool m_setUp = false;
    bool m_gone = false;
    bool m_routeCurrent = true;
    std::shared_ptr<ResumeAsk> m_resumeAsk;
    PlayerPhoneControls *m_phone;
    std::optional<VideoScreenLease> m_videoScreen;
    ScreenAwakeLease m_awake;
};
