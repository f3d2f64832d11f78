#pragma once
// What the update prompt may do with an offered update, made by the root view
// per offer: download it, hand it to the platform's installer, put it off, or
// set it aside.

#include "session/update_offer.h"

#include <QString>
#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

// The platform's update installer. Every operation answers false when the
// platform has no installer or the call fails.
class UpdateInstaller {
public:
    virtual ~UpdateInstaller() = default;
    virtual QCoro::Task<bool> canInstall() = 0;
    virtual QCoro::Task<bool> install(QString path) = 0;
    virtual QCoro::Task<bool> openInstallSettings() = 0;
};

// A host without an installer.
class NoUpdateInstaller final : public UpdateInstaller {
public:
    QCoro::Task<bool> canInstall() override { co_return false; }
    QCoro::Task<bool> install(QString) override { co_return false; }
    QCoro::Task<bool> openInstallSettings() override { co_return false; }
};

struct UpdateActions {
    using Progress = std::function<void(double fraction)>;
    // The downloaded, verified file, or none.
    std::function<QCoro::Task<std::optional<QString>>(Progress)> download;
    std::shared_ptr<UpdateInstaller> installer;
    std::function<QCoro::Task<>()> snooze;
    std::function<void()> dismiss;
    // A missing permission leads to the steps for granting it by hand.
    bool manualInstall = false;
};
