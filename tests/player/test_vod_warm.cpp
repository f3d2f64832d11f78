// Preloading from the focus of the detail buttons and the warm player slot,
// with every timing on the fake clock.

#include "base/clock.h"
#include "support/sync_wait.h"
#include "player/fake_engine.h"
#include "player/vod_preload.h"
#include "player/vod_warm.h"

#include <QtTest>

namespace {
struct Made {
    QList<FakeEngine *> engines;
};

// Every player made through the factory hook is a fake one.
class FakeFactory {
public:
    FakeFactory() : m_saved(newPlayer()) {
        newPlayer() = [this] {
            auto fp = makeFakePlayer(QStringLiteral("warm%1").arg(made.engines.size()));
            made.engines << fp.engine;
            if (hold) fp.engine->holdReplies = true;
            return fp.player;
        };
    }
    ~FakeFactory() { newPlayer() = m_saved; }
    Made made;
    bool hold = false;

private:
    PlayerFactory m_saved;
};
// A released engine is gone with its player: ask the shared journal instead.
bool terminated(const QString &tag) { return FakeEngine::journal().contains(tag + QStringLiteral(" terminate")); }
} // namespace

class TestVodWarm : public QObject {
    Q_OBJECT
private slots:
    void init() { FakeEngine::journal().clear(); }
    void cleanup() {
        VodWarm::drop();
        QTRY_VERIFY(!VodWarm::held());
    }

    void focusDebounceAndKey() {
        FakeClockGuard guard;
        QStringList sent;
        int drops = 0;
        bool gate = true;
        VodPreload p([&] { return gate; }, [&](const QString &a, qint64 s) { sent << QString::number(s) + "@" + a; },
                     [&] { ++drops; });
        p.focus("http://m/1.mp4", 0);
        guard.clock.advance(1000);
        p.focus("http://m/1.mp4", 0);  // again within 1.5 s: one preload, 1.5 s after this one
        guard.clock.advance(1499);
        QVERIFY(sent.isEmpty());
        guard.clock.advance(1);
        QCOMPARE(sent, QStringList{"0@http://m/1.mp4"});
        QCOMPARE(p.currentKey(), std::optional<QString>("0@http://m/1.mp4"));

        // The same item again: nothing new.
        p.focus("http://m/1.mp4", 0);
        guard.clock.advance(5000);
        QCOMPARE(sent.size(), 1);

        // Another start position is another item.
        p.focus("http://m/1.mp4", 61000);
        guard.clock.advance(1500);
        QCOMPARE(sent.last(), QStringLiteral("61000@http://m/1.mp4"));

        // An empty address or a closed gate sends nothing.
        p.focus("", 0);
        gate = false;
        p.focus("http://m/2.mp4", 0);
        guard.clock.advance(5000);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(drops, 0);
    }

    void blurLingersThenDrops() {
        FakeClockGuard guard;
        int sends = 0, drops = 0;
        VodPreload p([] { return true; }, [&](const QString &, qint64) { ++sends; }, [&] { ++drops; });
        p.blur();  // nothing current: no linger
        guard.clock.advance(20000);
        QCOMPARE(drops, 0);

        p.focus("a", 0);
        guard.clock.advance(1500);
        QCOMPARE(sends, 1);
        p.blur();
        guard.clock.advance(14000);
        p.focus("a", 0);  // back within 15 s: kept, linger cancelled
        guard.clock.advance(20000);
        QCOMPARE(drops, 0);
        QCOMPARE(sends, 1);

        p.blur();
        guard.clock.advance(14999);
        QCOMPARE(drops, 0);
        guard.clock.advance(1);
        QCOMPARE(drops, 1);
        QVERIFY(!p.currentKey());

        // Blur cancels a pending focus; cancel drops at once.
        p.focus("b", 0);
        guard.clock.advance(1000);
        p.blur();
        guard.clock.advance(5000);
        QCOMPARE(sends, 1);
        p.focus("b", 0);
        guard.clock.advance(1500);
        p.cancel();
        QCOMPARE(drops, 2);
        p.cancel();
        QCOMPARE(drops, 2);
    }

    void preloadOpensPausedAndTakeHandsOver() {
        FakeFactory factory;
        QStringList logged;
        syncWait(VodWarm::preload("http://m/7.mp4", 42000, VideoMode::Auto, [&](const QString &t) { logged << t; }));
        QCOMPARE(factory.made.engines.size(), 1);
        FakeEngine *e = factory.made.engines.first();
        QVERIFY(e->calls.contains("command loadfile http://m/7.mp4 append start=42.000 vid=no"));
        QVERIFY(!e->calls.contains("set pause=no"));  // opened paused
        QCOMPARE(e->properties.value("vo"), QStringLiteral("libmpv"));
        auto held = VodWarm::held();
        QVERIFY(held);
        QVERIFY(held->readyLatch.isSet() && held->ready);

        // Another mode: none, and the stale one is released.
        QVERIFY(!VodWarm::take("http://m/7.mp4", VideoMode::Compat));
        QTRY_VERIFY(terminated("warm0"));
        QVERIFY(!VodWarm::held());

        syncWait(VodWarm::preload("http://m/8.mp4", 0, VideoMode::Auto, {}));
        auto taken = VodWarm::take("http://m/8.mp4", VideoMode::Auto);
        QVERIFY(taken);
        QVERIFY(!VodWarm::held());
        QVERIFY(factory.made.engines[1]->calls.contains("command loadfile http://m/8.mp4 append vid=no"));
        QVERIFY(!factory.made.engines[1]->terminated);  // the taker owns it now
        syncWait(taken->player->dispose());
        QVERIFY(logged.isEmpty());
    }

    void expiresAfter90s() {
        FakeClockGuard guard;
        FakeFactory factory;
        syncWait(VodWarm::preload("http://m/9.mp4", 0, VideoMode::Auto, {}));
        QVERIFY(VodWarm::held());
        guard.clock.advance(89999);
        QVERIFY(VodWarm::held());
        guard.clock.advance(1);
        QVERIFY(!VodWarm::held());
        QTRY_VERIFY(terminated("warm0"));
        QVERIFY(!VodWarm::take("http://m/9.mp4", VideoMode::Auto));
    }

    void overtakenPreloadsGiveUp() {
        FakeFactory factory;
        factory.hold = true;  // the first preload stays mid-open
        bool firstDone = false;
        auto first = [](bool *done) -> QCoro::Task<> {
            co_await VodWarm::preload("http://m/a", 0, VideoMode::Auto, {});
            *done = true;
        }(&firstDone);
        QCOMPARE(factory.made.engines.size(), 1);
        FakeEngine *a = factory.made.engines[0];
        // Let it build its output; it then waits inside open.
        for (int i = 0; i < 10 && !VodWarm::held(); ++i) a->completeNext();
        auto warmA = VodWarm::held();
        QVERIFY(warmA);

        // A second preload releases the first (waiting for that), and a third overtakes it.
        factory.hold = false;
        bool secondDone = false, thirdDone = false;
        auto second = [](bool *done) -> QCoro::Task<> {
            co_await VodWarm::preload("http://m/b", 0, VideoMode::Auto, {});
            *done = true;
        }(&secondDone);
        QVERIFY(warmA->released);
        QVERIFY(warmA->readyLatch.isSet() && !warmA->ready);
        auto third = [](bool *done) -> QCoro::Task<> {
            co_await VodWarm::preload("http://m/c", 0, VideoMode::Auto, {});
            *done = true;
        }(&thirdDone);
        // Let the first player's engine finish what it was doing; its dispose follows.
        a->holdReplies = false;
        for (int i = 0; i < 50 && !(firstDone && secondDone && thirdDone); ++i) {
            if (!terminated("warm0")) a->completeAll();
            QCoreApplication::processEvents();
        }
        QVERIFY(firstDone && secondDone && thirdDone);
        QVERIFY(terminated("warm0"));
        // Only the third made a player after the first.
        QCOMPARE(factory.made.engines.size(), 2);
        QVERIFY(factory.made.engines[1]->calls.contains("command loadfile http://m/c append vid=no"));
        QCOMPARE(VodWarm::held()->address, QStringLiteral("http://m/c"));
    }

    // The engine answers late, so the preload waits while its output is built;
    // whatever comes in that gap wins over it, and its player is disposed of.
    void overtakenWhileTheOutputIsBuilt_data() {
        QTest::addColumn<QString>("overtaker");
        QTest::newRow("drop") << "drop";
        QTest::newRow("take") << "take";
        QTest::newRow("newer preload") << "preload";
    }
    void overtakenWhileTheOutputIsBuilt() {
        QFETCH(QString, overtaker);
        FakeFactory factory;
        factory.hold = true;
        bool firstDone = false;
        auto first = [](bool *done) -> QCoro::Task<> {
            co_await VodWarm::preload("http://m/late", 0, VideoMode::Auto, {});
            *done = true;
        }(&firstDone);
        QCOMPARE(factory.made.engines.size(), 1);
        FakeEngine *late = factory.made.engines[0];
        QVERIFY(!VodWarm::held());

        factory.hold = false;
        bool secondDone = overtaker != "preload";
        std::optional<QCoro::Task<>> second;
        if (overtaker == "drop") {
            VodWarm::drop();
        } else if (overtaker == "take") {
            QVERIFY(!VodWarm::take("http://m/late", VideoMode::Auto));
        } else {
            second = [](bool *done) -> QCoro::Task<> {
                co_await VodWarm::preload("http://m/newer", 0, VideoMode::Auto, {});
                *done = true;
            }(&secondDone);
        }

        late->holdReplies = false;
        for (int i = 0; i < 50 && !(firstDone && secondDone); ++i) {
            if (!terminated("warm0")) late->completeAll();
            QCoreApplication::processEvents();
        }
        QVERIFY(firstDone && secondDone);
        QVERIFY(terminated("warm0"));
        if (overtaker == "preload") {
            QVERIFY(VodWarm::held());
            QCOMPARE(VodWarm::held()->address, QStringLiteral("http://m/newer"));
        } else {
            QVERIFY(!VodWarm::held());
        }
    }

    void failureIsLoggedCutAndLeavesNothing() {
        FakeFactory factory;
        QStringList logged;
        const QString longText(300, QLatin1Char('x'));
        newPlayer() = [&] {
            auto fp = makeFakePlayer();
            factory.made.engines << fp.engine;
            fp.engine->readable.insert("decoder-list", QVariantList{});  // no H.264: the output fails
            return fp.player;
        };
        syncWait(VodWarm::preload("http://m/x", 0, VideoMode::Auto, [&](const QString &t) { logged << t; }));
        QCOMPARE(logged.size(), 1);
        QCOMPARE(logged.first(),
                 QStringLiteral("preload failed PlayerError: [VideoOutput] the engine has no H.264 decoder"));
        QVERIFY(!VodWarm::held());
        QVERIFY(terminated("engine"));

        // The text is cut to 120 characters.
        logged.clear();
        // A failure with a long text, thrown from the factory itself.
        newPlayer() = [&]() -> std::shared_ptr<Player> { throw PlayerError(longText); };
        syncWait(VodWarm::preload("http://m/y", 0, VideoMode::Auto, [&](const QString &t) { logged << t; }));
        QCOMPARE(logged.size(), 1);
        QCOMPARE(logged.first(), QStringLiteral("preload failed PlayerError: ") + QString(120, QLatin1Char('x')));
    }
};

QTEST_GUILESS_MAIN(TestVodWarm)
#include "test_vod_warm.moc"
