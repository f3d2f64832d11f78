/*
 * Plugs the screens into the shell by giving StartOptions two callbacks. registerAppScreens takes
 * the session, sets the root page addresses and the player factory, then installs the areas;
 * wireRunningApp takes the running app and ties its update offer to the root state. wireAppScreens
 * only stores both, so nothing is registered until they are called.
 */
#pragma once
// The screens of the areas, handed to the shell's navigation and root view,
// and the update host over the running app. Used by the entry point and by
// the tests that run the whole app.

#include "platform/app_start.h"
#include "screens/entry/update_host.h"
#include "screens/epg/epg_screen.h"
#include "screens/live/live_screen.h"
#include "screens/movies/movie_details_screen.h"
#include "screens/mylist/my_list_screen.h"
#include "screens/series/series_details_screen.h"
#include "screens/playback/player_screen.h"
#include "screens/profiles/profiles_screen.h"
#include "screens/search/search_screen.h"
#include "screens/settings/settings_screen.h"
#include "screens/sports/sports_screen.h"
#include "screens/vod/vod_screen.h"
#include "ui/shell/app_window.h"
#include "ui/shell/navigation.h"
#include "ui/shell/root_state.h"

#include <QPointer>

inline void registerAppScreens(AppSession &session) {
    RootScreens &root = rootScreens();
    root.boot = QUrl(QStringLiteral("qrc:/Quno/Screens/Entry/BootScreen.qml"));
    root.entry = QUrl(QStringLiteral("qrc:/Quno/Screens/Entry/EntryScreen.qml"));
    root.issue = QUrl(QStringLiteral("qrc:/Quno/Screens/Entry/IssueScreen.qml"));
    root.home = QUrl(QStringLiteral("qrc:/Quno/Screens/Home/HomeScreen.qml"));
    // The player factory is kept in shellPages() and may be called after the session is destroyed.
    // The QPointer then reads as null and the factory returns no route, so its callers must expect
    // nullptr.
    QPointer<AppSession> s(&session);
    shellPages().player = [s](const PlayRequest &request) -> Route * {
        return s ? makePlayerRoute(request, playerScreenEnv(*s)) : nullptr;
    };
    installLiveScreen(session);
    installEpgScreen(session);
    installMovieDetails(session);
    installSeriesDetails(session);
    installSearchScreen(session);
    installMyListScreen(session);
    installSportsScreen(session);
    installVodScreens();
    installProfilesScreen();
    installSettingsScreen(session);
}

inline void wireRunningApp(RunningApp &app) {
    // Guards the callback in the same way: once the root state is gone, an offered update gets
    // empty actions.
    QPointer<RootState> root(&app.root());
    new UpdateHost(&app.session().updateOffer(), [root](const AppUpdate &u) {
        return root ? root->updateActions(u) : UpdateActions();
    }, {}, &app.window());
}

inline void wireAppScreens(StartOptions &options) {
    options.screens = registerAppScreens;
    options.wire = wireRunningApp;
}
