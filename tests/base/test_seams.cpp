/*
 * Exercises the timer, coroutine, HTTP and background-thread helpers, with time under the test's
 * control where deadlines matter. A timer on the fake clock moves only when a test calls advance,
 * while socket traffic needs the real event loop. Tests that mix the two therefore wait with a
 * QTRY macro until the server has seen the request, then advance the clock. Flows write their
 * results into captured locals, and the returned task is kept in a variable until the checks are
 * done.
 */
#include "base/background.h"
#include "base/clock.h"
#include "base/http.h"
#include "base/tasks.h"
#include "support/http_server.h"
#include "support/sync_wait.h"

#include <QCoro/QCoroTask>
#include <QtTest>

namespace {
// Held by shared_ptr from both the test and twoExchanges, so the walk can still record its end
// after the race awaiting it has returned.
struct Seen {
    bool firstStopped = false;
    bool secondStopped = false;
    bool ended = false;
};

// Two exchanges one after the other, as a walk over two hosts would send them.
QCoro::Task<int> twoExchanges(QString base, StopToken stop, std::shared_ptr<Seen> seen) {
    // The parameters are taken by value, so the coroutine frame holds its own copies and stays
    // valid across both awaits.
    HttpRequest first;
    first.url = QUrl(base + "/first");
    first.method = "POST";
    first.stop = stop;
    const HttpResponse a = co_await httpFetch(first);
    seen->firstStopped = a.stopped;
    // The copy carries the POST method and the same stop token. A token stopped during the first
    // exchange is thus already stopped when the second one begins.
    HttpRequest second = first;
    second.url = QUrl(base + "/second");
    const HttpResponse b = co_await httpFetch(second);
    // The walk goes on after a stopped first exchange without looking at the token itself, so it
    // is httpFetch alone that must keep the second request from being sent.
    seen->secondStopped = b.stopped;
    seen->ended = true;
    co_return 2;
}

// The token is read only after the sleep, so the result tells whether the stop came before this
// timer resumed the coroutine.
QCoro::Task<bool> wakeAndLook(qint64 ms, StopToken stop) {
    co_await sleepMs(ms);
    co_return stop.stopped();
}
} // namespace

class TestSeams : public QObject {
    Q_OBJECT
private slots:
    void fakeClockFiresInOrder() {
        FakeClock clock;
        QList<int> fired;
        auto a = clock.singleShot(300, [&] { fired << 3; });
        auto b = clock.singleShot(100, [&] { fired << 1; });
        auto c = clock.repeating(150, [&] { fired << 2; });
        auto d = clock.singleShot(200, [&] { fired << 99; });
        d.reset();  // dropping the handle cancels
        const qint64 wall = clock.nowMs();
        // Due within 310 ms are 1 at 100, 2 at 150, then 3 and the second tick of 2 together at
        // 300. On that tie the single shot is expected first, which gives 1, 2, 3, 2.
        clock.advance(310);
        QCOMPARE(fired, (QList<int>{1, 2, 3, 2}));
        QCOMPARE(clock.nowMs(), wall + 310);
        // Unlike the reset above, cancel leaves the handle in place. The next tick would have come
        // at 450 ms, so the list must stay at four entries.
        c->cancel();
        clock.advance(1000);
        QCOMPARE(fired.size(), 4);
    }

    void timerSkippedWhenContextGone() {
        FakeClock clock;
        bool ran = false;
        auto ctx = std::make_unique<QObject>();
        auto t = clock.singleShot(10, [&] { ran = true; }, ctx.get());
        // The handle is still alive here, so only the destroyed context object can keep the
        // callback from running.
        ctx.reset();
        clock.advance(20);
        QVERIFY(!ran);
    }

    void deadlineAndSharedFlight() {
        FakeClockGuard guard;
        // The deadline wins over a task that sleeps longer.
        bool done = false;
        // Starts with a value, so that an empty result proves the race assigned it and not that it
        // never ran.
        std::optional<int> got = 7;
        auto slow = []() -> QCoro::Task<int> {
            co_await sleepMs(500);
            co_return 1;
        };
        // A coroutine lambda's captures live in the closure: keep it alive while it runs.
        auto race = [&]() -> QCoro::Task<> {
            got = co_await firstOrDeadline(slow(), 100);
            done = true;
        };
        // A QCoro task runs at once up to its first suspension, so the sleep and the deadline are
        // both waiting on the fake clock before it is advanced.
        auto raceTask = race();
        guard.clock.advance(100);
        QVERIFY(done);
        QVERIFY(!got.has_value());
        // Moves past the 500 ms sleep of the losing task, so that its late end also happens inside
        // the test.
        guard.clock.advance(1000);

        // A void task that ends in time reports true; its exception still reaches the awaiter.
        bool inTime = false, threw = false;
        auto quick = []() -> QCoro::Task<> { co_await sleepMs(10); };
        auto failing = []() -> QCoro::Task<> {
            co_await sleepMs(10);
            throw std::runtime_error("late");
        };
        auto voidRace = [&]() -> QCoro::Task<> {
            inTime = co_await firstOrDeadline(quick(), 100);
            try {
                co_await firstOrDeadline(failing(), 100);
            } catch (const std::runtime_error &) {
                threw = true;
            }
        };
        auto voidTask = voidRace();
        // The two awaits run in sequence: the second 10 ms sleep starts only when the first has
        // ended, which is why the clock is advanced by 10 twice.
        guard.clock.advance(10);
        QVERIFY(inTime);
        guard.clock.advance(10);
        QVERIFY(threw);

        // Two awaiters, one flight.
        SharedFlight<QString> flight;
        int starts = 0;
        auto start = [&]() -> QCoro::Task<QString> {
            ++starts;
            co_await sleepMs(50);
            co_return QStringLiteral("shared");
        };
        QString r1, r2;
        auto first = [&]() -> QCoro::Task<> { r1 = co_await flight.run(start); };
        auto second = [&]() -> QCoro::Task<> { r2 = co_await flight.run(start); };
        // The first call runs until it waits inside the flight, so the flight is already under way
        // when the second caller joins it. Both then get the one result, and the starter has been
        // called once.
        auto t1 = first();
        auto t2 = second();
        QVERIFY(flight.active());
        guard.clock.advance(60);
        QCOMPARE(starts, 1);
        QCOMPARE(r1, QStringLiteral("shared"));
        QCOMPARE(r2, QStringLiteral("shared"));
        QVERIFY(!flight.active());
    }

    // The bounded form stops what it bounds: the exchange under way is cut off
    // at the deadline and the next one is never sent; a timer of the flow due at
    // the same moment, though it fires first, already finds the token stopped.
    void boundedFlowStopsAtTheDeadline() {
        FakeClockGuard guard;
        LoopbackHttpServer server;
        QVERIFY(server.start());
        auto gate = std::make_shared<ReplyGate>();  // never opened: a host that does not answer
        server.setHandler([gate](const ServedRequest &) {
            ServedReply r = ServedReply::text("late");
            r.gate = gate;
            return r;
        });
        auto seen = std::make_shared<Seen>();
        const QString base = server.baseUrl();
        // This lambda is no coroutine itself. It passes copies of its captures to twoExchanges, so
        // the running walk does not depend on the closure.
        std::function<QCoro::Task<int>(StopToken)> walk = [base, seen](StopToken stop) {
            return twoExchanges(base, stop, seen);
        };
        // The outer optional tells whether the race has returned, the inner one whether the walk
        // delivered a value before the deadline.
        std::optional<std::optional<int>> got;
        auto race = [&]() -> QCoro::Task<> {
            auto bounded = firstOrDeadline(1000, walk);
            got = co_await std::move(bounded);
        };
        auto raceTask = race();
        // The first request must be on the server before the clock moves, or the deadline could
        // stop the walk before anything was sent and the count would never reach one.
        QTRY_COMPARE(server.requests().size(), 1);
        // One millisecond short of the limit nothing may be decided yet; the next step of 1 makes
        // it exactly 1000.
        guard.clock.advance(999);
        QVERIFY(!got);
        guard.clock.advance(1);
        QVERIFY(got && !got->has_value());
        // The race returns without waiting for the walk, which ends through the event loop, hence
        // the separate wait.
        QTRY_VERIFY(seen->ended);
        QVERIFY(seen->firstStopped);
        QVERIFY(seen->secondStopped);
        // A second request sent by mistake gets ample fake time and a settled event loop to show
        // up before the count is checked again.
        guard.clock.advance(60000);
        settleEvents();
        QCOMPARE(server.requests().size(), 1);

        std::function<QCoro::Task<bool>(StopToken)> look = [](StopToken stop) { return wakeAndLook(500, stop); };
        std::optional<std::optional<bool>> looked;
        auto lookRace = [&]() -> QCoro::Task<> {
            auto bounded = firstOrDeadline(500, look);
            looked = co_await std::move(bounded);
        };
        auto lookTask = lookRace();
        // The sleep and the deadline are both due at 500. The flow's own value is expected to win,
        // and that value must be true because the token was stopped before the sleeper resumed.
        guard.clock.advance(500);
        QVERIFY(looked);
        QCOMPARE(*looked, std::optional<bool>(true));
        QVERIFY(!StopToken().stopped());
    }

    void detachedErrorsReachSink() {
        QString place, message;
        // The sink captures two locals by reference, so it has to be replaced before this function
        // returns; the last line does that.
        setTaskErrorSink([&](const QString &p, std::exception_ptr e) {
            place = p;
            message = describeException(e);
        });
        runDetached([]() -> QCoro::Task<> {
            throw std::runtime_error("boom");
            // Never reached, but it makes the lambda a coroutine, so the exception is kept in the
            // task instead of leaving the call directly.
            co_return;
        }(), "test");
        QCOMPARE(place, QStringLiteral("test"));
        QCOMPARE(message, QStringLiteral("boom"));
        // Not derived from std::exception and so without a what() text; the description falls back
        // to the type's full name, enclosing function included.
        struct Odd {};
        runDetached([]() -> QCoro::Task<> {
            throw Odd();
            co_return;
        }(), "odd");
        QCOMPARE(message, QStringLiteral("TestSeams::detachedErrorsReachSink()::Odd"));
        setTaskErrorSink({});
    }

    void backgroundRunsOffLoop() {
        const auto main = QThread::currentThread();
        QThread *ran = nullptr;
        auto job = [&] {
            ran = QThread::currentThread();
            return 5;
        };
        // The job writes the captured variable on another thread, and the test reads it only after
        // syncWait has returned the result.
        const int v = syncWait(runInBackground(std::move(job)));
        QCOMPARE(v, 5);
        QVERIFY(ran != main);
        bool threw = false;
        try {
            auto failing = []() -> int { throw std::runtime_error("x"); };
            // An exception thrown on the worker has to travel back through the task and be thrown
            // again here, with its type kept.
            syncWait(runInBackground(std::move(failing)));
        } catch (const std::runtime_error &) {
            threw = true;
        }
        QVERIFY(threw);
    }

    void httpStatusRedirectsDeadlineAndCap() {
        LoopbackHttpServer server;
        QVERIFY(server.start());
        server.setHandler([](const ServedRequest &r) {
            if (r.path == "/redir") return ServedReply::text("", 302).withHeader("Location", "/ok");
            if (r.path == "/ok") return ServedReply::text("fine \xff end");
            if (r.path == "/hang") {
                ServedReply h = ServedReply::text(QByteArray(100, 'x'));
                h.hang = true;
                return h;
            }
            if (r.path == "/big") return ServedReply::text(QByteArray(100000, 'y'));
            return ServedReply::text("Blocked", 403);
        });
        const QString base = server.baseUrl();

        HttpRequest req;
        req.url = QUrl(base + "/redir");
        req.redirects = Redirects::Never;
        HttpResponse r = syncWait(httpFetch(req));
        QCOMPARE(r.status, 302);
        QCOMPARE(r.header("location"), QByteArray("/ok"));

        // The same address now ends at /ok. The lone 0xff byte in that body is not valid UTF-8 and
        // is expected as U+FFFD, the bytes ef bf bd.
        req.redirects = Redirects::Follow;
        r = syncWait(httpFetch(req));
        QCOMPARE(r.status, 200);
        QCOMPARE(r.text(), QString::fromUtf8("fine \xef\xbf\xbd end"));

        req.url = QUrl(base + "/nope");
        r = syncWait(httpFetch(req));
        QCOMPARE(r.status, 403);
        QCOMPARE(r.body, QByteArray("Blocked"));

        req.url = QUrl(base + "/big");
        req.maxBytes = 1000;
        r = syncWait(httpFetch(req));
        QVERIFY(r.tooLarge);
        QVERIFY(!r.ok());

        // Installed only here, because the exchanges above need no controlled time.
        FakeClockGuard guard;
        req.url = QUrl(base + "/hang");
        req.maxBytes = -1;
        req.timeoutMs = 5000;
        bool finished = false;
        HttpResponse hung;
        auto hangFlow = [&]() -> QCoro::Task<> {
            hung = co_await httpFetch(req);
            finished = true;
        };
        auto hangTask = hangFlow();
        // The sixth request is the hanging one: one for the unfollowed redirect, two for the
        // followed one, then /nope, /big and /hang.
        QTRY_VERIFY(server.requests().size() >= 6);
        // Real time for the first 100 bytes to arrive, so the check below shows that a partial
        // body does not finish the exchange.
        QTest::qWait(50);
        QVERIFY(!finished);
        guard.clock.advance(5000);
        QTRY_VERIFY(finished);
        QVERIFY(hung.timedOut);
        QVERIFY(!hung.ok());

        // No server at all: status 0.
        server.stop();
        // The 5000 ms timeout is still set, but the fake clock stands still, so only the failed
        // connection can end this exchange.
        req.url = QUrl(base + "/ok");
        bool done2 = false;
        HttpResponse none;
        auto noneFlow = [&]() -> QCoro::Task<> {
            none = co_await httpFetch(req);
            done2 = true;
        };
        auto noneTask = noneFlow();
        QTRY_VERIFY(done2);
        QCOMPARE(none.status, 0);
    }

    void httpOffLoopReceive() {
        LoopbackHttpServer server;
        QVERIFY(server.start());
        server.setHandler([](const ServedRequest &r) {
            // 3 << 20 is 3145728 bytes, above the 1 << 20 cap of the second request, which must
            // then give back an empty body.
            if (r.path == "/big") return ServedReply::text(QByteArray(3 << 20, 'z'));
            if (r.path == "/hang") {
                ServedReply h = ServedReply::text(QByteArray(100, 'x'));
                h.hang = true;
                return h;
            }
            return ServedReply::text("gone", 410);
        });
        HttpRequest req;
        req.receiveOffLoop = true;
        req.url = QUrl(server.baseUrl() + "/big");
        HttpResponse r = syncWait(httpFetch(req));
        QCOMPARE(r.status, 200);
        QCOMPARE(r.body.size(), qsizetype(3 << 20));
        QCOMPARE(r.contentType(), QByteArray("text/plain; charset=utf-8"));

        req.maxBytes = 1 << 20;
        r = syncWait(httpFetch(req));
        QVERIFY(r.tooLarge);
        QVERIFY(r.body.isEmpty());

        req.maxBytes = -1;
        req.url = QUrl(server.baseUrl() + "/other");
        r = syncWait(httpFetch(req));
        QCOMPARE(r.status, 410);
        QCOMPARE(r.body, QByteArray("gone"));

        FakeClockGuard guard;
        req.url = QUrl(server.baseUrl() + "/hang");
        req.timeoutMs = 3000;
        bool finished = false;
        HttpResponse hung;
        auto flow = [&]() -> QCoro::Task<> {
            hung = co_await httpFetch(req);
            finished = true;
        };
        auto task = flow();
        // Two requests for /big and one for /other came before, so the fourth is the hanging one
        // and its deadline may now be run out.
        QTRY_COMPARE(server.requests().size(), 4);
        guard.clock.advance(3000);
        QTRY_VERIFY(finished);
        QVERIFY(hung.timedOut);
        QVERIFY(!hung.ok());
    }

    void charsetParsing() {
        QCOMPARE(charsetOf("text/html; charset=\"ISO-8859-1\""), QByteArray("iso-8859-1"));
        QCOMPARE(charsetOf("application/json"), QByteArray());
        // User info, path and query are left out and the host is lower-cased; a port appears only
        // when the address names one.
        QCOMPARE(hostKey(QUrl("http://User:pw@Example.com:8080/a?b")), QStringLiteral("example.com:8080"));
        QCOMPARE(hostKey(QUrl("http://example.com/a")), QStringLiteral("example.com"));
    }
};

QTEST_GUILESS_MAIN(TestSeams)
#include "test_seams.moc"
