/*
 * Forwards playback commands to a shared platform back end and holds the replaceable factory
 * through which players are made. A command is a coroutine that first copies the back end pointer
 * and then awaits the matching call, so nothing after the suspension touches the Player.
 */
#include "ui/player/player.h"

#include "ui/player/native_player.h"

// A null argument selects the native back end.
Player::Player(std::shared_ptr<PlatformPlayer> platformPlayer)
    : m_platformPlayer(platformPlayer ? std::move(platformPlayer) : NativePlayer::create()) {}

// Each call keeps the back end alive until it is done, even if the Player goes first.
QCoro::Task<> Player::open(Media media, bool play) {
    // QCoro tasks start running at the call, so the member is read before any suspension; reading
    // it after a co_await could find the Player gone.
    auto p = m_platformPlayer;
    co_await p->open(std::move(media), play);
}
QCoro::Task<> Player::stop() {
    auto p = m_platformPlayer;
    co_await p->stop();
}
QCoro::Task<> Player::play() {
    auto p = m_platformPlayer;
    co_await p->play();
}
QCoro::Task<> Player::pause() {
    auto p = m_platformPlayer;
    co_await p->pause();
}
QCoro::Task<> Player::seek(qint64 positionMs) {
    auto p = m_platformPlayer;
    co_await p->seek(positionMs);
}
QCoro::Task<> Player::setVolume(double volume) {
    auto p = m_platformPlayer;
    co_await p->setVolume(volume);
}
QCoro::Task<> Player::setRate(double rate) {
    auto p = m_platformPlayer;
    co_await p->setRate(rate);
}
QCoro::Task<> Player::setVideoTrack(VideoTrack track) {
    auto p = m_platformPlayer;
    co_await p->setVideoTrack(std::move(track));
}
QCoro::Task<> Player::setAudioTrack(AudioTrack track) {
    auto p = m_platformPlayer;
    co_await p->setAudioTrack(std::move(track));
}
QCoro::Task<> Player::setSubtitleTrack(SubtitleTrack track) {
    auto p = m_platformPlayer;
    co_await p->setSubtitleTrack(std::move(track));
}
QCoro::Task<> Player::dispose() {
    auto p = m_platformPlayer;
    co_await p->dispose();
}

std::shared_ptr<Player> createQunoPlayer() { return std::make_shared<Player>(); }

// Returns a reference, so a caller can assign another factory; later newLivePlayer() calls then
// use it too.
PlayerFactory &newPlayer() {
    static PlayerFactory factory = createQunoPlayer;
    return factory;
}

std::shared_ptr<Player> newLivePlayer(VideoMode) { return newPlayer()(); }
