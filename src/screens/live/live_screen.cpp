/*
 * Turns an AppSession into the callbacks the live page works through, and ties the page's state to
 * the route that carries it. installLiveScreen registers a factory; a call to it builds a new
 * environment, state and route, then links the session's changed signal to the state's rebuild.
 * The callbacks that read the session hold a QPointer and give an empty answer once it is gone,
 * except the guide request, which throws.
 */
#include "screens/live/live_screen.h"

#include "session/app_session.h"
#include "ui/kit/pin_pad.h"
#include "ui/kit/route_stack.h"
#include "ui/shell/navigation.h"

#include <QPointer>

LiveScreenEnv liveScreenEnv(AppSession &session) {
    LiveScreenEnv env;
    env.prefs = &session.prefs();
    env.log = &session.log();
    QPointer<AppSession> s(&session);
    env.catalog = [s]() -> std::shared_ptr<Catalog> { return s ? s->catalog() : nullptr; };
    env.build = [s]() -> LiveBuildPtr { return s ? s->liveBuild() : nullptr; };
    env.account = [s]() -> std::optional<LiveUrlAccount> {
        if (!s || !s->client()) return std::nullopt;
        const XtreamClient &c = *s->client();
        return LiveUrlAccount{c.login().server, c.base(), c.login().username, c.login().password};
    };
    env.shortEpg = [s](QString id, int limit) -> QCoro::Task<std::vector<nlohmann::ordered_json>> {
        if (!s || !s->client()) throw std::runtime_error("no list open");
        // A copy: the session may change lists while the request runs.
        const XtreamClient client = *s->client();
        co_return co_await client.shortEpg(id, limit);
    };
    env.clockOffset = [s] { return s && s->auth() ? s->auth()->clockOffset : 0; };
    env.adultUnlocked = [s] { return s && s->adultUnlocked(); };
    env.askPin = [] { return askParentalPin(); };
    env.notify = [s] {
        if (s) s->notify();
    };
    env.tv = session.platform().isTv;
    return env;
}

Route *makeLiveRoute(std::optional<QString> groupKey, LiveScreenEnv env) {
    auto *state = new LiveScreenState(groupKey, std::move(env));
    QVariantMap props;
    props.insert(QStringLiteral("state"), QVariant::fromValue<QObject *>(state));
    props.insert(QStringLiteral("groupKey"), groupKey ? QVariant(*groupKey) : QVariant());
    Route *route = fadeRoute(QUrl(QString::fromLatin1(kLiveScreenQml)), props, true, QStringLiteral("live"));
    state->setParent(route);
    route->withState(state);
    // With Back intercepted, backRequested goes to the state first, and the route pops only when
    // handleBack returns true.
    route->setInterceptsBack(true);
    QPointer<Route> self(route);
    const auto pop = [self] {
        if (!self) return;
        RouteStack *routes = self->item() ? RouteStack::around(self->item()) : nullptr;
        // A queued request can arrive after another page has gone on top; popping then would
        // remove that page instead of this one.
        if (routes && routes->top() == self) routes->pop();
    };
    QObject::connect(route, &Route::backRequested, state, [state, pop] {
        if (state->handleBack()) pop();
    });
    QObject::connect(route, &Route::covered, state, &LiveScreenState::coverPushed);
    QObject::connect(route, &Route::uncovered, state, &LiveScreenState::coverPopped);
    QObject::connect(route, &Route::popped, state, &LiveScreenState::dispose);
    // Queued: popping destroys the state, which may be inside the call that asked.
    QObject::connect(state, &LiveScreenState::popRequested, route, pop, Qt::QueuedConnection);
    return route;
}

void installLiveScreen(AppSession &session) {
    addPageView(kLiveScreenQml);
    QPointer<AppSession> s(&session);
    shellPages().live = [s](const std::optional<QString> &groupKey) -> Route * {
        if (!s) return nullptr;
        Route *route = makeLiveRoute(groupKey, liveScreenEnv(*s));
        // The state is the receiver, so Qt drops this connection when the state is destroyed with
        // its route. Without that, changed would call into a dead page.
        if (auto *state = qobject_cast<LiveScreenState *>(route->state()))
            QObject::connect(s.data(), &AppSession::changed, state, &LiveScreenState::rebuild);
        return route;
    };
}
