/*
 * Checks how long a provider host is left alone after it asks for a pause, and the HTTP date
 * parsing beside it. One function turns a retry value and the current time into seconds, another
 * reduces an address to a host key, and noting a hold joins the two so that held and left can be
 * asked for other addresses of that host. Holds are shared by the whole process, so they are
 * cleared before each test. Tests of running holds install a fake clock and move it by exact
 * steps.
 */
#include "provider/api_backoff.h"
#include "base/clock.h"
#include "provider/xtream_http_date.h"

#include <QtTest>

#include <optional>

using OptText = std::optional<QString>;
// Lets the optional text be used as a QTest data column.
Q_DECLARE_METATYPE(OptText)

class TestApiBackoff : public QObject {
    Q_OBJECT
private slots:
    void init() { ApiBackoff::clearForTests(); }

    void secondsFor_data() {
        const qint64 now = 1767225600000;  // 2026-01-01 00:00:00 UTC
        QTest::addColumn<OptText>("retryAfter");
        QTest::addColumn<qint64>("now");
        QTest::addColumn<int>("seconds");
        QTest::newRow("seconds") << OptText("120") << now << 120;
        QTest::newRow("padded seconds") << OptText("  45 ") << now << 45;
        QTest::newRow("above the cap") << OptText("7200") << now << 900;
        QTest::newRow("exactly the cap") << OptText("900") << now << 900;
        QTest::newRow("absent") << OptText() << now << 60;
        QTest::newRow("empty") << OptText("") << now << 60;
        // Zero is not taken as permission to go on at once: like the other unusable values here it
        // gives the default of 60 s.
        QTest::newRow("zero") << OptText("0") << now << 60;
        QTest::newRow("negative") << OptText("-5") << now << 60;
        QTest::newRow("fraction") << OptText("1.5") << now << 60;
        QTest::newRow("garbage") << OptText("soon") << now << 60;
        // The date is 31000 ms after midnight and now is 800 ms after it, so 30200 ms remain,
        // rounded up to 31 s.
        QTest::newRow("date 30.2 s ahead") << OptText("Thu, 01 Jan 2026 00:00:31 GMT") << now + 800 << 31;
        QTest::newRow("date a minute ahead") << OptText("Thu, 01 Jan 2026 00:01:00 GMT") << now << 60;
        QTest::newRow("date 10 minutes ahead") << OptText("Thu, 01 Jan 2026 00:10:00 GMT") << now << 600;
        QTest::newRow("date two hours ahead") << OptText("Thu, 01 Jan 2026 02:00:00 GMT") << now << 900;
        QTest::newRow("date past") << OptText("Wed, 31 Dec 2025 23:00:00 GMT") << now << 60;
        QTest::newRow("RFC 850 date") << OptText("Thursday, 01-Jan-26 00:02:00 GMT") << now << 120;
        QTest::newRow("asctime date") << OptText("Thu Jan  1 00:03:00 2026") << now << 180;
        // Read as GMT this would give 120, so 60 shows that the zone is not simply skipped.
        QTest::newRow("date in another zone") << OptText("Thu, 01 Jan 2026 00:02:00 +0100") << now << 60;
    }
    void secondsFor() {
        QFETCH(OptText, retryAfter);
        QFETCH(qint64, now);
        QTEST(ApiBackoff::secondsFor(retryAfter, now), "seconds");
    }

    void hostKeys_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("key");
        QTest::newRow("port named") << "http://tv.example.com:8080/player_api.php?username=u&password=p"
                                    << "tv.example.com:8080";
        QTest::newRow("no port") << "http://tv.example.com/player_api.php" << "tv.example.com";
        // A default port is dropped and the scheme is not part of the key, so http and https on
        // their default ports share one hold.
        QTest::newRow("default http port") << "http://tv.example.com:80/x" << "tv.example.com";
        QTest::newRow("default https port") << "https://tv.example.com:443/x" << "tv.example.com";
        QTest::newRow("80 on https is named") << "https://tv.example.com:80/x" << "tv.example.com:80";
        QTest::newRow("capitals") << "http://TV.Example.COM:8080/x" << "tv.example.com:8080";
        QTest::newRow("no host") << "player_api.php?username=u" << "";
        QTest::newRow("empty") << "" << "";
    }
    void hostKeys() {
        QFETCH(QString, address);
        QTEST(ApiBackoff::hostOf(address), "key");
    }

    void holdsPerHostAndPort() {
        FakeClockGuard guard;
        const QString a = "http://tv.example.com:8080/player_api.php?username=u&password=p";
        ApiBackoff::note(a, QString("120"));
        QVERIFY(ApiBackoff::held(a));
        QVERIFY(ApiBackoff::held("http://TV.EXAMPLE.COM:8080/other"));
        QVERIFY(!ApiBackoff::held("http://tv.example.com:8081/player_api.php"));
        QVERIFY(!ApiBackoff::held("http://tv.example.com/player_api.php"));
        QCOMPARE(ApiBackoff::left(a), qint64(120000));

        guard.clock.advance(119999);
        QVERIFY(ApiBackoff::held(a));
        // The hold covers 120000 ms: at 119999 one is left, and at exactly 120000 it has ended.
        QCOMPARE(ApiBackoff::left(a), qint64(1));
        guard.clock.advance(1);
        QVERIFY(!ApiBackoff::held(a));
        QCOMPARE(ApiBackoff::left(a), qint64(0));
    }

    void laterNoteReplacesEvenShorter() {
        FakeClockGuard guard;
        const QString a = "http://h.example:8000/x";
        ApiBackoff::note(a, QString("600"));
        guard.clock.advance(1000);
        ApiBackoff::note(a, QString("5"));
        // Not 599000: the latest note wins even though it ends sooner.
        QCOMPARE(ApiBackoff::left(a), qint64(5000));
        // No value at all also replaces the running hold, with the default of 60 s.
        ApiBackoff::note(a, std::nullopt);
        QCOMPARE(ApiBackoff::left(a), qint64(60000));
    }

    void dateHoldUsesWallClock() {
        FakeClockGuard guard;  // wall starts at 2026-01-01 00:00:00 UTC
        const QString a = "http://h.example/x";
        ApiBackoff::note(a, QString::fromLatin1(formatHttpDate(guard.clock.nowMs() + 300000)));
        QCOMPARE(ApiBackoff::left(a), qint64(300000));
        // A jump of the system time neither ends nor lengthens a running hold.
        guard.clock.setWall(guard.clock.nowMs() + 3600000);
        // The date was turned into a length when noted and is not compared with the wall clock
        // again.
        QCOMPARE(ApiBackoff::left(a), qint64(300000));
    }

    void addressWithoutHostIsIgnored() {
        FakeClockGuard guard;
        ApiBackoff::note("not an address", QString("100"));
        ApiBackoff::note("", QString("100"));
        // Had the hold been stored under the empty key, every address without a host would now be
        // held.
        QVERIFY(!ApiBackoff::held("not an address"));
        QVERIFY(!ApiBackoff::held(""));
    }

    void httpDates_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("ms");
        const qint64 t = 784111777000;  // 1994-11-06 08:49:37 UTC
        QTest::newRow("rfc1123") << "Sun, 06 Nov 1994 08:49:37 GMT" << t;
        // The two-digit year 94 means 1994, while 26 in the rows for seconds means 2026.
        QTest::newRow("rfc850") << "Sunday, 06-Nov-94 08:49:37 GMT" << t;
        QTest::newRow("asctime") << "Sun Nov  6 08:49:37 1994" << t;
        QTest::newRow("wrong day name still a date") << "Mon, 06 Nov 1994 08:49:37 GMT" << t;
        QTest::newRow("bad month") << "Sun, 06 Foo 1994 08:49:37 GMT" << qint64(-1);
        QTest::newRow("bad time") << "Sun, 06 Nov 1994 25:49:37 GMT" << qint64(-1);
        QTest::newRow("31 February") << "Sun, 31 Feb 1994 08:49:37 GMT" << qint64(-1);
        QTest::newRow("not a date") << "120" << qint64(-1);
        QTest::newRow("empty") << "" << qint64(-1);
    }
    void httpDates() {
        QFETCH(QString, text);
        QFETCH(qint64, ms);
        const auto got = parseHttpDate(text);
        // The expected column uses -1 for text that gives no date.
        QCOMPARE(got.value_or(-1), ms);
        // Formatting must give text that the parser reads back to the same instant; the inputs are
        // whole seconds, so nothing is lost.
        if (ms >= 0) QCOMPARE(parseHttpDate(QString::fromLatin1(formatHttpDate(ms))).value_or(-1), ms);
    }
};

QTEST_GUILESS_MAIN(TestApiBackoff)
#include "test_api_backoff.moc"
