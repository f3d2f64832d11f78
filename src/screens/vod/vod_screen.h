#pragma once
// Opening the movie and series grids: the page route that the Movies and
// Series sections push. The view makes its own state, which finds the session
// through the scope.

class Route;
class QString;

// Where the view is served; its one field is `kind` ("movie" or "series").
inline constexpr const char *kVodScreenQml = "qrc:/Quno/Screens/Vod/VodScreen.qml";

Route *makeVodRoute(const QString &kind);

// Makes the Movies and Series sections push the grids (start-up calls it once).
void installVodScreens();
