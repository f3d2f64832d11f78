#pragma once
// The player every playing screen holds: a thin facade over exactly one back
// end, chosen when it is built and never changed. Operations are asynchronous
// and complete when the back end has done the work. From a coroutine, pass a named
// Media (the GCC 12 rule in base/tasks.h).

#include "player/video_mode.h"
#include "player/platform_player.h"
#include "base/platform_info.h"

#include <functional>
#include <memory>

class Player {
public:
    // Without a back end: a new libmpv one with the default engine configuration.
    explicit Player(std::shared_ptr<PlatformPlayer> platformPlayer = nullptr);
    // An owner that forgot dispose: the libmpv back end is still released in order.
    ~Player();
    Player(const Player &) = delete;
    Player &operator=(const Player &) = delete;

    PlatformPlayer &platformPlayer() const { return *m_platformPlayer; }
    const std::shared_ptr<PlatformPlayer> &platformPlayerPtr() const { return m_platformPlayer; }
    bool isNative() const { return m_platformPlayer->kind() == PlatformPlayer::Kind::Mpv; }

    QCoro::Task<> open(Media media, bool play = true);
    QCoro::Task<> stop();
    QCoro::Task<> play();
    QCoro::Task<> pause();
    QCoro::Task<> seek(qint64 positionMs);
    QCoro::Task<> setVolume(double volume);
    QCoro::Task<> setRate(double rate);
    QCoro::Task<> setVideoTrack(VideoTrack track);
    QCoro::Task<> setAudioTrack(AudioTrack track);
    QCoro::Task<> setSubtitleTrack(SubtitleTrack track);
    qint64 handle() const { return m_platformPlayer->handle(); }
    QCoro::Task<> dispose();
    const PlayerState &state() const { return m_platformPlayer->state(); }
    PlayerStream *stream() const { return m_platformPlayer->stream(); }

private:
    std::shared_ptr<PlatformPlayer> m_platformPlayer;
};

// Which back end new players get: the Tizen one on a Samsung television that
// has an AVPlay controller, the Android one inside the Android host, else libmpv.
enum class PlayerBackEnd { Mpv, Samsung, Android };
PlayerBackEnd backEndFor(const PlatformInfo &platform);
// Start-up tells the factory where it runs (the desktop until then).
void setPlayerPlatform(const PlatformInfo &platform);
const PlatformInfo &playerPlatform();

// A Player with the back end of this platform (libmpv on the desktop).
std::shared_ptr<Player> createQunoPlayer();

// The hook through which players are made (createQunoPlayer); tests put a fake here.
using PlayerFactory = std::function<std::shared_ptr<Player>()>;
PlayerFactory &newPlayer();

// The live screen's factory: what newPlayer gives; the mode is not used.
std::shared_ptr<Player> newLivePlayer(VideoMode mode);
