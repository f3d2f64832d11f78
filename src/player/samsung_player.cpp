/*
 * Turns player operations into named commands with argument maps for a transport, and turns the
 * transport's event maps into state and stream updates. Operations go out through command, whose
 * true or false answer decides whether stop, seek and the audio and subtitle choices change local
 * state. Events come in through applyEvent, which also receives the error that command builds for
 * a failed call. Both paths share m_released and two counters, so answers and events that arrive
 * after release change nothing.
 */
#include "player/samsung_player.h"

#include "base/tasks.h"
#include "player/arg_map.h"

namespace {
// A picture size entry counts only when it is a number.
std::optional<int> intOf(const QVariantMap &e, const QString &key) {
    const QVariant v = e.value(key);
    if (!v.isValid()) return std::nullopt;
    const int t = v.typeId();
    const bool number = t == QMetaType::Int || t == QMetaType::Double || t == QMetaType::LongLong ||
                        t == QMetaType::UInt || t == QMetaType::ULongLong || t == QMetaType::Float;
    if (!number) return std::nullopt;
    // Strings were turned away above, so "720" gives none; a fraction is cut, so 719.9 gives 719.
    return int(v.toDouble());
}
// The commands whose failure becomes an error event.
bool reportsFailure(const QString &name) {
    // A failed seek, audio or subtitle command only answers false.
    return name == QLatin1String("open") || name == QLatin1String("play") || name == QLatin1String("pause") ||
           name == QLatin1String("stop");
}
} // namespace

SamsungPlayer::SamsungPlayer(std::shared_ptr<SamsungTransport> transport) : m_transport(std::move(transport)) {
    m_events = connect(m_transport.get(), &SamsungTransport::event, this, &SamsungPlayer::applyEvent);
}

SamsungPlayer::~SamsungPlayer() = default;

std::shared_ptr<SamsungPlayer> SamsungPlayer::create(std::shared_ptr<SamsungTransport> transport) {
    // The object must be owned by a shared_ptr, because command and most operations call
    // shared_from_this. The private constructor rules out make_shared.
    return std::shared_ptr<SamsungPlayer>(new SamsungPlayer(std::move(transport)));
}

QQuickItem *SamsungPlayer::buildView(QQuickItem *parent) { return m_transport->buildView(parent); }

QCoro::Task<bool> SamsungPlayer::command(QString name, QVariantMap arguments) {
    if (m_released) co_return false;
    auto keep = shared_from_this();
    // Both counters are read before the await, to show afterwards what happened while the
    // transport worked.
    const int errorGen = m_errorGen;
    const int openGen = m_openGen;
    bool failed = false;
    try {
        co_await m_transport->command(name, arguments);
    } catch (...) {
        failed = true;
    }
    if (!failed) co_return !m_released && m_openGen == openGen;
    // If an error event arrives while play is pending, m_errorGen goes from 0 to 1 and play's own
    // failure adds no second error.
    if (!m_released && m_errorGen == errorGen && m_openGen == openGen && reportsFailure(name)) {
        const QVariantMap error = argMap(QStringLiteral("type"), QStringLiteral("error"), QStringLiteral("message"), name + QStringLiteral("_failed"));
        applyEvent(error);
    }
    co_return false;
}

void SamsungPlayer::applyEvent(const QVariantMap &e) {
    if (m_released) return;
    const QString type = e.value(QStringLiteral("type")).toString();
    if (type == QLatin1String("state")) {
        applyState(e, intOf(e, QStringLiteral("width")), intOf(e, QStringLiteral("height")));
        if (!m_videoReadyReported && e.value(QStringLiteral("ready")).toBool() && m_state.width.value_or(0) >= 1 &&
            m_state.height.value_or(0) >= 1) {
            // Set before the signal, so a slot that leads back here cannot emit it twice.
            m_videoReadyReported = true;
            emit videoReady(true);
        }
    } else if (type == QLatin1String("tracks")) {
        setTracks(tracksOf(e));
    } else if (type == QLatin1String("subtitle")) {
        applySubtitle(e);
    } else if (type == QLatin1String("error")) {
        ++m_errorGen;
        applyError(e, QStringLiteral("samsung:"));
    } else if (type == QLatin1String("complete")) {
        applyComplete();
    }
}

QCoro::Task<> SamsungPlayer::open(Media media, bool play) {
    auto keep = shared_from_this();
    if (m_released) co_return;
    // State is reset before the command goes out, so events that arrive while it is pending apply
    // to the new media.
    restartState(singlePlaylist(media));
    // Each open reports its own first picture: a reopen or the next channel starts again.
    m_videoReadyReported = false;
    const QVariantMap args = argMap(QStringLiteral("url"), media.uri, QStringLiteral("headers"), media.extras.value(QStringLiteral("headers")).toMap(), QStringLiteral("startMs"), media.startMs.value_or(0), QStringLiteral("play"), play);
    // The answer is dropped: a transport failure shows up as an error event, not as an exception
    // from open.
    co_await command(QStringLiteral("open"), args);
}

QCoro::Task<> SamsungPlayer::stop() {
    auto keep = shared_from_this();
    if (co_await command(QStringLiteral("stop"))) restartState();
}

QCoro::Task<> SamsungPlayer::seek(qint64 positionMs) {
    // command's own reference ends with it, and this body still touches the player afterwards.
    auto keep = shared_from_this();
    const QVariantMap args = argMap(QStringLiteral("positionMs"), positionMs);
    if (co_await command(QStringLiteral("seek"), args)) {
        m_state.completed = false;
        m_stream->pushCompleted(false);
    }
}

// AVPlay offers no choice of video track: the selection is only remembered.
QCoro::Task<> SamsungPlayer::setVideoTrack(VideoTrack track) {
    // No command is sent here, so the release check that command makes is needed in place.
    if (m_released) co_return;
    selectTrack(&Track::video, std::move(track));
}

QCoro::Task<> SamsungPlayer::setAudioTrack(AudioTrack track) {
    auto keep = shared_from_this();
    const QVariantMap args = argMap(QStringLiteral("id"), track.id);
    if (co_await command(QStringLiteral("audio"), args)) selectTrack(&Track::audio, std::move(track));
}

QCoro::Task<> SamsungPlayer::setSubtitleTrack(SubtitleTrack track) {
    auto keep = shared_from_this();
    const QVariantMap args = argMap(QStringLiteral("id"), track.id);
    if (co_await command(QStringLiteral("subtitle"), args)) selectTrack(&Track::subtitle, std::move(track));
}

QCoro::Task<> SamsungPlayer::dispose() {
    return disposeOnce([this] { return release(); }, [this] { m_videoReadyClosed = true; });
}

QCoro::Task<> SamsungPlayer::release() {
    // Set before the first await, so commands still pending answer false once the transport
    // returns.
    m_released = true;
    ++m_openGen;
    disconnect(m_events);
    co_await m_transport->dispose();
}
