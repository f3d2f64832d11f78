/*
 * Checks how a device gets a lasting MAC-style address and how platform facts become the identity
 * sent to the panel. DeviceIdentity::loadMac takes a well-formed stored address first, then the
 * host's address, then one derived from the Android id, and last one derived from a random UUID;
 * whatever it settles on is stored, so later runs repeat it. The tests replace the sources with
 * small coroutines that answer, throw or stall, and read the in-memory store afterwards.
 */
#include "base/kv_store.h"
#include "base/clock.h"
#include "panel/device_identity.h"
#include "base/platform_info.h"
#include "support/sync_wait.h"

#include <QRegularExpression>
#include <QSysInfo>
#include <QtTest>

namespace {
using Source = std::function<QCoro::Task<std::optional<QString>>()>;

// The value is copied into the closure, which has to live until the coroutine has finished; here
// the DeviceSources object holds it.
Source answering(std::optional<QString> v) {
    return [v]() -> QCoro::Task<std::optional<QString>> { co_return v; };
}
Source failing() {
    return []() -> QCoro::Task<std::optional<QString>> {
        throw std::runtime_error("no host");
        // Never reached, but it makes the lambda a coroutine. Without it the exception would come
        // from the call itself and not from awaiting the task.
        co_return std::nullopt;
    };
}
} // namespace

// Needed for the data columns of hostSources, which tell an absent answer from an empty text.
Q_DECLARE_METATYPE(std::optional<QString>)

class TestPanelDevice : public QObject {
    Q_OBJECT
private slots:
    void desktopFirstAndLaterRuns() {
        auto store = KvStore::inMemory();
        const QString mac = syncWait(DeviceIdentity::loadMac(*store));
        const QString uuid = store->text("device_uuid").value_or(QString());
        QVERIFY(QUuid::fromString(uuid).version() == QUuid::Random);
        QCOMPARE(mac, DeviceIdentity::macFromKey(uuid));
        QCOMPARE(store->text("device_mac"), std::optional<QString>(mac));

        // Later runs answer the stored address; the UUID stays as it is.
        syncWait(store->setText("device_uuid", "something-else"));
        QCOMPARE(syncWait(DeviceIdentity::loadMac(*store)), mac);
    }

    // A stored address counts only as six pairs of hex digits with colons, in either case, and is
    // returned as written. It is not trimmed, unlike one from the host.
    void storedAddress_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("kept");
        QTest::newRow("upper case") << "0A:1B:2C:3D:4E:5F" << true;
        QTest::newRow("lower case") << "0a:1b:2c:3d:4e:5f" << true;
        QTest::newRow("missing group") << "0a:1b:2c:3d:4e" << false;
        QTest::newRow("dashes") << "0a-1b-2c-3d-4e-5f" << false;
        QTest::newRow("trailing blank") << "0a:1b:2c:3d:4e:5f " << false;
    }
    void storedAddress() {
        QFETCH(QString, stored);
        QFETCH(bool, kept);
        auto store = KvStore::inMemory();
        syncWait(store->setText("device_mac", stored));
        // A known UUID makes the fallback predictable when the stored address is refused.
        syncWait(store->setText("device_uuid", "u-1"));
        const QString mac = syncWait(DeviceIdentity::loadMac(*store));
        QCOMPARE(mac, kept ? stored : DeviceIdentity::macFromKey("u-1"));
        // A refused address is also overwritten, so the next run finds a good one.
        QCOMPARE(*store->text("device_mac"), mac);
    }

    void hostSources_data() {
        QTest::addColumn<std::optional<QString>>("host");
        QTest::addColumn<std::optional<QString>>("aid");
        QTest::addColumn<QString>("expected");  // "uuid": derived from the UUID
        // Trimmed and put in lower case before it is checked; validPhysicalMac refuses upper case.
        // With a good host address the Android id is not used.
        QTest::newRow("host address") << std::optional<QString>(" A4:5E:60:01:02:03 ") << std::optional<QString>("x")
                                      << "a4:5e:60:01:02:03";
        QTest::newRow("group address passed over") << std::optional<QString>("01:00:5e:00:00:01")
                                                   << std::optional<QString>(" ABC ")
                                                   << DeviceIdentity::macFromKey("aid-abc");
        // This id is known to be shared by many Android devices, so an address made from it would
        // not be unique.
        QTest::newRow("shared Android id passed over") << std::optional<QString>() << std::optional<QString>("9774d56d682e549c")
                                                       << "uuid";
        QTest::newRow("nothing") << std::optional<QString>() << std::optional<QString>("  ") << "uuid";
    }
    void hostSources() {
        QFETCH(std::optional<QString>, host);
        QFETCH(std::optional<QString>, aid);
        QFETCH(QString, expected);
        auto store = KvStore::inMemory();
        DeviceSources sources;
        sources.webHostMac = answering(host);
        sources.androidId = answering(aid);
        const QString mac = syncWait(DeviceIdentity::loadMac(*store, sources));
        // The word "none" stands in when no UUID was stored, so the comparison then fails instead
        // of matching by chance.
        QCOMPARE(mac, expected == "uuid" ? DeviceIdentity::macFromKey(store->text("device_uuid").value_or("none")) : expected);
        QCOMPARE(*store->text("device_mac"), mac);
    }

    void failingSourcesAndSlowHost() {
        auto store = KvStore::inMemory();
        DeviceSources sources;
        // A source that throws counts as one without an answer; the error does not reach the
        // caller of loadMac.
        sources.webHostMac = failing();
        sources.androidId = failing();
        const QString mac = syncWait(DeviceIdentity::loadMac(*store, sources));
        QCOMPARE(mac, DeviceIdentity::macFromKey(store->text("device_uuid").value_or("none")));

        // A host that never answers is given up after 6 s.
        FakeClockGuard guard;
        auto fresh = KvStore::inMemory();
        DeviceSources slow;
        slow.webHostMac = []() -> QCoro::Task<std::optional<QString>> {
            // This sleep runs on the fake clock, so a minute passes as soon as the test advances
            // it.
            co_await sleepMs(60000);
            co_return QString("a4:5e:60:01:02:03");
        };
        std::optional<QString> got;
        auto flow = [&]() -> QCoro::Task<> {
            QString mac = co_await DeviceIdentity::loadMac(*fresh, slow);
            got = mac;
        };
        auto task = flow();
        // One millisecond before the limit nothing is decided; the next one drops the host and
        // leaves the UUID as the only source.
        guard.clock.advance(5999);
        QVERIFY(!got);
        guard.clock.advance(1);
        QTRY_VERIFY(got.has_value());
        QCOMPARE(*got, DeviceIdentity::macFromKey(fresh->text("device_uuid").value_or("none")));
        // Lets the abandoned sleep run out while the closure and the store it may touch still
        // exist.
        guard.clock.advance(60000);
    }

    void validPhysicalMac_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("ordinary") << "a4:5e:60:01:02:03" << true;
        // The lowest bit of the first byte marks a group address: a5 ends in binary 01, a4 in 00.
        QTest::newRow("odd first byte") << "a5:5e:60:01:02:03" << false;
        QTest::newRow("all zero") << "00:00:00:00:00:00" << false;
        // Android gives this address to apps that may not see the real one, so many devices would
        // share it.
        QTest::newRow("placeholder") << "02:00:00:00:00:00" << false;
        QTest::newRow("upper case") << "A4:5E:60:01:02:03" << false;
        QTest::newRow("short") << "a4:5e:60:01:02" << false;
    }
    void validPhysicalMac() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(DeviceIdentity::validPhysicalMac(text), valid);
    }

    void derivedAddresses() {
        // MD5("abc") = 900150983cd24fb0...: 0x90 -> (0x90 & 0xFC) | 0x02 = 0x92.
        QCOMPARE(DeviceIdentity::macFromKey("abc"), QStringLiteral("92:01:50:98:3c:d2"));
        const QRegularExpression shape("^[0-9a-f]{2}(:[0-9a-f]{2}){5}$");
        for (int i = 0; i < 200; ++i) {
            const QString mac = DeviceIdentity::macFromKey(QString::number(i));
            QVERIFY(shape.match(mac).hasMatch());
            // The low two bits are always 10: not a group address, and marked as locally
            // administered, so it cannot pass for a maker's address.
            QCOMPARE(mac.left(2).toInt(nullptr, 16) & 3, 2);
        }
        QCOMPARE(DeviceIdentity::display("0a:bc:de:f1:23:45"), QStringLiteral("0A:BC:DE:F1:23:45"));
    }

    void platformAndIdentity() {
        const PlatformInfo info = syncWait(PlatformInfo::load());
        QVERIFY(!info.isTv);
        QVERIFY(!info.isFireTv);
        QVERIFY(info.model.isEmpty());
        QVERIFY(info.abi.isEmpty());
        // The system this runs on, not the one the app was first written for.
        QCOMPARE(info.osVersion, PlatformInfo::cut(QSysInfo::productType().toLower() + " " + QSysInfo::productVersion()));
#ifndef Q_OS_MACOS
        QVERIFY(!info.osVersion.startsWith("macos"));
#endif
        QVERIFY(info.osVersion.size() <= 40);
        // Fifty letters are cut to 40, and the blanks at the end do not survive.
        QCOMPARE(PlatformInfo::cut(QString(50, 'x') + "  "), QString(40, 'x'));
        // No value means unknown here, which is not the same as being offline.
        QCOMPARE(syncWait(PlatformInfo::online()), std::optional<bool>());
        QCOMPARE(syncWait(PlatformInfo::androidId()), std::optional<QString>());
        QCOMPARE(syncWait(PlatformInfo::webHostMac()), std::optional<QString>());

        QString active;
        // The identity holds functions and not values. The last one captures active by reference,
        // so a later change shows in the next deviceInfo call.
        CallbackPanelIdentity id([] { return QString("02:aa:bb:cc:dd:ee"); }, info, [] { return QString("pt"); },
                                 [&] { return active; });
        QCOMPARE(id.macAddress(), QStringLiteral("02:aa:bb:cc:dd:ee"));
        QCOMPARE(id.appType(), QStringLiteral("android"));
        const auto dev = id.deviceInfo();
        // Comparing the dumped text checks the order of the keys too, and that empty values are
        // kept.
        QCOMPARE(QString::fromStdString(dev->dump()),
                 QString(R"({"model":"","os_version":"%1","lang":"pt","active_playlist_id":""})").arg(info.osVersion));
        active = "42";
        QCOMPARE(id.deviceInfo()->value("active_playlist_id", ""), "42");
    }
};


QTEST_GUILESS_MAIN(TestPanelDevice)
#include "test_panel_device.moc"
