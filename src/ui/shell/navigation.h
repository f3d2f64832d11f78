#pragma once
// Every change of screen goes through these routines. They act on the
// navigation around the calling view (the root one when none is given) and
// keep the stack in three levels: the root route (home) at the bottom, at most
// one section screen on it, and detail pages, the player and the profiles
// screen above. The asynchronous ones complete when the page they pushed is
// popped again.
//
// What each routine pushes comes from ShellPages: the screen areas put their
// factories there at start-up; a screen not built yet shows a page with its
// name and the fields it was opened with.

#include "live/live_build.h"
#include "provider/catalog.h"
#include "session/play_request.h"
#include "ui/shell/section.h"

#include <QObject>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

#include <QQuickItem>
class QQmlEngine;
class QJSEngine;
class Route;
class RouteStack;

struct ShellPages {
    std::function<Route *(const QString &query)> search;
    std::function<Route *(const std::optional<QString> &groupKey)> live;
    std::function<Route *(const LiveGroupPtr &group)> guide;  // the programme guide of one channel
    std::function<Route *(const QString &kind)> vod;  // "movie" or "series"
    std::function<Route *()> sports;
    std::function<Route *()> myList;
    std::function<Route *()> settings;
    std::function<Route *(const VodItem &movie)> movie;
    std::function<Route *(const SeriesItem &series)> series;
    std::function<Route *(const PlayRequest &request)> player;
    std::function<Route *()> profiles;
    // The views those pages show, compiled ahead of their first open.
    QList<QUrl> views;
};
// The factories in use; an empty one builds the stand-in page.
ShellPages &shellPages();
// Adds a page's view to those compiled ahead (once).
void addPageView(const char *view);

// The page route every routine pushes: the page on an opaque surface, faded
// in, with the touch back controls unless `touchBack` is false.
Route *fadeRoute(const QUrl &page, const QVariantMap &properties = {}, bool touchBack = true,
                 const QString &name = {});
// The stand-in for a screen not built yet; `section` puts it in the section frame.
Route *placeholderRoute(const QString &screen, const QVariantMap &fields, std::optional<Section> section = {});

// The navigation around `context`, else the root one.
RouteStack *navigatorOf(QObject *context);

void goSection(QObject *context, Section from, Section to);
QCoro::Task<> openMovie(QObject *context, VodItem movie, bool replace = false);
QCoro::Task<> openSeries(QObject *context, SeriesItem series, bool replace = false);
QCoro::Task<> openLive(QObject *context, std::optional<QString> groupKey);
QCoro::Task<> openSearch(QObject *context, QString query);
QCoro::Task<> openGuide(QObject *context, LiveGroupPtr group);
QCoro::Task<> openPlayer(QObject *context, PlayRequest request);
QCoro::Task<> openProfiles(QObject *context);

// The left-edge swipe: back when dragged more than a quarter of the screen, or
// more than 24 at an end speed above 700 (logical pixels per second).
bool edgeSwipeGoesBack(qreal distance, qreal endVelocity, qreal screenWidth);

// Completes when `route` leaves its navigation (at once when it is gone).
QCoro::Task<> untilPopped(Route *route);

// The routines as seen by views.
class Nav : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static Nav *create(QQmlEngine *, QJSEngine *);

    Q_INVOKABLE void goSection(QQuickItem *context, int from, int to);
    Q_INVOKABLE void openProfiles(QQuickItem *context);
    Q_INVOKABLE void openSearch(QQuickItem *context, const QString &query);
    Q_INVOKABLE void openLive(QQuickItem *context, const QString &groupKey = QString());
    // Whether the navigation around the view can pop its top route.
    Q_INVOKABLE bool canPop(QQuickItem *context) const;
    // A touch back: pops the top route when it allows it.
    Q_INVOKABLE void maybePop(QQuickItem *context);
    // From content inside a section frame: the focus to the header's profile
    // button (the home screen on Up from its first row); false outside a
    // frame or without a header.
    Q_INVOKABLE bool focusProfile(QQuickItem *context) const;
    // Once home is shown: the page views' QML types are loaded and compiled
    // in idle time, one at a time, without making anything.
    Q_INVOKABLE void warmPages(QQuickItem *context);
    Q_INVOKABLE bool swipeGoesBack(qreal distance, qreal endVelocity, qreal screenWidth) const {
        return edgeSwipeGoesBack(distance, endVelocity, screenWidth);
    }

private:
    Nav() = default;
};
