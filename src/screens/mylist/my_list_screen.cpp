/*
 * Builds the My list route around a new state and registers the builder in shellPages(). The state
 * gets its session before the route is made, and is disposed when the route is popped.
 */
#include "screens/mylist/my_list_screen.h"

#include "screens/mylist/my_list_state.h"
#include "session/app_session.h"
#include "ui/kit/route_stack.h"
#include "ui/shell/navigation.h"

#include <QPointer>

Route *makeMyListRoute(AppSession &session) {
    auto *state = new MyListState;
    state->setSession(&session);
    QVariantMap props;
    props.insert(QStringLiteral("state"), QVariant::fromValue<QObject *>(state));
    Route *route = fadeRoute(QUrl(QString::fromLatin1(kMyListQml)), props, true, QStringLiteral("mylist"));
    state->setParent(route);
    route->withState(state);
    QObject::connect(route, &Route::popped, state, &MyListState::dispose);
    return route;
}

void installMyListScreen(AppSession &session) {
    addPageView(kMyListQml);
    // The stored callback may outlive the session; it then returns no route.
    QPointer<AppSession> s(&session);
    shellPages().myList = [s]() -> Route * { return s ? makeMyListRoute(*s) : nullptr; };
}
