#pragma once
// Opening the search screen: the section route that the side menu and
// openSearch push. The route holds the screen's state (destroyed with it)
// and ends it when popped.

#include <QString>

class AppSession;
class Route;

inline constexpr const char *kSearchScreenQml = "qrc:/Quno/Screens/Search/SearchScreen.qml";

Route *makeSearchRoute(AppSession &session, const QString &query);

// Makes the Search section and openSearch push this screen (start-up calls it once).
void installSearchScreen(AppSession &session);
