#include "screens/settings/settings_screen.h"

#include "ui/kit/pin_pad.h"
#include "ui/shell/navigation.h"

void installSettingsScreen(AppSession &session) {
    addPageView(kSettingsQml);
    // The PIN this screen changes is the one the adult categories ask for,
    // and its reset locks them again.
    setParentalLock(parentalLockOf(&session));
    const QUrl page(QString::fromLatin1(kSettingsQml));
    shellPages().settings = [page]() -> Route * { return fadeRoute(page, {}, true, QStringLiteral("settings")); };
}
