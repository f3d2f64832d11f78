#pragma once
// Opening the sports screen: the section route that the side menu pushes.
// The route holds the screen's state (destroyed with it), tells it when a
// page covers it, and ends it when popped.

#include "screens/sports/sports_screen_state.h"

class AppSession;
class Route;

inline constexpr const char *kSportsScreenQml = "qrc:/Quno/Screens/Sports/SportsScreen.qml";

// What the screen needs, taken from the session when it is used.
SportsScreenEnv sportsScreenEnv(AppSession &session);

Route *makeSportsRoute(SportsScreenEnv env);

// Makes the Sports section push this screen (start-up calls it once).
void installSportsScreen(AppSession &session);
