#pragma once
// The base of every player back end: the state record, the event streams, the
// release hooks run by dispose, and the operations a back end may offer (the
// base's own versions fail with a not-implemented error).

#include "player/player_error.h"
#include "player/player_stream.h"
#include "player/player_types.h"
#include "player/release_once.h"

#include <QObject>
#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

class PlatformPlayer : public QObject, public std::enable_shared_from_this<PlatformPlayer> {
    Q_OBJECT
public:
    enum class Kind { Mpv, Samsung, Android, Other };
    using ReleaseHook = std::function<QCoro::Task<>()>;

    PlatformPlayer();
    ~PlatformPlayer() override;

    virtual Kind kind() const { return Kind::Other; }

    const PlayerState &state() const { return m_state; }
    PlayerStream *stream() const { return m_stream.get(); }

    virtual QCoro::Task<> open(Media media, bool play = true);
    virtual QCoro::Task<> stop();
    virtual QCoro::Task<> play();
    virtual QCoro::Task<> pause();
    virtual QCoro::Task<> seek(qint64 positionMs);
    virtual QCoro::Task<> setVolume(double volume);
    virtual QCoro::Task<> setRate(double rate);
    virtual QCoro::Task<> setVideoTrack(VideoTrack track);
    virtual QCoro::Task<> setAudioTrack(AudioTrack track);
    virtual QCoro::Task<> setSubtitleTrack(SubtitleTrack track);
    virtual qint64 handle() const;
    // Closes the streams, then runs the release hooks in the order they were added;
    // a failing hook is printed and the next one still runs.
    virtual QCoro::Task<> dispose();

    void addReleaseHook(ReleaseHook hook) { m_releaseHooks.push_back(std::move(hook)); }

protected:
    // A back end's dispose: the release runs once and every call completes
    // with its outcome. With the player kept alive: `close` (which may fail),
    // then `closed` and the base's dispose whatever `close` did; a failure of
    // `close` is given on after them.
    QCoro::Task<> disposeOnce(std::function<QCoro::Task<>()> close, std::function<void()> closed);
    // A track choice that took: the selection of that kind becomes `track`.
    template <typename T>
    void selectTrack(T Track::*kind, T track) {
        m_state.track.*kind = std::move(track);
        m_stream->pushTrack(m_state.track);
    }

    PlayerState m_state;
    std::unique_ptr<PlayerStream> m_stream;

private:
    static QCoro::Task<> releaseOf(std::shared_ptr<PlatformPlayer> keep, std::function<QCoro::Task<>()> close,
                                   std::function<void()> closed);

    std::vector<ReleaseHook> m_releaseHooks;
    ReleaseOnce m_release;
};
