#pragma once
// The device's screen brightness and picture-in-picture notices, over the
// native device channel "quno/device". Every failing call is answered with
// none or ignored.

#include <QObject>
#include <QCoro/QCoroTask>

#include <optional>

class ScreenControls : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool pip READ pip NOTIFY pipChanged)
public:
    static ScreenControls &instance();

    // Installs, on the first call only, the handler of calls from the native side.
    static void listen();
    // The brightness from 0 to 1, or none.
    static QCoro::Task<std::optional<double>> brightness();
    // 0..1, or -1 to give the brightness back to the system.
    static QCoro::Task<> setBrightness(double value);
    // The device volume is not reachable: none, and false (not done).
    static QCoro::Task<std::optional<double>> volume();
    static QCoro::Task<bool> setVolume(double value);

    bool pip() const { return m_pip; }
    // Tests: forget the handler and the last value.
    static void resetForTests();

signals:
    void pipChanged(bool active);

private:
    ScreenControls() = default;
    void setPip(bool on);
    bool m_pip = false;
    bool m_listening = false;
};
