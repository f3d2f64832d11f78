#pragma once
// A panel client over a loopback panel, for the tests of the panel's data
// services.

#include "panel/panel_client.h"
#include "support/panel_peer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QtTest>

#include <functional>
#include <memory>

class FixtureIdentity : public PanelIdentity {
public:
    QString macAddress() const override { return "02:11:22:33:44:55"; }
    QString appType() const override { return "android"; }
    std::optional<nlohmann::ordered_json> deviceInfo() const override { return nlohmann::ordered_json::object(); }
};

struct PanelFixture {
    explicit PanelFixture(QList<bool> tls) {
        for (bool t : tls)
            if (peer.addBase(t) < 0) qFatal("panel peer did not start");
        client = std::make_unique<PanelClient>(peer.bases(), std::make_unique<PanelEnvelope>(),
                                               std::make_shared<FixtureIdentity>());
        client->setSslConfiguration(peer.clientSsl());
    }
    PanelPeer peer;
    std::unique_ptr<PanelClient> client;
};

// Turns the event loop until `done` holds; false after 10 s of real time (a
// request that never came, not a timing under test).
inline bool pumpUntil(const std::function<bool()> &done) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > 10000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}
