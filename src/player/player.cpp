#include "player/player.h"

#include "base/tasks.h"
#include "player/native_player.h"

Player::Player(std::shared_ptr<PlatformPlayer> platformPlayer)
    : m_platformPlayer(platformPlayer ? std::move(platformPlayer) : NativePlayer::create()) {}

Player::~Player() {
    if (!m_platformPlayer || m_platformPlayer.use_count() != 1 || !isNative()) return;
    auto native = std::static_pointer_cast<NativePlayer>(m_platformPlayer);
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

std::shared_ptr<Player> createQunoPlayer() { return std::make_shared<Player>(); }

PlayerFactory &newPlayer() {
    static PlayerFactory factory = createQunoPlayer;
    return factory;
}

std::shared_ptr<Player> newLivePlayer(VideoMode) { return newPlayer()(); }
