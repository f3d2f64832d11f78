#pragma once
// Opening "My list": the section route that the side menu pushes. The route
// holds the screen's state (destroyed with it) and ends it when popped.

class AppSession;
class Route;

inline constexpr const char *kMyListQml = "qrc:/Quno/Screens/Mylist/MyListScreen.qml";

Route *makeMyListRoute(AppSession &session);

// Makes the My list section push this screen (start-up calls it once).
void installMyListScreen(AppSession &session);
