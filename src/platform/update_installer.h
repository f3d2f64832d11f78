#pragma once
// The platform's update installer over the host's "quno/update" channel.
// Every call answers false when nothing serves the channel, the call fails or
// the reply is null; on the desktop nothing serves it.

#include "ui/shell/update_actions.h"

class AndroidUpdateInstaller final : public UpdateInstaller {
public:
    QCoro::Task<bool> canInstall() override;
    QCoro::Task<bool> install(QString path) override;
    QCoro::Task<bool> openInstallSettings() override;

private:
    static QCoro::Task<bool> ask(QString method, QVariant arguments);
};
