#pragma once
// Opening a movie's details page: the page route that openMovie pushes. The
// route holds the page's state (destroyed with it) and ends it when popped.

#include "provider/catalog.h"
#include "ui/shell/details_env.h"

class AppSession;
class Route;

// Where the view is served; its properties are `state` (MovieDetailsState),
// `streamId` and `name`.
inline constexpr const char *kMovieDetailsQml = "qrc:/Quno/Screens/Movies/MovieDetails.qml";

// The route for one movie. `env` empty of navigation: the route's own page is the context.
Route *makeMovieRoute(VodItem movie, DetailsEnv env);

// Makes openMovie push this page for the session (start-up calls it once).
void installMovieDetails(AppSession &session);
