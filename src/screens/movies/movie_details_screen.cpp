/*
 * Builds a movie page's route together with its state, and registers the builder in shellPages()
 * for the session. The state is made first because the route takes it as a property, then becomes
 * the route's child and is disposed when the route is popped.
 */
#include "screens/movies/movie_details_screen.h"

#include "screens/movies/movie_details_state.h"
#include "session/app_session.h"
#include "ui/kit/route_stack.h"
#include "ui/shell/navigation.h"

#include <QPointer>

Route *makeMovieRoute(VodItem movie, DetailsEnv env) {
    // Copied before the movie is moved into the state; read afterwards, they could be empty.
    const QString id = movie.streamId, name = movie.name;
    auto *state = new MovieDetailsState(std::move(movie), std::move(env));
    QVariantMap props;
    props.insert(QStringLiteral("state"), QVariant::fromValue<QObject *>(state));
    props.insert(QStringLiteral("streamId"), id);
    props.insert(QStringLiteral("name"), name);
    Route *route = fadeRoute(QUrl(QString::fromLatin1(kMovieDetailsQml)), props, true, QStringLiteral("movie"));
    state->setParent(route);
    route->withState(state);
    QObject::connect(route, &Route::popped, state, &MovieDetailsState::dispose);
    return route;
}

void installMovieDetails(AppSession &session) {
    addPageView(kMovieDetailsQml);
    QPointer<AppSession> s(&session);
    shellPages().movie = [s](const VodItem &movie) -> Route * {
        if (!s) return nullptr;
        // The environment needs the page's item before the route exists, so the callback reads it
        // through this holder, filled in below. Until then, and after the route is destroyed, it
        // returns null.
        auto holder = std::make_shared<QPointer<Route>>();
        Route *route = makeMovieRoute(movie, detailsEnv(*s, [holder]() -> QObject * {
            return *holder ? (*holder)->item() : nullptr;
        }));
        *holder = route;
        if (auto *state = qobject_cast<MovieDetailsState *>(route->state()))
            QObject::connect(s.data(), &AppSession::changed, state, &MovieDetailsState::rebuild);
        return route;
    };
}
