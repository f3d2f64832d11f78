/*
 * Builds the guide's page route and registers it as the shell's guide opener. The hooks look up
 * the session through a guarded pointer at each call, so once it is gone they throw or answer
 * empty. The route owns the screen's state, which asks by signal to be closed.
 */
#include "screens/epg/epg_screen.h"

#include "session/app_session.h"
#include "ui/kit/route_stack.h"
#include "ui/shell/navigation.h"

#include <QPointer>

EpgScreenEnv epgScreenEnv(AppSession &session) {
    EpgScreenEnv env;
    QPointer<AppSession> s(&session);
    env.hasClient = [s] { return s && s->client(); };
    env.fullEpg = [s](QString id) -> QCoro::Task<std::vector<nlohmann::ordered_json>> {
        if (!s || !s->client()) throw std::runtime_error("no list open");
        // A copy: the session may change lists while the request runs.
        const XtreamClient client = *s->client();
        // From here only the local copy and `id` are used; both live in the coroutine, while `s`
        // lives in the lambda object.
        co_return co_await client.fullEpg(id);
    };
    env.clockOffset = [s] { return s && s->auth() ? s->auth()->clockOffset : 0; };
    env.account = [s]() -> std::optional<LiveUrlAccount> {
        if (!s || !s->client()) return std::nullopt;
        const XtreamClient &c = *s->client();
        return LiveUrlAccount{c.login().server, c.base(), c.login().username, c.login().password};
    };
    return env;
}

Route *makeEpgRoute(LiveGroupPtr group, EpgScreenEnv env) {
    auto *state = new EpgScreenState(std::move(group), std::move(env));
    QVariantMap props;
    props.insert(QStringLiteral("state"), QVariant::fromValue<QObject *>(state));
    Route *route = fadeRoute(QUrl(QString::fromLatin1(kEpgScreenQml)), props, true, QStringLiteral("epg"));
    // Made without a parent, as the route needs it in its properties first; from here the route
    // destroys it.
    state->setParent(route);
    route->withState(state);
    QPointer<Route> self(route);
    QObject::connect(route, &Route::popped, state, &EpgScreenState::dispose);
    // Queued: popping destroys the state, which is inside the call that asked.
    QObject::connect(state, &EpgScreenState::popRequested, route, [self] {
        if (!self) return;
        RouteStack *routes = self->item() ? RouteStack::around(self->item()) : nullptr;
        // A queued request that finds another page on top is dropped, so it cannot pop that page.
        if (routes && routes->top() == self) routes->pop();
    }, Qt::QueuedConnection);
    // Comes last, so signals raised by the load find their connections.
    state->start();
    return route;
}

void installEpgScreen(AppSession &session) {
    addPageView(kEpgScreenQml);
    QPointer<AppSession> s(&session);
    shellPages().guide = [s](const LiveGroupPtr &group) -> Route * {
        return s && group ? makeEpgRoute(group, epgScreenEnv(*s)) : nullptr;
    };
}
