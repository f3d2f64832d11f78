/*
 * Drives PanelClient against a scripted peer with one or more bases and checks which base is
 * asked, by which route, how often and what the caller gets back. A call walks the bases in order:
 * it tries the sealed version 2 route, falls back to the plain one where version 2 is not known,
 * and moves on when a reply cannot be used. The options of a call and what the client has learned,
 * such as plain-only bases, the last good base and the clock offset, change that walk. Tests
 * script the peer first, post through Panel and then read the calls the peer recorded; the timing
 * tests also hold a fake clock.
 */
#include "base/clock.h"
#include "panel/panel_client.h"
#include "support/panel_peer.h"
#include "support/sync_wait.h"

#include <QtTest>

using nlohmann::ordered_json;

namespace {
// Fixed answers, so the sent fields can be compared literally. The empty strings in the device
// information are sent as they are and not left out.
class TestIdentity : public PanelIdentity {
public:
    QString macAddress() const override { return "02:11:22:33:44:55"; }
    QString appType() const override { return "android"; }
    std::optional<ordered_json> deviceInfo() const override {
        if (failInfo) throw std::runtime_error("no info");
        return ordered_json{{"model", ""}, {"os_version", "macos 12"}, {"lang", "en"}, {"active_playlist_id", ""}};
    }
    // Tests switch this on after the client exists; that works because Panel and the client share
    // one identity object.
    bool failInfo = false;
};

const ordered_json kInfo = {{"status", "success"}, {"data", {{"device_key", "K1"}}}};

// Owns the peer, the identity and the client. The client is declared last and is therefore
// destroyed first, while the peer is still there.
struct Panel {
    explicit Panel(QList<bool> tls) {
        for (bool t : tls) {
            const int i = peer.addBase(t);
            // QVERIFY only returns from the current function and would let the test go on without
            // a base, so a failed start aborts the run.
            if (i < 0) qFatal("panel peer did not start");
        }
    }
    // The client is built at first use and then kept, because much of what is tested is its memory
    // between calls. After made is reset, the next call here would build a new client that
    // remembers nothing.
    PanelClient &client() {
        if (!made) {
            made = std::make_unique<PanelClient>(peer.bases(), std::make_unique<PanelEnvelope>(), identity);
            made->setSslConfiguration(peer.clientSsl());
        }
        return *made;
    }
    // Blocks until the call is over. Tests that have to act during a call await client().post in a
    // coroutine instead.
    PanelResponse post(const QString &path, PanelPostOptions o = {}) { return syncWait(client().post(path, o)); }
    // Paths the base was asked, "v2:" or "plain:" before each.
    QStringList asked(int base) const {
        QStringList out;
        for (const auto &c : peer.calls(base)) out << (c.v2 ? "v2:" : "plain:") + c.path;
        return out;
    }
    PanelPeer peer;
    std::shared_ptr<TestIdentity> identity = std::make_shared<TestIdentity>();
    std::unique_ptr<PanelClient> made;
};

// ordered_json keeps the order of insertion, so comparing these lists checks the order of the
// fields as well as their names.
QStringList keysOf(const ordered_json &o) {
    QStringList out;
    for (const auto &[k, v] : o.items()) out << QString::fromStdString(k);
    return out;
}
} // namespace

// Lets the type be stored in a QVariant, which is how Qt Test carries the values of a data column.
Q_DECLARE_METATYPE(ordered_json)
Q_DECLARE_METATYPE(PanelScript)

class TestPanelClient : public QObject {
    Q_OBJECT
private slots:
    void sealedRequestCarriesIdentity() {
        Panel p({false, false});
        p.peer.script(0, "/partner_login", PanelScript::reply(kInfo));
        PanelPostOptions o;
        // One new field and one that the client also fills in itself, to show both adding and
        // replacing.
        o.extra = {{"partner_code", "P1"}, {"version", "9"}};
        const PanelResponse r = p.post("/partner_login", o);
        QVERIFY(!r.failed && !r.notFound);
        QCOMPARE(*r.body, kInfo);
        QCOMPARE(r.data()->value("device_key", ""), "K1");
        QCOMPARE(*r.base, p.peer.base(0));
        QCOMPARE(p.client().lastGoodBase(), std::optional<int>(0));

        QCOMPARE(p.asked(0), QStringList{"v2:/partner_login"});
        const PanelPeerCall &call = p.peer.calls(0).first();
        QVERIFY(call.opened);
        QCOMPARE(call.contentType, QByteArray("application/json; charset=utf-8"));
        QCOMPARE(keysOf(call.sent), (QStringList{"k", "t", "iv", "d", "s"}));
        // The replaced version keeps its place, the new partner_code follows it, and device_info
        // stays last.
        QCOMPARE(keysOf(call.data), (QStringList{"mac_address", "app_type", "version", "partner_code", "device_info"}));
        QCOMPARE(call.data["mac_address"], "02:11:22:33:44:55");
        QCOMPARE(call.data["app_type"], "android");
        QCOMPARE(call.data["version"], "9");  // an extra entry replaces the field
        QCOMPARE(keysOf(call.data["device_info"]), (QStringList{"model", "os_version", "lang", "active_playlist_id"}));

        // Device information that cannot be built is left out; the call goes on.
        p.identity->failInfo = true;
        QVERIFY(p.post("/partner_login").body);
        QVERIFY(!p.peer.calls(0).last().data.contains("device_info"));
        // The first base answered both calls, so the second was never contacted.
        QCOMPARE(p.peer.calls(1).size(), 0);
    }

    void plainFallbackIsRemembered() {
        Panel p({false, false});
        // The peer then answers NOT FOUND on the version 2 route of this base, which is what makes
        // the client try the plain one.
        p.peer.setKnowsV2(0, false);
        p.peer.script(0, "/playlist_information", PanelScript::reply(kInfo));
        const PanelResponse r = p.post("/playlist_information");
        QCOMPARE(*r.body, kInfo);
        QCOMPARE(p.asked(0), (QStringList{"v2:/playlist_information", "plain:/playlist_information"}));
        const PanelPeerCall &plain = p.peer.calls(0).last();
        QCOMPARE(keysOf(plain.sent), (QStringList{"data", "non_encrypted"}));
        QCOMPARE(plain.sent["non_encrypted"], 1);
        // The base is remembered only after its plain route really answered; compare
        // versionTwoOnlyAnswersNotFound, where it is not.
        QVERIFY(p.client().isPlainOnly(p.peer.base(0)));

        // Later calls go plain at once; a version-2-only call gets NOT FOUND without a request.
        p.peer.clearCalls();
        QVERIFY(p.post("/playlist_information").body);
        QCOMPARE(p.asked(0), QStringList{"plain:/playlist_information"});
        // Only the second base has this path. The first is known to be plain-only, so a
        // version-2-only call passes it without a request.
        p.peer.script(1, "/home_featured", PanelScript::reply({{"data", {{"movies", ordered_json::array()}}}}));
        PanelPostOptions v2;
        v2.v2only = true;
        const PanelResponse featured = p.post("/home_featured", v2);
        QVERIFY(featured.body);
        QCOMPARE(*featured.base, p.peer.base(1));
        // Still the one entry from before: the version-2-only call left no trace at the first
        // base.
        QCOMPARE(p.asked(0), QStringList{"plain:/playlist_information"});
    }

    void versionTwoOnlyAnswersNotFound() {
        Panel p({false, false});
        p.peer.setKnowsV2(0, false);
        p.peer.setKnowsV2(1, false);
        p.peer.script(0, "/home_featured", PanelScript::reply(kInfo));
        PanelPostOptions o;
        o.v2only = true;
        const PanelResponse r = p.post("/home_featured", o);
        QVERIFY(r.notFound);
        // NOT FOUND and failed are kept apart: the first means that a panel answered and lacks the
        // path, the second that no usable answer came.
        QVERIFY(!r.failed);
        QVERIFY(!r.body);
        QCOMPARE(p.asked(0), QStringList{"v2:/home_featured"});  // never plain
        QCOMPARE(p.asked(1), QStringList{"v2:/home_featured"});
        // Missing version 2 alone does not make a base plain-only, since its plain route was not
        // tried.
        QVERIFY(!p.client().isPlainOnly(p.peer.base(0)));

        // A NOT FOUND from one base and no answer from the next: still NOT FOUND.
        p.peer.server(1).stop();
        QVERIFY(p.post("/home_featured", o).notFound);
    }

    // The first base has no script for this path, so its plain route answers NOT FOUND too. That
    // is taken as the final word, although the second base would have answered; a NOT FOUND to a
    // version-2-only call lets the walk go on.
    void plainNotFoundEndsTheCall() {
        Panel p({false, false});
        p.peer.setKnowsV2(0, false);
        p.peer.script(1, "/playlist_remove", PanelScript::reply(kInfo));
        const PanelResponse r = p.post("/playlist_remove");
        QVERIFY(r.notFound);
        QCOMPARE(p.peer.calls(1).size(), 0);
    }

    void redirectIsNotFollowed() {
        Panel p({false, false});
        PanelScript moved = PanelScript::reply(kInfo, 302);
        // Points at the very path the client will ask next, so a followed redirect would show up
        // as another call or as an answer credited to the first base.
        moved.location = (p.peer.base(1) + "/v2/ping").toUtf8();
        p.peer.script(0, "/ping", moved);
        p.peer.script(1, "/ping", PanelScript::reply(kInfo));
        const PanelResponse r = p.post("/ping");
        QCOMPARE(*r.base, p.peer.base(1));
        QCOMPARE(p.asked(0), QStringList{"v2:/ping"});
        QCOMPARE(p.asked(1), QStringList{"v2:/ping"});  // asked once, by the client itself
        // A redirect is passed over like an unusable reply; it does not count as a sign that
        // version 2 is missing.
        QVERIFY(!p.client().isPlainOnly(p.peer.base(0)));
    }

    // The peer runs 3600 s ahead and reports its time as a number, a text or a fraction;
    // 1767229200.4 has to give the same whole second as the other two. In the last row the
    // corrected request is refused as well, and the client goes to the next base rather than
    // trying a third time.
    void clockSkewResendsOnce_data() {
        QTest::addColumn<ordered_json>("serverTime");
        QTest::addColumn<int>("skews");
        QTest::addColumn<int>("answeringBase");
        const qint64 ahead = 1767225600 + 3600;
        QTest::newRow("number, one skew") << ordered_json(ahead) << 1 << 0;
        QTest::newRow("text, one skew") << ordered_json(std::to_string(ahead)) << 1 << 0;
        QTest::newRow("fraction rounds") << ordered_json(double(ahead) + 0.4) << 1 << 0;
        QTest::newRow("second skew moves on") << ordered_json(ahead) << 2 << 1;
    }
    void clockSkewResendsOnce() {
        QFETCH(ordered_json, serverTime);
        QFETCH(int, skews);
        QFETCH(int, answeringBase);
        // With the clock standing still, the time in a request can be compared exactly.
        FakeClockGuard guard;
        Panel p({false, false});
        p.peer.setClockAhead(3600);
        PanelScript s = PanelScript::reply(kInfo);
        s.clockSkews = skews;
        s.serverTime = serverTime;
        p.peer.script(0, "/playlist_information", s);
        p.peer.script(1, "/playlist_information", PanelScript::reply(kInfo));
        const PanelResponse r = p.post("/playlist_information");
        QCOMPARE(*r.base, p.peer.base(answeringBase));
        // Two in all rows: the first request and a single corrected one, even where the peer
        // complains twice.
        QCOMPARE(p.peer.calls(0).size(), 2);
        const qint64 now = 1767225600;
        QCOMPARE(p.peer.calls(0)[0].sent["t"].get<qint64>(), now);
        // The resend is sealed anew with the corrected time; repeating the old request would only
        // bring the same complaint.
        QCOMPARE(p.peer.calls(0)[1].sent["t"].get<qint64>(), now + 3600);
        QCOMPARE(p.client().envelope().clockOffset(), qint64(3600));
        // The next seal carries the corrected time.
        QVERIFY(p.post("/playlist_information").body);
        QCOMPARE(p.peer.calls(answeringBase).last().sent["t"].get<qint64>(), now + 3600);
    }

    // The rows pair a status with the two options on both routes. A 4xx body is read only with
    // answer4xx, a 5xx body is not read at all, and stop5xx makes a 5xx end the call. In the other
    // cases the client passes to the second base, which answers properly.
    void statusRules_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("answer4xx");
        QTest::addColumn<bool>("stop5xx");
        QTest::addColumn<bool>("plain");
        QTest::addColumn<int>("answeringBase");  // -1: none
        QTest::addColumn<bool>("failed");
        QTest::newRow("400 read with answer4xx") << 400 << true << false << false << 0 << false;
        QTest::newRow("400 passed over without") << 400 << false << false << false << 1 << false;
        QTest::newRow("plain 409 read with answer4xx") << 409 << true << false << true << 0 << false;
        QTest::newRow("plain 400 passed over") << 400 << false << false << true << 1 << false;
        QTest::newRow("503 ends the call with stop5xx") << 503 << false << true << false << -1 << true;
        QTest::newRow("plain 500 ends the call with stop5xx") << 500 << false << true << true << -1 << true;
        QTest::newRow("503 passed over without") << 503 << false << false << false << 1 << false;
        QTest::newRow("500 not read even with answer4xx") << 500 << true << false << false << 1 << false;
    }
    void statusRules() {
        QFETCH(int, status);
        QFETCH(bool, answer4xx);
        QFETCH(bool, stop5xx);
        QFETCH(bool, plain);
        QFETCH(int, answeringBase);
        QFETCH(bool, failed);
        Panel p({false, false});
        // Sends the exchange over the plain route, where the scripted status then has to follow
        // the same rules.
        if (plain) p.peer.setKnowsV2(0, false);
        const ordered_json error = {{"status", "error"}, {"code", "invalid_credentials"}};
        p.peer.script(0, "/x", PanelScript::reply(error, status));
        p.peer.script(1, "/x", PanelScript::reply(kInfo));
        PanelPostOptions o;
        o.answer4xx = answer4xx;
        o.stop5xx = stop5xx;
        const PanelResponse r = p.post("/x", o);
        QCOMPARE(r.failed, failed);
        if (answeringBase < 0) {
            QVERIFY(!r.body);
            // Ending the call means that the second base is not even asked, though it is up and
            // would answer.
            QCOMPARE(p.peer.calls(1).size(), 0);
        } else {
            QCOMPARE(*r.base, p.peer.base(answeringBase));
            // The two bodies differ, so this also shows that an error read with answer4xx reaches
            // the caller unchanged.
            QCOMPARE(*r.body, answeringBase == 0 ? error : kInfo);
        }
    }

    // The status has to be judged before the body is decoded. Were decoding first, this HTML page
    // would count as an unusable reply and the call would go on to the next base.
    void stop5xxEvenWithUnreadableBody() {
        Panel p({false, false});
        PanelScript s;
        s.status = 503;
        s.raw = "<html>down</html>";
        s.contentType = "text/html";
        p.peer.script(0, "/playlist_route", s);
        PanelPostOptions o;
        o.stop5xx = true;
        QVERIFY(p.post("/playlist_route", o).failed);
        QCOMPARE(p.peer.calls(1).size(), 0);
    }

    // A pin names the base to start with, and single keeps the call to that one base. Together
    // they let a later call go straight to the base that last answered.
    void pinSingleAndLastGood() {
        Panel p({false, false, false});
        for (int i = 0; i < 3; ++i) p.peer.script(i, "/ping", PanelScript::reply(kInfo));
        PanelPostOptions ping;
        ping.single = true;
        // Before the first answer this holds no value, and an unset pin means the usual start.
        ping.pin = p.client().lastGoodBase();  // none yet: the first base
        QCOMPARE(*p.post("/ping", ping).base, p.peer.base(0));

        p.peer.server(0).stop();
        // The first base is down and the second answers 500, so the walk ends at the third. Only a
        // usable answer makes a base the last good one, so a 500 does not.
        p.peer.script(1, "/x", PanelScript::reply({{"status", "error"}}, 500));
        p.peer.script(2, "/x", PanelScript::reply(kInfo));
        QCOMPARE(*p.post("/x").base, p.peer.base(2));
        QCOMPARE(p.client().lastGoodBase(), std::optional<int>(2));

        p.peer.clearCalls();
        ping.pin = p.client().lastGoodBase();
        QCOMPARE(*p.post("/ping", ping).base, p.peer.base(2));
        QCOMPARE(p.peer.calls(1).size(), 0);

        // The bases are numbered 0 to 2, so 7 falls outside and the call starts at the first base
        // as if there were no pin.
        ping.pin = 7;  // out of range: ignored
        p.peer.clearCalls();
        QVERIFY(p.post("/ping", ping).failed);  // single: only the first base, which is down
        // The stopped base can record nothing, so zero calls shows that the two running ones were
        // left alone.
        QCOMPARE(p.peer.totalCalls(), 0);
    }

    void requireHttpsAndTls() {
        // The only https base sits between two http ones, so both skipping forward and stopping
        // there are tested.
        Panel p({false, true, false});
        for (int i = 0; i < 3; ++i) p.peer.script(i, "/sports", PanelScript::reply(kInfo));
        PanelPostOptions o;
        o.requireHttps = true;
        o.v2only = true;
        const PanelResponse r = p.post("/sports", o);
        QCOMPARE(*r.base, p.peer.base(1));
        QVERIFY(r.base->startsWith("https://"));
        QCOMPARE(p.peer.calls(0).size(), 0);
        QCOMPARE(p.peer.calls(2).size(), 0);
        QVERIFY(p.peer.calls(1).first().opened);

        // A client that does not trust the test certificate gets no answer there.
        PanelClient strict(p.peer.bases(), std::make_unique<PanelEnvelope>(), p.identity);
        const PanelResponse refused = syncWait(strict.post("/sports", o));
        QVERIFY(refused.failed);
        // Still the one call from before: the handshake fails before the request is sent.
        QCOMPARE(p.peer.calls(1).size(), 1);
    }

    // The charset named in the content type wins. Without one, JSON is read as UTF-8 and other
    // text as Latin-1, which turns the two bytes C3 B3 into two characters. Bytes that do not fit
    // UTF-8 or ASCII refuse the reply instead of being replaced.
    void charsets_data() {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");  // empty: no answer
        // The letter ó takes two bytes in UTF-8, C3 B3, and one in Latin-1, F3. The lone F3 before
        // an l is what makes the bad UTF-8 row invalid.
        const QByteArray utf8 = QByteArray("{\"name\":\"S\xc3\xb3l\"}");
        const QByteArray latin1 = QByteArray("{\"name\":\"S\xf3l\"}");
        QTest::newRow("json without charset is UTF-8") << QByteArray("application/json") << utf8 << "Sól";
        QTest::newRow("named UTF-8") << QByteArray("application/json; charset=UTF-8") << utf8 << "Sól";
        QTest::newRow("named Latin-1") << QByteArray("application/json; charset=iso-8859-1") << latin1 << "Sól";
        QTest::newRow("unknown set reads as Latin-1")
            << QByteArray("application/json; charset=windows-1252") << latin1 << "Sól";
        QTest::newRow("text without charset reads as Latin-1") << QByteArray("text/plain") << utf8 << "SÃ³l";
        QTest::newRow("ASCII") << QByteArray("application/json; charset=us-ascii") << QByteArray(R"({"name":"Sol"})")
                               << "Sol";
        QTest::newRow("bad UTF-8") << QByteArray("application/json; charset=utf-8") << latin1 << "";
        QTest::newRow("non-ASCII in ASCII") << QByteArray("application/json; charset=us-ascii") << utf8 << "";
    }
    void charsets() {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        Panel p({false});
        // On the plain route the scripted bytes are the reply itself, with no envelope around
        // them, so the content type decides how they are read.
        p.peer.setKnowsV2(0, false);
        PanelScript s;
        s.raw = bytes;
        s.contentType = contentType;
        p.peer.script(0, "/x", s);
        const PanelResponse r = p.post("/x");
        if (name.isEmpty()) {
            // There is only one base, so a reply that cannot be decoded fails the whole call.
            QVERIFY(r.failed);
        } else {
            QVERIFY(r.body);
            QCOMPARE(QString::fromStdString(r.body->value("name", "")), name);
        }
        // The helper alone, for the sealed route's decoding too.
        QCOMPARE(decodePanelText(bytes, contentType).has_value(), !name.isEmpty());
    }

    void unusableRepliesMoveOn_data() {
        QTest::addColumn<PanelScript>("fault");
        PanelScript dropped = PanelScript::reply(kInfo);
        dropped.dropConnection = true;
        QTest::newRow("closed connection") << dropped;
        PanelScript cut = PanelScript::reply(kInfo);
        cut.truncate = true;
        QTest::newRow("truncated body") << cut;
        PanelScript late = PanelScript::reply(kInfo);
        // 43201 is 12 * 3600 + 1, one second more than twelve hours.
        late.sealShiftSecs = 43201;
        QTest::newRow("reply sealed 12 h 1 s ahead") << late;
        PanelScript garbage;
        garbage.raw = "Blocked";
        QTest::newRow("no envelope") << garbage;
        PanelScript array;
        // Valid JSON, but a reply has to be an object.
        array.raw = "[]";
        QTest::newRow("JSON array") << array;
    }
    void unusableRepliesMoveOn() {
        QFETCH(PanelScript, fault);
        Panel p({false, false});
        p.peer.script(0, "/playlist_information", fault);
        p.peer.script(1, "/playlist_information", PanelScript::reply(kInfo));
        const PanelResponse r = p.post("/playlist_information");
        QCOMPARE(*r.base, p.peer.base(1));
        // Damage of this kind says nothing about version 2. Taking it for a plain-only base would
        // send later calls there unsealed.
        QVERIFY(!p.client().isPlainOnly(p.peer.base(0)));
    }

    // A connection cut after the request arrived: nothing is sent again, not
    // even on a fresh connection; each base has had its one exchange and the
    // walk goes on to the next.
    void cutConnectionIsNeverResent_data() {
        // Reset and closed are different ends of a connection and may reach the client as
        // different errors; both are tried with and without TLS.
        QTest::addColumn<bool>("tls");
        QTest::addColumn<bool>("reset");
        QTest::newRow("http, reset") << false << true;
        QTest::newRow("http, closed") << false << false;
        QTest::newRow("https, reset") << true << true;
        QTest::newRow("https, closed") << true << false;
    }
    void cutConnectionIsNeverResent() {
        QFETCH(bool, tls);
        QFETCH(bool, reset);
        Panel p({tls, tls, tls});
        PanelScript cut = PanelScript::reply(kInfo);
        // Exactly one of the two is set, so a row tests one way of cutting and not a mix.
        cut.resetConnection = reset;
        cut.dropConnection = !reset;
        p.peer.script(0, "/partner_login", cut);
        p.peer.script(1, "/partner_login", cut);
        p.peer.script(2, "/partner_login", PanelScript::reply(kInfo));
        PanelPostOptions o;
        o.answer4xx = true;
        const PanelResponse r = p.post("/partner_login", o);
        QVERIFY(r.body);
        QCOMPARE(*r.base, p.peer.base(2));
        // Counted at the HTTP server itself. One request per base, the two cut ones included,
        // matters for a call that must not take effect twice.
        for (int i = 0; i < 3; ++i) QCOMPARE(p.peer.server(i).requests().size(), 1);
    }

    // The reply starts after 30 ms and then comes 16 bytes at a time, so the client has to collect
    // all of it before decoding.
    void slowRepliesWithinBoundAreRead() {
        Panel p({false});
        PanelScript s = PanelScript::reply(kInfo);
        s.delayMs = 30;
        s.trickleBytes = 16;
        s.trickleMs = 2;
        p.peer.script(0, "/playlist_information", s);
        QCOMPARE(*p.post("/playlist_information").body, kInfo);
    }

    void perCallTimeoutOnFakeClock() {
        FakeClockGuard guard;
        Panel p({false, false});
        PanelScript stuck = PanelScript::reply(kInfo);
        stuck.hang = true;
        p.peer.script(0, "/playlist_route", stuck);
        p.peer.script(1, "/playlist_route", PanelScript::reply(kInfo));
        PanelPostOptions o;
        o.timeoutMs = 8000;
        // A timeout is not a 5xx answer, so the walk goes on in spite of this option.
        o.stop5xx = true;
        std::optional<PanelResponse> got;
        auto flow = [&]() -> QCoro::Task<> {
            PanelResponse r = co_await p.client().post("/playlist_route", o);
            got = std::move(r);
        };
        auto task = flow();
        // The clock is moved only once the request has arrived; earlier, the time limit might not
        // be running yet.
        QTRY_COMPARE(p.peer.calls(0).size(), 1);
        settleEvents();
        // One millisecond short of the 8000 given for this call: the client is still waiting and
        // has not turned to the second base.
        guard.clock.advance(7999);
        settleEvents();
        QVERIFY(!got);
        QCOMPARE(p.peer.calls(1).size(), 0);
        // The last millisecond gives up the first base, and the second then answers over the real
        // socket without the clock moving again.
        guard.clock.advance(1);
        QTRY_VERIFY(got.has_value());
        QCOMPARE(*got->base, p.peer.base(1));
    }

    // The caller's coroutine outlives the client it called. It still has to be resumed, with a
    // failed result, and not left hanging.
    void clientDestroyedMidCall() {
        FakeClockGuard guard;
        Panel p({false});
        PanelScript stuck = PanelScript::reply(kInfo);
        stuck.hang = true;
        p.peer.script(0, "/ping", stuck);
        std::optional<PanelResponse> got;
        auto flow = [&]() -> QCoro::Task<> {
            PanelResponse r = co_await p.client().post("/ping");
            got = std::move(r);
        };
        auto task = flow();
        QTRY_COMPARE(p.peer.calls(0).size(), 1);
        // Destroys the client while its request is open. From here on the test must not call
        // p.client(), which would quietly build another one.
        p.made.reset();
        // Runs out any time limit still pending, so that nothing left over from the call can hold
        // up its end.
        guard.clock.advance(15000);
        QTRY_VERIFY(got.has_value());
        QVERIFY(got->failed);
    }
};


QTEST_GUILESS_MAIN(TestPanelClient)
#include "test_panel_client.moc"
