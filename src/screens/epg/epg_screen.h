#pragma once
// Opening the programme guide: the page route that the live screen's guide
// button pushes for one channel. The route holds the screen's state (destroyed
// with it), ends it when popped, and pops itself when the screen leaves for
// live.

#include "live/live_build.h"
#include "screens/epg/epg_screen_state.h"

class AppSession;
class Route;

inline constexpr const char *kEpgScreenQml = "qrc:/Quno/Screens/Epg/EpgScreen.qml";

// What the screen needs, taken from the session when it is used.
EpgScreenEnv epgScreenEnv(AppSession &session);

Route *makeEpgRoute(LiveGroupPtr group, EpgScreenEnv env);

// Makes openGuide push this screen (start-up calls it once).
void installEpgScreen(AppSession &session);
