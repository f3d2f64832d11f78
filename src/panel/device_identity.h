#pragma once
// The MAC-style address the panel knows the device by, made without any input
// from the viewer and kept for the installation, and the identity adapter that
// the panel client sends with every request.

#include "panel/panel_client.h"
#include "base/platform_info.h"

#include <QString>
#include <QCoro/QCoroTask>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

class KvStore;

// Where an address may come from besides the stored one; the desktop has neither.
// (Not an aggregate: the GCC 12 rule in base/tasks.h.)
struct DeviceSources {
    DeviceSources() {}
    std::function<QCoro::Task<std::optional<QString>>()> webHostMac = &PlatformInfo::webHostMac;
    std::function<QCoro::Task<std::optional<QString>>()> androidId = &PlatformInfo::androidId;
};

class DeviceIdentity {
public:
    static constexpr qint64 hostMacWaitMs = 6000;

    // The device address, stored under "device_mac"; always answers one.
    static QCoro::Task<QString> loadMac(KvStore &store, DeviceSources sources = {});
    // A locally administered unicast address from the MD5 of the text.
    static QString macFromKey(const QString &key);
    static bool validPhysicalMac(const QString &text);
    // As shown to the viewer: upper case.
    static QString display(const QString &address) { return address.toUpper(); }
};

// The device information sent with every panel request, in the panel's order.
nlohmann::ordered_json deviceInfoJson(const PlatformInfo &platform, const QString &lang,
                                      const QString &activePlaylistId);

// A PanelIdentity over routines of its owner (the session).
class CallbackPanelIdentity : public PanelIdentity {
public:
    CallbackPanelIdentity(std::function<QString()> mac, PlatformInfo platform, std::function<QString()> lang,
                          std::function<QString()> activePlaylistId)
        : m_mac(std::move(mac)), m_platform(std::move(platform)), m_lang(std::move(lang)),
          m_active(std::move(activePlaylistId)) {}

    QString macAddress() const override { return m_mac ? m_mac() : QString(); }
    QString appType() const override { return PlatformInfo::appType(); }
    std::optional<nlohmann::ordered_json> deviceInfo() const override {
        return deviceInfoJson(m_platform, m_lang ? m_lang() : QString(), m_active ? m_active() : QString());
    }

private:
    std::function<QString()> m_mac;
    PlatformInfo m_platform;
    std::function<QString()> m_lang;
    std::function<QString()> m_active;
};
