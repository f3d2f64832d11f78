/*
 * Asks for a player app, opens the stream in the chosen one and reports any outcome other than
 * success in a toast. The dialog answers with a position, so the names are listed in the order of
 * externalPlayers(), which is read again after the answer. The flow waits twice and checks after
 * each wait that the caller's screen still exists.
 */
#include "ui/kit/external_player_pick.h"

#include "ui/kit/dialog_service.h"
#include "ui/kit/ui_strings.h"

#include <QPointer>
#include <QVariantList>

QString externalPlayerName(const ExternalPlayer &player) {
    // For the package "*" the name is a string key; other names are shown untranslated.
    return player.package == QLatin1String("*") ? ::tr(player.name) : player.name;
}

namespace {
DialogRequest pickRequest() {
    QVariantList names;
    for (const auto &p : externalPlayers()) names.append(externalPlayerName(p));
    DialogRequest request;
    request.name = QStringLiteral("external_player");
    request.source = kitQml(QStringLiteral("ExternalPlayerDialog.qml"));
    request.width = 1040;
    request.properties = {
        {QStringLiteral("title"), ::tr(QStringLiteral("fl_ext_title"))},
        {QStringLiteral("text"), ::tr(QStringLiteral("fl_ext_text"))},
        {QStringLiteral("players"), names},
        {QStringLiteral("cancelLabel"), ::tr(QStringLiteral("cancel"))},
    };
    return request;
}

QString outcomeText(ExternalResult result, const ExternalPlayer &player) {
    const Placeholders name{{QStringLiteral("name"), externalPlayerName(player)}};
    switch (result) {
    case ExternalResult::store: return ::tr(QStringLiteral("fl_ext_install"), name);
    case ExternalResult::failed: return ::tr(QStringLiteral("fl_ext_failed"), name);
    case ExternalResult::opened: break;
    }
    // Empty text tells the caller to show no toast.
    return QString();
}
} // namespace

QCoro::Task<> pickExternalPlayer(QObject *context, QString title, QString address) {
    // Must be set before the first wait, since a plain pointer could not tell that the screen was
    // deleted meanwhile.
    QPointer<QObject> screen(context);
    DialogRequest request = pickRequest();
    const QVariant answer = co_await showV2Dialog(std::move(request));
    const QList<ExternalPlayer> players = externalPlayers();
    bool ok = false;
    const int index = answer.toInt(&ok);
    // Stops dismissed and non-numeric answers before the list is indexed; with three players only
    // 0 to 2 pass.
    if (!answer.isValid() || answer.isNull() || !ok || index < 0 || index >= players.size()) co_return;
    if (!screen) co_return;
    const ExternalPlayer choice = players[index];
    const ExternalResult result = co_await openInExternalPlayer(choice, title, address);
    if (!screen) co_return;
    const QString text = outcomeText(result, choice);
    if (!text.isEmpty()) showToast(text);
}
