// The live guide cache alone, on a fetch that holds its replies: a request
// pushed out of the full queue ticks its row on a later turn (so the row
// stops saying it is loading), a row ticks once when its guide arrives, and
// without a provider client nothing is fetched and the queue waits.

#include "screens/live/live_guide_cache.h"

#include "base/clock.h"
#include "base/latch.h"

#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {
using Rows = std::vector<nlohmann::ordered_json>;

LiveGroupPtr group(const QString &id) {
    auto g = std::make_shared<LiveGroup>();
    g->key = id;
    LiveStream s;
    s.streamId = id;
    s.epgChannelId = QStringLiteral("epg.") + id;
    g->firstVariant = std::make_shared<LiveVariant>(s, QString(), 0);
    g->variants = {g->firstVariant};
    return g;
}

struct Rig {
    FakeClockGuard clock;
    bool ready = true;
    QStringList asked;
    std::vector<std::shared_ptr<Latch>> held;
    LiveGuideCache cache{LiveGuideSource{
        [this](QString id, int) -> QCoro::Task<Rows> {
            asked << id;
            auto l = std::make_shared<Latch>();
            held.push_back(l);
            co_await *l;
            co_return Rows{};
        },
        [this] { return ready; },
        {}}};
    void settle() {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }
};
} // namespace

class TestLiveGuideCache : public QObject {
    Q_OBJECT
private slots:
    void rowsTickWhenDroppedOrArrived() {
        Rig r;
        QSignalSpy ticks(&r.cache, &LiveGuideCache::rowTicked);
        QList<LiveGroupPtr> groups;
        for (int i = 0; i <= LiveGuideCache::kQueueMax; ++i) groups << group(QString::number(i));
        r.cache.watchRow(QStringLiteral("0"));
        r.cache.watchRow(QStringLiteral("30"));
        for (const LiveGroupPtr &g : groups) r.cache.wantEpg(*g);
        // The oldest went out of the queue; its row hears of it later, not inside the call.
        QVERIFY(!r.cache.queue().contains(QStringLiteral("0")));
        QVERIFY(!r.cache.epgBusy(*groups.first()));
        QCOMPARE(ticks.size(), 0);
        r.settle();
        QCOMPARE(ticks.size(), 1);
        QCOMPARE(ticks.first().first().toString(), QStringLiteral("0"));
        QCOMPARE(r.cache.rowTick(QStringLiteral("0")), 1);
        // The newest went first; its guide arriving ticks its row once, then the next is fetched.
        QCOMPARE(r.asked, (QStringList{"30", "29", "28"}));
        QSignalSpy arrived(&r.cache, &LiveGuideCache::arrived);
        r.held.front()->set();
        r.settle();
        QCOMPARE(arrived.size(), 1);
        QCOMPARE(r.cache.rowTick(QStringLiteral("30")), 1);
        QCOMPARE(r.asked.last(), QStringLiteral("27"));
        // An unwatched row has no counter to tick.
        r.held.at(1)->set();
        r.settle();
        QCOMPARE(r.cache.rowTick(QStringLiteral("29")), 0);
        QCOMPARE(ticks.size(), 2);
    }

    void noClientNoFetch() {
        Rig r;
        r.ready = false;
        r.cache.wantEpg(*group(QStringLiteral("1")));
        r.settle();
        QVERIFY(r.asked.isEmpty());
        QCOMPARE(r.cache.queue(), QStringList{"1"});
        // The next ask runs the queue once a client is there.
        r.ready = true;
        r.cache.wantEpg(*group(QStringLiteral("2")));
        r.settle();
        QCOMPARE(r.asked, (QStringList{"2", "1"}));
    }
};

QTEST_MAIN(TestLiveGuideCache)
#include "test_live_guide_cache.moc"
