/*
 * Offers a fixed list of player apps and asks the device's native side to open a stream in one of
 * them, folding its textual answer, or an exception from the call, into a three-way result.
 */
#include "player/external_player.h"

#include "player/arg_map.h"
#include "player/method_channel.h"

QList<ExternalPlayer> externalPlayers() {
    return {
        {QStringLiteral("VLC"), QStringLiteral("org.videolan.vlc")},
        {QStringLiteral("MX Player"), QStringLiteral("com.mxtech.videoplayer.ad")},
        {QStringLiteral("fl_ext_other"), QStringLiteral("*")},
    };
}

QCoro::Task<ExternalResult> openInExternalPlayer(ExternalPlayer player, QString title, QString address) {
    const QVariantMap args =
        argMap(QStringLiteral("url"), address, QStringLiteral("package"), player.package, QStringLiteral("title"), title);
    QString reply;
    try {
        const QVariant answer = co_await MethodChannel(kDeviceChannel).invoke(QStringLiteral("openExternal"), args);
        // A reply that isn't a string becomes an empty text, which matches neither word below and
        // so ends as failed.
        reply = answer.typeId() == QMetaType::QString ? answer.toString() : QString();
    } catch (...) {
        co_return ExternalResult::failed;
    }
    if (reply == QLatin1String("opened")) co_return ExternalResult::opened;
    if (reply == QLatin1String("store")) co_return ExternalResult::store;
    co_return ExternalResult::failed;
}
