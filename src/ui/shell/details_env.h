#pragma once
// What the movie and series pages take from the session and the navigation,
// as plain routines so that a test can stand in for any of them.

#include "player/vod_preload.h"
#include "provider/catalog.h"
#include "session/play_request.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class AppLog;
class AppPrefs;
class AppSession;
class XtreamClient;

struct DetailsEnv {
    AppPrefs *prefs = nullptr;
    AppLog *log = nullptr;
    // The open list's client and catalogue; none while no list is open.
    std::function<std::shared_ptr<const XtreamClient>()> client;
    std::function<std::shared_ptr<Catalog>()> catalog;
    // Every screen rebuilds (after a favourite changed).
    std::function<void()> notify;
    std::function<void(PlayRequest)> openPlayer;
    std::function<void(VodItem, bool replace)> openMovie;
    std::function<void(SeriesItem, bool replace)> openSeries;
    std::function<void(QString)> openSearch;
    // Stream warming; empty: the warm player of the app (VodWarm).
    VodPreload::Send preloadSend;
    VodPreload::DropFn preloadDrop;
    bool tv = false;
};

// The page's stream warming: opens only while `shown` and the decoder mode
// allows it; failures go to the app log while the page still shows.
std::unique_ptr<VodPreload> makeDetailsPreload(const DetailsEnv &env, std::function<bool()> shown);

// From the session; the navigation routines run around `context` (the page's route).
DetailsEnv detailsEnv(AppSession &session, std::function<QObject *()> context);
