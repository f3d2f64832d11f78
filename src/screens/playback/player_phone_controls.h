#pragma once
// What the full-screen player asks of the device around the picture: it
// claims full screen (landscape, system bars hidden) from set-up to disposal,
// tells when the host starts picture in picture, and reads and sets the
// brightness and the volume that the phone gestures change. A brightness the
// viewer changed is given back to the system when the screen goes.

#include "screens/playback/phone_gestures.h"

#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

class Player;

class PlayerPhoneControls : public PhoneLevels {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the player screen")
public:
    using PlayerOf = std::function<std::shared_ptr<Player>()>;
    PlayerPhoneControls(bool tv, PlayerOf player, QObject *parent = nullptr);
    ~PlayerPhoneControls() override;

    // Claims full screen and starts following the host's picture-in-picture notices.
    void setUp();
    // Gives the claim back, stops following, and hands the brightness back when it was changed.
    void dispose();

    // Brightness as the device reports it (0.5 when it does not); volume from
    // the device, else the player's own.
    QCoro::Task<double> read(PhoneLevel level) override;
    void set(PhoneLevel level, double value) override;
    bool brightnessSet() const { return m_brightnessSet; }

signals:
    void pipStarted();

private:
    bool m_tv;
    PlayerOf m_player;
    bool m_claimed = false;
    bool m_brightnessSet = false;
    QMetaObject::Connection m_pip;
};
