#pragma once
// Asks the viewer which player app should take the stream, hands it over and
// tells how it went: nothing when it opened, "fl_ext_install" when the app
// store was opened instead, "fl_ext_failed" when it could not be opened.

#include "player/external_player.h"

#include <QObject>
#include <QCoro/QCoroTask>

// The name shown for a choice (the text of "fl_ext_other" for any other player).
QString externalPlayerName(const ExternalPlayer &player);

// `context` is the caller's screen: when it goes meanwhile, nothing more happens.
QCoro::Task<> pickExternalPlayer(QObject *context, QString title, QString address);
