/*
 * Turns player calls into named transport commands, and the transport's event maps into changes of
 * m_state that are pushed on m_stream. Most setters change the remembered state only after
 * command() answers true; open() resets it before sending, and setVideoTrack() sends nothing.
 * Playback progress is not guessed from the commands: position, playing and buffering follow from
 * later events. A failed command takes the same path as a transport error, through applyEvent().
 * Once release() has run, commands answer false and events are dropped.
 */
#include "player/samsung_player.h"

#include "base/tasks.h"
#include "player/arg_map.h"

#include <QRegularExpression>

namespace {
constexpr qint64 kMaxMs = 315360000000;  // ten years of 365 days

// None means the key is absent or not a number, so the caller keeps its old value. Numbers are
// held within 0 and kMaxMs: -5 becomes 0, and 1500.7 becomes 1500.
std::optional<qint64> msOf(const QVariantMap &e, const QString &key) {
    const QVariant v = e.value(key);
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!v.isValid() || !ok) return std::nullopt;
    return qBound<qint64>(0, qint64(d), kMaxMs);
}

// Stricter than msOf(): the stored type itself must be numeric, so the text "1080" gives none
// although it could be converted. Fractions are cut off, 719.9 giving 719.
std::optional<int> intOf(const QVariantMap &e, const QString &key) {
    const QVariant v = e.value(key);
    if (!v.isValid()) return std::nullopt;
    const int t = v.typeId();
    const bool number = t == QMetaType::Int || t == QMetaType::Double || t == QMetaType::LongLong ||
                        t == QMetaType::UInt || t == QMetaType::ULongLong || t == QMetaType::Float;
    if (!number) return std::nullopt;
    return int(v.toDouble());
}
// The commands whose failure becomes an error event.
bool reportsFailure(const QString &name) {
    return name == QLatin1String("open") || name == QLatin1String("play") || name == QLatin1String("pause") ||
           name == QLatin1String("stop");
}
} // namespace

QString samsungErrorText(const QString &message) {
    static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9_: -]{1,100}$"));
    // The prefix is added either way: "play_failed" becomes "samsung:play_failed", while an empty
    // message falls back because the pattern needs at least one character.
    return QStringLiteral("samsung:") + (safe.match(message).hasMatch() ? message : QStringLiteral("playback_error"));
}

SamsungPlayer::SamsungPlayer(std::shared_ptr<SamsungTransport> transport) : m_transport(std::move(transport)) {
    // The connection is kept so that release() can cut exactly this one before the transport is
    // disposed of.
    m_events = connect(m_transport.get(), &SamsungTransport::event, this, &SamsungPlayer::applyEvent);
}

SamsungPlayer::~SamsungPlayer() = default;

std::shared_ptr<SamsungPlayer> SamsungPlayer::create(std::shared_ptr<SamsungTransport> transport) {
    // The constructor is private, out of reach of std::make_shared. The object has to be owned by
    // a shared_ptr from the start because self() relies on shared_from_this().
    return std::shared_ptr<SamsungPlayer>(new SamsungPlayer(std::move(transport)));
}

QQuickItem *SamsungPlayer::buildView(QQuickItem *parent) { return m_transport->buildView(parent); }

// A transport failure is caught here and becomes false, so callers need no try block of their own.
// After release the transport is not asked at all.
QCoro::Task<bool> SamsungPlayer::command(QString name, QVariantMap arguments) {
    if (m_released) co_return false;
    // Keeps the player alive while the command is under way, even if the last outside owner lets
    // go; the members are read again after the wait.
    auto keep = self();
    // Both counters are copied before the wait and compared after it. If an error event arrives
    // while "play" is pending, m_errorGen goes from 0 to 1, and the failure of "play" then adds no
    // second error.
    const int errorGen = m_errorGen;
    const int openGen = m_openGen;
    bool failed = false;
    try {
        co_await m_transport->command(name, arguments);
    } catch (...) {
        failed = true;
    }
    if (!failed) co_return !m_released && m_openGen == openGen;
    // Failures of other commands, such as "seek" or "volume", end in a plain false without an
    // error event.
    if (!m_released && m_errorGen == errorGen && m_openGen == openGen && reportsFailure(name)) {
        const QVariantMap error = argMap(QStringLiteral("type"), QStringLiteral("error"), QStringLiteral("message"), name + QStringLiteral("_failed"));
        // Sent through applyEvent() so that the failure also clears playing and buffering and
        // raises m_errorGen, which silences other commands still pending. A failed open thus
        // reaches the stream as "samsung:open_failed".
        applyEvent(error);
    }
    co_return false;
}

// The single entry for transport events and for failures made up by command(). Events of an
// unknown type are ignored.
void SamsungPlayer::applyEvent(const QVariantMap &e) {
    if (m_released) return;
    const QString type = e.value(QStringLiteral("type")).toString();
    if (type == QLatin1String("state")) {
        // A state event may be partial: a key that is missing leaves the remembered value as it
        // was. The full set is then pushed, changed or not.
        if (auto v = msOf(e, QStringLiteral("position"))) m_state.positionMs = *v;
        if (auto v = msOf(e, QStringLiteral("duration"))) m_state.durationMs = *v;
        if (e.contains(QStringLiteral("playing"))) m_state.playing = e.value(QStringLiteral("playing")).toBool();
        if (e.contains(QStringLiteral("buffering"))) m_state.buffering = e.value(QStringLiteral("buffering")).toBool();
        if (auto w = intOf(e, QStringLiteral("width"))) m_state.width = *w;
        if (auto h = intOf(e, QStringLiteral("height"))) m_state.height = *h;
        m_stream->pushPosition(m_state.positionMs);
        m_stream->pushDuration(m_state.durationMs);
        m_stream->pushPlaying(m_state.playing);
        m_stream->pushBuffering(m_state.buffering);
        m_stream->pushWidth(m_state.width);
        m_stream->pushHeight(m_state.height);
        // The size is read from the remembered state, so it may have come earlier than "ready":
        // one event with 1920 by 1080 and a later one with only "ready" still report the picture.
        // open() clears the size, so that of the previous media can't count.
        if (!m_videoReadyReported && e.value(QStringLiteral("ready")).toBool() && m_state.width.value_or(0) >= 1 &&
            m_state.height.value_or(0) >= 1) {
            // Set before the signal, so that a slot which leads to another state event can't cause
            // a second report.
            m_videoReadyReported = true;
            emit videoReady(true);
        }
    } else if (type == QLatin1String("tracks")) {
        Tracks t;
        // The lists are rebuilt from nothing at each event, with the built-in choices ahead of the
        // reported tracks; a list missing from the event leaves just those choices.
        t.audio = {AudioTrack::autoTrack(), AudioTrack::noTrack()};
        for (const auto &entry : e.value(QStringLiteral("audio")).toList()) {
            const auto m = entry.toMap();
            t.audio.append(AudioTrack{m.value("id").toString(), m.value("title").toString(), m.value("language").toString()});
        }
        t.subtitle = {SubtitleTrack::noTrack()};
        for (const auto &entry : e.value(QStringLiteral("subtitle")).toList()) {
            const auto m = entry.toMap();
            t.subtitle.append(
                SubtitleTrack{m.value("id").toString(), m.value("title").toString(), m.value("language").toString()});
        }
        t.video = {VideoTrack::autoTrack()};
        m_state.tracks = t;
        m_stream->pushTracks(t);
    } else if (type == QLatin1String("subtitle")) {
        QStringList lines;
        for (const auto &l : e.value(QStringLiteral("lines")).toList()) lines.append(l.toString());
        m_state.subtitle = lines;
        m_stream->pushSubtitle(lines);
    } else if (type == QLatin1String("error")) {
        // Tells commands still waiting that an error has been reported since they were sent.
        ++m_errorGen;
        m_state.playing = m_state.buffering = false;
        m_stream->pushPlaying(false);
        m_stream->pushBuffering(false);
        const QVariant message = e.value(QStringLiteral("message"));
        m_stream->pushError(samsungErrorText(message.isValid() ? message.toString() : QStringLiteral("playback_error")));
    } else if (type == QLatin1String("complete")) {
        // Stays set until a seek succeeds, or until open() or a successful stop() replaces the
        // state.
        m_state.completed = true;
        m_state.playing = m_state.buffering = false;
        m_stream->pushPlaying(false);
        m_stream->pushBuffering(false);
        m_stream->pushCompleted(true);
    }
}

QCoro::Task<> SamsungPlayer::open(Media media, bool play) {
    auto keep = self();
    if (m_released) co_return;
    // Volume and rate belong to the player and outlive the media; position, tracks, subtitle and
    // completion start afresh. This happens before the command is sent, so that events of the new
    // media land on the cleared state.
    PlayerState s;
    s.volume = m_state.volume;
    s.rate = m_state.rate;
    s.playlist = singlePlaylist(media);
    m_state = s;
    m_stream->resetTo(m_state);
    // Each open reports its own first picture: a reopen or the next channel starts again.
    m_videoReadyReported = false;
    const QVariantMap args = argMap(QStringLiteral("url"), media.uri, QStringLiteral("headers"), media.extras.value(QStringLiteral("headers")).toMap(), QStringLiteral("startMs"), media.startMs.value_or(0), QStringLiteral("play"), play);
    // The answer is not needed: a failure has already become an error event inside command(), and
    // success shows in the state events that follow.
    co_await command(QStringLiteral("open"), args);
}

QCoro::Task<> SamsungPlayer::stop() {
    auto keep = self();
    // Unlike open(), the state is cleared only once the stop has succeeded. After a failed stop
    // the position and tracks remain, though the error event may have cleared playing and
    // buffering.
    if (co_await command(QStringLiteral("stop"))) {
        PlayerState s;
        s.volume = m_state.volume;
        s.rate = m_state.rate;
        m_state = s;
        m_stream->resetTo(m_state);
    }
}

QCoro::Task<> SamsungPlayer::play() {
    auto keep = self();
    // Playing is not set here; it changes when the transport sends a state event.
    co_await command(QStringLiteral("play"));
}

QCoro::Task<> SamsungPlayer::pause() {
    auto keep = self();
    co_await command(QStringLiteral("pause"));
}

QCoro::Task<> SamsungPlayer::seek(qint64 positionMs) {
    auto keep = self();
    const QVariantMap args = argMap(QStringLiteral("positionMs"), positionMs);
    if (co_await command(QStringLiteral("seek"), args)) {
        // A seek after the end makes the media unfinished again. The new position comes with a
        // later state event.
        m_state.completed = false;
        m_stream->pushCompleted(false);
    }
}

QCoro::Task<> SamsungPlayer::setVolume(double volume) {
    auto keep = self();
    const QVariantMap args = argMap(QStringLiteral("volume"), volume);
    if (co_await command(QStringLiteral("volume"), args)) {
        // The remembered volume is held within 0 and 100, so 130 is stored and pushed as 100.
        m_state.volume = qBound(0.0, volume, 100.0);
        m_stream->pushVolume(m_state.volume);
    }
}

QCoro::Task<> SamsungPlayer::setRate(double rate) {
    auto keep = self();
    const QVariantMap args = argMap(QStringLiteral("rate"), rate);
    // Remembered so that open() and stop() can carry it into the state they build.
    if (co_await command(QStringLiteral("rate"), args)) m_state.rate = rate;
}

// AVPlay offers no choice of video track: the selection is only remembered.
QCoro::Task<> SamsungPlayer::setVideoTrack(VideoTrack track) {
    if (m_released) co_return;
    m_state.track.video = std::move(track);
    m_stream->pushTrack(m_state.track);
}

QCoro::Task<> SamsungPlayer::setAudioTrack(AudioTrack track) {
    auto keep = self();
    const QVariantMap args = argMap(QStringLiteral("id"), track.id);
    // The selection moves only when the command succeeds, so after a refusal the previous track is
    // still shown as chosen. Subtitles follow the same rule.
    if (co_await command(QStringLiteral("audio"), args)) {
        m_state.track.audio = track;
        m_stream->pushTrack(m_state.track);
    }
}

QCoro::Task<> SamsungPlayer::setSubtitleTrack(SubtitleTrack track) {
    auto keep = self();
    const QVariantMap args = argMap(QStringLiteral("id"), track.id);
    if (co_await command(QStringLiteral("subtitle"), args)) {
        m_state.track.subtitle = track;
        m_stream->pushTrack(m_state.track);
    }
}

QCoro::Task<> SamsungPlayer::dispose() {
    return disposeOnce([this] { return release(); }, [this] { m_videoReadyClosed = true; });
}

QCoro::Task<> SamsungPlayer::release() {
    // Marked before the wait, so that commands already under way answer false and nothing the
    // transport does while closing can change the state or reach listeners.
    m_released = true;
    ++m_openGen;
    disconnect(m_events);
    co_await m_transport->dispose();
}
