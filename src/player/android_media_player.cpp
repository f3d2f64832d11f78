/*
 * Drives a native player over a method channel and presents it as an ordinary player. Creation is
 * asynchronous: commands wait for the native id, then go out with that id and the number of the
 * current stream, which rises on open, stop and release so that late answers and events can be
 * told apart. Events come back through one channel handler, are matched to a player by id, and
 * update its state. Once a fallback player is adopted, playback calls go to it and its signals are
 * mirrored here instead.
 */
#include "player/android_media_player.h"

#include "base/tasks.h"
#include "player/arg_map.h"
#include "player/player.h"
#include "player/video_output.h"

#include <QHash>

namespace {
constexpr qint64 kStepWaitMs = 3000;     // release never waits longer for an open under way

// The native players by id, for the events the native side sends in.
QHash<int, QPointer<AndroidMediaPlayer>> &listeners() {
    // One map shared by all players of the process. It holds guarded pointers, so an entry whose
    // player is gone reads as null rather than dangling.
    static QHash<int, QPointer<AndroidMediaPlayer>> map;
    return map;
}

QCoro::Task<QVariant> dispatchEvent(QString method, QVariant arguments);

// The handler belongs to the channel, not to one player, so the first player to get an id installs
// it and later ones find it there.
void ensureDispatcher() {
    if (!MethodChannel::hasHandler(kLiveChannel)) MethodChannel(kLiveChannel).setMethodCallHandler(&dispatchEvent);
}

QVariantMap callArgs(int id, int seq, const QVariantMap &entries) {
    // The entries go in first, so id and seq win over entries of the same name. With id 7, seq 3
    // and position 1500 the result is id 7, position 1500, seq 3.
    QVariantMap args = entries;
    args.insert(QStringLiteral("id"), id);
    args.insert(QStringLiteral("seq"), seq);
    return args;
}

QVariantMap idArgs(int id) { return QVariantMap{{QStringLiteral("id"), id}}; }

// A picture size entry counts when it reads as a number.
std::optional<int> pictureSizeOf(const QVariantMap &e, const QString &key) {
    bool ok = false;
    // A missing entry converts with ok false and gives no size, while a present 0 is kept as 0.
    // Fractions are cut: 1079.9 becomes 1079.
    const double d = e.value(key).toDouble(&ok);
    if (!ok) return std::nullopt;
    return int(d);
}
} // namespace

// Gives the free function dispatchEvent its way into a player's onEvent.
class AndroidEvents {
public:
    static void deliver(AndroidMediaPlayer *p, const QVariantMap &event) { p->onEvent(event); }
};

namespace {
// Answers null whatever arrives. An event without a numeric id, or for an id not in the map, is
// dropped silently.
QCoro::Task<QVariant> dispatchEvent(QString method, QVariant arguments) {
    if (method == QLatin1String("event")) {
        const QVariantMap event = arguments.toMap();
        bool ok = false;
        const int id = event.value(QStringLiteral("id")).toInt(&ok);
        if (ok)
            if (auto p = listeners().value(id)) AndroidEvents::deliver(p, event);
    }
    co_return QVariant();
}
} // namespace

AndroidMediaPlayer::AndroidMediaPlayer() = default;

AndroidMediaPlayer::~AndroidMediaPlayer() {
    // Searches by pointer, not by id, because dispose may already have reset the id. The guarded
    // pointer is cleared only in QObject's destructor, which runs after this one, so this player's
    // entry still compares equal here. Entries already null are swept out on the way.
    for (auto it = listeners().begin(); it != listeners().end();)
        it = it.value() == this || !it.value() ? listeners().erase(it) : std::next(it);
}

std::shared_ptr<AndroidMediaPlayer> AndroidMediaPlayer::create() {
    // The shared pointer must exist before createNative runs, because that calls shared_from_this;
    // the constructor could not start it.
    std::shared_ptr<AndroidMediaPlayer> p(new AndroidMediaPlayer());
    runDetached(p->createNative(), QStringLiteral("android player"));
    return p;
}

QCoro::Task<> AndroidMediaPlayer::createNative() {
    // Holds the player alive while the coroutine is suspended, even if its last outside owner lets
    // go. The other coroutines here do the same.
    auto keep = shared_from_this();
    auto created = m_created;
    try {
        QVariant reply = co_await m_live.invoke(QStringLiteral("create"), QVariantMap());
        bool ok = false;
        const int id = reply.toInt(&ok);
        // A null or non-numeric reply counts as a failed creation: the throw lands in the outer
        // catch below.
        if (!ok) throw ChannelCallError(QStringLiteral("bad_reply"), QStringLiteral("create answered no id"));
        if (m_released) {
            // Made after we let go: give it back at once.
            try {
                // A failure here is swallowed by its own catch, so it does not mark the creation
                // as failed.
                co_await m_live.invoke(QStringLiteral("dispose"), idArgs(id));
            } catch (...) {
            }
        } else {
            m_nativeId = id;
            // The handler and the map entry are in place before nativeIdChanged, so whoever reacts
            // to the signal can already receive events.
            ensureDispatcher();
            listeners().insert(id, this);
            m_subscribed = true;
            emit nativeIdChanged();
        }
    } catch (...) {
        m_createFailed = true;
    }
    // Reached on success, failure and late release alike; otherwise everything in waitNativeId
    // would stay suspended.
    created->set();
}

// Returns at once when the id is known, and throws no_player when creation failed or its player
// was given back after release. The id is checked again after the wait because the latch only says
// that creation ended, not that it worked.
QCoro::Task<int> AndroidMediaPlayer::waitNativeId() {
    if (!m_nativeId && !m_createFailed) {
        auto created = m_created;
        co_await *created;
    }
    if (!m_nativeId) throw ChannelCallError(QStringLiteral("no_player"), QStringLiteral("no native player"));
    co_return *m_nativeId;
}

// True means the native side answered without an error; false covers both a failed call and one
// dropped as outdated. Nothing is thrown to the caller.
QCoro::Task<bool> AndroidMediaPlayer::command(QString name, QVariantMap entries) {
    auto keep = shared_from_this();
    // Taken before the wait for the id. If one open runs as number 1 while the player is being
    // made and a second raises m_seq to 2, the first wakes, sees 2 instead of 1 and is never sent.
    const int seq = m_seq;
    bool failed = false;
    try {
        const int id = co_await waitNativeId();
        if (m_released || m_seq != seq) co_return false;
        const QVariantMap args = callArgs(id, seq, entries);
        co_await m_live.invoke(name, args);
        co_return true;
    } catch (...) {
        failed = true;
    }
    // Only a failure that still concerns the current stream is reported, for example as
    // native_seek_error.
    if (failed && !m_released && m_seq == seq)
        m_stream->pushError(QStringLiteral("native_") + name + QStringLiteral("_error"));
    co_return false;
}

// No value means released or moved on to another stream, checked after each wait. Unlike command,
// a failed creation or call throws to the caller, and a null reply gives an empty map.
QCoro::Task<std::optional<QVariantMap>> AndroidMediaPlayer::metrics() {
    auto keep = shared_from_this();
    if (m_released) co_return std::nullopt;
    const int seq = m_seq;
    const int id = co_await waitNativeId();
    if (m_released || m_seq != seq) co_return std::nullopt;
    const QVariantMap args = idArgs(id);
    QVariant reply = co_await m_live.invoke(QStringLiteral("metrics"), args);
    if (m_released || m_seq != seq) co_return std::nullopt;
    co_return reply.toMap();
}

QCoro::Task<> AndroidMediaPlayer::screen(bool active) {
    auto keep = shared_from_this();
    try {
        const int id = co_await waitNativeId();
        // The release flag is read after the wait, so a request to turn on that was overtaken by
        // release is sent as off. No seq is involved: this concerns the player, not a stream.
        const QVariantMap args = argMap(QStringLiteral("id"), id, QStringLiteral("active"), active && !m_released);
        co_await m_live.invoke(QStringLiteral("externalScreenOn"), args);
    } catch (...) {
    }
}

QCoro::Task<> AndroidMediaPlayer::open(Media media, bool play) {
    auto keep = shared_from_this();
    if (m_released) co_return;
    if (m_fallback) {
        co_await m_fallback->open(std::move(media), play);
        co_return;
    }
    ++m_seq;  // what was asked for the previous stream is dropped
    m_opened = true;
    m_firstFrameSeen = false;
    m_httpStatus.reset();
    // State starts afresh before the native call, so events of the new stream land on clean state.
    restartState(singlePlaylist(media), play);
    // The request's headers go with the address, as the television's open sends them.
    QVariantMap entries = argMap(QStringLiteral("url"), media.uri, QStringLiteral("headers"),
                                 media.extras.value(QStringLiteral("headers")).toMap(), QStringLiteral("startMs"),
                                 media.startMs.value_or(0), QStringLiteral("play"), play);
    if (media.extras.contains(QStringLiteral("hls"))) entries.insert(QStringLiteral("hls"), media.extras.value("hls"));
    // Lets release wait for this open. The local copy makes each open set its own latch, even when
    // a newer open has replaced m_step; command does not throw, so it is set on failure too.
    auto step = std::make_shared<Latch>();
    m_step = step;
    co_await command(QStringLiteral("open"), std::move(entries));
    step->set();
}

QCoro::Task<> AndroidMediaPlayer::stop() {
    auto keep = shared_from_this();
    if (m_fallback) {
        co_await m_fallback->stop();
        co_return;
    }
    // Raised before the command, so the stop carries the new number and remaining events of the
    // old stream are dropped.
    ++m_seq;
    m_opened = false;
    co_await command(QStringLiteral("stop"));
    if (m_released) co_return;
    restartState();
}

QCoro::Task<> AndroidMediaPlayer::play() {
    auto keep = shared_from_this();
    if (m_fallback) {
        co_await m_fallback->play();
        co_return;
    }
    co_await HostedPlayer::play();
}

QCoro::Task<> AndroidMediaPlayer::pause() {
    auto keep = shared_from_this();
    if (m_fallback) {
        co_await m_fallback->pause();
        co_return;
    }
    co_await HostedPlayer::pause();
}

QCoro::Task<> AndroidMediaPlayer::seek(qint64 positionMs) {
    auto keep = shared_from_this();
    if (m_fallback) {
        co_await m_fallback->seek(positionMs);
        co_return;
    }
    // A failed seek shows up on the error stream, not as an exception.
    const QVariantMap entries = argMap(QStringLiteral("position"), positionMs);
    co_await command(QStringLiteral("seek"), entries);
}

// The range limit applies to the native path only: 130 becomes 100 and -5 becomes 0 there, while
// the fallback gets the number as given.
QCoro::Task<> AndroidMediaPlayer::setVolume(double volume) {
    auto keep = shared_from_this();
    if (m_fallback) {
        co_await m_fallback->setVolume(volume);
        co_return;
    }
    // The native player is sent the volume already within 0..100.
    co_await HostedPlayer::setVolume(qBound(0.0, volume, 100.0));
}

QCoro::Task<> AndroidMediaPlayer::setRate(double rate) {
    auto keep = shared_from_this();
    if (m_fallback) {
        co_await m_fallback->setRate(rate);
        co_return;
    }
    co_await HostedPlayer::setRate(rate);
}

// One body for the three track kinds: the member pointer picks the field of Track, the method
// pointer the matching setter of the fallback.
template <typename T>
QCoro::Task<> AndroidMediaPlayer::chooseTrack(QString name, T Track::*kind, QCoro::Task<> (Player::*toFallback)(T),
                                              T track) {
    auto keep = shared_from_this();
    // Recorded before anything is sent, so the request is kept even when the native side refuses
    // it.
    m_requested.*kind = track;
    if (m_fallback) {
        co_await ((*m_fallback).*toFallback)(std::move(track));
        co_return;
    }
    const QVariantMap entries = argMap(QStringLiteral("track"), track.id);
    // The track is shown as selected only after the native side accepted it.
    if (co_await command(name, entries)) selectTrack(kind, std::move(track));
}

QCoro::Task<> AndroidMediaPlayer::setVideoTrack(VideoTrack track) {
    return chooseTrack(QStringLiteral("videoTrack"), &Track::video, &Player::setVideoTrack, std::move(track));
}

QCoro::Task<> AndroidMediaPlayer::setAudioTrack(AudioTrack track) {
    return chooseTrack(QStringLiteral("audioTrack"), &Track::audio, &Player::setAudioTrack, std::move(track));
}

QCoro::Task<> AndroidMediaPlayer::setSubtitleTrack(SubtitleTrack track) {
    return chooseTrack(QStringLiteral("subtitleTrack"), &Track::subtitle, &Player::setSubtitleTrack, std::move(track));
}

void AndroidMediaPlayer::adoptFallback(std::shared_ptr<Player> player, VideoOutput *controller) {
    // Only the first fallback is taken, and none after release, which would no longer dispose it.
    if (m_released || !player || m_fallback) return;
    m_fallback = std::move(player);
    m_fallbackController = controller;
    subscribeFallback();
    emit fallbackControllerChanged();
}

void AndroidMediaPlayer::subscribeFallback() {
    PlayerStream *in = m_fallback->stream();
    PlayerStream *out = m_stream.get();
    // The connections are kept so that release can cut them before it disposes the fallback.
    auto follow = [this](auto signal, auto apply) { m_subs.append(connect(m_fallback->stream(), signal, this, apply)); };
    // Here and below the state is written before the push, so a listener that reads the state sees
    // the new value.
    follow(&PlayerStream::playing, [this, out](bool v) { m_state.playing = v; out->pushPlaying(v); });
    follow(&PlayerStream::completed, [this, out](bool v) { m_state.completed = v; out->pushCompleted(v); });
    follow(&PlayerStream::position, [this, out](qint64 v) { m_state.positionMs = v; out->pushPosition(v); });
    follow(&PlayerStream::duration, [this, out](qint64 v) { m_state.durationMs = v; out->pushDuration(v); });
    follow(&PlayerStream::buffering, [this, out](bool v) { m_state.buffering = v; out->pushBuffering(v); });
    follow(&PlayerStream::tracks, [this, out](const Tracks &v) { m_state.tracks = v; out->pushTracks(v); });
    follow(&PlayerStream::track, [this, out](const Track &v) { m_state.track = v; out->pushTrack(v); });
    follow(&PlayerStream::width, [this, out](std::optional<int> v) { m_state.width = v; out->pushWidth(v); });
    follow(&PlayerStream::height, [this, out](std::optional<int> v) { m_state.height = v; out->pushHeight(v); });
    follow(&PlayerStream::subtitle, [this, out](const QStringList &v) { m_state.subtitle = v; out->pushSubtitle(v); });
    follow(&PlayerStream::error, [out](const QString &v) { out->pushError(v); });
    Q_UNUSED(in);
}

void AndroidMediaPlayer::onEvent(const QVariantMap &event) {
    // With a fallback adopted, the native player's events no longer count; the fallback alone
    // drives the state.
    if (m_released || m_fallback) return;
    // An event of an address already replaced (or stopped) must not touch the next one.
    if (event.contains(QStringLiteral("seq")) && event.value(QStringLiteral("seq")).toInt() != m_seq) return;
    const QString type = event.value(QStringLiteral("type")).toString();
    if (type == QLatin1String("state")) {
        applyState(event, pictureSizeOf(event, QStringLiteral("width")), pictureSizeOf(event, QStringLiteral("height")));
    } else if (type == QLatin1String("tracks")) {
        Tracks t = tracksOf(event);
        for (const auto &e : event.value(QStringLiteral("video")).toList()) {
            const auto m = e.toMap();
            VideoTrack v{m.value("id").toString(), std::nullopt, std::nullopt};
            // Height and bitrate stay unset when the event lacks them, which differs from a
            // reported 0.
            if (m.contains("height")) v.height = m.value("height").toInt();
            if (m.contains("bitrate")) v.bitrate = m.value("bitrate").toLongLong();
            t.video.append(v);
        }
        setTracks(t);
    } else if (type == QLatin1String("subtitle")) {
        applySubtitle(event);
    } else if (type == QLatin1String("complete")) {
        applyComplete();
    } else if (type == QLatin1String("error")) {
        bool ok = false;
        const int status = event.value(QStringLiteral("httpStatus")).toInt(&ok);
        // Stored before applyError, so a listener to the error can already read it. A missing or
        // zero status leaves the earlier one, which open clears.
        if (ok && status > 0) m_httpStatus = status;
        applyError(event, QStringLiteral("native:"));
    } else if (type == QLatin1String("firstFrame")) {
        // Signalled once per open, however often the native side repeats it.
        if (!m_firstFrameSeen) {
            m_firstFrameSeen = true;
            emit firstFrame(true);
        }
    } else if (type == QLatin1String("noPicture")) {
        // An event without a value entry counts as true; the native side must send false to take
        // it back.
        emit noPicture(event.value(QStringLiteral("value"), true).toBool());
    } else if (type == QLatin1String("healing")) {
        emit healing(event.value(QStringLiteral("text")).toString());
    } else if (type == QLatin1String("unsupportedVideo")) {
        emit unsupportedVideo(event.value(QStringLiteral("value"), true).toBool());
    }
}

QCoro::Task<> AndroidMediaPlayer::dispose() {
    // The id is dropped in the second step because release still needs it for the map entry and
    // the native dispose call.
    return disposeOnce([this] { return release(); }, [this] {
        if (m_nativeId) {
            m_nativeId.reset();
            emit nativeIdChanged();
        }
        m_sourcesClosed = true;
    });
}

QCoro::Task<> AndroidMediaPlayer::release() {
    // Set before the first wait: waiting commands then give up, events are ignored, and a player
    // still being made is given back by createNative.
    m_released = true;
    m_opened = false;
    m_firstFrameSeen = false;
    ++m_seq;
    if (m_step && !m_step->isSet()) {
        auto step = m_step;
        auto waiting = step->wait();
        // This wait and the one for creation below are limited separately, 3000 ms each, so
        // together they can take about 6 seconds.
        co_await firstOrDeadline(std::move(waiting), kStepWaitMs);
    }
    if (!m_nativeId && !m_createFailed) {
        // Still being made: wait a little; a later answer is given back when it comes.
        auto created = m_created;
        auto waiting = created->wait();
        co_await firstOrDeadline(std::move(waiting), kStepWaitMs);
    }
    if (m_nativeId) co_await screen(false);
    // Cut before the fallback is disposed, so signals from its shutdown do not reach this player's
    // state or stream.
    for (const auto &c : std::as_const(m_subs)) disconnect(c);
    m_subs.clear();
    if (m_fallback) {
        // Moved to a local, so m_fallback is already null while the disposal is awaited.
        auto fallback = std::move(m_fallback);
        try {
            co_await fallback->dispose();
        } catch (...) {
        }
    }
    if (m_fallbackController) {
        m_fallbackController = nullptr;
        emit fallbackControllerChanged();
    }
    if (m_subscribed) {
        // m_subscribed is set only together with the id, so the id is present here. Removing the
        // entry before the native dispose keeps late events from finding this player.
        listeners().remove(*m_nativeId);
        m_subscribed = false;
    }
    co_await disposeNative();
}

QCoro::Task<> AndroidMediaPlayer::disposeNative() {
    // Nothing to give back when creation failed or has not finished.
    if (!m_nativeId) co_return;
    const QVariantMap args = idArgs(*m_nativeId);
    co_await m_live.invoke(QStringLiteral("dispose"), args);
}

// Needs no player or id, and a failure is swallowed because a missed preload must not disturb the
// caller.
QCoro::Task<> AndroidMediaPlayer::preload(QString url, qint64 startMs) {
    const QVariantMap args = argMap(QStringLiteral("url"), url, QStringLiteral("startMs"), startMs, QStringLiteral("headers"), QVariantMap());
    try {
        co_await MethodChannel(kLiveChannel).invoke(QStringLiteral("preload"), args);
    } catch (...) {
    }
}

QCoro::Task<> AndroidMediaPlayer::cancelPreload() {
    try {
        co_await MethodChannel(kLiveChannel).invoke(QStringLiteral("cancelPreload"));
    } catch (...) {
    }
}
