/*
 * Runs one full-screen playback from set-up to disposal: it opens the stream, watches for start,
 * stall and error, reopens or reports a failure, and turns keys, taps and scrubs into player
 * calls. setUp() connects the player's signals and starts the first open(); the handlers update
 * the fields and call rebuild(), and markReady() divides opening from playing. m_gen numbers the
 * attempts, so a timer or coroutine from an earlier one can tell that it is stale. m_wantPlay is
 * what the viewer wants and m_playing what the player reports; watchdogs and retries work for the
 * first.
 */
#include "screens/playback/player_screen_state.h"

#include "base/app_log.h"
#include "base/platform_info.h"
#include "base/tasks.h"
#include "player/playback.h"
#include "player/resolution.h"
#include "player/video_output.h"
#include "player/vod_warm.h"
#include "prefs/app_prefs.h"
#include "provider/details.h"
#include "provider/stream_status.h"
#include "screens/playback/player_keys.h"
#include "screens/playback/track_sheet_rows.h"
#include "ui/kit/dialog_service.h"
#include "ui/kit/ui_strings.h"

#include <QGuiApplication>

#include <algorithm>

namespace {
const QString kPlace = QStringLiteral("player");

// For the on-demand player: the title and hint by what the connectivity probe said.
QString errorTitle(std::optional<bool> online) {
    // An empty value means that the probe gave no answer, so neither the video nor the connection
    // is blamed.
    if (!online) return ::tr(QStringLiteral("play_error"));
    return ::tr(*online ? QStringLiteral("fl_err_video_off") : QStringLiteral("fl_err_offline"));
}
std::optional<QString> errorHintOf(std::optional<bool> online) {
    if (!online) return std::nullopt;
    return ::tr(*online ? QStringLiteral("fl_err_off_hint") : QStringLiteral("fl_err_offline_hint"));
}

Media mediaOf(const QString &url, qint64 startMs) {
    Media m;
    m.uri = url;
    // A start below 1 ms leaves startMs at the default of Media, so playing from the beginning
    // asks for no position.
    if (startMs >= 1) m.startMs = startMs;
    return m;
}
} // namespace

// The phone controls get a callback and not the player itself, because m_p is filled only in
// setUp() and dropped again in dispose().
PlayerScreenState::PlayerScreenState(PlayRequest request, PlayerScreenEnv env, QObject *parent)
    : QObject(parent), m_env(std::move(env)), m_req(std::move(request)), m_saver(m_env.prefs, m_env.log),
      m_phone(new PlayerPhoneControls(m_env.tv, [this] { return m_p; }, this)) {
    if (!m_env.online) m_env.online = [] { return PlatformInfo::online(); };
    // The latch begins set: a failure that asks for no stream status, such as one after playback
    // started, then has nothing to wait for in failFlow().
    m_limitCheck = std::make_shared<Latch>();
    m_limitCheck->set();
    m_keeper = new StreamKeeper(kPlace, m_env.log, this);
    connect(m_keeper, &StreamKeeper::videoOutputChanged, this, [this] { rebuild(); });
    connect(m_keeper, &StreamKeeper::started, this, &PlayerScreenState::onStarted);
    connect(m_keeper, &StreamKeeper::error, this, &PlayerScreenState::onError);
    connect(m_keeper, &StreamKeeper::unsupportedVideo, this, [this] {
        toast(::tr(QStringLiteral("fl_video_unsupported")), ::tr(QStringLiteral("fl_video_unsupported_hint")));
    });
}

PlayerScreenState::~PlayerScreenState() { dispose(); }

// Whether a timer armed under attempt g may still act. m_late lets it through although an error is
// shown, because a late open leaves the old error on the screen until the stream starts.
bool PlayerScreenState::currentFor(int g) const {
    return !m_gone && m_gen == g && m_wantPlay && !m_background && !m_failed && (!m_error || m_late);
}

void PlayerScreenState::log(const QString &text) {
    if (m_env.log) m_env.log->add(AppLogKind::Player, text, std::nullopt, kPlace);
}

void PlayerScreenState::toast(const QString &title, const QString &text) {
    if (!m_gone) emit toastRequested(title, text);
}

// Asks for the focus after the next frame. The condition `still` is evaluated at that moment and
// not now, so a sheet opened or an error raised in between cancels the request.
void PlayerScreenState::focusLater(const QString &node, std::function<bool()> still) {
    QPointer<PlayerScreenState> self(this);
    Clock::get().afterNextFrame([self, node, still] {
        if (!self || self->m_gone || !still()) return;
        emit self->focusRequested(node);
    }, this);
}

// The value is derived from three fields, so code that changes one of them has to call this again.
// dispose() calls it after setting m_gone, which ends the claim.
void PlayerScreenState::updateAwake() { m_awake.set(!m_gone && m_playing && !m_background); }

void PlayerScreenState::setRouteCurrent(bool current) {
    if (current == m_routeCurrent) return;
    m_routeCurrent = current;
    emit routeCurrentChanged();
}

double PlayerScreenState::progress() const {
    // A duration below 1 ms counts as unknown, which also avoids a division by zero. A pending
    // seek target wins over the position: with 60000 sought in a film of 240000 ms the result is
    // 0.25, even while the player still reports the old place.
    if (m_dur < 1) return 0;
    return std::clamp(double(m_seekTo.value_or(m_position)) / double(m_dur), 0.0, 1.0);
}

// ---------------------------------------------------------------- set-up

void PlayerScreenState::setUp() {
    // A second call, or one after dispose(), must do nothing: it would connect the signals twice
    // and start a second open().
    if (m_setUp || m_gone) return;
    m_setUp = true;
    m_tv = m_env.tv;
    m_phone->setUp();
    connect(m_phone, &PlayerPhoneControls::pipStarted, this, [this] {
        if (m_gone) return;
        m_osdTimer.reset();
        m_osd = false;
        rebuild();
    });
    m_videoScreen.emplace();
    if (m_env.followApplication) {
        if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
            connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
                if (s == Qt::ApplicationSuspended || s == Qt::ApplicationHidden) appBackground();
                else if (s == Qt::ApplicationActive && m_background) appResumed();
            });
        }
    }
    const VideoMode mode = m_env.prefs ? m_env.prefs->videoMode() : VideoMode::Auto;
    // When take() yields a player, the keeper uses it and m_warm stays set for the first open() to
    // adopt; otherwise the keeper makes a new one. m_p is read only after this choice, and the
    // connections below hang on its stream.
    m_warm = VodWarm::take(m_req.url(), mode);
    if (m_warm && m_warm->player) {
        m_keeper->take(m_warm->player, m_warm->controller);
    } else {
        m_warm.reset();
        m_keeper->make(mode, false);
    }
    m_p = m_keeper->player();
    m_fit = StreamKeeper::startFit(m_env.prefs ? m_env.prefs->videoFit() : VideoFit::Original, m_keeper->kind());

    PlayerStream *s = m_p->stream();
    m_subs << connect(s, &PlayerStream::tracks, this, [this](const Tracks &) { onTracks(); });
    m_subs << connect(s, &PlayerStream::track, this, [this](const Track &) { rebuild(); });
    m_subs << connect(s, &PlayerStream::position, this, &PlayerScreenState::onPosition);
    m_subs << connect(s, &PlayerStream::duration, this, &PlayerScreenState::onDuration);
    m_subs << connect(s, &PlayerStream::playing, this, &PlayerScreenState::onPlaying);
    m_subs << connect(s, &PlayerStream::buffering, this, &PlayerScreenState::onBuffering);
    m_subs << connect(s, &PlayerStream::completed, this, &PlayerScreenState::onCompleted);

    m_saveTimer = Clock::get().repeating(kSaveEveryMs, [this] { save(); }, this);
    // Not after the page's first frame: the stream opens while the page is drawn.
    runDetached(start(), kPlace);
}

// The order matters. The generation and the wish go first, so timers and flows stand down; the
// position is saved while m_ready and m_position still hold; only then does m_gone shut the
// handlers. The resume latch is set after m_gone, so that a waiting start() ends and opens
// nothing.
void PlayerScreenState::dispose() {
    if (m_gone) return;
    const bool wasSetUp = m_setUp;
    m_phone->dispose();
    ++m_gen;
    m_wantPlay = false;
    m_retry.cancel();
    m_videoScreen.reset();
    if (wasSetUp && !m_saved && m_env.prefs) {
        if (saveNow() && m_env.notify) {
            // The callback holds a copy of notify and not `this`, because it runs after the next
            // frame, when the screen may already be destroyed.
            auto notify = m_env.notify;
            Clock::get().afterNextFrame([notify] { notify(); });
        }
    }
    m_saved = true;
    m_gone = true;
    for (const auto &c : m_subs) disconnect(c);
    m_subs.clear();
    // The application-state connection is not kept in m_subs, so it is cut here by sender and
    // receiver.
    if (auto *app = QCoreApplication::instance()) disconnect(app, nullptr, this, nullptr);
    m_osdTimer.reset();
    m_saveTimer.reset();
    m_seekTimer.reset();
    m_openTimer.reset();
    m_stallTimer.reset();
    m_stableTimer.reset();
    m_errorTimer.reset();
    m_slowTimer.reset();
    // Flows still waiting wake up, see the screen gone and end.
    m_keeper->dispose();
    m_p.reset();
    if (m_resumeAsk) m_resumeAsk->latch.set();
    updateAwake();
    // Still set only when no open() got as far as taking it, for example when the viewer left at
    // the resume prompt.
    if (auto warm = std::move(m_warm)) runDetached(VodWarm::release(warm), kPlace);
}

// ---------------------------------------------------------------- starting

QCoro::Task<> PlayerScreenState::start() {
    QPointer<PlayerScreenState> self(this);
    qint64 startMs = m_req.posMs();
    if (m_req.ask()) {
        const auto entry = m_saver.resumePoint(m_req);
        if (entry && worthAsking(*entry)) {
            m_asking = true;
            rebuild();
            const std::optional<bool> answer = co_await askResume(*entry);
            if (!self || self->m_gone) co_return;
            m_asking = false;
            rebuild();
            // Without an answer the prompt was closed, and the page goes without opening a stream.
            // An answer of false starts at 0, true at the saved position.
            if (!answer) {
                emit popRequested();
                co_return;
            }
            startMs = *answer ? entry->posMs : 0;
        }
    }
    co_await open(startMs);
}

// The prompt goes out as a signal, and the flow then sleeps on the latch until answerResume() or
// dispose() sets it. The local shared pointer keeps the answer readable after m_resumeAsk has been
// emptied.
QCoro::Task<std::optional<bool>> PlayerScreenState::askResume(WatchEntry entry) {
    auto ask = std::make_shared<ResumeAsk>();
    m_resumeAsk = ask;
    emit resumePromptRequested(resumePromptOf(m_req, entry));
    co_await ask->latch;
    if (ask->answer < 0) co_return std::nullopt;
    co_return ask->answer == 1;
}

void PlayerScreenState::answerResume(int answer) {
    // The exchange empties the member before the latch wakes the flow, so a second answer does
    // nothing and handleBack() no longer sees a prompt.
    if (auto ask = std::exchange(m_resumeAsk, nullptr)) {
        ask->answer = answer;
        ask->latch.set();
    }
}

// ---------------------------------------------------------------- opening

QCoro::Task<> PlayerScreenState::open(qint64 startMs, bool late) {
    QPointer<PlayerScreenState> self(this);
    m_openAtMs = startMs;
    m_retry.cancel();
    m_late = late;
    m_kept.rearm();
    m_position = 0;
    // Flows and timers of an earlier attempt hold the old number and drop out at their next check.
    // The waits below repeat that check, since the viewer can leave or retry during any of them.
    const int g = ++m_gen;
    m_failed = m_limited = m_limitAsked = false;
    m_lastError.clear();
    // A late open is the automatic retry behind a shown error. The message stays until markReady()
    // clears it, so an attempt that fails again does not blank it in between.
    if (!late) {
        m_error.reset();
        m_errorHint.reset();
    }
    m_ready = false;
    m_buffering = true;
    m_dur = 0;
    m_saver.resetDuration();
    // Looked up afresh for this attempt; it serves the offer on screen and the saving, while
    // goNext() asks the request again.
    m_next = m_req.next() ? m_req.next()() : std::nullopt;
    rebuild();
    m_openTimer.reset();
    m_stallTimer.reset();
    m_seekTimer.reset();
    m_seekTo.reset();
    m_errorTimer.reset();
    m_slowTimer.reset();
    // Armed before the first wait, so that time spent in tuned() counts towards the open time-out
    // as well.
    armPlaybackWatchdogs();

    co_await m_keeper->tuned();
    if (!self || m_gone || m_gen != g) co_return;
    auto player = m_p;
    const auto here = [&] { return self && !m_gone && m_gen == g; };

    // Taken out of the member before the wait, so only one attempt can use the warmed player; a
    // later reopen goes through the keeper.
    auto warm = std::move(m_warm);
    m_warm.reset();
    bool adopted = false;
    if (warm) {
        m_keeper->adopted();
        adopted = co_await adoptWarm(warm, startMs);
        if (!here()) co_return;
    }
    if (!adopted) {
        const Media media = mediaOf(m_req.url(), startMs);
        // The wish can change while the stream is opening: a pause or a move to the background
        // during that wait is caught by the second test after it, which pauses the player
        // explicitly.
        const bool play = m_wantPlay && !m_background;
        try {
            co_await m_keeper->open(media, play);
            if (!here()) co_return;
            if (!m_wantPlay || m_background) {
                co_await player->pause();
                if (!here()) co_return;
            }
            if (m_kept.volume()) {
                co_await player->setVolume(*m_kept.volume());
                if (!here()) co_return;
            }
            if (m_kept.resetsRate()) {
                co_await player->setRate(1.0);
                if (!here()) co_return;
            }
        } catch (const std::exception &e) {
            if (!here()) co_return;
            // Counts as an error report: the grace or the time-out gives up.
            m_lastError = QString::fromUtf8(e.what());
            // With an error text in m_lastError this call starts the grace timer. A grace already
            // running is left alone, so repeated errors do not prolong it.
            if (!m_ready && !(m_errorTimer && m_errorTimer->active())) armPlaybackWatchdogs();
            co_return;
        }
        restoreTracks();
        showOsd();
    } else {
        showOsd();
    }
}

// Tells whether the warmed player has been put to use; false sends open() down the ordinary path.
// It refuses when the stream is not ready within kWarmReadyMs, when a different start is wanted
// but the duration is unknown, when the screen is gone, or when a player call throws.
QCoro::Task<bool> PlayerScreenState::adoptWarm(std::shared_ptr<WarmVod> warm, qint64 startMs) {
    QPointer<PlayerScreenState> self(this);
    try {
        const std::optional<bool> ready = co_await firstOrDeadline(warm->waitReady(), kWarmReadyMs);
        if (!self || m_gone || !ready || !*ready) co_return false;
        auto player = warm->player;
        if (startMs != warm->startMs) {
            if (player->state().durationMs < 1) co_return false;
            co_await player->seek(startMs);
            if (!self || m_gone) co_return false;
        }
        // open() has just cleared these fields, and the player may have announced the values
        // before setUp() connected, so they are read from its state.
        m_dur = player->state().durationMs;
        m_buffering = player->state().buffering;
        rebuild();
        if (!m_background) co_await player->play();
        co_return true;
    } catch (...) {
        co_return false;
    }
}

void PlayerScreenState::markReady() {
    // A late attempt can still deliver its start after the app went to the background, which drops
    // the wish. The error then stays on the screen.
    if (m_late && !m_wantPlay) return;
    const bool wasLate = m_late;
    // Must come before the two calls below: restoreTracks() does nothing while m_ready is false,
    // and trackStability() would only drop its timer. The error is cleared first for the same
    // reason.
    m_ready = true;
    m_late = false;
    m_error.reset();
    m_errorHint.reset();
    restoreTracks();
    trackStability();
    m_reopening = false;
    m_openTimer.reset();
    m_slowTimer.reset();
    const int g = m_gen;
    m_slowTimer = Clock::get().singleShot(kSlowCheckMs, [this, g] {
        QPointer<PlayerScreenState> self(this);
        // The coroutine lambda takes its values as parameters and captures nothing. Parameters
        // live in the coroutine's frame, whereas captures would be gone with the temporary lambda
        // once the first wait returns.
        runDetached([](QPointer<PlayerScreenState> self, std::shared_ptr<Player> p, int g) -> QCoro::Task<> {
            const auto line = co_await slowCheck(p);
            if (line && self && !self->m_gone && self->m_gen == g && !self->m_error) self->log(*line);
        }(self, m_p, g), kPlace);
    }, this);
    rebuild();
    if (wasLate) {
        focusLater(QStringLiteral("play"), [this] { return !m_background && !m_error && !m_sheetOpen && m_routeCurrent; });
    }
}

void PlayerScreenState::leave() {
    // The view may ask again while the route is closing. m_leaving makes that a no-op, and m_saved
    // below tells dispose() that the position has already been written.
    if (m_leaving) return;
    m_leaving = true;
    m_wantPlay = false;
    m_retry.cancel();
    save(false, true);
    m_saved = true;
    emit popRequested();
}

// ---------------------------------------------------------------- lifecycle

void PlayerScreenState::appBackground() {
    if (m_gone) return;
    m_background = true;
    // appResumed() does not set the wish again, so the film stays paused after a return until the
    // viewer asks for playback. m_osdOnResume brings up the controls with the focus on play for
    // that.
    m_wantPlay = false;
    m_retry.cancel();
    m_openTimer.reset();
    m_errorTimer.reset();
    m_stableTimer.reset();
    if (m_playing) m_osdOnResume = true;
    m_stallTimer.reset();
    save();
    updateAwake();
    if (m_p) runDetached(m_p->pause(), kPlace);
}

void PlayerScreenState::appResumed() {
    if (m_gone) return;
    m_background = false;
    armPlaybackWatchdogs();
    updateAwake();
    if (m_osdOnResume) {
        m_osdOnResume = false;
        if (!m_error) {
            m_osdTimer.reset();
            m_osd = true;
            rebuild();
            focusLater(QStringLiteral("play"), [this] { return !m_error && !m_sheetOpen && m_routeCurrent; });
        }
    }
}

// ---------------------------------------------------------------- player events

void PlayerScreenState::onTracks() {
    if (m_gone) return;
    restoreTracks();
    rebuild();
}

void PlayerScreenState::onPosition(qint64 ms) {
    if (m_gone) return;
    // m_lastPos is where a reopen resumes, so it takes only real progress: not the 0 after an
    // open, and not a position reported while a seek is pending.
    if (m_ready && ms > 0 && !m_seekTo) {
        m_lastPos = ms;
        m_openAtMs = 0;
    }
    m_position = ms;
    rebuild();
}

void PlayerScreenState::onDuration(qint64 ms) {
    if (m_gone) return;
    m_dur = ms;
    rebuild();
    m_saver.noteDuration(m_req, ms);
}

void PlayerScreenState::onPlaying(bool playing) {
    if (m_gone) return;
    m_playing = playing;
    rebuild();
    trackStability();
    updateAwake();
    if (playing) armOsd();
}

void PlayerScreenState::onBuffering(bool buffering) {
    if (m_gone) return;
    m_buffering = buffering;
    rebuild();
    // A stall is timed from its own beginning. The timer falls when buffering ends and is armed
    // anew when it returns, so several short stalls do not add up to one long one.
    if (!buffering) m_stallTimer.reset();
    trackStability();
    if (buffering && m_ready) armPlaybackWatchdogs();
}

// The back end's start signal (libmpv positions, the television's video ready, Android's first frame).
void PlayerScreenState::onStarted() {
    if (m_gone || m_ready || m_failed || (m_error && !m_late)) return;
    markReady();
}

void PlayerScreenState::onError(const QString &text, bool final) {
    if (m_gone) return;
    m_lastError = text;
    // The television and Android report no error that playback gets over.
    if (final) {
        if (!m_failed && (!m_error || m_late)) fail(QStringLiteral("error"));
        return;
    }
    // Before the start such an error only begins the grace time, and a stream that starts within
    // it shows no message. After the start the text is merely kept for the log.
    if (!m_ready && !(m_errorTimer && m_errorTimer->active())) armPlaybackWatchdogs();
}

void PlayerScreenState::onCompleted(bool completed) {
    if (m_gone || !completed || !m_ready) return;
    // A cut connection or a silent server also ends in end-of-file: only near
    // the end (or without a known duration) is it the end of the film.
    if (m_dur <= 0 || m_dur - m_lastPos < kMinLeftMs) finished();
    else onStall(true);
}

// ---------------------------------------------------------------- watchdogs

void PlayerScreenState::armPlaybackWatchdogs() {
    // May be called repeatedly, because a running timer is kept and not prolonged. Before the
    // start it arms the open time-out and, once an error text is known, the grace timer; after the
    // start it arms only the stall timer, and only while buffering.
    if (m_gone || !m_wantPlay || m_background || m_failed || (m_error && !m_late)) return;
    const int g = m_gen;
    if (!m_ready) {
        if (!(m_openTimer && m_openTimer->active())) {
            m_openTimer = Clock::get().singleShot(kOpenTimeoutMs, [this, g] {
                if (currentFor(g) && !m_ready) fail(QStringLiteral("timeout"));
            }, this);
        }
        if (!m_lastError.isEmpty() && !(m_errorTimer && m_errorTimer->active())) {
            m_errorTimer = Clock::get().singleShot(kErrorGraceMs, [this, g] {
                if (currentFor(g) && !m_ready) fail(QStringLiteral("error"));
            }, this);
        }
    } else if (m_buffering && !(m_stallTimer && m_stallTimer->active())) {
        // Numbers the stall, so that stallProbe() can tell after its wait whether the one it was
        // started for is still going on.
        const quint64 seq = ++m_stallSeq;
        m_stallTimer = Clock::get().singleShot(kStallMs, [this, g, seq] {
            Q_UNUSED(seq);
            if (currentFor(g)) onStall();
        }, this);
    }
}

void PlayerScreenState::onStall(bool cut) {
    // A cut stream has ended early and need not be buffering, so that test is skipped for it. The
    // wish, the error and the failure still count.
    if (m_gone || !m_wantPlay || (!cut && !m_buffering) || m_error || m_failed) return;
    if (canReopen()) runDetached(stallProbe(m_gen, m_stallSeq, cut), kPlace);
    else fail(QStringLiteral("stall"));
}

QCoro::Task<> PlayerScreenState::stallProbe(int g, quint64 stallSeq, bool cut) {
    QPointer<PlayerScreenState> self(this);
    const std::optional<bool> online = co_await m_env.online();
    if (!self || m_gone || m_gen != g || !m_wantPlay || m_background || m_failed || m_error) co_return;
    // A stall that ended and began again is judged by its own watchdog.
    if (!cut && (m_stallSeq != stallSeq || !m_buffering)) co_return;
    // Only a definite offline answer gives up. A probe without an answer is treated like online
    // and leads to a reopen.
    if (online == false) fail(QStringLiteral("stall"));
    else reopen();
}

// Needs a position above 0 to return to, so a film that never got going is reported as failed
// instead of being reopened.
bool PlayerScreenState::canReopen() const { return m_reopens < kMaxReopens && m_lastPos > 0 && !m_background; }

void PlayerScreenState::reopen() {
    // The same margin as in onCompleted(): with less than kMinLeftMs to go the film counts as
    // finished.
    if (m_dur > 0 && m_dur - m_lastPos < kMinLeftMs) {
        finished();
        return;
    }
    // Has to precede open(), which clears m_ready; after that rememberPlayback() would keep
    // nothing.
    rememberPlayback();
    ++m_reopens;
    // Stays set until markReady(), which lets fail() recognise a reopen that did not start and try
    // the next one.
    m_reopening = true;
    log(QStringLiteral("stall: reopen ") + QString::number(m_reopens));
    toast(::tr(QStringLiteral("net_retry"), {{"n", m_reopens}}), ::tr(QStringLiteral("vod_stall")));
    runDetached(open(m_lastPos), kPlace);
}

void PlayerScreenState::fail(const QString &kind) {
    if (m_failed) return;
    if ((m_error && !m_late) || m_gone || !m_wantPlay || m_background) return;
    rememberPlayback();
    const bool stoppedByHttp = m_keeper->refusedByHttp();
    // A failed reopen gets another try while canReopen() allows it. A refusal by HTTP goes
    // straight to the error, as does a failed late attempt, whose next try comes from
    // waitForTransport().
    if (!m_late && !stoppedByHttp && m_reopening && !m_ready && canReopen()) {
        reopen();
        return;
    }
    m_late = false;
    m_reopening = false;
    // Blocks further failures while failFlow() is still waiting, since m_error is set only at its
    // end.
    m_failed = true;
    m_stableTimer.reset();
    m_openTimer.reset();
    m_stallTimer.reset();
    m_errorTimer.reset();
    m_slowTimer.reset();
    // The new number silences what remains of the failed attempt. failFlow() carries it, so a
    // manual retry during its waits ends that flow in turn.
    const int g = ++m_gen;
    runDetached(failFlow(g, kind, stoppedByHttp), kPlace);
}

QCoro::Task<> PlayerScreenState::failFlow(int g, QString kind, bool stoppedByHttp) {
    QPointer<PlayerScreenState> self(this);
    const auto here = [&] { return self && !m_gone && m_gen == g; };
    // Our own connection must be closed before the status is asked, or it
    // would count against the account's screens.
    try {
        co_await m_keeper->stop();
    } catch (...) {
    }
    if (!here()) co_return;
    // Asked at most once per attempt, and only when the stream never started.
    if (!m_ready && !m_limitAsked && m_req.kind() != QLatin1String("catchup")) {
        m_limitAsked = true;
        m_limitCheck = std::make_shared<Latch>();
        runDetached(askLimit(g, m_req.url(), m_limitCheck), kPlace);
    }
    const std::optional<bool> online = co_await m_env.online();
    if (!here()) co_return;
    auto limitCheck = m_limitCheck;
    // The message is held back for at most kLimitWaitMs. If the status comes later, askLimit()
    // replaces the text that is already shown.
    const bool inTime = co_await firstOrDeadline(limitCheck->wait(), kLimitWaitMs);
    Q_UNUSED(inTime);
    if (!here()) co_return;
    log(playErrorLog(m_lastError, online, m_limited ? QStringLiteral("screens_limit") : kind));
    if (m_limited) {
        m_error = ::tr(QStringLiteral("screens_limit"));
        m_errorHint.reset();
    } else {
        m_error = errorTitle(online);
        m_errorHint = errorHintOf(online);
    }
    m_buffering = false;
    m_osd = true;
    rebuild();
    // A server that refused the stream for good is not asked again by itself.
    if (!m_limited && !stoppedByHttp) waitForTransport();
    focusLater(QStringLiteral("retry"), [this] { return !m_sheetOpen && m_routeCurrent; });
}

QCoro::Task<> PlayerScreenState::askLimit(int g, QString url, std::shared_ptr<Latch> done) {
    QPointer<PlayerScreenState> self(this);
    StreamStatus status;
    try {
        status = co_await checkStreamStatus(url, nullptr, kStatusTimeoutMs);
    } catch (...) {
        status = StreamStatus{};
    }
    if (self && !m_gone && m_gen == g && status.code == 403) {
        m_limited = true;
        m_retry.cancel();
        // An error is already shown only if failFlow() stopped waiting; otherwise that flow reads
        // m_limited itself when the latch wakes it.
        if (m_error) {
            m_error = ::tr(QStringLiteral("screens_limit"));
            m_errorHint.reset();
            rebuild();
        }
    }
    // Reached for a stale attempt and after an exception too, or a waiting failFlow() would sit
    // out its whole deadline.
    done->set();
}

// Unlike currentFor() this demands a shown error, because automatic retries exist only behind one.
bool PlayerScreenState::retryAllowed(int g) const {
    return !m_gone && m_gen == g && m_error && m_wantPlay && !m_background && !m_leaving;
}

void PlayerScreenState::waitForTransport() {
    if (m_gone || !m_error || !m_wantPlay || m_background) return;
    const int g = m_gen;
    if (m_leaving) return;
    m_retry.schedule([this, g] {
        if (retryAllowed(g)) runDetached(retryProbe(g), kPlace);
    }, this);
}

QCoro::Task<> PlayerScreenState::retryProbe(int g) {
    QPointer<PlayerScreenState> self(this);
    const std::optional<bool> online = co_await m_env.online();
    if (!self || !retryAllowed(g)) co_return;
    // Offline only schedules the next probe. Any other answer opens late; if that fails,
    // failFlow() shows the error again and comes back to waitForTransport().
    if (online == false) waitForTransport();
    else co_await open(retryStartMs(), true);
}

void PlayerScreenState::trackStability() {
    if (m_ready && !m_buffering && m_playing && !m_background && !m_error) {
        // With no reopen counted and no tracks held there is nothing for the timer to settle.
        if (m_reopens <= 0 && !m_kept.holdsTracks()) return;
        if (m_stableTimer && m_stableTimer->active()) return;
        // Only kStableMs without a pause, stall or error gives the reopens back. Resetting the
        // count at the start of playback would let a stream that stalls soon after each start
        // reopen without end.
        m_stableTimer = Clock::get().singleShot(kStableMs, [this] {
            m_reopens = 0;
            m_retry.reset();
        }, this);
    } else {
        m_stableTimer.reset();
    }
}

void PlayerScreenState::manualRetry() {
    if (m_gone) return;
    m_retry.reset();
    m_wantPlay = true;
    m_reopens = 0;
    // The last real position comes first, then the place that was asked for. A film opened at
    // 90000 ms that never started, with m_lastPos still 0, opens at 90000 again.
    runDetached(open(m_lastPos > 0 ? m_lastPos : m_openAtMs), kPlace);
}

// ---------------------------------------------------------------- controls

void PlayerScreenState::showOsd(const QString &focus) {
    if (m_gone) return;
    const bool wasHidden = !m_osd;
    m_osd = true;
    rebuild();
    armOsd();
    // The focus moves only when the controls were hidden, so a call while they show does not pull
    // it away from the control in use.
    if (wasHidden) {
        const QString node = focus.isEmpty() ? QStringLiteral("play") : focus;
        focusLater(node, [this] { return !m_error; });
    }
}

void PlayerScreenState::armOsd() {
    if (m_gone) return;
    // A new call replaces the timer, so the controls rest a full kOsdHideMs after the latest
    // input. If a condition forbids hiding when it fires, they stay until something arms it again,
    // such as onPlaying() or the end of a seek.
    m_osdTimer = Clock::get().singleShot(kOsdHideMs, [this] {
        // The tracks sheet keeps the controls (and the pill it came from) for its return.
        if (m_gone || !m_playing || m_error || m_seekTo || m_sheetOpen) return;
        m_osd = false;
        rebuild();
        emit focusRequested(QStringLiteral("player"));
    }, this);
}

void PlayerScreenState::hideOsd() {
    m_osdTimer.reset();
    m_osd = false;
    rebuild();
    emit focusRequested(QStringLiteral("player"));
}

void PlayerScreenState::tap() {
    if (m_osd && m_ready) hideOsd();
    else showOsd();
}

void PlayerScreenState::handleBack() {
    if (m_gone) return;
    // A prompt or sheet over the screen takes Back first.
    if (m_resumeAsk) {
        answerResume(-1);
        emit overlayClosed();
        return;
    }
    // The offer takes Back only while the controls are hidden. With them shown, the first press
    // hides them and the next one declines.
    if (!m_osd && nextLeft()) {
        declineNext();
        return;
    }
    // While the stream is opening or an error is shown, the controls are not a step of their own
    // and Back leaves the page.
    if (m_osd && !m_error && m_ready) {
        hideOsd();
        return;
    }
    leave();
}

bool PlayerScreenState::playingNow() const {
    // Behind an error or while buffering, m_playing does not tell what the viewer asked for, so
    // the wish decides. A toggle during a stall therefore pauses instead of asking for play again.
    if (m_error) return m_wantPlay;
    if (m_playing) return true;
    if (m_buffering) return m_wantPlay;
    return false;
}

bool PlayerScreenState::onKey(int key, bool onScreenNode) {
    if (m_gone || m_asking) return false;
    const PlayerKeyScene scene{m_osd, m_sheetOpen, m_error.has_value(), onScreenNode, bool(m_req.next())};
    switch (playerKeyAction(key, scene)) {
    case PlayerKeyAction::None:
        return false;
    case PlayerKeyAction::KeepControls:
        armOsd();
        return false;
    case PlayerKeyAction::Leave:
        leave();
        break;
    case PlayerKeyAction::Play:
        setIntent(true);
        showOsd();
        break;
    case PlayerKeyAction::Pause:
        setIntent(false);
        showOsd();
        break;
    case PlayerKeyAction::TogglePlay:
        setIntent(!playingNow());
        showOsd();
        break;
    case PlayerKeyAction::Forward30:
        nudge(30);
        break;
    case PlayerKeyAction::Back30:
        nudge(-30);
        break;
    case PlayerKeyAction::NextEpisode:
        goNext(false);
        break;
    case PlayerKeyAction::FocusPlay:
        emit focusRequested(QStringLiteral("play"));
        armOsd();
        break;
    case PlayerKeyAction::Back10:
        nudge(-10);
        break;
    case PlayerKeyAction::Forward10:
        nudge(10);
        break;
    case PlayerKeyAction::ShowControls:
        showOsd();
        break;
    }
    return true;
}

void PlayerScreenState::togglePlay() {
    if (m_gone || m_error) return;
    setIntent(!playingNow());
    showOsd();
}

void PlayerScreenState::setIntent(bool want) {
    m_wantPlay = want;
    if (want) {
        if (!m_error) {
            armPlaybackWatchdogs();
            if (m_p) runDetached(m_p->play(), kPlace);
        } else {
            // failFlow() has stopped the stream, so there is nothing to resume and play means a
            // new open.
            manualRetry();
        }
    } else {
        m_retry.cancel();
        // Pausing gives up a late attempt as well: with this false, onStarted() ignores its start
        // while the error is shown.
        m_late = false;
        m_stableTimer.reset();
        m_stallTimer.reset();
        m_openTimer.reset();
        m_errorTimer.reset();
        if (m_p) runDetached(m_p->pause(), kPlace);
    }
}

void PlayerScreenState::nudge(int seconds, bool withOsd) {
    if (m_gone || !m_ready || m_dur == 0) return;
    // Steps add up on the pending target. From 60000, three quick presses of 10 s give 70000,
    // 80000 and 90000, and because startSeek() replaces its timer only the last one reaches the
    // player.
    qint64 target = m_seekTo.value_or(m_position) + qint64(seconds) * 1000;
    // The end margin first, zero last: a stream shorter than the margin seeks to 0.
    target = std::min(target, m_dur - kEndMarginMs);
    target = std::max<qint64>(target, 0);
    m_seekTo = target;
    rebuild();
    if (withOsd) showOsd(QStringLiteral("bar"));
    startSeek(kSeekDelayMs, withOsd);
}

void PlayerScreenState::scrub(double fraction) {
    if (m_gone || !m_ready || m_dur == 0) return;
    qint64 target = qint64(double(m_dur) * std::clamp(fraction, 0.0, 1.0));
    target = std::max<qint64>(std::min(target, m_dur - kEndMarginMs), 0);
    // Dragging moves just the target; the player seeks when scrubEnd() is called. Both timers
    // stop, so neither an earlier step nor the hiding of the controls interrupts the drag.
    m_seekTimer.reset();
    m_osdTimer.reset();
    m_seekTo = target;
    m_osd = true;
    rebuild();
}

void PlayerScreenState::scrubEnd() {
    if (m_gone || !m_seekTo) return;
    startSeek(0, true);
}

void PlayerScreenState::startSeek(qint64 delayMs, bool withOsd) {
    m_seekTimer = Clock::get().singleShot(delayMs, [this, withOsd] {
        if (m_gone || !m_seekTo) return;
        runDetached(seekNow(*m_seekTo, withOsd), kPlace);
    }, this);
}

QCoro::Task<> PlayerScreenState::seekNow(qint64 target, bool withOsd) {
    QPointer<PlayerScreenState> self(this);
    auto player = m_p;
    try {
        co_await player->seek(target);
    } catch (...) {
    }
    if (!self || m_gone) co_return;
    // A newer step that came during the seek keeps its own target.
    if (m_seekTo == target && !(m_seekTimer && m_seekTimer->active())) {
        // A waiting timer keeps the target even when it is equal: +10 and then -10 during the seek
        // lead back to the same value, and that timer does nothing without m_seekTo.
        m_seekTo.reset();
        rebuild();
    }
    if (withOsd) armOsd();
}

void PlayerScreenState::openTracks(const QString &which) {
    if (m_gone || m_sheetOpen) return;
    runDetached(tracksSheet(which), kPlace);
}

QString PlayerScreenState::trackName(const QString &title, const QString &language, int index) {
    return trackLabel(title, language, index);
}

QCoro::Task<> PlayerScreenState::tracksSheet(QString which) {
    QPointer<PlayerScreenState> self(this);
    m_osdTimer.reset();
    TrackSheetRows sheet = trackSheetRows(which, m_p);
    if (!sheet.emptyKey.isEmpty()) {
        toast(::tr(sheet.emptyKey));
        armOsd();
        co_return;
    }
    m_sheetOpen = true;
    rebuild();
    // A sheet route over the screen: it owns the keys and Back while it is open.
    DialogRequest request;
    request.name = QStringLiteral("tracks");
    request.source = QUrl(QString::fromLatin1(kTrackSheetQml));
    request.properties = {{QStringLiteral("heading"), sheet.heading},
                          {QStringLiteral("title"), m_req.title()},
                          {QStringLiteral("rows"), sheet.rows},
                          {QStringLiteral("focusRow"), sheet.focusRow}};
    const QVariant answer = co_await showV2Sheet(std::move(request));
    if (!self || m_gone) co_return;
    // A sheet closed without a choice becomes -1, which the range test below passes over.
    const int row = answer.isValid() && !answer.isNull() ? answer.toInt() : -1;
    if (row >= 0 && row < int(sheet.apply.size())) {
        try {
            co_await sheet.apply[size_t(row)]();
        } catch (...) {
        }
        if (!self || m_gone) co_return;
    }
    // Lowered only after the choice has been applied, and also when that threw, because
    // openTracks() and armOsd() take it as the sign that the sheet is in use.
    m_sheetOpen = false;
    rebuild();
    showOsd();
}

void PlayerScreenState::cycleFit() {
    if (m_gone) return;
    m_fit = StreamKeeper::nextFit(m_fit, m_keeper->kind());
    rebuild();
    if (m_env.prefs) {
        AppPrefs *prefs = m_env.prefs;
        const VideoFit fit = m_fit;
        // The write captures the preferences and the fit by value, not `this`, so it does not
        // depend on the screen still being alive.
        m_saver.write([prefs, fit] { return prefs->setVideoFit(fit); });
    }
    toast(::tr(VideoFitX::hintKey(m_fit)));
    armOsd();
}

void PlayerScreenState::pinch(bool zoomIn) {
    if (m_gone) return;
    const VideoFit fit = zoomIn ? VideoFit::Zoom : VideoFit::Original;
    // A pinch repeated in the same direction ends here, without another write or toast.
    if (fit == m_fit) return;
    m_fit = fit;
    rebuild();
    if (m_env.prefs) {
        AppPrefs *prefs = m_env.prefs;
        m_saver.write([prefs, fit] { return prefs->setVideoFit(fit); });
    }
    toast(::tr(VideoFitX::hintKey(m_fit)));
}

QMarginsF PlayerScreenState::subtitleInset(bool phonePortrait, bool controlsShown) const {
    // The order is left, top, right, bottom. In portrait the bottom inset grows from 40 to 360 to
    // lift the subtitles above the controls; otherwise it is 100 whether they show or not.
    if (phonePortrait) return QMarginsF(16, 0, 16, controlsShown ? 360 : 40);
    return QMarginsF(288, 0, 288, 100);
}

bool PlayerScreenState::resolutionPill() const { return m_p && !resolutionsOf(m_p->state().tracks).isEmpty(); }

QString PlayerScreenState::resolutionText() const {
    if (!m_p) return {};
    const auto res = resolutionsOf(m_p->state().tracks);
    if (const auto fixed = fixedResolution(m_p->state().track, res)) return resolutionLabel(*fixed);
    return ::tr(QStringLiteral("fl_res_auto_short"));
}

// ---------------------------------------------------------------- next episode

std::optional<int> PlayerScreenState::nextLeft() const {
    if (m_error || !m_ready) return std::nullopt;
    // A pending seek blocks the offer because m_position still names the old place; an open sheet
    // or prompt blocks it too.
    const bool blocked = m_seekTo || m_sheetOpen || m_asking;
    return nextUpSecondsLeft(blocked, m_nextDeclined, m_dur, m_next.has_value(), m_position);
}

QString PlayerScreenState::nextTitle() const {
    if (!m_next) return {};
    return m_next->subtitle().isEmpty() ? m_next->title() : m_next->subtitle();
}

void PlayerScreenState::watchNext() {
    if (m_gone) return;
    emit focusRequested(QStringLiteral("player"));
    goNext(true);
}

void PlayerScreenState::declineNext() {
    if (m_gone) return;
    m_nextDeclined = true;
    rebuild();
    emit focusRequested(QStringLiteral("player"));
}

void PlayerScreenState::finished() {
    if (m_nextDeclined) {
        save(true, true);
        leave();
    } else {
        goNext(true);
    }
}

void PlayerScreenState::goNext(bool done) {
    if (m_gone || m_leaving) return;
    const std::optional<PlayRequest> next = m_req.next() ? m_req.next()() : std::nullopt;
    if (m_env.prefs) {
        // Has to run before m_req is replaced, since saveNow() writes under the current request.
        // One notice then covers this write and the up-next entry.
        const bool wrote = saveNow(done);
        if (next) m_saver.writeUpNext(*next);
        if ((wrote || next) && m_env.notify) m_env.notify();
    }
    if (!next) {
        leave();
        return;
    }
    m_req = *next;
    m_reopens = 0;
    m_reopening = false;
    // The old episode's position must go, or a reopen or manual retry would start the new one
    // there. The reopen count and the remembered playback are dropped for the same reason.
    m_lastPos = 0;
    m_retry.reset();
    m_wantPlay = true;
    m_kept.forget();
    m_nextDeclined = false;
    runDetached(open(m_req.posMs()), kPlace);
}

// ---------------------------------------------------------------- saving

bool PlayerScreenState::saveNow(bool done) {
    // Until the stream starts, m_position is the 0 that open() set and not a place the viewer
    // reached, so nothing is saved.
    return m_ready && m_saver.saveNow(m_req, m_position, m_dur, done, m_next);
}

void PlayerScreenState::save(bool done, bool notify) {
    if (!m_saver.enabled()) return;
    const bool wrote = saveNow(done);
    if (wrote && notify && m_env.notify) m_env.notify();
}

void PlayerScreenState::rememberPlayback() {
    if (!m_ready || !m_p) return;
    m_kept.remember(m_p->state());
}

void PlayerScreenState::restoreTracks() {
    // Calls from open() or onTracks() before the start do nothing; markReady() repeats the call
    // once m_ready is set.
    if (m_ready) m_kept.restore(m_p);
}
