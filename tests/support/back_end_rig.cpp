/*
 * Lets one test drive a Player over either the Samsung or the Android back end, with scripted
 * fakes in place of the platform. While installed, the rig replaces the global newPlayer() factory
 * and keeps each back end it makes. Tests then report pictures, pauses and failures through one
 * set of methods, which change the fake controller's value on Samsung and send channel events on
 * Android. A player must have been made, and on Samsung a controller too, before such reports.
 */
#include "support/back_end_rig.h"

#include "player/android_media_player.h"
#include "player/method_channel.h"
#include "player/samsung_player.h"
#include "player/tizen_samsung_transport.h"
#include "support/sync_wait.h"

#include <QtTest>

// An httpStatus of 0 means the failure carries no status. Only 401, 403 and 410 are expected to
// stop retries. Samsung has a single row because failStream() ignores the status there.
void BackEndRig::refusalRows() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("httpStatus");
    QTest::addColumn<bool>("retries");
    QTest::newRow("samsung") << int(Samsung) << 0 << true;
    QTest::newRow("android") << int(Android) << 0 << true;
    QTest::newRow("android 500") << int(Android) << 500 << true;
    QTest::newRow("android 403") << int(Android) << 403 << false;
    QTest::newRow("android 401") << int(Android) << 401 << false;
    QTest::newRow("android 410") << int(Android) << 410 << false;
}

void BackEndRig::kindRows() {
    QTest::addColumn<int>("kind");
    QTest::newRow("samsung") << int(Samsung);
    QTest::newRow("android") << int(Android);
}

BackEndRig::BackEndRig(Kind kind) : m_kind(kind) {
    // Only Android talks over channels, so m_host is created just for that kind; the Samsung
    // branches below must not use it.
    if (kind == Android) {
        m_registry.install();
        m_host = std::make_unique<ScriptedHost>(m_registry, QStringList{kLiveChannel}, QStringList{kLiveVideoView});
        // The scripted "create" answers 7, the same id that sendEvent() puts into each event.
        // Change both together.
        m_host->script(QStringLiteral("create"), ScriptedHost::Script::reply(7));
    }
    // No picture until the test shows one.
    m_maker.prepare = [](ScriptedAvPlay &c) { c.initSize = QSizeF(); };
}

BackEndRig::~BackEndRig() = default;

void BackEndRig::uninstall() { newPlayer() = m_before; }

void BackEndRig::install() {
    // Saved before it is overwritten, for uninstall() to put back. A second install() without
    // uninstall() between would save the rig's own factory instead.
    m_before = newPlayer();
    // The factory captures this rig, so uninstall() must run before the rig is destroyed.
    newPlayer() = [this]() -> std::shared_ptr<Player> {
        std::shared_ptr<PlatformPlayer> back;
        if (m_kind == Samsung) back = SamsungPlayer::create(std::make_shared<TizenSamsungTransport>(m_maker.factory()));
        else back = AndroidMediaPlayer::create();
        // Keeping a reference here lets samsung() and android() reach the newest back end after
        // the Player has taken it.
        m_made << back;
        return std::make_shared<Player>(back);
    };
}

// Null before the first player is made, and also when the newest back end is of the other kind.
SamsungPlayer *BackEndRig::samsung() const {
    return m_made.isEmpty() ? nullptr : qobject_cast<SamsungPlayer *>(m_made.last().get());
}

AndroidMediaPlayer *BackEndRig::android() const {
    return m_made.isEmpty() ? nullptr : qobject_cast<AndroidMediaPlayer *>(m_made.last().get());
}

int BackEndRig::opens() const { return int(addresses().size()); }

// Samsung lists the url of each controller made, Android the url of each recorded "open" call;
// opens() is the length of this list.
QStringList BackEndRig::addresses() const {
    QStringList out;
    if (m_kind == Samsung) {
        for (const auto &c : m_maker.made) out << c->url;
    } else {
        for (const auto &c : m_host->callsOf(QStringLiteral("open"))) out << c.args().value(QStringLiteral("url")).toString();
    }
    return out;
}

void BackEndRig::sendEvent(const QString &type, QVariantMap entries) {
    entries.insert(QStringLiteral("id"), 7);
    // Defaults to the current sequence number, so the event belongs to the present open. A
    // caller's own seq is kept, which staleError() depends on.
    if (!entries.contains(QStringLiteral("seq"))) entries.insert(QStringLiteral("seq"), android()->sequence());
    entries.insert(QStringLiteral("type"), type);
    syncWait(m_host->callApp(kLiveChannel, QStringLiteral("event"), entries), 5000);
}

void BackEndRig::showPicture(qint64 positionMs, qint64 durationMs) {
    if (m_kind == Samsung) {
        ScriptedAvPlay &c = *m_maker.made.last();
        // Starting from the current value keeps fields not set here as they were.
        AvPlayValue v = c.value();
        v.initialized = v.playing = true;
        v.buffering = false;
        v.size = QSizeF(1920, 1080);
        v.positionMs = positionMs;
        v.durationMs = durationMs;
        c.report(v);
        return;
    }
    sendEvent(QStringLiteral("state"), {{QStringLiteral("position"), positionMs}, {QStringLiteral("duration"), durationMs},
                                        {QStringLiteral("playing"), true}, {QStringLiteral("buffering"), false},
                                        {QStringLiteral("width"), 1920}, {QStringLiteral("height"), 1080}});
    sendEvent(QStringLiteral("firstFrame"));
}

void BackEndRig::setPlaying(bool playing) {
    if (m_kind == Samsung) {
        ScriptedAvPlay &c = *m_maker.made.last();
        AvPlayValue v = c.value();
        v.playing = playing;
        c.report(v);
        return;
    }
    // Sends the playing flag alone; position, duration and size are left out of the event.
    sendEvent(QStringLiteral("state"), {{QStringLiteral("playing"), playing}});
}

void BackEndRig::failStream(int httpStatus) {
    if (m_kind == Samsung) {
        ScriptedAvPlay &c = *m_maker.made.last();
        AvPlayValue v = c.value();
        v.errorDescription = QStringLiteral("PLAYER_ERROR_CONNECTION_FAILED");
        c.report(v);
        return;
    }
    QVariantMap e{{QStringLiteral("message"), QStringLiteral("source_error")}};
    // Without a positive status the key is left out altogether, rather than sent as 0.
    if (httpStatus > 0) e.insert(QStringLiteral("httpStatus"), httpStatus);
    sendEvent(QStringLiteral("error"), e);
}

// Reports a failure from the open before the current one, to show whether it is ignored. It needs
// two opens first: with two Samsung controllers made, index 2 - 2 = 0 picks the older.
void BackEndRig::staleError() {
    if (m_kind == Samsung) {
        // The controller of the open before: the transport has let it go.
        ScriptedAvPlay &c = *m_maker.made.value(m_maker.made.size() - 2);
        AvPlayValue v = c.value();
        v.errorDescription = QStringLiteral("PLAYER_ERROR_CONNECTION_FAILED");
        c.report(v);
        return;
    }
    // One below the current sequence number marks the event as older: at sequence 3 it is sent
    // with 2.
    sendEvent(QStringLiteral("error"), {{QStringLiteral("seq"), android()->sequence() - 1},
                                        {QStringLiteral("message"), QStringLiteral("source_error")}});
}
