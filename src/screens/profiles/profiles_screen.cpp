/*
 * Registers the page view, then gives the root its URL and the shell a factory that makes a route
 * per call.
 */
#include "screens/profiles/profiles_screen.h"

#include "ui/shell/navigation.h"
#include "ui/shell/root_state.h"

void installProfilesScreen() {
    addPageView(kProfilesQml);
    const QUrl page(QString::fromLatin1(kProfilesQml));
    rootScreens().profiles = page;
    shellPages().profiles = [page]() -> Route * { return fadeRoute(page, {}, true, QStringLiteral("profiles")); };
}
