/*
 * Checks what fetchStreamStatus reports about an address and how serverNotice turns a reply body
 * into a short notice. One loopback server, started in initTestCase, picks its reply by path, and
 * the data rows name those paths next to the code and body they expect. Network checks run under a
 * FakeClockGuard, so deadlines pass when a test moves the clock and not with real time. Code 0
 * with an empty body stands for no usable reply, whatever the cause. The notice rows need neither
 * server nor clock.
 */
#include "base/clock.h"
#include "provider/stream_status.h"
#include "support/http_server.h"
#include "support/sync_wait.h"

#include <QPointer>
#include <QtTest>

namespace {
// Hands the result out through pointers, so a test can look at `done` while the request is still
// open, which syncWait would not allow. Both targets have to outlive the task.
QCoro::Task<> checkInto(QString address, StreamStatus *out, bool *done, qint64 timeoutMs = kStreamStatusTimeoutMs) {
    *out = co_await fetchStreamStatus(address, nullptr, timeoutMs);
    *done = true;
}
} // namespace

class TestStreamStatus : public QObject {
    Q_OBJECT
    LoopbackHttpServer server;
    // Filled in after the server has started. Rows hold paths with a leading slash, which are
    // appended to it directly.
    QString base;

private slots:
    void initTestCase() {
        QVERIFY(server.start());
        base = server.baseUrl();
        // The first matching path decides the reply. A path without a branch, such as "/missing",
        // falls through to the 404 at the end, whose text "nope" lets a row show that the body of
        // a 404 is dropped.
        server.setHandler([](const ServedRequest &r) {
            const QString p = r.path;
            // The first 2048 bytes lie wholly inside the 3000 letters a, so a single b in the
            // result would mean that the cut came too late.
            if (p == "/full") return ServedReply::text(QByteArray(3000, 'a') + QByteArray(2000, 'b'), 403);
            if (p == "/blocked") return ServedReply::text("Blocked", 403);
            if (p == "/event") return ServedReply::json(R"({"msg":"  The event starts at 20:00  "})", 409);
            if (p == "/open-ended") {  // 6000 bytes announced, 3000 sent, then nothing
                ServedReply s = ServedReply::text(QByteArray(6000, 'x'), 403);
                s.hang = true;
                return s;
            }
            if (p == "/short-stall") {  // only 500 bytes ever arrive
                ServedReply s = ServedReply::text(QByteArray(1000, 'x'), 403);
                s.hang = true;
                return s;
            }
            if (p == "/live.ts") {  // a stream that never ends
                ServedReply s = ServedReply::text(QByteArray(400000, 'G'), 200, "video/mp2t");
                s.hang = true;
                return s;
            }
            // 8 MiB that do come to an end, unlike "/live.ts". Both must give an empty body, so
            // for a 200 the text is left out whatever the length.
            if (p == "/big.ts") return ServedReply::text(QByteArray(8 << 20, 'G'), 200, "video/mp2t");
            // The Location is relative, so it must be resolved against the server's address before
            // "/blocked" can answer with its 403.
            if (p == "/moved") return ServedReply::text("", 302).withHeader("Location", "/blocked");
            if (p == "/split") {  // a two-byte character straddles the 2048-byte cut
                // 2047 letters plus the lead byte C3 make 2048 bytes, and A9 falls behind the cut.
                // The lone lead byte then decodes to U+FFFD.
                QByteArray b(2047, 'z');
                b += "\xC3\xA9tail";
                return ServedReply::text(b, 409);
            }
            // E9 opens a longer UTF-8 sequence, but a blank follows it. One U+FFFD takes its place
            // and the blank survives.
            if (p == "/latin1") return ServedReply::text("caf\xE9 fechado", 403);
            if (p == "/slow") {
                ServedReply s = ServedReply::text("late", 200);
                // Far longer than the 6 s and 1.5 s time-outs used with this path, so the deadline
                // comes first.
                s.delayMs = 60000;
                return s;
            }
            if (p == "/drop") {
                ServedReply s;
                s.dropConnection = true;
                return s;
            }
            return ServedReply::text("nope", 404);
        });
    }

    void statusAndBody_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("body");
        QTest::newRow("403 long body cut at 2048")
            << "/full" << 403 << QString(QByteArray(2048, 'a').left(2048));
        QTest::newRow("403 Blocked") << "/blocked" << 403 << "Blocked";
        QTest::newRow("409 json notice") << "/event" << 409 << R"({"msg":"  The event starts at 20:00  "})";
        QTest::newRow("403 stops reading once enough arrived") << "/open-ended" << 403 << QString(2048, 'x');
        QTest::newRow("200 stream is not read") << "/live.ts" << 200 << "";
        QTest::newRow("200 large body is not read") << "/big.ts" << 200 << "";
        QTest::newRow("redirect followed") << "/moved" << 403 << "Blocked";
        QTest::newRow("character cut by the limit is replaced")
            << "/split" << 409 << QString(2047, 'z') + QChar(0xFFFD);
        QTest::newRow("malformed bytes replaced") << "/latin1" << 403 << QString("caf") + QChar(0xFFFD) + " fechado";
        QTest::newRow("404 has no body") << "/missing" << 404 << "";
        QTest::newRow("dropped connection") << "/drop" << 0 << "";
    }
    void statusAndBody() {
        QFETCH(QString, path);
        FakeClockGuard guard;  // the 6 s deadline cannot fire on its own
        const StreamStatus s = syncWait(fetchStreamStatus(base + path));
        QTEST(s.code, "code");
        QTEST(s.body, "body");
    }

    void timesOutOnTheClock_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint64>("timeoutMs");
        QTest::newRow("no reply within the default 6 s") << "/slow" << kStreamStatusTimeoutMs;
        QTest::newRow("refusal body stalls short of 2048 bytes") << "/short-stall" << kStreamStatusTimeoutMs;
        QTest::newRow("caller's time-out") << "/slow" << qint64(1500);
    }
    void timesOutOnTheClock() {
        QFETCH(QString, path);
        QFETCH(qint64, timeoutMs);
        FakeClockGuard guard;
        // Starts with values no row expects, so the comparisons at the end prove that the check
        // wrote its own result.
        StreamStatus out{99, "x"};
        bool done = false;
        auto task = checkInto(base + path, &out, &done, timeoutMs);
        // The clock must not move before the request is out. The size test protects last() on an
        // empty list, and since no row repeats the path of the row before it, a match cannot be
        // that row's leftover.
        QTRY_VERIFY(server.requests().size() > 0 && server.requests().last().path == path);
        settleEvents();
        // With 1500 ms the clock stops at 1499, where the check must still be open, and one more
        // millisecond ends it.
        guard.clock.advance(timeoutMs - 1);
        QVERIFY(!done);
        guard.clock.advance(1);
        QTRY_VERIFY(done);
        // This holds for "/short-stall" too: its 403 and the bytes already received are given up,
        // and the result looks the same as with no reply.
        QCOMPARE(out.code, 0);
        QCOMPARE(out.body, QString());
    }

    void unusableAddresses_data() {
        QTest::addColumn<QString>("address");
        QTest::newRow("not an address") << "::not a url::";
        QTest::newRow("empty") << "";
        QTest::newRow("no host") << "http:///live/1.ts";
        QTest::newRow("other scheme") << "ftp://127.0.0.1/x";
        QTest::newRow("nobody listening") << "http://127.0.0.1:1/x.ts";
    }
    void unusableAddresses() {
        QFETCH(QString, address);
        FakeClockGuard guard;
        const StreamStatus s = syncWait(fetchStreamStatus(address));
        QCOMPARE(s.code, 0);
        QCOMPARE(s.body, QString());
    }

    void givenClientStaysOpen() {
        FakeClockGuard guard;
        auto *client = new QNetworkAccessManager(this);
        // A QPointer turns null when its object is destroyed, which shows whether a fetch deleted
        // the client it was lent. One fetch reads its body and the other leaves it unread, so both
        // ways of finishing are covered.
        QPointer<QNetworkAccessManager> watch(client);
        StreamStatus s = syncWait(fetchStreamStatus(base + "/blocked", client));
        QCOMPARE(s.code, 403);
        s = syncWait(fetchStreamStatus(base + "/live.ts", client));
        QCOMPARE(s.code, 200);
        QCoreApplication::processEvents();
        QVERIFY(watch);

        // Closing the caller's client mid-check ends the check with no reply.
        StreamStatus out{99, "x"};
        bool done = false;
        // Takes everything as parameters because a coroutine copies those into its own frame,
        // while captures would stay behind in the lambda object.
        auto flow = [](QString address, QNetworkAccessManager *nam, StreamStatus *o, bool *d) -> QCoro::Task<> {
            *o = co_await fetchStreamStatus(address, nam);
            *d = true;
        };
        auto task = flow(base + "/slow", client, &out, &done);
        QTRY_VERIFY(server.requests().last().path == "/slow");
        // The fake clock stands still here, so the check can end only because the client went
        // away, not by its deadline.
        delete client;
        QTRY_VERIFY(done);
        QCOMPARE(out.code, 0);
    }

    void checkCanBeReplaced() {
        // checkStreamStatus is a replaceable global. The real function is kept and put back, since
        // the last comparison needs it: 409 comes from the replacement, 403 from the server.
        const StreamStatusCheck saved = checkStreamStatus;
        checkStreamStatus = [](QString, QNetworkAccessManager *, qint64) -> QCoro::Task<StreamStatus> {
            co_return StreamStatus{409, "soon"};
        };
        const StreamStatus s = syncWait(checkStreamStatus(base + "/blocked", nullptr, 100));
        QCOMPARE(s.code, 409);
        checkStreamStatus = saved;
        FakeClockGuard guard;
        QCOMPARE(syncWait(checkStreamStatus(base + "/blocked", nullptr, 100)).code, 403);
    }

    void notices_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("notice");
        QTest::newRow("msg trimmed") << R"(  {"msg":"  Starts at 20:00  "}  )" << "Starts at 20:00";
        QTest::newRow("message first") << R"({"message":"A","msg":"B","error":"C"})" << "A";
        QTest::newRow("null message falls to msg") << R"({"message":null,"msg":"B"})" << "B";
        QTest::newRow("error last") << R"({"error":"Too many connections"})" << "Too many connections";
        // The first member that is not null decides, even if it is no text. The number 5 therefore
        // yields nothing and does not fall through to "B", unlike the null above.
        QTest::newRow("number message wins over msg") << R"({"message":5,"msg":"B"})" << "";
        QTest::newRow("object without members") << "{}" << "";
        QTest::newRow("broken json") << R"({"msg":"x")" << "";
        QTest::newRow("plain text") << "  Event not started  " << "Event not started";
        QTest::newRow("120 characters") << QString(120, 'a') << QString(120, 'a');
        // One character over the limit gives no notice at all; the text is not shortened to 120.
        QTest::newRow("121 characters") << QString(121, 'a') << "";
        QTest::newRow("address inside") << "see https://example.com" << "";
        QTest::newRow("html") << "<b>Closed</b>" << "";
        QTest::newRow("braces in text") << "a } b" << "";
        QTest::newRow("two lines") << "line one\nline two" << "";
        QTest::newRow("carriage return") << "one\rtwo" << "";
        // In a raw string the backslash and n reach the JSON reader as an escape. Decoding makes a
        // real line feed of it, which is refused as in plain text.
        QTest::newRow("json text with line feed") << R"({"msg":"a\nb"})" << "";
        QTest::newRow("empty") << "   " << "";
        // Just objects are searched for a message. An array counts as plain text, and square
        // brackets are accepted there although braces are not.
        QTest::newRow("json array is plain text with brackets") << R"(["x"])" << R"(["x"])";
    }
    void notices() {
        QFETCH(QString, body);
        QTEST(serverNotice(body), "notice");
    }
};

// Runs with a QCoreApplication, which supplies the event loop for network work without a GUI. The
// moc file is included below because the Q_OBJECT class is defined in this source.
QTEST_GUILESS_MAIN(TestStreamStatus)
#include "test_stream_status.moc"
