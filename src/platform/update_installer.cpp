#include "platform/update_installer.h"

// No native side answers here; a missing side counts as false.
QCoro::Task<bool> AndroidUpdateInstaller::canInstall() { co_return false; }
QCoro::Task<bool> AndroidUpdateInstaller::install(QString) { co_return false; }
QCoro::Task<bool> AndroidUpdateInstaller::openInstallSettings() { co_return false; }
