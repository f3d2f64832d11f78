/*
 * Keeps one player for a playing screen: binds it once, tunes it in a detached coroutine, and
 * turns the signals of its back end into a common set for the screen. Every open and stop raises a
 * sequence number, and work that finishes late compares its own copy with it to see whether it
 * still counts. A latch tells waiting flows when the tuning is done. Disposal is one-way: it cuts
 * the signals, wakes the waiters and hands the player to a background task.
 */
#include "player/stream_keeper.h"

#include "base/app_log.h"
#include "base/tasks.h"
#include "player/android_media_player.h"
#include "player/playback.h"
#include "player/samsung_player.h"

namespace {
AndroidMediaPlayer *androidOf(const std::shared_ptr<Player> &p) {
    return p ? qobject_cast<AndroidMediaPlayer *>(&p->platformPlayer()) : nullptr;
}
} // namespace

StreamKeeper::StreamKeeper(QString place, AppLog *log, QObject *parent)
    : QObject(parent), m_place(std::move(place)), m_log(log) {}

StreamKeeper::~StreamKeeper() { dispose(); }

void StreamKeeper::log(const QString &text) {
    if (m_log) m_log->add(AppLogKind::Player, text, std::nullopt, m_place);
}

PlatformPlayer::Kind StreamKeeper::kind() const { return m_p ? m_p->platformPlayer().kind() : PlatformPlayer::Kind::Other; }

QObject *StreamKeeper::backEnd() const { return m_p ? &m_p->platformPlayer() : nullptr; }

void StreamKeeper::make(VideoMode mode, bool live) {
    if (m_p || m_gone) return;
    m_tune = tuningFor(mode, live);
    m_p = newLivePlayer(mode);
    subscribe();
    emit playerChanged();
    runDetached(tune(), m_place);
}

void StreamKeeper::take(std::shared_ptr<Player> player, std::shared_ptr<VideoOutput> output) {
    if (m_p || m_gone || !player) return;
    m_p = std::move(player);
    m_vc = std::move(output);
    // No tune() runs for a player taken here, so the latch is set at once; flows waiting on it
    // would otherwise stay asleep until disposal.
    m_tuned.set();
    subscribe();
    emit playerChanged();
    if (m_vc) emit videoOutputChanged();
}

QCoro::Task<> StreamKeeper::tune() {
    // The keeper can be destroyed while this coroutine waits, so the player and tuning are local
    // copies and members are touched again only after the check of self.
    QPointer<StreamKeeper> self(this);
    auto player = m_p;
    const PlaybackTuning tuning = m_tune;
    // The output is set up while the engine takes the tuning; the engine's
    // queue keeps their operations in order.
    auto tuned = applyMpv(player, tuning);
    std::shared_ptr<VideoOutput> vc;
    QString failure;
    if (player->isNative()) {
        try {
            vc = co_await tunedController(player, tuning);
        } catch (const std::exception &e) {
            // Only the text is kept here: log() uses members, so it has to wait until the keeper
            // is known to be alive.
            failure = QString::fromUtf8(e.what());
        }
    }
    co_await tuned;
    if (!self || m_gone) co_return;
    if (vc) {
        m_vc = vc;
        emit videoOutputChanged();
    } else if (!failure.isEmpty()) {
        log(QStringLiteral("video output: ") + failure);
    }
    // Set even when the video output failed, so that opens still go ahead, and after m_vc is
    // stored, so that woken flows find it.
    m_tuned.set();
}

void StreamKeeper::subscribe() {
    PlatformPlayer *back = &m_p->platformPlayer();
    PlayerStream *s = m_p->stream();
    // Positions tell a start on libmpv, and on Android once it plays through libmpv.
    m_subs << connect(s, &PlayerStream::position, this, [this](qint64 ms) {
        // Positions of the previous media can still arrive while a new open is under way; they are
        // ignored until that open has returned from the player.
        if (ms <= 0 || !current() || m_reached != m_seq) return;
        const auto k = kind();
        if (k == PlatformPlayer::Kind::Mpv || k == PlatformPlayer::Kind::Other ||
            (k == PlatformPlayer::Kind::Android && androidOf(m_p)->fallbackPlayer()))
            emit started();
    });
    m_subs << connect(s, &PlayerStream::error, this, [this](const QString &text) {
        // Finality is worked out when the error arrives, since the Android back end can move to
        // its fallback during an open.
        if (!m_gone) emit error(text, errorsFinal());
    });
    if (auto *tv = qobject_cast<SamsungPlayer *>(back)) {
        m_subs << connect(tv, &SamsungPlayer::videoReady, this, [this](bool ready) {
            if (ready && current()) emit started();
        });
    }
    if (auto *android = qobject_cast<AndroidMediaPlayer *>(back)) {
        m_subs << connect(android, &AndroidMediaPlayer::firstFrame, this, [this](bool shown) {
            if (shown && current()) emit started();
        });
        m_subs << connect(android, &AndroidMediaPlayer::noPicture, this, [this](bool) {
            if (!m_gone) log(QStringLiteral("no_picture: internal compatible fallback"));
        });
        m_subs << connect(android, &AndroidMediaPlayer::unsupportedVideo, this, [this](bool) {
            if (m_gone) return;
            log(QStringLiteral("no_picture: unsupported"));
            emit unsupportedVideo();
        });
        m_subs << connect(android, &AndroidMediaPlayer::healing, this, [this](const QString &text) {
            if (m_gone) return;
            log(QStringLiteral("no_picture: ") + text);
            emit healing(text);
        });
    }
}

QCoro::Task<> StreamKeeper::open(Media media, bool play) {
    QPointer<StreamKeeper> self(this);
    // Example: open A takes 1, and open B takes 2 before A returns. A then finds 1 against 2 and
    // leaves m_reached alone; only B's return sets it to 2 and lets positions count.
    const int seq = ++m_seq;
    m_active = true;
    m_metricsTimer.reset();
    auto player = m_p;
    co_await player->open(std::move(media), play);
    if (self && !m_gone && m_seq == seq) m_reached = seq;
}

void StreamKeeper::adopted() {
    m_active = true;
    // No open() ran here, so m_reached would still be -1 and no position could report a start.
    m_reached = m_seq;
}

QCoro::Task<> StreamKeeper::stop() {
    ++m_seq;
    m_active = false;
    m_metricsTimer.reset();
    auto player = m_p;
    if (player) co_await player->stop();
}

void StreamKeeper::dispose() {
    if (m_gone) return;
    m_gone = true;
    m_active = false;
    ++m_seq;
    m_metricsTimer.reset();
    for (const auto &c : std::as_const(m_subs)) disconnect(c);
    m_subs.clear();
    // Flows still waiting wake up, see the keeper gone and end.
    m_tuned.set();
    if (auto p = std::move(m_p)) {
        // The player goes in as a parameter, not a capture: the coroutine keeps its parameters,
        // while the lambda object is gone after this statement.
        runDetached([](std::shared_ptr<Player> player) -> QCoro::Task<> {
            try {
                co_await player->dispose();
            } catch (...) {
            }
        }(p), m_place);
    }
    m_vc.reset();
}

bool StreamKeeper::errorsFinal() const {
    switch (kind()) {
    case PlatformPlayer::Kind::Samsung: return true;
    case PlatformPlayer::Kind::Android: return !androidOf(m_p)->fallbackPlayer();
    default: return false;
    }
}

bool StreamKeeper::refusedByHttp() const {
    const auto *android = androidOf(m_p);
    if (!android) return false;
    const auto status = android->lastHttpStatus();
    return status == 401 || status == 403 || status == 410;
}

void StreamKeeper::pollMetrics(std::function<void(const QVariantMap &)> onMetrics) {
    m_metricsTimer.reset();
    if (m_gone || !androidOf(m_p)) return;
    const int seq = m_seq;
    m_metricsTimer = Clock::get().repeating(kMetricsEveryMs, [this, seq, onMetrics] {
        if (current() && m_seq == seq) runDetached(pollOnce(seq, onMetrics), m_place);
    }, this);
}

QCoro::Task<> StreamKeeper::pollOnce(int seq, std::function<void(const QVariantMap &)> onMetrics) {
    QPointer<StreamKeeper> self(this);
    auto player = m_p;
    std::optional<QVariantMap> metrics;
    try {
        metrics = co_await androidOf(player)->metrics();
    } catch (...) {
        co_return;
    }
    // An open or stop during the wait has raised m_seq, so the metrics of the earlier media are
    // dropped.
    if (!self || !current() || m_seq != seq || !metrics) co_return;
    onMetrics(*metrics);
}

VideoFit StreamKeeper::startFit(VideoFit stored, PlatformPlayer::Kind kind) {
    if (kind == PlatformPlayer::Kind::Samsung && stored == VideoFit::Zoom) return VideoFit::Original;
    return stored;
}

VideoFit StreamKeeper::nextFit(VideoFit fit, PlatformPlayer::Kind kind) {
    const VideoFit next = VideoFitX::next(fit);
    // On the television Original leads to Zoom, which is stepped over to Stretch, and Stretch
    // leads back to Original.
    if (kind == PlatformPlayer::Kind::Samsung && next == VideoFit::Zoom) return VideoFitX::next(next);
    return next;
}
