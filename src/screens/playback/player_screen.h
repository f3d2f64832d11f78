#pragma once
// Opening the full-screen player: the page route that openPlayer pushes. The
// route holds the screen's state (destroyed with the route), intercepts Back
// for the screen, follows whether it is covered, and pops itself when the
// screen leaves.

#include "screens/playback/player_screen_state.h"

class AppSession;
class Route;

// What the screen needs, taken from the session.
PlayerScreenEnv playerScreenEnv(AppSession &session);

// A page route showing PlayerScreen.qml for the request; push it on the navigation.
Route *makePlayerRoute(PlayRequest request, PlayerScreenEnv env);

// Makes openPlayer push this screen for the session (start-up calls it once).
void installPlayerScreen(AppSession &session);

// Where the view is served.
inline constexpr const char *kPlayerScreenQml = "qrc:/Quno/Screens/Playback/PlayerScreen.qml";
