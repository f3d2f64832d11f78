/*
 * Turns a request for a screen into a Route and puts it on the RouteStack around the caller. Each
 * opening routine takes its route from the factory in the shared ShellPages table, or builds a
 * placeholder when that slot is empty, then hands it to pushAndWait, which completes once the
 * route is gone. Section changes differ: they first unwind the stack to its root and do not wait.
 * Nav gives views the same routines, running the asynchronous ones detached.
 */
#include "ui/shell/navigation.h"

#include "base/latch.h"
#include "base/tasks.h"
#include "ui/kit/route_stack.h"
#include "ui/kit/tv_keys.h"
#include "ui/shell/page_warmup.h"
#include "ui/shell/shell_focus.h"

#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>

namespace {
const QUrl kFadePage(QStringLiteral("qrc:/Quno/Shell/FadePage.qml"));
const QUrl kPlaceholder(QStringLiteral("qrc:/Quno/Shell/PlaceholderPage.qml"));

// Null stands for home, which is the root route and is reached by popping alone. Any other route
// returned has no owner until the caller pushes it.
Route *sectionRoute(Section to) {
    ShellPages &p = shellPages();
    switch (to) {
    case Section::home: return nullptr;
    case Section::search:
        return p.search ? p.search(QString()) : placeholderRoute("SearchScreen", {{"query", QString()}}, to);
    case Section::live:
        return p.live ? p.live(std::nullopt) : placeholderRoute("LiveScreen", {{"groupKey", QVariant()}}, to);
    case Section::movies:
        return p.vod ? p.vod(QStringLiteral("movie")) : placeholderRoute("VodScreen", {{"kind", "movie"}}, to);
    case Section::series:
        return p.vod ? p.vod(QStringLiteral("series")) : placeholderRoute("VodScreen", {{"kind", "series"}}, to);
    case Section::sports: return p.sports ? p.sports() : placeholderRoute("SportsScreen", {}, to);
    case Section::myList: return p.myList ? p.myList() : placeholderRoute("MyListScreen", {}, to);
    case Section::settings: return p.settings ? p.settings() : placeholderRoute("SettingsScreen", {}, to);
    }
    // Reached by a value that no case names, since Nav::goSection casts a plain int; goSection
    // then pushes nothing and the stack stays at its root.
    return nullptr;
}

// Takes over `route`: with no stack to receive it, the route is deleted here, because the callers
// build it before they know whether a navigation exists.
QCoro::Task<> pushAndWait(QPointer<RouteStack> routes, Route *route, bool replace) {
    if (!route) co_return;
    if (!routes) {
        delete route;
        co_return;
    }
    // At depth 1 the top is the root route, so a replace becomes a push and home stays at the
    // bottom.
    if (replace && routes->depth() > 1) routes->replace(route);
    else routes->push(route);
    co_await untilPopped(route);
}
} // namespace

// Built on first use and returned by reference, so a factory set later counts from the next
// opening.
ShellPages &shellPages() {
    static ShellPages pages;
    return pages;
}

void addPageView(const char *view) {
    const QUrl url(QString::fromLatin1(view));
    if (!shellPages().views.contains(url)) shellPages().views.append(url);
}

Route *fadeRoute(const QUrl &page, const QVariantMap &properties, bool touchBack, const QString &name) {
    // Without a name the route takes the file name up to its first dot: FadePage.qml gives
    // "FadePage".
    auto *route = new Route(Route::Page, name.isEmpty() ? page.fileName().section(u'.', 0, 0) : name);
    route->withSource(kFadePage, {{"pageSource", page}, {"pageProperties", properties}, {"touchBack", touchBack}});
    return route;
}

Route *placeholderRoute(const QString &screen, const QVariantMap &fields, std::optional<Section> section) {
    return fadeRoute(kPlaceholder,
                     {{"screenName", screen}, {"fields", fields}, {"section", section ? int(*section) : -1}},
                     screen != QLatin1String("PlayerScreen"), screen);
}

// Climbs QObject parents, so a context that is not an item still finds the view holding it. Only
// the first item found is asked; after that the root navigator is the answer, which may be null.
RouteStack *navigatorOf(QObject *context) {
    for (QObject *o = context; o; o = o->parent()) {
        if (auto *item = qobject_cast<QQuickItem *>(o)) {
            if (RouteStack *r = RouteStack::around(item)) return r;
            break;
        }
    }
    return TvKeys::backNavigator();
}

bool edgeSwipeGoesBack(qreal distance, qreal endVelocity, qreal screenWidth) {
    // On a screen 400 wide, a drag of 101 goes back at any speed; one of 100 needs more than 700,
    // and one of 24 stays however fast.
    if (distance > screenWidth / 4) return true;
    return distance > 24 && endVelocity > 700;
}

QCoro::Task<> untilPopped(Route *route) {
    QPointer<Route> r(route);
    if (!r) co_return;
    Latch gone;
    QObject::connect(r, &Route::popped, &gone, &Latch::set);
    // A route can be deleted without being popped; without this second signal the waiting
    // coroutine would never resume.
    QObject::connect(r, &QObject::destroyed, &gone, &Latch::set);
    co_await gone;
}

void goSection(QObject *context, Section from, Section to) {
    if (from == to) return;
    RouteStack *routes = navigatorOf(context);
    if (!routes) return;
    // Popping before the push keeps sections from piling up. The stack was looked up beforehand,
    // as the pop may take away the view that `context` belongs to.
    routes->popToFirst();
    if (to == Section::home) return;
    if (Route *route = sectionRoute(to)) routes->push(route);
}

// The title is taken by value because the coroutine outlives the call, while `context` is used
// only before the first wait.
QCoro::Task<> openMovie(QObject *context, VodItem movie, bool replace) {
    ShellPages &p = shellPages();
    Route *route = p.movie ? p.movie(movie)
                           : placeholderRoute("MovieDetailsScreen", {{"streamId", movie.streamId}, {"name", movie.name}});
    co_await pushAndWait(navigatorOf(context), route, replace);
}

QCoro::Task<> openSeries(QObject *context, SeriesItem series, bool replace) {
    ShellPages &p = shellPages();
    Route *route = p.series ? p.series(series)
                            : placeholderRoute("SeriesDetailsScreen",
                                               {{"seriesId", series.seriesId}, {"name", series.name}});
    co_await pushAndWait(navigatorOf(context), route, replace);
}

QCoro::Task<> openLive(QObject *context, std::optional<QString> groupKey) {
    ShellPages &p = shellPages();
    // A missing group key travels as an invalid QVariant, which keeps it distinct from an empty
    // text.
    Route *route = p.live ? p.live(groupKey)
                          : placeholderRoute("LiveScreen", {{"groupKey", groupKey ? QVariant(*groupKey) : QVariant()}});
    co_await pushAndWait(navigatorOf(context), route, false);
}

QCoro::Task<> openSearch(QObject *context, QString query) {
    ShellPages &p = shellPages();
    Route *route = p.search ? p.search(query) : placeholderRoute("SearchScreen", {{"query", query}});
    co_await pushAndWait(navigatorOf(context), route, false);
}

QCoro::Task<> openGuide(QObject *context, LiveGroupPtr group) {
    if (!group) co_return;
    ShellPages &p = shellPages();
    Route *route = p.guide ? p.guide(group) : placeholderRoute("EpgScreen", {{"group", group->key}});
    co_await pushAndWait(navigatorOf(context), route, false);
}

QCoro::Task<> openPlayer(QObject *context, PlayRequest request) {
    ShellPages &p = shellPages();
    Route *route = p.player ? p.player(request)
                            : placeholderRoute("PlayerScreen", {{"kind", request.kind()},
                                                                {"id", request.id()},
                                                                {"title", request.title()},
                                                                {"posMs", request.posMs()}});
    co_await pushAndWait(navigatorOf(context), route, false);
}

QCoro::Task<> openProfiles(QObject *context) {
    ShellPages &p = shellPages();
    Route *route = p.profiles ? p.profiles() : placeholderRoute("ProfilesScreen", {});
    co_await pushAndWait(navigatorOf(context), route, false);
}

Nav *Nav::create(QQmlEngine *, QJSEngine *) {
    return new Nav;
}

// The leading :: picks the free function; the plain name would find this method.
void Nav::goSection(QQuickItem *context, int from, int to) { ::goSection(context, Section(from), Section(to)); }

void Nav::openProfiles(QQuickItem *context) {
    runDetached(::openProfiles(context), QStringLiteral("openProfiles"));
}

void Nav::openSearch(QQuickItem *context, const QString &query) {
    runDetached(::openSearch(context, query), QStringLiteral("openSearch"));
}

void Nav::openLive(QQuickItem *context, const QString &groupKey) {
    // Views cannot pass an optional, so an empty key means no group.
    runDetached(::openLive(context, groupKey.isEmpty() ? std::nullopt : std::optional<QString>(groupKey)),
                QStringLiteral("openLive"));
}

bool Nav::focusProfile(QQuickItem *context) const {
    // Starts at `context` itself and stops at the nearest item whose shellFocus is set; an item
    // lacking the property yields null and the climb goes on.
    for (QQuickItem *p = context; p; p = p->parentItem())
        if (auto *focus = p->property("shellFocus").value<ShellFocus *>()) return focus->focusProfile();
    return false;
}

bool Nav::canPop(QQuickItem *context) const {
    RouteStack *r = navigatorOf(context);
    return r && r->depth() > 1;
}

void Nav::warmPages(QQuickItem *context) { warmPageViews(qmlEngine(context), shellPages().views); }

void Nav::maybePop(QQuickItem *context) {
    if (RouteStack *r = navigatorOf(context)) r->maybePop();
}
