/*
 * Sends play, pause, rate and volume out through the back end's command(), and turns the host's
 * event maps into m_state and stream values. The event handlers write m_state first and push
 * afterwards, so a listener that reads the state finds it already up to date. None of them looks
 * at the event's "type": the caller picks the handler.
 */
#include "player/hosted_player.h"

#include "player/arg_map.h"

#include <QRegularExpression>

namespace {
constexpr qint64 kMaxMs = 315360000000;  // ten years of 365 days

// None when the key is missing or its value is no number, so the caller can keep what it had.
// Otherwise the fraction is cut and the result clamped: 1500.9 gives 1500, -20 gives 0.
std::optional<qint64> msOf(const QVariantMap &e, const QString &key) {
    const QVariant v = e.value(key);
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!v.isValid() || !ok) return std::nullopt;
    return qBound<qint64>(0, qint64(d), kMaxMs);
}

// T takes id, title and language in that order; a key missing from an entry gives an empty text.
template <typename T>
void appendEntries(QList<T> &list, const QVariant &entries) {
    for (const auto &entry : entries.toList()) {
        const auto m = entry.toMap();
        list.append(T{m.value("id").toString(), m.value("title").toString(), m.value("language").toString()});
    }
}
} // namespace

QString safeNativeMessage(const QString &message) {
    // Dots and slashes are outside the set, so a message holding a web address is replaced as a
    // whole, not trimmed; "source error: 404" passes.
    static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9_: -]{1,100}$"));
    return safe.match(message).hasMatch() ? message : QStringLiteral("playback_error");
}

QCoro::Task<> HostedPlayer::play() {
    auto keep = shared_from_this();
    co_await command(QStringLiteral("play"));
}

QCoro::Task<> HostedPlayer::pause() {
    auto keep = shared_from_this();
    co_await command(QStringLiteral("pause"));
}

QCoro::Task<> HostedPlayer::setRate(double rate) {
    // Holds the player alive while the command is awaited, since m_state is written after it.
    auto keep = shared_from_this();
    const QVariantMap entries = argMap(QStringLiteral("rate"), rate);
    if (co_await command(QStringLiteral("rate"), entries)) m_state.rate = rate;
}

QCoro::Task<> HostedPlayer::setVolume(double volume) {
    auto keep = shared_from_this();
    const QVariantMap entries = argMap(QStringLiteral("volume"), volume);
    // For 130 the host is sent 130, while the state and the volume stream get 100; a dropped
    // command changes neither.
    if (co_await command(QStringLiteral("volume"), entries)) {
        m_state.volume = qBound(0.0, volume, 100.0);
        m_stream->pushVolume(m_state.volume);
    }
}

void HostedPlayer::restartState(const Playlist &playlist, bool playing) {
    // Starting from a fresh PlayerState puts every field not copied below back to its default.
    PlayerState s;
    s.volume = m_state.volume;
    s.rate = m_state.rate;
    s.playlist = playlist;
    s.playing = playing;
    m_state = s;
    m_stream->resetTo(m_state);
}

void HostedPlayer::applyState(const QVariantMap &e, std::optional<int> width, std::optional<int> height) {
    // A field missing from the event keeps its earlier value, which is then pushed again.
    if (auto v = msOf(e, QStringLiteral("position"))) m_state.positionMs = *v;
    if (auto v = msOf(e, QStringLiteral("duration"))) m_state.durationMs = *v;
    if (e.contains(QStringLiteral("playing"))) m_state.playing = e.value(QStringLiteral("playing")).toBool();
    if (e.contains(QStringLiteral("buffering"))) m_state.buffering = e.value(QStringLiteral("buffering")).toBool();
    if (width) m_state.width = *width;
    if (height) m_state.height = *height;
    m_stream->pushPosition(m_state.positionMs);
    m_stream->pushDuration(m_state.durationMs);
    m_stream->pushPlaying(m_state.playing);
    m_stream->pushBuffering(m_state.buffering);
    m_stream->pushWidth(m_state.width);
    m_stream->pushHeight(m_state.height);
}

Tracks HostedPlayer::tracksOf(const QVariantMap &e) {
    Tracks t;
    t.audio = {AudioTrack::autoTrack(), AudioTrack::noTrack()};
    appendEntries(t.audio, e.value(QStringLiteral("audio")));
    t.subtitle = {SubtitleTrack::noTrack()};
    appendEntries(t.subtitle, e.value(QStringLiteral("subtitle")));
    // The event's own video list isn't read here; a back end that wants those entries has to
    // append them to the result.
    t.video = {VideoTrack::autoTrack()};
    return t;
}

void HostedPlayer::setTracks(const Tracks &tracks) {
    m_state.tracks = tracks;
    m_stream->pushTracks(tracks);
}

void HostedPlayer::applySubtitle(const QVariantMap &e) {
    QStringList lines;
    for (const auto &l : e.value(QStringLiteral("lines")).toList()) lines.append(l.toString());
    m_state.subtitle = lines;
    m_stream->pushSubtitle(lines);
}

void HostedPlayer::applyComplete() {
    m_state.completed = true;
    m_state.playing = m_state.buffering = false;
    m_stream->pushPlaying(false);
    m_stream->pushBuffering(false);
    m_stream->pushCompleted(true);
}

void HostedPlayer::applyError(const QVariantMap &e, const QString &prefix) {
    m_state.playing = m_state.buffering = false;
    m_stream->pushPlaying(false);
    m_stream->pushBuffering(false);
    const QVariant message = e.value(QStringLiteral("message"));
    // The prefix is added after the check, so it isn't held to the allowed characters.
    m_stream->pushError(prefix + safeNativeMessage(message.isValid() ? message.toString() : QStringLiteral("playback_error")));
}
