// The desktop's display stays awake while a video plays: inhibit and release
// against a private session bus with a recording screen saver of our own.
#include "platform/desktop_screen_awake.h"
#include "player/screen_awake.h"

#include "support/private_bus.h"

#include <QDBusConnection>
#include <QtTest>

#include <memory>

namespace {
// Stands in for the desktop's screen saver; records every call.
class FakeScreenSaver : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    QStringList calls;
    uint next = 40;
public slots:
    uint Inhibit(const QString &app, const QString &reason) {
        calls << QStringLiteral("Inhibit %1 %2").arg(app, reason);
        return ++next;
    }
    void UnInhibit(uint cookie) { calls << QStringLiteral("UnInhibit %1").arg(cookie); }
};
} // namespace

class TestDesktopScreenAwake : public QObject {
    Q_OBJECT
    PrivateBus bus;

    // A fresh pair of connections (ours and the fake's) per test, so one
    // test's leftovers never answer another's calls.
    std::unique_ptr<FakeScreenSaver> fake;
    QString serviceName, clientName;

    QDBusConnection connect(const QString &name) { return bus.connect(name); }

    bool settle(DesktopScreenAwake &awake) {
        QSignalSpy spy(&awake, &DesktopScreenAwake::settled);
        return spy.wait(5000) || spy.count() > 0;
    }

private slots:
    void initTestCase() {
        if (!bus.start()) QSKIP("dbus-daemon is not installed");
        QVERIFY(!bus.address().isEmpty());
    }
    void cleanupTestCase() { bus.stop(); }

    void init() {
        static int n = 0;
        ++n;
        serviceName = QStringLiteral("saver%1").arg(n);
        clientName = QStringLiteral("app%1").arg(n);
        fake = std::make_unique<FakeScreenSaver>();
        QDBusConnection service = connect(serviceName);
        QVERIFY(service.isConnected());
        QVERIFY(service.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
        QVERIFY(service.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), fake.get(),
                                       QDBusConnection::ExportAllSlots));
    }
    void cleanup() {
        QDBusConnection::disconnectFromBus(clientName);
        QDBusConnection::disconnectFromBus(serviceName);
        fake.reset();
    }

    void leasesInhibitAndRelease() {
        DesktopScreenAwake awake(connect(clientName));
        ScreenAwake::install(&awake);
        {
            ScreenAwakeLease first, second;
            first.set(true);
            QVERIFY(settle(awake));
            QCOMPARE(fake->calls, QStringList({"Inhibit Quno Playing video"}));
            QVERIFY(awake.inhibited());
            second.set(true);  // a second player on screen: still one inhibit
            first.set(false);
            QCoreApplication::processEvents();
            QCOMPARE(fake->calls.size(), 1);
        }  // the last lease goes with its screen
        QVERIFY(settle(awake));
        QCOMPARE(fake->calls, QStringList({"Inhibit Quno Playing video", "UnInhibit 41"}));
        QVERIFY(!awake.inhibited());
        ScreenAwake::install(nullptr);
    }

    void releaseWhileTheInhibitIsOnItsWay() {
        DesktopScreenAwake awake(connect(clientName));
        awake.setAwake(true);
        awake.setAwake(false);  // paused before the screen saver answered
        QVERIFY(settle(awake));
        QTRY_COMPARE(fake->calls, QStringList({"Inhibit Quno Playing video", "UnInhibit 41"}));
        QVERIFY(!awake.inhibited());
    }

    void goneObjectReleases() {
        {
            DesktopScreenAwake awake(connect(clientName));
            ScreenAwake::install(&awake);
            ScreenAwakeLease lease;
            lease.set(true);
            QVERIFY(settle(awake));
            lease.set(true);
            // The object goes while the lease is held (the screen was torn down
            // without its release): its inhibit goes with it.
        }
        QTRY_COMPARE(fake->calls, QStringList({"Inhibit Quno Playing video", "UnInhibit 41"}));
        QCOMPARE(ScreenAwake::installed(), nullptr);
    }

    void noScreenSaverIsNoFailure() {
        QDBusConnection::disconnectFromBus(serviceName);  // nobody serves the name now
        DesktopScreenAwake awake(connect(clientName));
        awake.setAwake(true);
        QVERIFY(settle(awake));
        QVERIFY(!awake.inhibited());
        awake.setAwake(false);
        QVERIFY(!awake.inhibited());
    }
};

QTEST_MAIN(TestDesktopScreenAwake)
#include "test_desktop_screen_awake.moc"
