/*
 * Links the phone gestures to the device's brightness and volume, and holds the full-screen claim
 * while the player is up. setUp and dispose are a pair guarded by m_claimed, so a repeated call
 * does nothing and the destructor can call dispose again. Volume goes to the device first and
 * falls back to the player, which is fetched through a callback at the moment of use.
 */
#include "screens/playback/player_phone_controls.h"

#include "base/tasks.h"
#include "player/display_policy.h"
#include "player/player.h"
#include "player/screen_controls.h"

#include <QPointer>

#include <algorithm>

namespace {
const QString kPlace = QStringLiteral("player");
}

PlayerPhoneControls::PlayerPhoneControls(bool tv, PlayerOf player, QObject *parent)
    : PhoneLevels(parent), m_tv(tv), m_player(std::move(player)) {}

PlayerPhoneControls::~PlayerPhoneControls() { dispose(); }

void PlayerPhoneControls::setUp() {
    if (m_claimed) return;
    m_claimed = true;
    runDetached(setFullscreenPolicy(this, true, m_tv), kPlace);
    ScreenControls::listen();
    m_pip = connect(&ScreenControls::instance(), &ScreenControls::pipChanged, this, [this](bool active) {
        if (active) emit pipStarted();
    });
}

void PlayerPhoneControls::dispose() {
    if (!m_claimed) return;
    m_claimed = false;
    runDetached(setFullscreenPolicy(this, false, m_tv), kPlace);
    disconnect(m_pip);
    if (m_brightnessSet) {
        m_brightnessSet = false;
        runDetached(ScreenControls::setBrightness(-1), kPlace);
    }
}

QCoro::Task<double> PlayerPhoneControls::read(PhoneLevel level) {
    if (level == PhoneLevel::brightness) {
        const auto value = co_await ScreenControls::brightness();
        co_return value.value_or(0.5);
    }
    // This object can be destroyed while the device answers, so members are reached through the
    // guarded pointer afterwards.
    QPointer<PlayerPhoneControls> self(this);
    const auto value = co_await ScreenControls::volume();
    if (value) co_return *value;
    const auto player = self && self->m_player ? self->m_player() : nullptr;
    if (!player) co_return 0.5;
    // The player counts volume in percent: 65 becomes 0.65, and 130 is held at 1.
    co_return std::clamp(player->state().volume / 100.0, 0.0, 1.0);
}

void PlayerPhoneControls::set(PhoneLevel level, double value) {
    if (level == PhoneLevel::brightness) {
        // A brightness change arriving after dispose would undo the hand-back to the system.
        if (!m_claimed) return;
        m_brightnessSet = true;
        runDetached(ScreenControls::setBrightness(value), kPlace);
        return;
    }
    QPointer<PlayerPhoneControls> self(this);
    // Parameters are copied into the coroutine's frame, while captures would die with the
    // temporary lambda.
    runDetached([](QPointer<PlayerPhoneControls> self, double value) -> QCoro::Task<> {
        const bool done = co_await ScreenControls::setVolume(value);
        if (done || !self || !self->m_player) co_return;
        if (const auto player = self->m_player()) co_await player->setVolume(value * 100);
    }(self, value), kPlace);
}
