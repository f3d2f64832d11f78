/*
 * Builds the series details route together with its state object and registers the opener that the
 * shell calls. The route owns the state, popping it disposes the state, and session changes
 * rebuild it while both live.
 */
#include "screens/series/series_details_screen.h"

#include "screens/series/series_details_state.h"
#include "session/app_session.h"
#include "ui/kit/route_stack.h"
#include "ui/shell/navigation.h"

#include <QPointer>

Route *makeSeriesRoute(SeriesItem series, DetailsEnv env) {
    // Copied first, because the series is moved into the state on the next line.
    const QString id = series.seriesId, name = series.name;
    auto *state = new SeriesDetailsState(std::move(series), std::move(env));
    QVariantMap props;
    props.insert(QStringLiteral("state"), QVariant::fromValue<QObject *>(state));
    props.insert(QStringLiteral("seriesId"), id);
    props.insert(QStringLiteral("name"), name);
    Route *route = fadeRoute(QUrl(QString::fromLatin1(kSeriesDetailsQml)), props, true, QStringLiteral("series"));
    state->setParent(route);
    route->withState(state);
    QObject::connect(route, &Route::popped, state, &SeriesDetailsState::dispose);
    return route;
}

void installSeriesDetails(AppSession &session) {
    addPageView(kSeriesDetailsQml);
    QPointer<AppSession> s(&session);
    shellPages().series = [s](const SeriesItem &series) -> Route * {
        if (!s) return nullptr;
        // The environment's callback needs a route that doesn't exist yet, so it reads this shared
        // holder, filled in below. Until then, and after the route is destroyed, it returns null.
        auto holder = std::make_shared<QPointer<Route>>();
        Route *route = makeSeriesRoute(series, detailsEnv(*s, [holder]() -> QObject * {
            return *holder ? (*holder)->item() : nullptr;
        }));
        *holder = route;
        if (auto *state = qobject_cast<SeriesDetailsState *>(route->state()))
            QObject::connect(s.data(), &AppSession::changed, state, &SeriesDetailsState::rebuild);
        return route;
    };
}
