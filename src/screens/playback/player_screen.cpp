/*
 * Builds the route of the full-screen player and wires it to the screen's state in both
 * directions. The route owns the state and drives its back handling, its covered flag and its
 * disposal, while the state asks to be closed through popRequested. The factory placed in the
 * shell's pages gives no route once the session is gone.
 */
#include "screens/playback/player_screen.h"

#include "session/app_session.h"
#include "ui/kit/route_stack.h"
#include "ui/shell/navigation.h"

#include <QPointer>

PlayerScreenEnv playerScreenEnv(AppSession &session) {
    PlayerScreenEnv env;
    env.prefs = &session.prefs();
    env.log = &session.log();
    QPointer<AppSession> s(&session);
    // The callback may outlive the session, so it holds a guarded pointer and then does nothing.
    env.notify = [s] {
        if (s) s->notify();
    };
    env.tv = session.platform().isTv;
    return env;
}

Route *makePlayerRoute(PlayRequest request, PlayerScreenEnv env) {
    auto *state = new PlayerScreenState(std::move(request), std::move(env));
    QVariantMap props;
    props.insert(QStringLiteral("state"), QVariant::fromValue<QObject *>(state));
    // On the shell's page surface, without its touch back controls: the screen has its own.
    Route *route = fadeRoute(QUrl(QString::fromLatin1(kPlayerScreenQml)), props, false, QStringLiteral("player"));
    state->setParent(route);
    route->withState(state);
    route->setInterceptsBack(true);
    QObject::connect(route, &Route::backRequested, state, &PlayerScreenState::handleBack);
    QObject::connect(route, &Route::covered, state, [state] { state->setRouteCurrent(false); });
    QObject::connect(route, &Route::uncovered, state, [state] { state->setRouteCurrent(true); });
    QObject::connect(route, &Route::popped, state, &PlayerScreenState::dispose);
    // Queued: popping destroys the state, which may be inside the call that asked.
    QPointer<Route> self(route);
    QObject::connect(
        state, &PlayerScreenState::popRequested, route,
        [self] {
            if (!self) return;
            RouteStack *routes = self->item() ? RouteStack::around(self->item()) : nullptr;
            // Without the test for the top, a late request would pop some other page that was
            // pushed meanwhile.
            if (routes && routes->top() == self) routes->pop();
        },
        Qt::QueuedConnection);
    return route;
}

void installPlayerScreen(AppSession &session) {
    QPointer<AppSession> s(&session);
    shellPages().player = [s](const PlayRequest &request) -> Route * {
        if (!s) return nullptr;
        return makePlayerRoute(request, playerScreenEnv(*s));
    };
}
