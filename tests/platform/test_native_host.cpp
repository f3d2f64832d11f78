// Start-up's native side on the desktop: nothing is served, so the device
// services answer "not there", and players keep the libmpv back end.

#include "support/sync_wait.h"
#include "base/app_log.h"
#include "platform/native_host.h"
#include "player/external_player.h"
#include "player/method_channel.h"
#include "player/player.h"
#include "player/screen_awake.h"
#include "player/screen_controls.h"

#include <QtTest>

// Building a NativeHost sets up process-wide state, the messenger and the screen-awake service,
// and destroying it takes the service away again, so each test keeps its host in a scope.
class TestNativeHost : public QObject {
    Q_OBJECT
private slots:
    void theDesktopServesNothing() {
        // Declared outside the block so that it outlives the host and the report started in it.
        AppLog log;
        {
            NativeHost host(PlatformInfo::desktop());
            QCOMPARE(&ChannelMessenger::get(), static_cast<ChannelMessenger *>(&host.registry()));
            QCOMPARE(int(backEndFor(playerPlatform())), int(PlayerBackEnd::Mpv));
            QVERIFY(ScreenAwake::installed());
            QVERIFY(!syncWait(ScreenControls::brightness(), 5000));
            const ExternalPlayer vlc = externalPlayers()[0];
            QCOMPARE(syncWait(openInExternalPlayer(vlc, "t", "http://h/1.ts"), 5000), ExternalResult::failed);
            NativeHost::reportExits(log);
            // reportExits() gives nothing to wait on, so the test polls. The three calls are
            // brightness, openExternal and exitReasons.
            QVERIFY(QTest::qWaitFor([&] { return host.registry().order().size() == 3; }, 2000));
            QCOMPARE(host.registry().order().last(), QStringLiteral("quno/device exitReasons"));
            QVERIFY(log.events().isEmpty());
        }
        QVERIFY(!ScreenAwake::installed());
    }

    void aTelevisionGetsNoDesktopInhibit() {
        // Only isTv is set, so the television flag alone keeps the service out.
        PlatformInfo tv;
        tv.isTv = true;
        NativeHost host(tv);
        QVERIFY(!ScreenAwake::installed());
    }
};

QTEST_MAIN(TestNativeHost)
#include "test_native_host.moc"
