#pragma once
// Handing a stream to another player app on the device, over "quno/device".

#include <QList>
#include <QString>
#include <QCoro/QCoroTask>

struct ExternalPlayer {
    QString name;     // shown on the button and in messages
    QString package;  // the app's package, "*" for any player on the device
    bool operator==(const ExternalPlayer &) const = default;
};

enum class ExternalResult { opened, store, failed };

// VLC, MX Player, then any other player (named by the text "fl_ext_other").
QList<ExternalPlayer> externalPlayers();

// "openExternal" with {"url", "package", "title"}: "opened", "store", anything else (or a failed call) failed.
QCoro::Task<ExternalResult> openInExternalPlayer(ExternalPlayer player, QString title, QString address);
