/*
 * Ties the sports screen to the session. The screen's hooks hold a guarded pointer and look the
 * session up at each call, so a changed list or profile is seen at once, and a session that is
 * gone yields empty or default answers. The route owns the screen's state, and its signals tell
 * the state when it is covered, uncovered or popped.
 */
#include "screens/sports/sports_screen.h"

#include "session/app_session.h"
#include "ui/kit/route_stack.h"
#include "ui/shell/navigation.h"

#include <QPointer>

SportsScreenEnv sportsScreenEnv(AppSession &session) {
    SportsScreenEnv env;
    QPointer<AppSession> s(&session);
    env.panel = &session.panel();
    env.catalog = [s]() -> std::shared_ptr<Catalog> { return s ? s->catalog() : nullptr; };
    env.build = [s]() -> LiveBuildPtr { return s ? s->liveBuild() : nullptr; };
    env.filters = [s] { return s ? SportsFilters::of(*s) : SportsFilters{}; };
    env.profileId = [s] { return s ? s->prefs().currentProfile().id : QStringLiteral("main"); };
    env.qualityTags = [s] { return s ? s->qualityTags() : QStringList(); };
    env.hasClient = [s] { return s && s->client(); };
    // The id comes by value because the coroutine can outlive the caller's string. The captured
    // pointer lives in the lambda, not in the coroutine's frame, so it is read only before the
    // wait.
    env.shortEpg = [s](QString id, int limit) -> QCoro::Task<std::vector<nlohmann::ordered_json>> {
        if (!s || !s->client()) throw std::runtime_error("no list open");
        // A copy: the session may change lists while the request runs.
        const XtreamClient client = *s->client();
        co_return co_await client.shortEpg(id, limit);
    };
    env.clockOffset = [s] { return s && s->auth() ? s->auth()->clockOffset : 0; };
    return env;
}

Route *makeSportsRoute(SportsScreenEnv env) {
    auto *state = new SportsScreenState(std::move(env));
    QVariantMap props;
    props.insert(QStringLiteral("state"), QVariant::fromValue<QObject *>(state));
    Route *route = fadeRoute(QUrl(QString::fromLatin1(kSportsScreenQml)), props, true, QStringLiteral("sports"));
    state->setParent(route);
    route->withState(state);
    QObject::connect(route, &Route::covered, state, &SportsScreenState::coverPushed);
    QObject::connect(route, &Route::uncovered, state, &SportsScreenState::coverPopped);
    QObject::connect(route, &Route::popped, state, &SportsScreenState::dispose);
    // Runs after the connections, so no cover or pop from here on is missed.
    state->setUp();
    return route;
}

void installSportsScreen(AppSession &session) {
    addPageView(kSportsScreenQml);
    QPointer<AppSession> s(&session);
    shellPages().sports = [s]() -> Route * {
        if (!s) return nullptr;
        Route *route = makeSportsRoute(sportsScreenEnv(*s));
        // With the state as receiver, the connection ends when the route destroys it.
        if (auto *state = qobject_cast<SportsScreenState *>(route->state()))
            QObject::connect(s.data(), &AppSession::changed, state, &SportsScreenState::rebuild);
        return route;
    };
}
