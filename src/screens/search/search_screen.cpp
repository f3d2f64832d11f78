/*
 * Builds each search route around its own new state, and registers the factory that the shell
 * calls with a query.
 */
#include "screens/search/search_screen.h"

#include "screens/search/search_screen_state.h"
#include "session/app_session.h"
#include "ui/kit/route_stack.h"
#include "ui/shell/navigation.h"

#include <QPointer>

Route *makeSearchRoute(AppSession &session, const QString &query) {
    auto *state = new SearchScreenState;
    state->setTv(session.platform().isTv);
    state->setSession(&session);
    // Opening searches at once, so the session and the TV setting have to be in place before it.
    state->open(query);
    QVariantMap props;
    props.insert(QStringLiteral("state"), QVariant::fromValue<QObject *>(state));
    props.insert(QStringLiteral("query"), query);
    Route *route = fadeRoute(QUrl(QString::fromLatin1(kSearchScreenQml)), props, true, QStringLiteral("search"));
    // Until this line nothing owns the state; from here the route deletes it.
    state->setParent(route);
    route->withState(state);
    QObject::connect(route, &Route::popped, state, &SearchScreenState::dispose);
    return route;
}

void installSearchScreen(AppSession &session) {
    addPageView(kSearchScreenQml);
    // The stored factory does not keep the session alive; once that is destroyed, it returns null
    // instead of a route.
    QPointer<AppSession> s(&session);
    shellPages().search = [s](const QString &query) -> Route * { return s ? makeSearchRoute(*s, query) : nullptr; };
}
