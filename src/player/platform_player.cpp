/*
 * Supplies the default behaviour of a player back end: each playback operation fails until a back
 * end overrides it, while teardown is shared. Teardown runs either straight through dispose, which
 * closes the streams and then awaits the hooks one after another, or through disposeOnce, which
 * hands m_release a task made of the back end's closing step, its callback and that same base
 * dispose.
 */
#include "player/platform_player.h"

#include "base/tasks.h"

#include <QDebug>

PlatformPlayer::PlatformPlayer() : m_stream(std::make_unique<PlayerStream>()) {}
PlatformPlayer::~PlatformPlayer() = default;

QCoro::Task<> PlatformPlayer::open(Media, bool) {
    throw NotImplementedError(QStringLiteral("open"));
    // Never reached, but it makes the function a coroutine: the error is kept in the task and
    // surfaces at co_await, not at the call. The operations below work the same way.
    co_return;
}
QCoro::Task<> PlatformPlayer::stop() {
    throw NotImplementedError(QStringLiteral("stop"));
    co_return;
}
QCoro::Task<> PlatformPlayer::play() {
    throw NotImplementedError(QStringLiteral("play"));
    co_return;
}
QCoro::Task<> PlatformPlayer::pause() {
    throw NotImplementedError(QStringLiteral("pause"));
    co_return;
}
QCoro::Task<> PlatformPlayer::seek(qint64) {
    throw NotImplementedError(QStringLiteral("seek"));
    co_return;
}
QCoro::Task<> PlatformPlayer::setVolume(double) {
    throw NotImplementedError(QStringLiteral("volume"));
    co_return;
}
QCoro::Task<> PlatformPlayer::setRate(double) {
    throw NotImplementedError(QStringLiteral("rate"));
    co_return;
}
QCoro::Task<> PlatformPlayer::setVideoTrack(VideoTrack) {
    throw NotImplementedError(QStringLiteral("setVideoTrack"));
    co_return;
}
QCoro::Task<> PlatformPlayer::setAudioTrack(AudioTrack) {
    throw NotImplementedError(QStringLiteral("setAudioTrack"));
    co_return;
}
QCoro::Task<> PlatformPlayer::setSubtitleTrack(SubtitleTrack) {
    throw NotImplementedError(QStringLiteral("setSubtitleTrack"));
    co_return;
}
// Not a coroutine, so this one throws at the call itself.
qint64 PlatformPlayer::handle() const { throw NotImplementedError(QStringLiteral("handle")); }

QCoro::Task<> PlatformPlayer::dispose() {
    m_stream->close();
    // The hooks leave the member before the first co_await, so a hook that adds another cannot
    // disturb this loop, and a second dispose finds an empty list instead of running them again.
    auto hooks = std::move(m_releaseHooks);
    m_releaseHooks.clear();
    for (auto &hook : hooks) {
        try {
            co_await hook();
        } catch (...) {
            qWarning().noquote() << "player release hook failed:" << describeException(std::current_exception());
        }
    }
}

// Not a coroutine: the release lambda stays out of a co_await (base/tasks.h).
QCoro::Task<> PlatformPlayer::disposeOnce(std::function<QCoro::Task<>()> close, std::function<void()> closed) {
    // Needs a player owned by a shared_ptr; otherwise shared_from_this throws.
    return m_release.run([keep = shared_from_this(), close = std::move(close), closed = std::move(closed)] {
        return releaseOf(keep, close, closed);
    });
}

QCoro::Task<> PlatformPlayer::releaseOf(std::shared_ptr<PlatformPlayer> keep, std::function<QCoro::Task<>()> close,
                                        std::function<void()> closed) {
    std::exception_ptr failure;
    try {
        co_await close();
    } catch (...) {
        // co_await is not allowed inside a catch block, so the exception is carried out of it and
        // rethrown at the end.
        failure = std::current_exception();
    }
    if (closed) closed();
    // The qualified name bypasses virtual dispatch; a plain dispose() would enter the back end's
    // override again.
    co_await keep->PlatformPlayer::dispose();
    if (failure) std::rethrow_exception(failure);
}
