// Watch history, episode marks and measured durations: limits, replacement
// rules, the watched flag, the queue and the readers' leniency.

#include "prefs_fixture.h"
#include "base/clock.h"
#include "support/sync_wait.h"

#include <QtTest>

namespace {
// The list key that the store tests select. A record's raw name is the record, an @ and this key,
// as in watch_history@0123456789abcdef.
const QString kList = QStringLiteral("0123456789abcdef");

// Braces fill the fields in declaration order, ending with the timestamp, left at 0 because saving
// stamps the entry itself. The default position is 1 % of the duration, well short of the share
// that makes an entry count as finished and leave the list.
WatchEntry movie(const QString &id, qint64 pos = 1000, qint64 dur = 100000) {
    return WatchEntry{"movie", id, {}, "Movie " + id, "2024", "http://img/" + id, pos, dur, 0};
}
WatchEntry episode(const QString &series, const QString &id, qint64 pos = 1000, qint64 dur = 100000) {
    return WatchEntry{"episode", id, series, "Show " + series, "S1E" + id, {}, pos, dur, 0};
}
// Keeps list order, so one comparison checks both content and order. The kind is lost: a movie and
// an episode with the same id look alike here.
QStringList ids(const QList<WatchEntry> &list) {
    QStringList out;
    for (const auto &e : list) out << e.id;
    return out;
}
} // namespace

class TestWatchHistory : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test function and every data row. The clock itself is not reset, so
    // expected times are taken from nowMs() rather than written as fixed numbers.
    void init() { Clock::set(&m_clock); }
    void cleanup() { Clock::set(nullptr); }

    void entriesAreStoredNewestFirstInKeyOrder() {
        PrefsFixture f;
        f->setListKey(kList);
        syncWait(f->saveHistory(movie("m1", 5000, 60000)));
        m_clock.advance(1000);
        syncWait(f->saveHistory(episode("s1", "e1")));
        QCOMPARE(ids(f->history()), (QStringList{"e1", "m1"}));
        QCOMPARE(f->history()[1].ts, m_clock.nowMs() - 1000);  // the time of saving
        const QString stored = *f.raw("watch_history@" + kList);
        // The newer episode comes first in the stored array, so only the tail is compared. The
        // text pins the member order and the compact form with no blanks.
        QVERIFY(stored.endsWith(QStringLiteral(R"({"kind":"movie","id":"m1","series_id":"","title":"Movie m1",)"
                                               R"("subtitle":"2024","img":"http://img/m1","pos_ms":5000,)"
                                               R"("dur_ms":60000,"ts":%1}])")
                                    .arg(m_clock.nowMs() - 1000)));
        QCOMPARE(f.reopen().findHistory("movie", "m1")->posMs, 5000);
        // Looking up a series searches the series ids and returns the entry, here e1. The two
        // checks after it show that the kind counts and that a movie id is not taken for a series.
        QCOMPARE(f->findSeries("s1")->id, QStringLiteral("e1"));
        QVERIFY(!f->findHistory("episode", "m1"));
        QVERIFY(!f->findSeries("m1"));
    }

    void savingReplacesOrDrops_data() {
        QTest::addColumn<WatchEntry>("saved");
        QTest::addColumn<QStringList>("expected");
        // Starting from: e1 of s1, m1, e5 of s2.
        QTest::newRow("another episode of a series replaces it") << episode("s1", "e2") << QStringList{"e2", "m1", "e5"};
        QTest::newRow("a movie at 50 % comes first") << movie("m1", 50000) << QStringList{"m1", "e1", "e5"};
        QTest::newRow("a movie at 95 % leaves") << movie("m1", 95000) << QStringList{"e1", "e5"};
        // Position 90000 of 100000 is exactly 90 %, so the limit is inclusive. The new episode
        // displaces e5 and is then not kept itself, which leaves nothing of s2.
        QTest::newRow("an episode at 90 % leaves with its series") << episode("s2", "e6", 90000) << QStringList{"e1", "m1"};
        // With a duration of 0 no share can be worked out, so 95000 does not count as finished;
        // the movie just moves to the front.
        QTest::newRow("no duration always stays") << movie("m1", 95000, 0) << QStringList{"m1", "e1", "e5"};
        QTest::newRow("an empty id is ignored") << movie("", 1) << QStringList{"e1", "m1", "e5"};
        QTest::newRow("a movie with an episode's id is its own entry") << movie("e1") << QStringList{"e1", "e1", "m1", "e5"};
    }
    void savingReplacesOrDrops() {
        QFETCH(WatchEntry, saved);
        QFETCH(QStringList, expected);
        PrefsFixture f;
        f->setListKey(kList);
        for (const auto &e : {episode("s2", "e5"), movie("m1"), episode("s1", "e1")}) syncWait(f->saveHistory(e));
        syncWait(f->saveHistory(saved));
        QCOMPARE(ids(f->history()), expected);
    }

    void atMostTwentyEntries() {
        PrefsFixture f;
        f->setListKey(kList);
        for (int i = 1; i <= 21; ++i) syncWait(f->saveHistory(movie(QString::number(i))));
        const auto h = f->history();
        QCOMPARE(h.size(), 20);
        QCOMPARE(h.first().id, QStringLiteral("21"));
        QCOMPARE(h.last().id, QStringLiteral("2"));
    }

    void queuedJobsRunInOrder() {
        PrefsFixture f;
        f->setListKey(kList);
        // Asked for in one turn of the loop, none awaited before the next.
        auto a = f->saveHistory(movie("a"));
        auto b = f->saveHistory(movie("b"));
        auto m = f->saveEpisodeMark("s", "e", false, 2400000, 30000);
        // Has to run after the save of a: the list goes a, then b a, then b, then e b. Run
        // earlier, it would find nothing to remove and a would stay.
        auto r = f->removeHistory(movie("a"));
        auto c = f->saveHistory(episode("s", "e"));
        syncWait(std::move(a));
        syncWait(std::move(b));
        syncWait(std::move(m));
        syncWait(std::move(r));
        syncWait(std::move(c));
        QCOMPARE(ids(f->history()), (QStringList{"e", "b"}));
        QVERIFY(f->episodeMark("s", "e"));
    }

    void removing() {
        PrefsFixture f;
        f->setListKey(kList);
        f.putRaw("watch_history@" + kList,
                 R"([{"kind":"episode","id":"e1","series_id":"s1"},{"kind":"episode","id":"x","series_id":""},)"
                 R"({"kind":"episode","id":"e2","series_id":"s1"},{"kind":"movie","id":"x"},7,)"
                 R"({"kind":"episode","id":"e9","series_id":"s9"}])");
        QCOMPARE(ids(f->history()), (QStringList{"e1", "x", "e2", "x", "e9"}));  // the 7 is skipped
        // The id matches no entry; the series id alone decides, so e1 and e2 both go.
        syncWait(f->removeHistory(episode("s1", "other")));  // the whole series
        QCOMPARE(ids(f->history()), (QStringList{"x", "x", "e9"}));
        // An empty series id must not match everything that lacks a series: the movie x has the
        // same id and stays.
        syncWait(f->removeHistory(episode("", "x")));  // no series: only episodes with that id
        QCOMPARE(f->history().size(), 2);
        QCOMPARE(f->history()[0].kind, QStringLiteral("movie"));
    }

    void clearingKeepsDurationsAndFavourites() {
        PrefsFixture f;
        f->setListKey(kList);
        syncWait(f->saveHistory(movie("m")));
        syncWait(f->addRecentLive("1"));
        syncWait(f->saveEpisodeMark("s", "e", false, 1000, 10));
        QVERIFY(syncWait(f->rememberDuration("m", 7000)));
        syncWait(f->toggleFavorite("movie", "m"));
        syncWait(f->clearPlaybackHistory());
        QVERIFY(f->history().isEmpty());
        QVERIFY(f->recentsLive().isEmpty());
        QVERIFY(!f->episodeMark("s", "e"));
        QCOMPARE(f->realDurationMs("m"), 7000);
        QVERIFY(f->isFavorite("movie", "m"));
    }

    void lenientEntryReading() {
        PrefsFixture f;
        f->setListKey(kList);
        // A number as id becomes text, 1500.9 is cut to 1500 and not rounded, a duration given as
        // text counts as 0, and a null title as empty.
        f.putRaw("watch_history@" + kList, R"([{"kind":"movie","id":12,"pos_ms":1500.9,"dur_ms":"9","title":null}])");
        const auto e = f->history().value(0);
        QCOMPARE(e.id, QStringLiteral("12"));
        QCOMPARE(e.posMs, 1500);
        QCOMPARE(e.durMs, 0);
        QCOMPARE(e.title, QString());
        f.putRaw("watch_history@" + kList, "{");
        QVERIFY(f->history().isEmpty());
    }

    void progressAndResumable_data() {
        QTest::addColumn<qint64>("pos");
        QTest::addColumn<qint64>("dur");
        QTest::addColumn<bool>("resumable");
        QTest::addColumn<double>("progress");
        // Without a duration progress is 0 rather than a division by zero, and the mark is not
        // resumable even at 25 s.
        QTest::newRow("25 s, no duration") << qint64(25000) << qint64(0) << false << 0.0;
        QTest::newRow("25 s of 40 min") << qint64(25000) << qint64(2400000) << true << 25000.0 / 2400000;
        // Ten seconds is still too little to resume, while 25 s in the row above is enough, so the
        // lower bound lies between them or at 10 s itself.
        QTest::newRow("10 s of 40 min") << qint64(10000) << qint64(2400000) << false << 10000.0 / 2400000;
        QTest::newRow("9 s of 40 min") << qint64(9000) << qint64(2400000) << false << 9000.0 / 2400000;
        QTest::newRow("37 of 40 min") << qint64(2220000) << qint64(2400000) << false << 0.925;
        // The quotient would be 1.25; progress is capped at 1.
        QTest::newRow("past the end") << qint64(3000000) << qint64(2400000) << false << 1.0;
    }
    void progressAndResumable() {
        QFETCH(qint64, pos);
        QFETCH(qint64, dur);
        QFETCH(bool, resumable);
        QFETCH(double, progress);
        const EpisodeMark mark{pos, dur, false};
        QCOMPARE(mark.resumable(), resumable);
        QCOMPARE(mark.progress(), progress);
        QCOMPARE((WatchEntry{"movie", "m", {}, {}, {}, {}, pos, dur, 0}).progress(), progress);
    }

    void watchedFlagStays() {
        PrefsFixture f;
        f->setListKey(kList);
        syncWait(f->saveEpisodeMark("s", "e", true, 2400000, 2000000));
        // Marking as watched drops the given position: 2000000 becomes 0.
        QCOMPARE(*f->episodeMark("s", "e"), (EpisodeMark{0, 2400000, true}));
        // A later plain save, here 30 % in, moves the position but cannot take the watched flag
        // away.
        syncWait(f->saveEpisodeMark("s", "e", false, 2400000, 720000));
        QCOMPARE(*f->episodeMark("s", "e"), (EpisodeMark{720000, 2400000, true}));
        // 2200000 / 2400000 is about 92 %, so the flag is set without being asked for and the
        // position returns to 0.
        syncWait(f->saveEpisodeMark("s", "f", false, 2400000, 2200000));  // 90 % or more is finished
        QCOMPARE(*f->episodeMark("s", "f"), (EpisodeMark{0, 2400000, true}));
        syncWait(f->saveEpisodeMark("s", "g", false, 0, 5000));
        QCOMPARE(*f->episodeMark("s", "g"), (EpisodeMark{5000, 0, false}));
        const auto stored = nlohmann::ordered_json::parse(f.raw("episode_marks@" + kList)->toStdString());
        // Each episode is an array of position, duration and watched as 1 or 0. The time of the
        // last save sits beside the episodes, once per series.
        QCOMPARE(QString::fromStdString(stored["s"]["e"].dump()), QStringLiteral(R"({"e":[720000,2400000,1],"f":[0,2400000,1],"g":[5000,0,0]})"));
        QCOMPARE(stored["s"]["ts"].get<qint64>(), m_clock.nowMs());
        QCOMPARE(f.reopen().episodeMark("s", "e")->posMs, 720000);
        // Empty ids: nothing written, nothing read.
        const auto rev = f.store().revision("episode_marks@" + kList);
        syncWait(f->saveEpisodeMark("", "e", false, 1, 1));
        syncWait(f->saveEpisodeMark("s", "", false, 1, 1));
        QCOMPARE(f.store().revision("episode_marks@" + kList), rev);
        QVERIFY(!f->episodeMark("", "e"));
    }

    void marksReadLeniently_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<std::optional<EpisodeMark>>("expected");
        using M = std::optional<EpisodeMark>;
        QTest::newRow("plain") << R"({"s":{"e":{"x":[25000,60000,1]}}})" << M(EpisodeMark{25000, 60000, true});
        // Null counts as 0, 6e4 as 60000, and the element after the third is ignored.
        QTest::newRow("null and float elements") << R"({"s":{"e":{"x":[null,6e4,0,9]}}})" << M(EpisodeMark{0, 60000, false});
        QTest::newRow("watched only for 1") << R"({"s":{"e":{"x":[1,2,true]}}})" << M(EpisodeMark{1, 2, false});
        QTest::newRow("two elements") << R"({"s":{"e":{"x":[1,2]}}})" << M();
        QTest::newRow("episodes not an object") << R"({"s":{"e":[[1,2,3]]}})" << M();
        QTest::newRow("series not an object") << R"({"s":[1]})" << M();
        QTest::newRow("not json") << R"({"s":)" << M();
        QTest::newRow("an array") << R"([1,2,3])" << M();
    }
    void marksReadLeniently() {
        QFETCH(QString, stored);
        QFETCH(std::optional<EpisodeMark>, expected);
        PrefsFixture f;
        f->setListKey(kList);
        f.putRaw("episode_marks@" + kList, stored);
        QCOMPARE(f->episodeMark("s", "x"), expected);
    }

    void markLimitsDropTheOldest() {
        PrefsFixture f;
        f->setListKey(kList);
        // Runs from 0 to 2000, which is 2001 episodes against a limit of 2000 per series, so
        // episode 0 falls out.
        for (int i = 0; i <= 2000; ++i) syncWait(f->saveEpisodeMark("big", QString::number(i), false, 100000, 20000));
        QVERIFY(!f->episodeMark("big", "0"));
        QVERIFY(f->episodeMark("big", "1"));
        QVERIFY(f->episodeMark("big", "2000"));
        // Saving again makes an episode the newest.
        syncWait(f->saveEpisodeMark("big", "1", false, 100000, 30000));
        // Over the limit again. Episode 1 has just become the newest, so 2 is now the oldest and
        // is dropped.
        syncWait(f->saveEpisodeMark("big", "new", false, 100000, 30000));
        QVERIFY(f->episodeMark("big", "1"));
        QVERIFY(!f->episodeMark("big", "2"));

        // Position 1 of 1 counts as finished, but still leaves a mark for the series. Together
        // with big that makes 201 series.
        for (int i = 0; i < 200; ++i) syncWait(f->saveEpisodeMark("s" + QString::number(i), "e", false, 1, 1));
        QVERIFY(!f->episodeMark("big", "1"));  // the 201st series drops the oldest series
        QVERIFY(f->episodeMark("s0", "e"));
        const auto stored = nlohmann::ordered_json::parse(f.raw("episode_marks@" + kList)->toStdString());
        QCOMPARE(stored.size(), size_t(200));
        QCOMPARE(stored.begin().key(), std::string("s0"));
    }

    void marksKeepUnknownSeriesMembers() {
        PrefsFixture f;
        f->setListKey(kList);
        f.putRaw("episode_marks@" + kList, R"({"s":{"note":"x","e":{"a":[1,2,0]},"ts":1},"t":5})");
        syncWait(f->saveEpisodeMark("s", "b", false, 100, 10));
        // The unknown note and the existing mark stay, the new mark is appended and ts is renewed
        // in place. The top-level t is not an object and is dropped.
        QCOMPARE(*f.raw("episode_marks@" + kList),
                 QStringLiteral(R"({"s":{"note":"x","e":{"a":[1,2,0],"b":[10,100,0]},"ts":%1}})").arg(m_clock.nowMs()));
    }

    void measuredDurations() {
        PrefsFixture f;
        f->setListKey(kList);
        // Anything this short, under one second, is refused as a duration.
        QVERIFY(!syncWait(f->rememberDuration("m", 999)));
        QVERIFY(!syncWait(f->rememberDuration("", 5000)));
        QVERIFY(syncWait(f->rememberDuration("m", 5000)));
        QVERIFY(!syncWait(f->rememberDuration("m", 5999)));  // within a second of the stored one
        QVERIFY(syncWait(f->rememberDuration("m", 6000)));
        QCOMPARE(f.reopen().realDurationMs("m"), 6000);
        QCOMPARE(f->realDurationMs("other"), 0);
        QCOMPARE(*f.raw("real_durations@" + kList), QStringLiteral(R"({"movie:m":6000})"));

        for (int i = 0; i < 600; ++i) QVERIFY(syncWait(f->rememberDuration(QString::number(i), 60000)));
        QCOMPARE(f->realDurationMs("m"), 0);  // the 601st drops the oldest
        QCOMPARE(f->realDurationMs("0"), 60000);

        // Here a fraction is rounded, 1500.6 to 1501, unlike history positions. Zero, text and
        // negative numbers read as unknown, which is 0.
        f.putRaw("real_durations@" + kList, R"({"movie:a":1500.6,"movie:b":0,"movie:c":"9000","movie:d":-4})");
        QCOMPARE(f->realDurationMs("a"), 1501);
        QCOMPARE(f->realDurationMs("b"), 0);
        QCOMPARE(f->realDurationMs("c"), 0);
        QCOMPARE(f->realDurationMs("d"), 0);
    }

    void recordsFollowListAndProfile() {
        PrefsFixture f;
        f->setListKey(kList);
        syncWait(f->saveEpisodeMark("s", "e", false, 100000, 20000));
        QVERIFY(f->episodeMark("s", "e"));
        f->setListKey("ffffffffffffffff");
        QVERIFY(!f->episodeMark("s", "e"));  // the cache follows the key
        QCOMPARE(f->realDurationMs("m"), 0);
        f->setListKey(kList);
        const Profile p = syncWait(f->addProfile("P", 0, false));
        // A profile other than main adds a tilde and its id to the record name, so the same list
        // has separate marks per profile.
        syncWait(f->setProfile(p.id));
        QVERIFY(!f->episodeMark("s", "e"));
        syncWait(f->saveEpisodeMark("s", "e", false, 100000, 40000));
        QVERIFY(f.store().contains("episode_marks@" + kList + "~" + p.id));
        syncWait(f->setProfile("main"));
        // 20000 and not 40000: the save under the other profile left the main record alone.
        QCOMPARE(f->episodeMark("s", "e")->posMs, 20000);
    }

private:
    FakeClock m_clock;
};

QTEST_GUILESS_MAIN(TestWatchHistory)
#include "test_watch_history.moc"
