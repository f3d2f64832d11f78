/*
 * Forwards operations to the held back end and decides which back end a new player gets. Creation
 * goes from the factory in newPlayer, by default createQunoPlayer, through backEndFor, which reads
 * the platform last given to setPlayerPlatform. That call therefore has to come before the players
 * it should affect; existing ones keep their back end.
 */
#include "player/player.h"

#include "base/tasks.h"
#include "player/android_media_player.h"
#include "player/native_player.h"
#include "player/samsung_player.h"
#include "player/tizen_samsung_transport.h"

Player::Player(std::shared_ptr<PlatformPlayer> platformPlayer)
    : m_platformPlayer(platformPlayer ? std::move(platformPlayer) : NativePlayer::create()) {}

Player::~Player() {
    // Acts only for the last owner of a libmpv back end. With a higher count somebody else still
    // holds it, and disposing here would close it under them. The isNative test also makes the
    // static cast below valid.
    if (!m_platformPlayer || m_platformPlayer.use_count() != 1 || !isNative()) return;
    auto native = std::static_pointer_cast<NativePlayer>(m_platformPlayer);
    // A destructor cannot await, so the release is started and left to finish on its own.
    if (!native->disposed()) runDetached(native->dispose(), QStringLiteral("player"));
}

// Plain forwarding, not coroutines (the GCC 12 rule in base/tasks.h). The back ends keep themselves alive
// while an operation runs, so the Player may go first.
QCoro::Task<> Player::open(Media media, bool play) { return m_platformPlayer->open(std::move(media), play); }
QCoro::Task<> Player::stop() { return m_platformPlayer->stop(); }
QCoro::Task<> Player::play() { return m_platformPlayer->play(); }
QCoro::Task<> Player::pause() { return m_platformPlayer->pause(); }
QCoro::Task<> Player::seek(qint64 positionMs) { return m_platformPlayer->seek(positionMs); }
QCoro::Task<> Player::setVolume(double volume) { return m_platformPlayer->setVolume(volume); }
QCoro::Task<> Player::setRate(double rate) { return m_platformPlayer->setRate(rate); }
QCoro::Task<> Player::setVideoTrack(VideoTrack track) { return m_platformPlayer->setVideoTrack(std::move(track)); }
QCoro::Task<> Player::setAudioTrack(AudioTrack track) { return m_platformPlayer->setAudioTrack(std::move(track)); }
QCoro::Task<> Player::setSubtitleTrack(SubtitleTrack track) { return m_platformPlayer->setSubtitleTrack(std::move(track)); }
QCoro::Task<> Player::dispose() { return m_platformPlayer->dispose(); }

namespace {
PlatformInfo &platformSlot() {
    // Built on first use, so it is ready even when asked for during static initialisation.
    static PlatformInfo platform = PlatformInfo::desktop();
    return platform;
}
} // namespace

PlayerBackEnd backEndFor(const PlatformInfo &platform) {
    // The order of the tests matters: a Samsung platform without an AVPlay factory is not refused
    // but goes on to the Android test and then to libmpv.
    if (platform.isSamsung && avPlayFactory()) return PlayerBackEnd::Samsung;
    if (platform.hasAndroidHost) return PlayerBackEnd::Android;
    return PlayerBackEnd::Mpv;
}

void setPlayerPlatform(const PlatformInfo &platform) { platformSlot() = platform; }
const PlatformInfo &playerPlatform() { return platformSlot(); }

std::shared_ptr<Player> createQunoPlayer() {
    switch (backEndFor(playerPlatform())) {
    case PlayerBackEnd::Samsung:
        return std::make_shared<Player>(SamsungPlayer::create(std::make_shared<TizenSamsungTransport>()));
    case PlayerBackEnd::Android:
        return std::make_shared<Player>(AndroidMediaPlayer::create());
    case PlayerBackEnd::Mpv:
        break;
    }
    // The constructor's null default creates the libmpv back end.
    return std::make_shared<Player>();
}

PlayerFactory &newPlayer() {
    static PlayerFactory factory = createQunoPlayer;
    // Returned by reference, so assigning to newPlayer() replaces the factory for later calls.
    return factory;
}

// The first parentheses fetch the factory, the second call it, so a replaced factory serves live
// players too.
std::shared_ptr<Player> newLivePlayer(VideoMode) { return newPlayer()(); }
