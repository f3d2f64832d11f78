/*
 * Drives XtreamClient against a local ProviderPeer and checks addresses, time-outs, login
 * outcomes, clock offset, rate limits and the reading of replies. A test sets the peer's replies
 * or faults per action, where the empty action is the login, then runs a request and compares the
 * result, the error text or the number of requests the peer saw. Time is faked by a FakeClockGuard
 * where deadlines or holds matter. init() resets the peer and the shared ApiBackoff, so the order
 * of tests and rows does not count.
 */
#include <functional>
#include "provider/api_backoff.h"
#include "base/clock.h"
#include "provider/xtream_client.h"
#include "provider/xtream_error.h"
#include "provider/xtream_http_date.h"
#include "support/provider_peer.h"
#include "support/sync_wait.h"

#include <QtTest>

// Lets QtTest store these types in data columns and fetch them again. The declarations have to
// stand at global scope, ahead of their first use in a row.
Q_DECLARE_METATYPE(PeerAuth)
Q_DECLARE_METATYPE(PeerFault)
Q_DECLARE_METATYPE(XtreamAuthStatus)

namespace {
// "<kind>: <message>" of what the task raised, or "none".
template <typename T>
QString failureOf(QCoro::Task<T> task) {
    // The first matching handler wins, so std::exception has to stay last or it would swallow the
    // specific kinds. Tests compare the prefix where the rest of the message is not fixed.
    try {
        syncWait(std::move(task));
        return QStringLiteral("none");
    } catch (const XtreamHttpError &e) {
        return QStringLiteral("http: ") + e.message();
    } catch (const HttpTimeoutError &e) {
        return QStringLiteral("timeout: ") + e.message();
    } catch (const HttpBodyTooLargeError &e) {
        return QStringLiteral("too large: ") + e.message();
    } catch (const HttpTransportError &e) {
        return QStringLiteral("transport: ") + e.message();
    } catch (const std::exception &e) {
        return QStringLiteral("other: ") + QString::fromUtf8(e.what());
    }
}

// Takes the client by value, so the coroutine keeps its own copy when the caller passes a
// temporary. The two targets are not copied and must outlive the task.
QCoro::Task<> authInto(XtreamClient client, XtreamAuth *out, bool *done) {
    *out = co_await client.authenticate();
    *done = true;
}

// Runs one guide or detail request and records whether it timed out.
QCoro::Task<> requestInto(XtreamClient client, QString action, QString *failure, bool *done) {
    // The action picks the method, and any name not listed goes to vodInfo. Every exception is
    // caught, so `done` is set after a failure too and a waiting test can go on to compare the
    // kind of failure.
    try {
        if (action == "get_short_epg") co_await client.shortEpg("3", 10);
        else if (action == "get_simple_data_table") co_await client.fullEpg("3");
        else if (action == "get_series_info") co_await client.seriesInfo("3");
        else co_await client.vodInfo("3");
        *failure = "none";
    } catch (const HttpTimeoutError &) {
        *failure = "timeout";
    } catch (...) {
        *failure = "other";
    }
    *done = true;
}

// The counterpart of requestInto for catalogue parts. An unexpected kind of error is reported as
// "other" and so cannot pass for a time-out.
QCoro::Task<> partInto(XtreamClient client, QString part, QString *failure, bool *done) {
    try {
        co_await client.fetchPart(part);
        *failure = "none";
    } catch (const HttpTimeoutError &) {
        *failure = "timeout";
    } catch (...) {
        *failure = "other";
    }
    *done = true;
}
} // namespace

class TestXtreamClient : public QObject {
    Q_OBJECT
    ProviderPeer peer;

    // Builds a new client on each call. Tests that see state carried from one call to the next,
    // such as a 429 hold, therefore see state shared between clients and not kept in one of them.
    // The login is dereferenced unchecked, so the peer must have started.
    XtreamClient client() const { return XtreamClient(*XtreamLogin::fromUrl(peer.listUrl())); }

private slots:
    void initTestCase() { QVERIFY(peer.start()); }
    // QtTest runs this before each test function and each data row. Without the first call, a row
    // that ends with a 429 would leave the host held, and the next row would fail without sending
    // anything.
    void init() {
        ApiBackoff::clearForTests();
        peer.clearFaults();
        peer.clearRequests();
        peer.setAuth(PeerAuth::ok);
        // Without a date header or a timestamp in the login reply the clock offset is 0, so a test
        // that needs one sets it itself.
        peer.setDateHeader(std::nullopt);
        peer.setServerTimestamp(std::nullopt);
    }

    void addresses() {
        // The three trailing slashes are cut from the server. Name and password appear in the
        // addresses exactly as given: the blank, the %20 and the & are neither encoded nor
        // decoded.
        const XtreamLogin login{"http://tv.example.com:8080///", "a b", "p%20w&x"};
        XtreamClient c(login);
        QCOMPARE(c.base(), QString("http://tv.example.com:8080"));
        // An empty action leaves the parameter out altogether. That is the login request, which is
        // why the peer's faults and counts for it use "".
        QCOMPARE(c.apiUrl(""), QString("http://tv.example.com:8080/player_api.php?username=a b&password=p%20w&x"));
        QCOMPARE(c.apiUrl("get_series"),
                 QString("http://tv.example.com:8080/player_api.php?username=a b&password=p%20w&x&action=get_series"));
        QCOMPARE(c.movieUrl("77", "mkv"), QString("http://tv.example.com:8080/movie/a b/p%20w&x/77.mkv"));
        // A missing file extension is filled in as mp4, for films and episodes alike.
        QCOMPARE(c.movieUrl("77", ""), QString("http://tv.example.com:8080/movie/a b/p%20w&x/77.mp4"));
        QCOMPARE(c.episodeUrl("9001", "avi"), QString("http://tv.example.com:8080/series/a b/p%20w&x/9001.avi"));
        QCOMPARE(c.episodeUrl("9001", ""), QString("http://tv.example.com:8080/series/a b/p%20w&x/9001.mp4"));

        // A route replaces the base of the addresses, while login() still names the server the
        // account belongs to.
        XtreamClient routed(login, QString("https://route.example.net/"));
        QCOMPARE(routed.base(), QString("https://route.example.net"));
        QCOMPARE(routed.login().server, login.server);
        QCOMPARE(XtreamClient(XtreamLogin{"", "u", "p"}).base(), QString());
        QCOMPARE(XtreamClient(XtreamLogin{"///", "u", "p"}).base(), QString());
    }

    void parts_data() {
        QTest::addColumn<QString>("part");
        QTest::addColumn<QString>("action");
        QTest::addColumn<qint64>("timeoutMs");
        // These rows are used twice: parts() compares them with the static tables, and
        // partTimeoutsOnClock measures the same time-outs on real requests. The two large lists,
        // vod and series, get 90 s and the others 60 s.
        QTest::newRow("live") << "live" << "get_live_streams" << qint64(60000);
        QTest::newRow("live_cats") << "live_cats" << "get_live_categories" << qint64(60000);
        QTest::newRow("vod_cats") << "vod_cats" << "get_vod_categories" << qint64(60000);
        QTest::newRow("series_cats") << "series_cats" << "get_series_categories" << qint64(60000);
        QTest::newRow("vod") << "vod" << "get_vod_streams" << qint64(90000);
        QTest::newRow("series") << "series" << "get_series" << qint64(90000);
    }
    void parts() {
        QFETCH(QString, part);
        QFETCH(QString, action);
        QCOMPARE(XtreamClient::partAction(part), action);
        QTEST(XtreamClient::partTimeoutMs(part), "timeoutMs");
    }

private:
    // With `action` hanging, the flow started by `start` fails with a time-out
    // exactly `timeoutMs` after it began, on the fake clock.
    void expectTimeoutAfter(const QString &action, qint64 timeoutMs,
                            const std::function<QCoro::Task<>(QString *, bool *)> &start) {
        // The guard has to exist before the task starts, so that the deadline is set on the fake
        // clock. A failed check returns from this helper but not from its caller, so callers make
        // the call their last statement.
        FakeClockGuard guard;
        peer.setFault(action, PeerFault::of(PeerFault::Hang));
        QString failure;
        bool done = false;
        auto task = start(&failure, &done);
        // Waits until the peer holds the request. Moving the clock earlier could end the flow
        // before anything had been sent.
        QTRY_COMPARE(peer.count(action), 1);
        settleEvents();
        guard.clock.advance(timeoutMs - 1);
        // Gives a deadline that fired too early the chance to finish the flow, since `done` is set
        // by a resumed coroutine. For 60000 ms the check falls at 59999 and the time-out at 60000.
        settleEvents();
        QVERIFY(!done);
        guard.clock.advance(1);
        QTRY_VERIFY(done);
        QCOMPARE(failure, QString("timeout"));
    }

private slots:
    // Each part times out after its own time-out, on the clock.
    void partTimeoutsOnClock_data() { parts_data(); }
    void partTimeoutsOnClock() {
        QFETCH(QString, part);
        QFETCH(QString, action);
        QFETCH(qint64, timeoutMs);
        // This lambda is no coroutine itself. It calls one, and partInto copies the client and the
        // part name into its own frame.
        expectTimeoutAfter(action, timeoutMs, [&](QString *failure, bool *done) {
            return partInto(client(), part, failure, done);
        });
    }

    void requestTimeoutsOnClock_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<qint64>("timeoutMs");
        // The short guide has the tightest limit, 15 s, against 20 s for the other three requests.
        QTest::newRow("short guide") << "get_short_epg" << qint64(15000);
        QTest::newRow("full guide") << "get_simple_data_table" << qint64(20000);
        QTest::newRow("series info") << "get_series_info" << qint64(20000);
        QTest::newRow("movie info") << "get_vod_info" << qint64(20000);
    }
    void requestTimeoutsOnClock() {
        QFETCH(QString, action);
        QFETCH(qint64, timeoutMs);
        expectTimeoutAfter(action, timeoutMs, [&](QString *failure, bool *done) {
            return requestInto(client(), action, failure, done);
        });
    }

    void authOutcomes_data() {
        QTest::addColumn<PeerAuth>("auth");
        QTest::addColumn<PeerFault>("fault");
        QTest::addColumn<XtreamAuthStatus>("status");
        QTest::addColumn<bool>("retryable");
        using S = XtreamAuthStatus;
        // Rows with this value leave the peer's own login reply in place, because a fault is set
        // just for kinds other than None.
        const PeerFault none;
        QTest::newRow("ok") << PeerAuth::ok << none << S::ok << false;
        QTest::newRow("refused") << PeerAuth::refused << none << S::refused << false;
        QTest::newRow("expired") << PeerAuth::expired << none << S::expired << false;
        QTest::newRow("banned") << PeerAuth::banned << none << S::expired << false;
        QTest::newRow("disabled") << PeerAuth::disabled << none << S::expired << false;
        QTest::newRow("not a list") << PeerAuth::notAList << none << S::invalid << false;
        QTest::newRow("down") << PeerAuth::down << none << S::down << true;
        // The text "0" refuses the login just like the number 0.
        QTest::newRow("auth text 0") << PeerAuth::ok << PeerFault::reply(200, R"({"user_info":{"auth":"0"}})")
                                     << S::refused << false;
        // A fraction is not treated as the integer 0, so this reply counts as accepted.
        QTest::newRow("auth 0.0 is not 0") << PeerAuth::ok << PeerFault::reply(200, R"({"user_info":{"auth":0.0}})")
                                           << S::ok << false;
        // The status text is compared with its exact case; "expired" in small letters does not end
        // the account.
        QTest::newRow("lower-case expired is ok")
            << PeerAuth::ok << PeerFault::reply(200, R"({"user_info":{"auth":1,"status":"expired"}})") << S::ok
            << false;
        QTest::newRow("active") << PeerAuth::ok
                                << PeerFault::reply(200, R"({"user_info":{"auth":1,"status":"Active"}})") << S::ok
                                << false;
        // auth is looked at before the status, so a banned account with auth 0 is reported as
        // refused and not as expired.
        QTest::newRow("refusal beats status")
            << PeerAuth::ok << PeerFault::reply(200, R"({"user_info":{"auth":0,"status":"Banned"}})") << S::refused
            << false;
        QTest::newRow("user_info not an object") << PeerAuth::ok << PeerFault::reply(200, R"({"user_info":[]})")
                                                 << S::invalid << false;
        QTest::newRow("no user_info") << PeerAuth::ok << PeerFault::reply(200, R"({"server_info":{}})") << S::invalid
                                      << false;
        // A reply that arrived with status 200 but lacks the expected shape is invalid, not down:
        // the server works but does not speak this protocol.
        QTest::newRow("array body") << PeerAuth::ok << PeerFault::of(PeerFault::WrongType) << S::invalid << false;
        QTest::newRow("empty body") << PeerAuth::ok << PeerFault::of(PeerFault::Empty) << S::invalid << false;
        QTest::newRow("Blocked with 200") << PeerAuth::ok << PeerFault::of(PeerFault::Blocked) << S::invalid << false;
        QTest::newRow("html with 200") << PeerAuth::ok << PeerFault::of(PeerFault::Html) << S::invalid << false;
        QTest::newRow("invalid UTF-8 still read") << PeerAuth::ok << PeerFault::of(PeerFault::InvalidUtf8) << S::ok
                                                  << false;
        QTest::newRow("404") << PeerAuth::ok << PeerFault::withStatus(404) << S::down << false;
        // A 401 does not mean refused. That outcome comes from the auth field in the reply body,
        // while an HTTP error status means down.
        QTest::newRow("401") << PeerAuth::ok << PeerFault::withStatus(401) << S::down << false;
        QTest::newRow("403 Blocked") << PeerAuth::ok << PeerFault::withStatus(403) << S::down << false;
        QTest::newRow("500") << PeerAuth::ok << PeerFault::withStatus(500) << S::down << false;
        QTest::newRow("429") << PeerAuth::ok << PeerFault::rateLimited("5") << S::down << false;
        // Both this row and the 500 above are down, but just the broken connection is worth
        // another try. A status code is an answer from the server, and the same goes for the 429.
        QTest::newRow("connection dropped") << PeerAuth::ok << PeerFault::of(PeerFault::Drop) << S::down << true;
        QTest::newRow("truncated body") << PeerAuth::ok << PeerFault::of(PeerFault::Truncated) << S::down << true;
    }
    void authOutcomes() {
        QFETCH(PeerAuth, auth);
        QFETCH(PeerFault, fault);
        FakeClockGuard guard;
        peer.setAuth(auth);
        // The empty action addresses the login. A fault set here replaces the reply that setAuth
        // chose.
        if (fault.kind != PeerFault::None) peer.setFault("", fault);
        const XtreamAuth a = syncWait(client().authenticate());
        QTEST(a.status, "status");
        QTEST(a.retryable, "retryable");
        // Without a successful login no offset may be reported, even if the reply carried a time.
        if (a.status != XtreamAuthStatus::ok) QCOMPARE(a.clockOffset, 0);
        QVERIFY(peer.count("") >= 1);  // Qt resends a GET once when the connection drops
    }

    void wrongPasswordIsRefused() {
        FakeClockGuard guard;
        // No fault is set: the peer itself compares the password and answers with a refusal.
        XtreamClient c(XtreamLogin{peer.baseUrl(), peer.username(), "wrong"});
        QCOMPARE(syncWait(c.authenticate()).status, XtreamAuthStatus::refused);
    }

    void unreachableAndUnusableServers() {
        FakeClockGuard guard;
        // Nothing listens on port 1, so the connection fails. That may be a matter of the route,
        // hence retryable, unlike the two addresses below that cannot be used at all.
        XtreamAuth a = syncWait(XtreamClient(XtreamLogin{"http://127.0.0.1:1", "u", "p"}).authenticate());
        QCOMPARE(a.status, XtreamAuthStatus::down);
        QVERIFY(a.retryable);
        // An address that cannot be used is down, and another route would not help.
        a = syncWait(XtreamClient(XtreamLogin{"not a server", "u", "p"}).authenticate());
        QCOMPARE(a.status, XtreamAuthStatus::down);
        QVERIFY(!a.retryable);
        a = syncWait(XtreamClient(XtreamLogin{"", "u", "p"}).authenticate());
        QCOMPARE(a.status, XtreamAuthStatus::down);
        QVERIFY(!a.retryable);
    }

    void authTimesOutAfter15s() {
        FakeClockGuard guard;
        peer.setFault("", PeerFault::of(PeerFault::Hang));
        // Each field starts with a value other than the one expected, so the comparisons prove
        // that the time-out wrote all three.
        XtreamAuth a{XtreamAuthStatus::ok, false, 5};
        bool done = false;
        auto task = authInto(client(), &a, &done);
        QTRY_COMPARE(peer.count(""), 1);
        settleEvents();
        guard.clock.advance(14999);
        settleEvents();
        QVERIFY(!done);
        guard.clock.advance(1);
        QTRY_VERIFY(done);
        QCOMPARE(a.status, XtreamAuthStatus::down);
        QVERIFY(a.retryable);
        QCOMPARE(a.clockOffset, 0);
    }

    void clockOffset_data() {
        QTest::addColumn<std::optional<QByteArray>>("date");
        QTest::addColumn<std::optional<qint64>>("timestamp");
        QTest::addColumn<int>("offset");
        const qint64 local = 1767225600;  // wall of the fake clock, in seconds (plus 700 ms)
        // The header wins over the timestamp, which would give 5. The local time counts in whole
        // seconds, so the 700 ms do not turn 100 into 99.
        QTest::newRow("date header ahead") << std::optional(formatHttpDate((local + 100) * 1000))
                                           << std::optional<qint64>(local + 5) << 100;
        QTest::newRow("date header behind") << std::optional(formatHttpDate((local - 3600) * 1000))
                                            << std::optional<qint64>() << -3600;
        // The older date form with a two-digit year, where 26 means 2026. The fake clock stands at
        // midnight of that day, so the offset is 30.
        QTest::newRow("RFC 850 date") << std::optional<QByteArray>("Thursday, 01-Jan-26 00:00:30 GMT")
                                      << std::optional<qint64>() << 30;
        QTest::newRow("no date, timestamp") << std::optional<QByteArray>() << std::optional<qint64>(local - 50)
                                            << -50;
        // A header that cannot be read counts as absent, and the timestamp in the reply takes
        // over.
        QTest::newRow("malformed date, timestamp")
            << std::optional<QByteArray>("yesterday") << std::optional<qint64>(local + 7) << 7;
        QTest::newRow("neither") << std::optional<QByteArray>() << std::optional<qint64>() << 0;
        QTest::newRow("malformed date only") << std::optional<QByteArray>("??") << std::optional<qint64>() << 0;
    }
    void clockOffset() {
        QFETCH(std::optional<QByteArray>, date);
        QFETCH(std::optional<qint64>, timestamp);
        FakeClockGuard guard(1767225600700);
        peer.setDateHeader(date);
        peer.setServerTimestamp(timestamp);
        const XtreamAuth a = syncWait(client().authenticate());
        QCOMPARE(a.status, XtreamAuthStatus::ok);
        QTEST(a.clockOffset, "offset");
    }

    void timestampAsTextOrFraction() {
        FakeClockGuard guard(1767225600000);
        peer.setDateHeader(std::nullopt);
        // The timestamp may be sent as text: 1767225660 less the clock's 1767225600 gives 60.
        peer.setFault("", PeerFault::reply(200, R"({"user_info":{"auth":1},"server_info":{"timestamp_now":"1767225660"}})"));
        QCOMPARE(syncWait(client().authenticate()).clockOffset, 60);
        // A number with a fraction is not used, nor is a server_info that is no object, as below.
        // The login still succeeds and the offset stays 0.
        peer.setFault("", PeerFault::reply(200, R"({"user_info":{"auth":1},"server_info":{"timestamp_now":1767225660.5}})"));
        QCOMPARE(syncWait(client().authenticate()).clockOffset, 0);
        peer.setFault("", PeerFault::reply(200, R"({"user_info":{"auth":1},"server_info":"1767225660"})"));
        QCOMPARE(syncWait(client().authenticate()).clockOffset, 0);
    }

    // A 429 holds the host for every request of every client, login included,
    // without anything being sent, until the time asked has passed.
    void rateLimitHoldsHost() {
        FakeClockGuard guard;
        // once() limits the fault to a single reply, so the login after the hold gets the peer's
        // normal answer.
        peer.setFault("", PeerFault::rateLimited("120").once());
        XtreamAuth a = syncWait(client().authenticate());
        QCOMPARE(a.status, XtreamAuthStatus::down);
        QVERIFY(!a.retryable);
        QCOMPARE(peer.requests().size(), 1);

        // Answered from the hold without a request, but it looks the same to the caller as the 429
        // itself: down and not retryable.
        a = syncWait(client().authenticate());
        QCOMPARE(a.status, XtreamAuthStatus::down);
        QVERIFY(!a.retryable);
        QCOMPARE(failureOf(client().fetchPart("live")), QString("http: HTTP 429"));
        // Other credentials and a trailing slash do not get round the hold, so it is kept per host
        // and port and not per account or address text.
        XtreamClient other(XtreamLogin{peer.baseUrl() + "/", "someone", "else"});
        QCOMPARE(failureOf(other.shortEpg("1", 10)), QString("http: HTTP 429"));
        QCOMPARE(peer.requests().size(), 1);  // nothing more was sent

        // Another port of the same host is not held.
        ProviderPeer second;
        QVERIFY(second.start());
        QCOMPARE(syncWait(XtreamClient(*XtreamLogin::fromUrl(second.listUrl())).authenticate()).status,
                 XtreamAuthStatus::ok);

        // 120 s are 120000 ms. At 119999 a request is still turned away, and one millisecond later
        // the login goes out.
        guard.clock.advance(119999);
        QCOMPARE(failureOf(client().getBytes("get_live_categories", 60000)), QString("http: HTTP 429"));
        guard.clock.advance(1);
        QCOMPARE(syncWait(client().authenticate()).status, XtreamAuthStatus::ok);
        // The first login and the last one. The calls in between raised their error without
        // reaching the peer.
        QCOMPARE(peer.requests().size(), 2);
    }

    void rateLimitRetryAfterForms_data() {
        QTest::addColumn<std::optional<QByteArray>>("retryAfter");
        QTest::addColumn<qint64>("heldMs");
        QTest::newRow("absent") << std::optional<QByteArray>() << qint64(60000);
        // 7200 s would be 7200000 ms, which is cut to the cap of 900000, a quarter of an hour.
        QTest::newRow("seconds over the cap") << std::optional<QByteArray>("7200") << qint64(900000);
        QTest::newRow("http date") << std::optional<QByteArray>(formatHttpDate(1767225600000 + 300000))
                                   << qint64(300000);
        // A date already past does not mean zero wait; it falls back to the same 60 s as a missing
        // header.
        QTest::newRow("past date") << std::optional<QByteArray>(formatHttpDate(1767225600000 - 5000))
                                   << qint64(60000);
    }
    void rateLimitRetryAfterForms() {
        QFETCH(std::optional<QByteArray>, retryAfter);
        QFETCH(qint64, heldMs);
        FakeClockGuard guard(1767225600000);
        peer.setFault("get_vod_streams", PeerFault::rateLimited(retryAfter).once());
        QCOMPARE(failureOf(client().fetchPart("vod")), QString("http: HTTP 429"));
        // The clock has not moved since the reply, so the time left equals the full hold to the
        // millisecond.
        QCOMPARE(ApiBackoff::left(peer.baseUrl()), heldMs);
        guard.clock.advance(heldMs);
        QCOMPARE(failureOf(client().fetchPart("vod")), QString("none"));
    }

    void partFailures_data() {
        QTest::addColumn<PeerFault>("fault");
        QTest::addColumn<QString>("failure");
        QTest::newRow("500") << PeerFault::withStatus(500) << "http: HTTP 500";
        QTest::newRow("401") << PeerFault::withStatus(401) << "http: HTTP 401";
        QTest::newRow("403 Blocked") << PeerFault::withStatus(403) << "http: HTTP 403";
        QTest::newRow("410") << PeerFault::withStatus(410) << "http: HTTP 410";
        // For a broken connection just the kind is compared, because the rest of the message is
        // not fixed here. The status rows give their whole text.
        QTest::newRow("dropped") << PeerFault::of(PeerFault::Drop) << "transport";
        QTest::newRow("truncated") << PeerFault::of(PeerFault::Truncated) << "transport";
    }
    void partFailures() {
        QFETCH(PeerFault, fault);
        QFETCH(QString, failure);
        FakeClockGuard guard;
        peer.useGeneratedCatalog(CatalogSizes::small());
        peer.setFault("get_live_streams", fault);
        const QString got = failureOf(client().fetchPart("live"));
        QVERIFY2(got.startsWith(failure), qPrintable(got));
        // Texts name the host at most, never the credentials or the address.
        QVERIFY(!got.contains(peer.password()));
        QVERIFY(!got.contains(peer.username()));
        QVERIFY(!got.contains("player_api"));
    }

    void bodyCap() {
        FakeClockGuard guard;
        peer.useGeneratedCatalog(CatalogSizes::small());
        // The generated film list is longer than the 1000 bytes allowed. The request fails with
        // its own kind of error and does not return a shortened body, which would look like
        // damaged JSON.
        const QString got = failureOf(client().getBytes("get_vod_streams", 60000, {}, 1000));
        QVERIFY2(got.startsWith("too large"), qPrintable(got));
        QVERIFY(!got.contains(peer.password()));
    }

    void fetchesGeneratedCatalogue() {
        FakeClockGuard guard;
        const CatalogSizes sizes = CatalogSizes::small();
        peer.useGeneratedCatalog(sizes);
        const XtreamClient c = client();
        const QList<std::pair<QString, int>> expect = {{"live", sizes.live},         {"live_cats", sizes.liveCats},
                                                       {"vod_cats", sizes.vodCats},  {"series_cats", sizes.seriesCats},
                                                       {"vod", sizes.vod},           {"series", sizes.series}};
        // Each part must hold as many entries as were generated and cost exactly one request, so a
        // repeated or split download would fail here.
        for (const auto &[part, n] : expect) {
            const QByteArray bytes = syncWait(c.fetchPart(part));
            const Json json = XtreamClient::decodeJsonBytes(bytes);
            QVERIFY2(json.is_array(), qPrintable(part));
            QCOMPARE(int(json.size()), n);
            QCOMPARE(peer.count(XtreamClient::partAction(part)), 1);
        }
        // An unknown part name raises an error of none of the HTTP kinds. "other:" is six
        // characters long, hence left(6).
        QCOMPARE(failureOf(c.fetchPart("nonsense")).left(6), QString("other:"));
    }

    void jsonDefects() {
        FakeClockGuard guard;
        peer.setAction("get_live_categories", R"([{"category_id":"1","category_name":"Café"}])");
        const XtreamClient c = client();
        Json j = syncWait(c.getJson("get_live_categories", {}, 60000));
        QCOMPARE(QString::fromStdString(j[0]["category_name"].get<std::string>()), QString("Café"));

        peer.setFault("get_live_categories", PeerFault::of(PeerFault::InvalidUtf8));
        j = syncWait(c.getJson("get_live_categories", {}, 60000));
        // Bytes that are not valid UTF-8 become U+FFFD inside the texts, and the list around them
        // can still be used.
        QVERIFY(j.is_array());
        QVERIFY(QString::fromStdString(j[0]["category_id"].get<std::string>()).contains(QChar(0xFFFD)));
        QVERIFY(QString::fromStdString(j[0]["category_name"].get<std::string>()).contains(QChar(0xFFFD)));

        // These replies are no JSON. getJson then returns null without raising, so callers have to
        // check the value and not just catch errors.
        for (auto kind : {PeerFault::Blocked, PeerFault::Empty, PeerFault::Html}) {
            peer.setFault("get_live_categories", PeerFault::of(kind));
            QVERIFY(syncWait(c.getJson("get_live_categories", {}, 60000)).is_null());
        }
        // The reply is valid JSON of another shape and is passed on as it is. getJson does not
        // check for a list; that is up to the caller.
        peer.setFault("get_live_categories", PeerFault::of(PeerFault::WrongType));
        QVERIFY(syncWait(c.getJson("get_live_categories", {}, 60000)).is_object());
    }

    // The server's clock from the login reply, with times near the 64-bit limits.
    void clockOffsetOfHugeServerTimes_data() {
        QTest::addColumn<QByteArray>("timestamp");
        QTest::addColumn<int>("offset");
        QTest::newRow("a minute ahead") << QByteArray("1700000060") << 60;
        // Subtracting 1700000000 from this value leaves the 64-bit range, and neither extreme fits
        // an int. The offset must stop at the int limits and not wrap around to the other sign.
        QTest::newRow("far past") << QByteArray("-9223372036854775807") << INT_MIN;
        QTest::newRow("far future") << QByteArray("9223372036854775807") << INT_MAX;
        QTest::newRow("not a number") << QByteArray("soon") << 0;
    }
    void clockOffsetOfHugeServerTimes() {
        QFETCH(QByteArray, timestamp);
        QFETCH(int, offset);
        const QByteArray body = "{\"user_info\":{\"auth\":1,\"status\":\"Active\"},\"server_info\":{\"timestamp_now\":\"" +
                                timestamp + "\"}}";
        // Reads the reply directly, with no date header and a fixed local time, so neither the
        // peer nor a fake clock is needed.
        const XtreamAuth auth = XtreamClient::authFromReply(body, {}, 1700000000);
        QCOMPARE(auth.status, XtreamAuthStatus::ok);
        QCOMPARE(auth.clockOffset, offset);
    }

    void decodeNeverThrows_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("isNull");
        QTest::newRow("empty") << QByteArray() << true;
        QTest::newRow("Blocked") << QByteArray("Blocked") << true;
        QTest::newRow("truncated") << QByteArray(R"([{"a":1},{"b":)") << true;
        // 200000 open brackets would exhaust the stack of a reader that recurses without a limit.
        // The result must be null, as for other damaged input.
        QTest::newRow("deep nesting") << QByteArray(200000, '[') << true;
        // Complete and well formed, yet refused: nesting has a limit, which these rows place
        // between 30 and 5000 levels.
        QTest::newRow("deep nesting closed") << QByteArray(20000, '[') + QByteArray(20000, ']') << true;
        QTest::newRow("deep nesting of objects") << QByteArray("{\"a\":").repeated(5000) + "1" + QByteArray(5000, '}') << true;
        QTest::newRow("a few levels") << QByteArray(30, '[') + QByteArray(30, ']') << false;
        // The explicit length is needed because a C string would end at the NUL, and the decoder
        // would see just the opening bracket.
        QTest::newRow("nul bytes") << QByteArray("[\0]", 3) << true;
        QTest::newRow("bom") << QByteArray("\xEF\xBB\xBF[1]") << false;
        // What the catalogue reader forgives, every reply reader forgives.
        QTest::newRow("lone surrogate escape") << QByteArray(R"(["\ud800"])") << false;
        // Strict JSON wants control characters in texts escaped. This reader accepts a raw tab, as
        // it accepts half a surrogate pair above and, below, a number too large for a double.
        QTest::newRow("raw tab in a text") << QByteArray("[\"a\tb\"]") << false;
        QTest::newRow("number beyond a double") << QByteArray("[1e400]") << false;
        QTest::newRow("number") << QByteArray("42") << false;
    }
    void decodeNeverThrows() {
        QFETCH(QByteArray, bytes);
        QTEST(XtreamClient::decodeJsonBytes(bytes).is_null(), "isNull");
    }

    void guides() {
        FakeClockGuard guard;
        const XtreamClient c = client();
        // Six entries, of which two are objects. The number, text, null and array are skipped, and
        // the rows left keep their order. Titles are returned as sent, without decoding.
        peer.setEpg("7", R"({"epg_listings":[{"title":"QQ=="},5,"x",null,[1],{"title":"Qg=="}]})");
        std::vector<JsonRow> rows = syncWait(c.shortEpg("7", 10));
        QCOMPARE(rows.size(), size_t(2));
        QCOMPARE(QString::fromStdString(rows[1]["title"].get<std::string>()), QString("Qg=="));
        const ServedRequest &r = peer.requests().last();
        QCOMPARE(r.query.queryItemValue("action"), QString("get_short_epg"));
        QCOMPARE(r.query.queryItemValue("stream_id"), QString("7"));
        QCOMPARE(r.query.queryItemValue("limit"), QString("10"));

        // The peer serves the same listing for both guide actions, so the last request shows which
        // one fullEpg used.
        rows = syncWait(c.fullEpg("7"));
        QCOMPARE(rows.size(), size_t(2));
        QCOMPARE(peer.requests().last().query.queryItemValue("action"), QString("get_simple_data_table"));

        // No list, a list of the wrong type, a bare array and a body that is no JSON all mean an
        // empty guide. A status of 500, further down, is raised as an error.
        for (const QByteArray &body : {QByteArray(R"({"other":[]})"), QByteArray(R"({"epg_listings":{"a":{}}})"),
                                      QByteArray("[]"), QByteArray("Blocked")}) {
            peer.setEpg("7", body);
            QCOMPARE(syncWait(c.shortEpg("7", 8)).size(), size_t(0));
        }
        // Generated guides by default.
        QCOMPARE(syncWait(c.shortEpg("9", 4)).size(), size_t(4));
        peer.setFault("get_short_epg", PeerFault::withStatus(500));
        QCOMPARE(failureOf(c.shortEpg("9", 4)), QString("http: HTTP 500"));
    }

    void details() {
        FakeClockGuard guard;
        const XtreamClient c = client();
        Json info = syncWait(c.seriesInfo("12"));
        QVERIFY(info.is_object());
        QVERIFY(info.contains("episodes"));
        QCOMPARE(peer.requests().last().query.queryItemValue("series_id"), QString("12"));
        info = syncWait(c.vodInfo("500001"));
        QVERIFY(info.is_object());
        QCOMPARE(peer.requests().last().query.queryItemValue("vod_id"), QString("500001"));

        // Valid JSON, but no object, so the caller gets null. The detail calls are stricter here
        // than getJson, which hands back any shape.
        peer.setSeriesInfo("13", "[]");
        QVERIFY(syncWait(c.seriesInfo("13")).is_null());
        peer.setVodInfo("5", "not json");
        QVERIFY(syncWait(c.vodInfo("5")).is_null());
        // A missing film raises an error, whereas an unreadable reply gives null, so callers have
        // to handle both.
        peer.setFault("get_vod_info", PeerFault::withStatus(404));
        QCOMPARE(failureOf(c.vodInfo("5")), QString("http: HTTP 404"));
    }

    void sixPartsAtOnce() {
        FakeClockGuard guard;
        peer.useGeneratedCatalog(CatalogSizes::small());
        // Each request from a client dropped at once: requests do not need it.
        std::vector<QCoro::Task<QByteArray>> tasks;
        // All tasks are created before the first is awaited, so the requests overlap. Each client
        // is destroyed at the end of its loop turn while its task lives on in the vector.
        for (const char *part : {"live", "live_cats", "vod_cats", "series_cats", "vod", "series"}) {
            auto c = std::make_unique<XtreamClient>(client());
            tasks.push_back(c->fetchPart(part));
        }
        // Waiting for one task runs the event loop, which lets the others move on as well. The
        // order of waiting therefore does not matter.
        for (auto &t : tasks) QVERIFY(!syncWait(std::move(t)).isEmpty());
        QCOMPARE(peer.requests().size(), 6);
    }
};

QTEST_GUILESS_MAIN(TestXtreamClient)
#include "test_xtream_client.moc"
