#pragma once
// The platform's update installer over the host's "quno/update" channel. This
// build has no native host: every call answers false, as a host without the
// channel does.

#include "ui/shell/update_actions.h"

class AndroidUpdateInstaller final : public UpdateInstaller {
public:
    QCoro::Task<bool> canInstall() override;
    QCoro::Task<bool> install(QString path) override;
    QCoro::Task<bool> openInstallSettings() override;
};
