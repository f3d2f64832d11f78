/*
 * Checks the search for a person's films and series, from the query up to the matching of titles.
 * PersonCredits is tested by itself, PersonSearch through a real client whose peer answers from
 * scripts. The number of calls that reach the peer tells an answer from the cache apart from a new
 * request. The fake clock is set up first, then the fixture and the script, and only then the
 * search, so that cache age and time-outs follow the fake time.
 */
#include "base/clock.h"
#include "panel/person_search.h"
#include "panel_fixture.h"
#include "support/sync_wait.h"

#include <QtTest>

using nlohmann::ordered_json;

namespace {
// The rows mix the forms a reply may use: ids and years as numbers and as text, with and without
// an original title.
const ordered_json kMovies = ordered_json::array({
    {{"id", 603}, {"title", "Matrix"}, {"original_title", "The Matrix"}, {"year", 1999}},
    {{"id", "77"}, {"title", "Ruas de Fogo"}, {"year", "1984"}},
});
const ordered_json kSeries = ordered_json::array({{{"id", 5}, {"title", "Dark"}, {"year", 2017}}});

// The credits are the same whether or not the answer is marked available, so a test with false
// shows the effect of that mark alone.
PanelScript found(bool available = true) { return PanelScript::reply(personSearchReply(kMovies, kSeries, available)); }
} // namespace

class TestPersonSearch : public QObject {
    Q_OBJECT
private slots:
    // A given id decides alone. Without one, the title has to match and the years may differ by
    // one at most. The key is the title in its compared form, and when it is empty the name is
    // used.
    void creditsMatchByIdElseByKeyAndYear_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("tmdb");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("year");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("matches");
        QTest::newRow("id") << "movie" << "603" << "Other" << 0 << "" << true;
        QTest::newRow("id given and wrong: no title fallback") << "movie" << "1" << "Matrix" << 1999 << "" << false;
        QTest::newRow("id of the other kind") << "series" << "603" << "" << 0 << "" << false;
        // The year in brackets is not part of the title that gets compared.
        QTest::newRow("title, same year") << "movie" << "" << "Matrix (1999)" << 1999 << "" << true;
        // The key wins over the name "x" and meets the original title, not the main one; 2000 is
        // one year from 1999. In the next row 2001 is two years away.
        QTest::newRow("original title, a year off") << "movie" << "" << "x" << 2000 << "the matrix" << true;
        QTest::newRow("two years off") << "movie" << "" << "Matrix" << 2001 << "" << false;
        // Year 0 means unknown, and a title without a year is too weak to match on.
        QTest::newRow("year 0 never by title") << "movie" << "" << "Matrix" << 0 << "" << false;
        QTest::newRow("year given as text") << "movie" << "" << "Ruas de Fogo" << 1985 << "" << true;
        QTest::newRow("series by title") << "series" << "" << "Dark" << 2017 << "" << true;
        QTest::newRow("unknown kind") << "live" << "" << "Dark" << 2017 << "" << false;
    }
    void creditsMatchByIdElseByKeyAndYear() {
        QFETCH(QString, kind);
        QFETCH(QString, tmdb);
        QFETCH(QString, name);
        QFETCH(int, year);
        QFETCH(QString, key);
        QFETCH(bool, matches);
        const PersonCredits credits(TmdbFeatured::fromJson({{"movies", kMovies}, {"series", kSeries}}));
        QCOMPARE(credits.matches(kind, tmdb, name, year, key), matches);
        // The same questions put to empty credits must all be answered with no, so a match can
        // only come from the rows of the reply.
        QVERIFY(!PersonCredits().matches(kind, tmdb, name, year, key));
        QVERIFY(PersonCredits(std::nullopt).isEmpty());
    }

    void queriesOutsideTheBoundsSendNothing() {
        FakeClockGuard fake;
        PanelFixture p({false});
        // The peer would answer with credits if it were asked, so the empty results below can only
        // come from the check of the query.
        p.peer.script(0, "/person_search", found());
        PersonSearch search(p.client.get());
        // The length counts after trimming: "  a  " has five characters but only one that counts.
        // From 3 to 80 characters go out, the rest gives empty credits at once.
        for (const QString &q : {QString("ab"), QString("  a  "), QString(81, u'x'), QString(10000, u'y'), QString()})
            QVERIFY(syncWait(search.search(q, "pt")).isEmpty());
        QCOMPARE(p.peer.totalCalls(), 0);

        // 80 characters, control characters included, still go out.
        QVERIFY(!syncWait(search.search(QString(80, u'x'), "pt")).isEmpty());
        QVERIFY(!syncWait(search.search(QString("\x01\x02\x03"), "pt")).isEmpty());
        QCOMPARE(p.peer.count("/person_search"), 2);
    }

    void answersAreCachedTenMinutes() {
        FakeClockGuard fake;
        PanelFixture p({false});
        p.peer.script(0, "/person_search", found());
        PersonSearch search(p.client.get());

        const PersonCredits first = syncWait(search.search("  LIA m ", "en"));
        QVERIFY(first.matches("movie", "603", "", 0, ""));
        const QList<PanelPeerCall> calls = p.peer.callsTo("/person_search");
        QCOMPARE(calls.size(), 1);
        QVERIFY(calls[0].v2 && calls[0].opened);
        QCOMPARE(calls[0].data["query"], "lia montevar");  // the alias's canonical form
        QCOMPARE(calls[0].data["lang"], "en");

        // One millisecond before the limit the answer still comes from the cache.
        fake.clock.advance(PersonSearch::kFreshMs - 1);
        QVERIFY(syncWait(search.search("lia montevar", "en")).matches("series", "5", "", 0, ""));
        QCOMPARE(p.peer.count("/person_search"), 1);
        QVERIFY(!syncWait(search.search("lia montevar", "pt")).isEmpty());  // another language, another key
        QCOMPARE(p.peer.count("/person_search"), 2);

        // The age is now exactly kFreshMs and the answer is stale. The hit a millisecond earlier
        // did not renew it: age runs from the reply, not from the last use.
        fake.clock.advance(1);
        syncWait(search.search("lia montevar", "en"));
        QCOMPARE(p.peer.count("/person_search"), 3);
    }

    void onlyAvailableAnswersAreCached() {
        FakeClockGuard fake;
        PanelFixture p({false});
        p.peer.script(0, "/person_search", found(false));
        PersonSearch search(p.client.get());
        // An answer not marked available still reaches the caller, but the second search has to
        // ask the peer again.
        QVERIFY(syncWait(search.search("nobody", "pt")).matches("movie", "603", "", 0, ""));  // still answered
        syncWait(search.search("nobody", "pt"));
        QCOMPARE(p.peer.count("/person_search"), 2);
    }

    void failuresGiveEmptyCreditsAndAreNotCached_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<bool>("hang");
        QTest::newRow("server error") << 500 << QByteArray() << false;
        QTest::newRow("client error") << 403 << QByteArray() << false;
        QTest::newRow("data is a list") << 200 << QByteArray("list") << false;
        QTest::newRow("not sealed") << 200 << QByteArray(R"({"status":"ok","data":{}})") << false;
        QTest::newRow("time-out") << 200 << QByteArray() << true;
    }
    void failuresGiveEmptyCreditsAndAreNotCached() {
        QFETCH(int, status);
        QFETCH(QByteArray, raw);
        QFETCH(bool, hang);
        FakeClockGuard fake;
        PanelFixture p({false});
        PanelScript s = found();
        s.status = status;
        s.hang = hang;
        // "list" is only a marker within this test and is never sent. It swaps the body for one
        // whose data is an array, while other raw bytes go out as they are.
        if (raw == "list") s.body = {{"status", "ok"}, {"data", kMovies}};
        else if (!raw.isEmpty()) s.raw = raw;
        p.peer.script(0, "/person_search", s);
        PersonSearch search(p.client.get());

        auto pending = search.search("someone", "pt");
        if (hang) {
            // The request must have reached the peer before the clock moves. Otherwise the time
            // could pass before the time-out has begun to run, and the search would hang.
            QVERIFY(pumpUntil([&] { return p.peer.count("/person_search") == 1; }));
            fake.clock.advance(PersonSearch::kTimeoutMs);
        }
        QVERIFY(syncWait(std::move(pending)).isEmpty());
        // The peer now gives a good answer to the same query. Getting credits, with a second call
        // counted, shows that the failure was not kept.
        p.peer.script(0, "/person_search", found());
        QVERIFY(!syncWait(search.search("someone", "pt")).isEmpty());
        QCOMPARE(p.peer.count("/person_search"), 2);
    }

    void versionTwoOnly() {
        FakeClockGuard fake;
        PanelFixture p({false});
        p.peer.setKnowsV2(0, false);
        p.peer.script(0, "/person_search", found());
        PersonSearch search(p.client.get());
        QVERIFY(syncWait(search.search("someone", "pt")).isEmpty());
        // The count covers every path on this peer, so a second attempt in another form would show
        // up here.
        QCOMPARE(p.peer.calls(0).size(), 1);
        QVERIFY(p.peer.calls(0)[0].v2);  // never asked plain
    }

    void oneRequestServesEveryCaller() {
        FakeClockGuard fake;
        PanelFixture p({false});
        PanelScript s = found();
        // The gate holds the reply back, so the third search really joins a request under way.
        // Without it the reply might already be cached, and the test would prove nothing about
        // sharing.
        s.gate = std::make_shared<ReplyGate>();
        p.peer.script(0, "/person_search", s);
        PersonSearch search(p.client.get());

        auto a = search.search("someone", "pt");
        // Capitals make no difference to the key, so this joins the first request.
        auto b = search.search("SOMEONE", "pt");
        QVERIFY(pumpUntil([&] { return s.gate->held() == 1; }));
        auto c = search.search("someone", "pt");
        s.gate->open();
        QVERIFY(!syncWait(std::move(a)).isEmpty());
        QVERIFY(!syncWait(std::move(b)).isEmpty());
        QVERIFY(!syncWait(std::move(c)).isEmpty());
        QCOMPARE(p.peer.count("/person_search"), 1);
    }

    void sixteenEntriesOldestOut() {
        FakeClockGuard fake;
        PanelFixture p({false});
        p.peer.script(0, "/person_search", found());
        PersonSearch search(p.client.get());
        // Asks for one person more than the cache holds, 17 for 16 places, so the last one pushes
        // out person 0.
        for (int i = 0; i < PersonSearch::kCacheSize + 1; ++i) syncWait(search.search(QString("person %1").arg(i), "pt"));
        QCOMPARE(p.peer.count("/person_search"), 17);
        // This has to come before the search for person 0, which needs a place itself and would
        // push out another entry.
        syncWait(search.search("person 1", "pt"));  // still held
        QCOMPARE(p.peer.count("/person_search"), 17);
        syncWait(search.search("person 0", "pt"));  // the first one went out
        QCOMPARE(p.peer.count("/person_search"), 18);
    }

    void searchOutlivedByItsReply() {
        FakeClockGuard fake;
        PanelFixture p({false});
        PanelScript s = found();
        s.gate = std::make_shared<ReplyGate>();
        p.peer.script(0, "/person_search", s);
        auto search = std::make_unique<PersonSearch>(p.client.get());
        auto pending = search->search("someone", "pt");
        QVERIFY(pumpUntil([&] { return s.gate->held() == 1; }));
        // The search goes away while its request is still held. The caller must get the credits
        // all the same, so the pending work may not reach back into the destroyed object.
        search.reset();
        s.gate->open();
        QVERIFY(!syncWait(std::move(pending)).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPersonSearch)
#include "test_person_search.moc"
