#pragma once
// Opening the live screen: the page route that openLive pushes. The route
// holds the screen's state (destroyed with the route), asks it about Back,
// tells it when a page covers it, and pops itself when the screen leaves.

#include "screens/live/live_screen_state.h"

class AppSession;
class Route;

// What the screen needs, taken from the session.
LiveScreenEnv liveScreenEnv(AppSession &session);

// A page route showing LiveScreen.qml; push it on the navigation.
Route *makeLiveRoute(std::optional<QString> groupKey, LiveScreenEnv env);

// Makes openLive and the Live section push this screen for the session.
void installLiveScreen(AppSession &session);

// Where the view is served; its fields are the properties `state` and `groupKey`.
inline constexpr const char *kLiveScreenQml = "qrc:/Quno/Screens/Live/LiveScreen.qml";
