/*
 * Sends brightness calls over the device channel, turning failures into none or nothing, and keeps
 * the latest picture-in-picture state in one shared object. That state changes only after listen()
 * has installed the handler that passes notices to setPip().
 */
#include "player/screen_controls.h"

#include "player/arg_map.h"
#include "player/method_channel.h"

ScreenControls &ScreenControls::instance() {
    static ScreenControls controls;
    return controls;
}

void ScreenControls::setPip(bool on) {
    if (m_pip == on) return;
    m_pip = on;
    emit pipChanged(on);
}

void ScreenControls::listen() {
    auto &self = instance();
    if (self.m_listening) return;
    self.m_listening = true;
    MethodChannel(kDeviceChannel).setMethodCallHandler([](QString method, QVariant arguments) -> QCoro::Task<QVariant> {
        if (method == QLatin1String("pip")) {
            const QVariant active = arguments.toMap().value(QStringLiteral("active"));
            // Only a real boolean true counts as active; a missing value, the number 1 or the text
            // "true" all mean false.
            instance().setPip(active.typeId() == QMetaType::Bool && active.toBool());
        }
        co_return QVariant();
    });
}

void ScreenControls::resetForTests() {
    auto &self = instance();
    // Cleared so that the next listen() installs its handler again. The pip value is reset
    // directly, without pipChanged.
    self.m_listening = false;
    self.m_pip = false;
    MethodChannel(kDeviceChannel).setMethodCallHandler({});
}

QCoro::Task<std::optional<double>> ScreenControls::brightness() {
    try {
        QVariant reply = co_await MethodChannel(kDeviceChannel).invoke(QStringLiteral("brightness"));
        bool ok = false;
        const double v = reply.toDouble(&ok);
        // An empty or non-numeric reply gives none, not a brightness of 0.
        if (reply.isValid() && !reply.isNull() && ok) co_return v;
    } catch (...) {
    }
    co_return std::nullopt;
}

QCoro::Task<> ScreenControls::setBrightness(double value) {
    const QVariantMap args = argMap(QStringLiteral("value"), value);
    try {
        co_await MethodChannel(kDeviceChannel).invoke(QStringLiteral("setBrightness"), args);
    } catch (...) {
    }
}

QCoro::Task<std::optional<double>> ScreenControls::volume() { co_return std::nullopt; }
QCoro::Task<bool> ScreenControls::setVolume(double) { co_return false; }
