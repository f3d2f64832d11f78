// The desktop's animation setting reaches the views' ambient-motion rule:
// against a private session bus with a settings portal of our own, the
// setting read at start and its later changes turn ambient motion off and on.
#include "platform/desktop_motion.h"
#include "ui/shell/hero_text.h"

#include "support/private_bus.h"

#include <QDBusConnection>
#include <QDBusVariant>
#include <QtTest>

#include <memory>

namespace {
// Stands in for the desktop's settings portal.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    bool animations = true;
    bool wrapTwice = true;  // older portals wrap the value once more
public slots:
    // Answers for one setting; another name gets an empty text, not a boolean. The result is a
    // D-Bus variant in any case, and wrapTwice puts a second one inside it, which the reader has
    // to unwrap.
    QDBusVariant Read(const QString &ns, const QString &key) {
        if (ns != QLatin1String("org.gnome.desktop.interface") || key != QLatin1String("enable-animations"))
            return QDBusVariant(QString());
        const QVariant value(animations);
        return wrapTwice ? QDBusVariant(QVariant::fromValue(QDBusVariant(value))) : QDBusVariant(value);
    }
signals:
    void SettingChanged(const QString &ns, const QString &key, const QDBusVariant &value);
};
} // namespace

class TestDesktopMotion : public QObject {
    Q_OBJECT
    PrivateBus bus;
    std::unique_ptr<FakePortal> portal;
    QString serviceName, clientName;

    // Hides QObject::connect within this class, so a plain connect() here opens a connection to
    // the private bus.
    QDBusConnection connect(const QString &name) { return bus.connect(name); }

private slots:
    void initTestCase() {
        // Known before the fake is exported, so that its signal is relayed.
        qRegisterMetaType<QDBusVariant>();
        // Skipping in initTestCase() skips the whole class, since no test can run without a bus.
        if (!bus.start()) QSKIP("dbus-daemon is not installed");
        QVERIFY(!bus.address().isEmpty());
    }
    void cleanupTestCase() { bus.stop(); }

    // Qt keeps bus connections by name, so a running number gives each test a fresh pair and no
    // state carries over from the last one.
    void init() {
        static int n = 0;
        ++n;
        serviceName = QStringLiteral("portal%1").arg(n);
        clientName = QStringLiteral("app%1").arg(n);
        portal = std::make_unique<FakePortal>();
        QDBusConnection service = connect(serviceName);
        QVERIFY(service.isConnected());
        QVERIFY(service.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
        QVERIFY(service.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), portal.get(),
                                       QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
        // The flag is shared by the whole process, so it is reset before and after each test.
        setPlatformAnimationsOff(false);
    }
    void cleanup() {
        // The connections close before the portal is destroyed, so no call can reach an object
        // that is going away.
        QDBusConnection::disconnectFromBus(clientName);
        QDBusConnection::disconnectFromBus(serviceName);
        portal.reset();
        setPlatformAnimationsOff(false);
    }

    void settingAtStartAndItsChanges_data() {
        QTest::addColumn<bool>("wrapTwice");
        QTest::newRow("value in one variant") << false;
        QTest::newRow("value in two variants") << true;
    }
    void settingAtStartAndItsChanges() {
        QFETCH(bool, wrapTwice);
        // Set before DesktopMotion exists, because it reads the setting when it starts.
        portal->animations = false;
        portal->wrapTwice = wrapTwice;
        QVERIFY(ambientMotion());
        QSignalSpy notified(&AmbientMotionNotifier::instance(), &AmbientMotionNotifier::changed);
        DesktopMotion motion(connect(clientName));
        QSignalSpy settled(&motion, &DesktopMotion::settled);
        // The read is answered through the event loop, so a spy made after the constructor still
        // catches settled.
        QVERIFY(settled.wait(5000));
        QVERIFY(!ambientMotion());
        QCOMPARE(notified.count(), 1);

        // The viewer turns animations back on: the portal tells.
        emit portal->SettingChanged(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations"),
                                    QDBusVariant(true));
        // The signal has to cross the bus, so the result is polled for, not checked at once.
        QTRY_VERIFY(ambientMotion());
        QCOMPARE(notified.count(), 2);
        // Other settings change nothing.
        emit portal->SettingChanged(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("gtk-theme"),
                                    QDBusVariant(false));
        // The right key in another namespace. Like the theme change it carries false, so a
        // listener that checked just one of the two names would turn motion off.
        emit portal->SettingChanged(QStringLiteral("org.gnome.desktop.a11y"), QStringLiteral("enable-animations"),
                                    QDBusVariant(false));
        // There is no event to wait for when nothing should happen, so a fixed pause gives wrong
        // reactions time to show.
        QTest::qWait(100);
        QVERIFY(ambientMotion());
    }

    void noPortalKeepsAnimations() {
        // Drops the portal's connection, and with it the service name, so the read finds nobody.
        // DesktopMotion must still report settled and leave motion on.
        QDBusConnection::disconnectFromBus(serviceName);
        DesktopMotion motion(connect(clientName));
        QSignalSpy settled(&motion, &DesktopMotion::settled);
        QVERIFY(settled.wait(5000));
        QVERIFY(ambientMotion());
    }
};

QTEST_GUILESS_MAIN(TestDesktopMotion)
#include "test_desktop_motion.moc"
