// The update installer over the "quno/update" channel: what the host answers,
// and false for every kind of failure.

#include "platform/channel_registry.h"
#include "platform/scripted_host.h"
#include "platform/update_installer.h"
#include "support/sync_wait.h"

#include <QtTest>

// Each test installs its registry before it asks the installer anything, because the installer
// finds the host through the installed messenger.
class TestUpdateInstaller : public QObject {
    Q_OBJECT
private slots:
    void withoutANativeSideEverythingIsFalse() {
        ChannelRegistry registry;
        registry.install();
        AndroidUpdateInstaller installer;
        // The unserved call fails inside, but the caller sees false and no exception.
        QVERIFY(!syncWait(installer.canInstall()));
        QVERIFY(!syncWait(installer.install("/tmp/u.apk")));
        QVERIFY(!syncWait(installer.openInstallSettings()));
    }

    void hostAnswers() {
        ChannelRegistry registry;
        registry.install();
        ScriptedHost host(registry, {"quno/update"});
        host.script("canInstall", ScriptedHost::Script::reply(true));
        host.script("install", ScriptedHost::Script::reply(true));
        host.script("openInstallSettings", ScriptedHost::Script::fail());
        AndroidUpdateInstaller installer;
        QVERIFY(syncWait(installer.canInstall()));
        QVERIFY(syncWait(installer.install("/data/u.apk")));
        // value(0) gives a default call when none was recorded, so a missing call shows up as a
        // failed comparison and not as an index out of range.
        QCOMPARE(host.callsOf("install").value(0).args().value("path").toString(), QStringLiteral("/data/u.apk"));
        QVERIFY(!syncWait(installer.openInstallSettings()));
        // A null reply counts as false.
        host.script("canInstall", ScriptedHost::Script::reply(QVariant()));
        QVERIFY(!syncWait(installer.canInstall()));
    }
};

// No window system is needed for these calls, so the test runs on a plain core application.
QTEST_GUILESS_MAIN(TestUpdateInstaller)
#include "test_update_installer.moc"
