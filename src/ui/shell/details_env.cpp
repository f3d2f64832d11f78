/*
 * Builds the bundle of routines a details page works with, and the stream preloader driven by it.
 * The routines look the session up again at each call, so they follow a change of list and do
 * nothing or return null once it is gone. Navigation starts detached tasks, so the page does not
 * wait for them.
 */
#include "ui/shell/details_env.h"

#include "base/app_log.h"
#include "base/tasks.h"
#include "prefs/app_prefs.h"
#include "session/app_session.h"
#include "ui/shell/navigation.h"

DetailsEnv detailsEnv(AppSession &session, std::function<QObject *()> context) {
    DetailsEnv env;
    // These two are plain pointers, unlike the guarded routines below, so the session must outlive
    // their use.
    env.prefs = &session.prefs();
    env.log = &session.log();
    QPointer<AppSession> s(&session);
    env.client = [s]() -> std::shared_ptr<const XtreamClient> {
        if (!s || !s->client()) return nullptr;
        // A copy: the session may change lists while a request runs.
        return std::make_shared<const XtreamClient>(*s->client());
    };
    env.catalog = [s]() -> std::shared_ptr<Catalog> { return s ? s->catalog() : nullptr; };
    env.notify = [s] {
        if (s) s->notify();
    };
    // context() is asked at each call, so the page's route need not exist yet when the env is
    // built.
    env.openPlayer = [context](PlayRequest request) {
        runDetached(::openPlayer(context(), std::move(request)), QStringLiteral("openPlayer"));
    };
    env.openMovie = [context](VodItem movie, bool replace) {
        runDetached(::openMovie(context(), std::move(movie), replace), QStringLiteral("openMovie"));
    };
    env.openSeries = [context](SeriesItem series, bool replace) {
        runDetached(::openSeries(context(), std::move(series), replace), QStringLiteral("openSeries"));
    };
    env.openSearch = [context](QString query) {
        runDetached(::openSearch(context(), std::move(query)), QStringLiteral("openSearch"));
    };
    // Read once here; a later platform change does not reach this env.
    env.tv = session.platform().isTv;
    return env;
}

std::unique_ptr<VodPreload> makeDetailsPreload(const DetailsEnv &env, std::function<bool()> shown) {
    AppPrefs *prefs = env.prefs;
    // Evaluated at each check, so hiding the page or changing the decoder mode takes effect on an
    // existing preloader. Without preferences only `shown` decides.
    VodPreload::Gate gate = [shown, prefs] { return shown() && (!prefs || vodPreloadOn(prefs->videoMode())); };
    // A supplied send routine replaces the app's warm player, and the mode and logging routines
    // below are then not used.
    if (env.preloadSend) return std::make_unique<VodPreload>(gate, env.preloadSend, env.preloadDrop);
    AppLog *log = env.log;
    return std::make_unique<VodPreload>(
        gate, [prefs] { return prefs ? prefs->videoMode() : VideoMode::Auto; },
        [shown, log](const QString &text) {
            if (shown() && log) log->add(QStringLiteral("player_error"), text, std::nullopt, QStringLiteral("preload"));
        });
}
