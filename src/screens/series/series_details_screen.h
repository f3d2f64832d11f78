#pragma once
// Opening a series' details page: the page route that openSeries pushes. The
// route holds the page's state (destroyed with it) and ends it when popped.

#include "provider/catalog.h"
#include "ui/shell/details_env.h"

class AppSession;
class Route;

// Where the view is served; its properties are `state` (SeriesDetailsState),
// `seriesId` and `name`.
inline constexpr const char *kSeriesDetailsQml = "qrc:/Quno/Screens/Series/SeriesDetails.qml";

// The route for one series. `env` empty of navigation: the route's own page is the context.
Route *makeSeriesRoute(SeriesItem series, DetailsEnv env);

// Makes openSeries push this page for the session (start-up calls it once).
void installSeriesDetails(AppSession &session);
