/*
 * Puts each update question to the host as one channel call through ask(), which turns an
 * exception or an unusable reply into false, so callers need no error handling.
 */
#include "platform/update_installer.h"

#include "player/method_channel.h"

#include <QVariantMap>

QCoro::Task<bool> AndroidUpdateInstaller::ask(QString method, QVariant arguments) {
    QVariant reply;
    const QString channel = QStringLiteral("quno/update");
    try {
        auto call = ChannelMessenger::get().send(channel, method, arguments);
        reply = co_await std::move(call);
    } catch (...) {
        co_return false;  // no native side, or an error reply
    }
    // toBool() reads text by content: an empty string, "0" and "false" give false, other text
    // gives true.
    co_return reply.isValid() && !reply.isNull() && reply.toBool();
}

QCoro::Task<bool> AndroidUpdateInstaller::canInstall() { co_return co_await ask(QStringLiteral("canInstall"), QVariant()); }

QCoro::Task<bool> AndroidUpdateInstaller::install(QString path) {
    const QVariant arguments(QVariantMap{{QStringLiteral("path"), path}});
    co_return co_await ask(QStringLiteral("install"), arguments);
}

QCoro::Task<bool> AndroidUpdateInstaller::openInstallSettings() {
    co_return co_await ask(QStringLiteral("openInstallSettings"), QVariant());
}
