#pragma once
// The television and Android back ends for screen tests: players made through
// the factory hook, over the Tizen transport on scripted AVPlay controllers or
// over the Android back end on a scripted "quno/live" host, and the native
// side's part played by the test (a picture shows, the stream fails, a late
// event of the address just replaced arrives).

#include "platform/channel_registry.h"
#include "platform/scripted_avplay.h"
#include "platform/scripted_host.h"
#include "player/player.h"

#include <QList>
#include <QString>

#include <memory>

class AndroidMediaPlayer;
class SamsungPlayer;

class BackEndRig {
public:
    enum Kind { Samsung, Android };
    static QString name(Kind kind) { return kind == Samsung ? QStringLiteral("samsung") : QStringLiteral("android"); }

    // The rows of a screen's table: "kind", the HTTP status its streams fail
    // with ("httpStatus", 0 none) and whether the screen retries by itself ("retries").
    static void refusalRows();
    // One row per back end: "kind".
    static void kindRows();

    explicit BackEndRig(Kind kind);
    ~BackEndRig();
    BackEndRig(const BackEndRig &) = delete;
    BackEndRig &operator=(const BackEndRig &) = delete;

    // From now on the factory hook makes this back end; uninstall puts back the one before.
    void install();
    void uninstall();

    Kind kind() const { return m_kind; }
    SamsungPlayer *samsung() const;
    AndroidMediaPlayer *android() const;
    ScriptedHost &host() { return *m_host; }

    // Opens that reached the native side, and the address of each.
    int opens() const;
    QStringList addresses() const;
    // The current open shows its first picture and plays at `positionMs`.
    void showPicture(qint64 positionMs = 1000, qint64 durationMs = 0);
    // The native player reports playing or paused.
    void setPlaying(bool playing);
    // The current open fails; `httpStatus` only reaches the Android back end.
    void failStream(int httpStatus = 0);
    // An error of the open before the current one.
    void staleError();
    // Android: an event of the current open as the native side sends it.
    void sendEvent(const QString &type, QVariantMap entries = {});

private:
    Kind m_kind;
    ChannelRegistry m_registry;
    std::unique_ptr<ScriptedHost> m_host;
    ScriptedAvPlayMaker m_maker;
    QList<std::shared_ptr<PlatformPlayer>> m_made;
    PlayerFactory m_before;
};
