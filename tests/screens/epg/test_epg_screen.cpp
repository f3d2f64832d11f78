// The programme guide's rules and state, in a time zone with daylight saving
// (Lisbon: 29 March 2026 has 23 hours, 25 October 2026 has 25), on the fake
// clock: day keys and labels across the changes, the replay rules at the
// archive boundary, which stream the catch-up address is built from, and what
// loading and activating programmes does.

#include "base/clock.h"
#include "screens/epg/epg_screen_state.h"
#include "support/sync_wait.h"
#include "ui/kit/fake_dialogs.h"
#include "ui/kit/ui_strings.h"

#include <QtTest>

#include <ctime>
#include <limits>

using nlohmann::ordered_json;

namespace {
// Built in the zone that main() sets, so a span between two of these follows the clock changes:
// midnight to midnight on 29 March is 23 hours, not 24.
QDateTime local(int y, int mo, int d, int h, int mi = 0) { return QDateTime(QDate(y, mo, d), QTime(h, mi)); }

// The last argument, the start as text, stays empty here. Only catchUpStreamChoice() fills it,
// because that test checks a whole address.
EpgItem item(const QDateTime &start, const QDateTime &end, const QString &title = "P") {
    return EpgItem(title, "about " + title, start, end, {});
}

// One guide row as the fetch delivers it, before parsing: both stamps are seconds since the epoch,
// written as strings and not as numbers. The description repeats the title, so each row can be
// told from the others.
ordered_json row(const QDateTime &start, const QDateTime &end, const QString &title) {
    return {{"start_timestamp", std::to_string(start.toSecsSinceEpoch())},
            {"stop_timestamp", std::to_string(end.toSecsSinceEpoch())},
            {"title", title.toStdString()},
            {"description", ("about " + title).toStdString()}};
}

// Half-hour programmes from `from` for `count` slots.
std::vector<ordered_json> rows(const QDateTime &from, int count) {
    // The slots are laid out in elapsed seconds, so they run on without a gap or an overlap over a
    // clock change. The 23-hour day therefore holds 46 slots and an ordinary one 48. The number in
    // "Show N" is the slot's index over the whole list, not within its day, and tests use it to
    // name the exact programme.
    std::vector<ordered_json> out;
    for (int i = 0; i < count; ++i)
        out.push_back(row(from.addSecs(i * 1800), from.addSecs((i + 1) * 1800), "Show " + QString::number(i)));
    return out;
}

// The flag and the day count are set apart on purpose: a stream may have days without the flag,
// which is a case of its own in catchUpStreamChoice_data().
LiveStream stream(const QString &id, bool archive, int days) {
    LiveStream s;
    s.streamId = id;
    s.name = "Canal " + id;
    s.epgChannelId = "c" + id;
    s.archive = archive;
    s.archiveDays = days;
    return s;
}

// A channel of variants in play order (the first is `best`); its first stream
// in input order is the first given, as the build makes it.
LiveGroupPtr group(QList<LiveStream> variants) {
    // The list must not be empty, since the first variant is taken below.
    auto g = std::make_shared<LiveGroup>();
    g->key = "g|1|CANAL";
    g->name = "Canal";
    g->base = "Canal";
    for (const LiveStream &s : variants) {
        g->variants.append(std::make_shared<LiveVariant>(s, QString()));
        // The channel's flag is the OR of its variants' flags alone. A variant with archive days
        // but no flag doesn't raise it.
        g->archive = g->archive || s.archive;
    }
    g->firstVariant = g->variants.first();
    return g;
}

const LiveUrlAccount kAccount{"http://tv.example", "http://tv.example", "u", "p"};
} // namespace

using Answers = QList<std::vector<ordered_json>>;
// Lets these types be columns of test data, for addColumn() and QFETCH().
Q_DECLARE_METATYPE(Answers)
Q_DECLARE_METATYPE(QList<LiveStream>)

class TestEpgScreen : public QObject {
    Q_OBJECT
    std::unique_ptr<FakeClockGuard> m_clock;
    // Records the toasts that the state shows. It is made anew for each test, so counts start at
    // zero.
    std::unique_ptr<FakeDialogs> m_dialogs;

    // Moves only the fake wall clock. A test calls it after loading to see how the same guide
    // behaves later.
    void at(const QDateTime &t) { m_clock->clock.setWall(t.toMSecsSinceEpoch()); }

    // A state together with what it asked of its surroundings. The callbacks made in open() keep
    // this object's address, so it stays behind a unique_ptr and must not be copied or moved while
    // the state lives.
    struct Screen {
        std::unique_ptr<EpgScreenState> state;
        int fetches = 0;
        QList<PlayRequest> played;
        // Read afresh on each callback, so a test can take the client away after the guide has
        // loaded.
        bool client = true;
    };
    // A screen whose guide answers are taken in turn; an empty answer list throws.
    std::unique_ptr<Screen> open(LiveGroupPtr g, Answers answers, bool client = true) {
        auto s = std::make_unique<Screen>();
        EpgScreenEnv env;
        Screen *raw = s.get();
        // Shared, so that copies of the callback draw from one queue and an answer is handed out
        // once.
        auto queue = std::make_shared<Answers>(std::move(answers));
        s->client = client;
        env.hasClient = [raw] { return raw->client; };
        env.fullEpg = [raw, queue](QString) -> QCoro::Task<std::vector<ordered_json>> {
            // Counted before the throw, so a failed fetch counts too: one answer followed by a
            // failure gives 2.
            ++raw->fetches;
            // The lambda is a coroutine because of its co_return, so this exception is kept in the
            // task and reaches the state when it awaits the task, not when it makes the call.
            if (queue->isEmpty()) throw std::runtime_error("down");
            co_return queue->takeFirst();
        };
        // Without a client there is no account, and so nothing to build a catch-up address from.
        env.account = [raw]() -> std::optional<LiveUrlAccount> {
            return raw->client ? std::optional<LiveUrlAccount>(kAccount) : std::nullopt;
        };
        // Nothing is played. The request is kept for the test to read, and the item passed with it
        // is ignored.
        env.play = [raw](const PlayRequest &r, QQuickItem *) { raw->played.append(r); };
        s->state = std::make_unique<EpgScreenState>(std::move(g), std::move(env));
        s->state->start();
        const EpgScreenState *st = s->state.get();
        // Loading goes on in the event loop, so it is turned here until the state is done. The
        // limit of 5 seconds is real time, which the fake clock doesn't move. When it runs out the
        // screen is returned still loading, which is why tests check loading() first.
        QElapsedTimer t;
        t.start();
        while (st->loading() && t.elapsed() < 5000) QCoreApplication::processEvents();
        return s;
    }

private slots:
    void init() {
        // Monday 30 March 2026, 10:00, the morning after the spring change, so "yesterday" is the
        // short day. Tests that name their own `now` for the loaded screen use this same moment.
        m_clock = std::make_unique<FakeClockGuard>(local(2026, 3, 30, 10, 0).toMSecsSinceEpoch());
        m_dialogs = std::make_unique<FakeDialogs>();
        // The labels and toasts are compared as English text.
        Strings::setLang("en");
    }
    // Taken down in the reverse order of init().
    void cleanup() {
        m_dialogs.reset();
        m_clock.reset();
    }

    // Checks the ground the other tests stand on. If the zone set in main() didn't take effect,
    // this fails by name instead of leaving odd day counts elsewhere.
    void zoneHasTheChanges() {
        QCOMPARE(local(2026, 3, 29, 0).secsTo(local(2026, 3, 30, 0)), 23 * 3600);
        QCOMPARE(local(2026, 10, 25, 0).secsTo(local(2026, 10, 26, 0)), 25 * 3600);
    }

    void dayLabels_data() {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("label");
        const QDateTime afterSpring = local(2026, 3, 30, 10, 0);
        // The case that tells dates from durations: the two midnights are 82800 seconds apart, and
        // whole division by 86400 would give 0 days, hence "Today".
        QTest::newRow("the day of 23 hours is yesterday") << afterSpring << local(2026, 3, 29, 12, 0) << "Yesterday";
        QTest::newRow("its first minute too") << afterSpring << local(2026, 3, 29, 0, 0) << "Yesterday";
        QTest::newRow("today just after midnight") << afterSpring << local(2026, 3, 30, 0, 1) << "Today";
        QTest::newRow("the day before yesterday by name") << afterSpring << local(2026, 3, 28, 23, 59) << "Saturday";
        // There is no word for tomorrow: days other than today and yesterday go by their weekday.
        QTest::newRow("tomorrow by name") << afterSpring << local(2026, 3, 31, 1, 0) << "Tuesday";
        // Here the time lies before `now` on the short day itself, and the date alone makes it
        // today.
        QTest::newRow("later today after the hour is gone")
            << local(2026, 3, 29, 23, 30) << local(2026, 3, 29, 3, 0) << "Today";
        const QDateTime afterAutumn = local(2026, 10, 26, 0, 30);
        // Only an hour and a half before `now`, yet yesterday, since midnight lies between them.
        QTest::newRow("the day of 25 hours is yesterday") << afterAutumn << local(2026, 10, 25, 23, 0) << "Yesterday";
        // The two midnights are 49 hours apart, but the dates differ by two, so the weekday is
        // due.
        QTest::newRow("two days back over 49 hours") << afterAutumn << local(2026, 10, 24, 0, 0) << "Saturday";
    }
    void dayLabels() {
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, time);
        QFETCH(QString, label);
        QCOMPARE(EpgRules::dayLabel(time, now), label);
    }

    void daysFollowTheLocalDate() {
        // Every hour from 28 March 22:00 over the spring change to 30 March 01:00.
        QList<EpgItem> items;
        // Makes 26 items: 22:00 and 23:00 on the 28th, 23 on the 29th and midnight on the 30th.
        // Adding 3600 seconds to 00:00 on the 29th gives 02:00, as the clock skips 01:00.
        QDateTime t = local(2026, 3, 28, 22, 0);
        while (t < local(2026, 3, 30, 1, 0)) {
            items << item(t, t.addSecs(3600));
            t = t.addSecs(3600);
        }
        const QList<EpgDay> days = EpgRules::days(items);
        QCOMPARE(days.size(), 3);
        // Keys carry no leading zeros in month or day. Code that looks up a day by key must write
        // it the same way.
        QCOMPARE(days[0].key, QString("2026-3-28"));
        QCOMPARE(days[1].key, QString("2026-3-29"));
        QCOMPARE(days[2].key, QString("2026-3-30"));
        QCOMPARE(days[0].items.size(), 2);
        QCOMPARE(days[1].items.size(), 23);  // the hour that never was is missing
        QCOMPARE(days[2].items.size(), 1);
        // A day's date is its local midnight, not the start of its first programme.
        QCOMPARE(days[1].date, local(2026, 3, 29, 0, 0));
        QCOMPARE(EpgRules::ddmm(days[1].date), QString("29/03"));
        QCOMPARE(EpgRules::dayKey(local(2026, 1, 5, 3)), QString("2026-1-5"));
    }

    void replayRules_data() {
        QTest::addColumn<bool>("archive");
        QTest::addColumn<int>("days");
        QTest::addColumn<qint64>("startAgoSecs");
        QTest::addColumn<qint64>("lengthSecs");
        QTest::addColumn<bool>("replayable");
        // A day here is 86400 elapsed seconds, not a calendar day. Seven of them before 30 March
        // 10:00 is 23 March 09:00, because the spring change lies between. The row of 7 days less
        // 60 seconds starts at 09:01 and must still be replayable, which a limit of seven calendar
        // days, at 10:00, would refuse.
        const qint64 day = 86400;
        QTest::newRow("6 days 23 hours ago") << true << 7 << 7 * day - 3600 << qint64(1800) << true;
        // The limit itself is outside: a start must be less than the archive's length ago.
        QTest::newRow("exactly 7 days ago") << true << 7 << 7 * day << qint64(1800) << false;
        QTest::newRow("no archive days count 7") << true << 0 << 7 * day - 60 << qint64(1800) << true;
        QTest::newRow("no archive days, 7 days ago") << true << 0 << 7 * day << qint64(1800) << false;
        QTest::newRow("3 days of archive") << true << 3 << 3 * day - 1 << qint64(1800) << true;
        QTest::newRow("past 3 days of archive") << true << 3 << 3 * day << qint64(1800) << false;
        // A programme that ends at `now` has ended. One second longer, in the next row, and it
        // counts as still on.
        QTest::newRow("ends right now") << true << 7 << qint64(1800) << qint64(1800) << true;
        QTest::newRow("still on") << true << 7 << qint64(1800) << qint64(1801) << false;
        QTest::newRow("channel without archive") << false << 7 << qint64(7200) << qint64(1800) << false;
        // 59 seconds hold no whole minute, and the address gives its duration in minutes.
        QTest::newRow("shorter than a minute") << true << 7 << qint64(7200) << qint64(59) << false;
    }
    void replayRules() {
        QFETCH(bool, archive);
        QFETCH(int, days);
        QFETCH(qint64, startAgoSecs);
        QFETCH(qint64, lengthSecs);
        QFETCH(bool, replayable);
        const QDateTime now = local(2026, 3, 30, 10, 0);
        const LiveGroupPtr g = group({stream("1", archive, days)});
        // Start and end are both counted from `now` in seconds, so a row can sit one second to
        // either side of a limit.
        const QDateTime start = now.addSecs(-startAgoSecs);
        QCOMPARE(EpgRules::canReplay(*g, item(start, start.addSecs(lengthSecs)), now), replayable);
    }

    // A programme years long does not fit the address's duration: no replay,
    // instead of a wrapped duration.
    void farApartStampsAreNotReplayed() {
        // With the largest possible number of archive days the age of the programme is no ground
        // for refusal, which leaves its length.
        const LiveGroupPtr g = group({stream("1", true, std::numeric_limits<int>::max())});
        const QDateTime now = QDateTime::currentDateTime();
        // Longer than 2^31 minutes and ended: only made by hand, as parsed guides start in year 1 at the earliest.
        const EpgItem huge = item(QDateTime(QDate(-5000, 1, 1), QTime(0, 0), Qt::UTC), now.addSecs(-60));
        // From the year -5000 to today is about 3.7 billion minutes, above the int limit of
        // 2147483647. minutes() itself must hold such a value without wrapping for the range check
        // to work.
        QVERIFY(huge.minutes() > std::numeric_limits<int>::max());
        QVERIFY(!EpgRules::lengthInRange(huge));
        QVERIFY(!EpgRules::canReplay(*g, huge, now));
        // The request is refused as well, so a caller that skips canReplay() still gets no
        // address.
        QVERIFY(!EpgRules::replayRequest(*g, huge, kAccount, now));
    }

    void catchUpStreamChoice_data() {
        QTest::addColumn<QList<LiveStream>>("variants");
        QTest::addColumn<QString>("streamId");  // empty: not replayable
        QTest::newRow("best has the archive") << QList<LiveStream>{stream("1", true, 7), stream("2", true, 7)} << "1";
        QTest::newRow("best has none, the next one has")
            << QList<LiveStream>{stream("1", false, 0), stream("2", false, 0), stream("3", true, 5)} << "3";
        // Days above zero are enough for a variant, so stream 2 is taken although stream 3 has the
        // flag: play order decides among those that qualify.
        QTest::newRow("archive days without the flag count")
            << QList<LiveStream>{stream("1", false, 0), stream("2", false, 4), stream("3", true, 7)} << "2";
        QTest::newRow("no variant has one") << QList<LiveStream>{stream("1", false, 0)} << "";
    }
    void catchUpStreamChoice() {
        QFETCH(QList<LiveStream>, variants);
        QFETCH(QString, streamId);
        const LiveGroupPtr g = group(variants);
        // group() would leave this false in the last row. Setting it makes the refusal there come
        // from the choice of variant and not from the channel's flag.
        g->archive = true;  // the channel says it has one
        const QDateTime now = local(2026, 3, 30, 10, 0);
        const EpgItem past("News", {}, local(2026, 3, 29, 20, 0), local(2026, 3, 29, 20, 45), "2026-03-29 20:00:00");
        const auto r = EpgRules::replayRequest(*g, past, kAccount, now);
        // An empty id in the data stands for no request at all, and the remaining checks need one.
        QCOMPARE(bool(r), !streamId.isEmpty());
        if (!r) return;
        // The start 2026-03-29 20:00 is written as 2026-03-29:20-00, and 20:00 to 20:45 gives the
        // duration 45. The stream is the chosen variant's, not always the first one's.
        QCOMPARE(r->url(), "http://tv.example/streaming/timeshift.php?username=u&password=p&stream=" + streamId +
                               "&start=2026-03-29:20-00&duration=45");
        QCOMPARE(r->kind(), QString("catchup"));
        QVERIFY(r->id().isEmpty());
        QCOMPARE(r->title(), QString("News"));
        // The day in the subtitle is relative to the `now` passed in, by the same naming as the
        // day labels.
        QCOMPARE(r->subtitle(), QString("Canal · Yesterday 8:00 PM"));
        // A replay starts from its beginning and asks nothing about resuming.
        QCOMPARE(r->posMs(), qint64(0));
        QVERIFY(!r->ask());
    }

    void opensOnTodayWithTheLiveRowThird() {
        // From two days back to tomorrow, the programme on now is 20 of today.
        const QDateTime from = local(2026, 3, 28, 0, 0);
        // The counts are the half-hours of 28, 29, 30 and 31 March. The second is 46 because of
        // the missing hour. With 48 there, the list would run an hour into 1 April and make a
        // fifth day.
        auto s = open(group({stream("1", true, 7)}), {rows(from, 48 + 46 + 48 + 48)});
        EpgScreenState &st = *s->state;
        QVERIFY(!st.loading());
        QCOMPARE(st.days().size(), 4);
        QCOMPARE(st.day(), 2);
        // 10:00 is 20 half-hours after midnight. The index counts within the selected day, whereas
        // the title below counts over the list: 48 + 46 + 20 = 114.
        QCOMPARE(st.liveIndex(), 20);
        QCOMPARE(st.focusRow(), 20);
        // Two rows are left above the live one: (20 - 2) rows of 92 each, 1656 in all.
        QCOMPARE(st.scrollFor(2), qreal(18 * 92));
        QCOMPARE(st.programmes()->count(), 48);
        QCOMPARE(st.detail().value("title").toString(), QString("Show 114"));
        const QVariantList days = st.dayList();
        QCOMPARE(days[0].toMap().value("label").toString(), QString("Saturday"));
        QCOMPARE(days[1].toMap().value("label").toString(), QString("Yesterday"));
        QCOMPARE(days[2].toMap().value("label").toString(), QString("Today"));
        QCOMPARE(days[3].toMap().value("label").toString(), QString("Tuesday"));
        QCOMPARE(st.kicker(), QString("TV guide · rewatch up to 7 days"));

        // Another day: no selection, its list from the top, the first row focused.
        st.focusProgramme(3);
        // Focus moves the detail along without opening anything: today begins at 48 + 46 = 94, and
        // row 3 of it is 97.
        QCOMPARE(st.detail().value("title").toString(), QString("Show 97"));
        st.selectDay(1);
        QCOMPARE(st.programmes()->count(), 46);
        // -1 means that the selected day has no programme on now.
        QCOMPARE(st.liveIndex(), -1);
        QCOMPARE(st.focusRow(), 0);
        QCOMPARE(st.scrollFor(1), qreal(0));
        QCOMPARE(st.detail().value("title").toString(), QString("Show 48"));
        QVERIFY(st.detail().value("replayable").toBool());
        // The last day to watch is the start plus the archive's 7 days: 29 March becomes 5 April.
        QCOMPARE(st.detail().value("until").toString(), QString("Available to rewatch until 05/04"));
        // The kept offset of a day comes back; dispose lets them all go.
        st.keepScroll(2, 500);
        // A kept offset wins over the one worked out from the live row, which was 1656 for this
        // day.
        QCOMPARE(st.scrollFor(2), qreal(500));
        st.dispose();
        QVERIFY(st.scrolls().isEmpty());
    }

    void loading_data() {
        QTest::addColumn<Answers>("answers");
        QTest::addColumn<bool>("client");
        QTest::addColumn<int>("fetches");
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("day");
        const QDateTime now = local(2026, 3, 30, 10, 0);
        // 10:00 to 12:00 two days ago, so nothing in it is on or to come. That is what makes the
        // state ask a second time.
        const auto ended = rows(now.addDays(-2), 4);
        // 09:00 to 11:00 today, which includes a programme on now.
        const auto current = rows(now.addSecs(-3600), 4);
        QTest::newRow("all ended: asked again, the second answer taken")
            << Answers{ended, current} << true << 2 << 4 << 0;
        QTest::newRow("all ended twice: shown as it comes")
            << Answers{ended, ended} << true << 2 << 4 << 0;
        QTest::newRow("all ended, the second fetch fails: the first stands")
            << Answers{ended} << true << 2 << 4 << 0;
        // A failed first fetch isn't repeated. The second request is for a guide that came but is
        // over.
        QTest::newRow("the fetch fails: no guide") << Answers{} << true << 1 << 0 << 0;
        // An answer is waiting in the queue, and the count of 0 shows that it is never asked for.
        QTest::newRow("no client: nothing asked") << Answers{current} << false << 0 << 0 << 0;
        // Programmes still to come don't count as ended, so one fetch is enough, and without a
        // today the selection falls to index 0.
        QTest::newRow("nothing today: the first day")
            << Answers{rows(now.addDays(1), 3) } << true << 1 << 3 << 0;
        // Neither a bare string nor an object without fields makes a programme. The empty result
        // is not taken for a guide that has ended, so there is one fetch.
        QTest::newRow("unreadable rows are no guide")
            << Answers{{ordered_json("x"), ordered_json::object()}} << true << 1 << 0 << 0;
    }
    void loading() {
        QFETCH(Answers, answers);
        QFETCH(bool, client);
        QFETCH(int, fetches);
        QFETCH(int, items);
        QFETCH(int, day);
        auto s = open(group({stream("1", true, 7)}), answers, client);
        QVERIFY(!s->state->loading());
        QCOMPARE(s->fetches, fetches);
        QCOMPARE(int(s->state->items()->size()), items);
        // Empty follows from the items alone: a failed fetch, no client and unreadable rows all
        // look the same here.
        QCOMPARE(s->state->empty(), items == 0);
        QCOMPARE(s->state->day(), day);
    }

    void activatingProgrammes() {
        // The first slot starts 80 minutes before now, at 08:40. The slots then begin at 08:40,
        // 09:10, 09:40 and 10:10, which puts 10:00 inside index 2.
        const QDateTime now = local(2026, 3, 30, 10, 0);
        // Today: two ended, the one on now, one to come.
        auto s = open(group({stream("1", true, 7)}), {rows(now.addSecs(-3 * 1800 + 600), 4)});
        EpgScreenState &st = *s->state;
        QSignalSpy pops(&st, &EpgScreenState::popRequested);
        QCOMPARE(st.liveIndex(), 2);

        // Opening the programme on now only asks to leave the guide. It plays nothing itself.
        st.open(2);
        QCOMPARE(pops.count(), 1);
        // A programme to come gives a toast and neither plays nor leaves.
        st.open(3);
        QCOMPARE(m_dialogs->toasts.size(), 1);
        QCOMPARE(m_dialogs->toasts.last().first, QString("Not started yet"));
        // An ended one goes to the player, and the count of pops stays at 1: a replay doesn't
        // close the guide.
        st.open(0);
        QCOMPARE(s->played.size(), 1);
        QCOMPARE(s->played.first().title(), QString("Show 0"));
        QVERIFY(s->played.first().url().contains("&stream=1&"));
        QCOMPARE(pops.count(), 1);

        // Past the archive on a later day: sorry.
        at(now.addDays(8));
        // Whether it can be replayed is judged at the press, not when the guide loaded: this one
        // began at 09:10 on 30 March, within the 7 days then and outside them now.
        st.open(1);
        QCOMPARE(s->played.size(), 1);
        QCOMPARE(m_dialogs->toasts.last(), qMakePair(QString("Sorry"), QString("This programme is not available to rewatch.")));
    }

    void replayWithoutAClientIsSorry() {
        const QDateTime now = local(2026, 3, 30, 10, 0);
        auto s = open(group({stream("1", true, 7)}), {rows(now.addSecs(-7200), 8)});
        // The row was marked replayable while the client was there, so the refusal below can come
        // only from the account asked for at the press.
        QVERIFY(s->state->programmes()->data(s->state->programmes()->index(0), EpgProgrammeModel::ReplayableRole).toBool());
        // The list closed after the guide came.
        s->client = false;
        s->state->open(0);
        QVERIFY(s->played.isEmpty());
        QCOMPARE(m_dialogs->toasts.last().first, QString("Sorry"));
    }
};

// Written out in place of QTEST_MAIN, because the zone must be set before the application object
// exists.
int main(int argc, char **argv) {
    // Before anything reads the zone.
    qputenv("TZ", "Europe/Lisbon");
    // Makes the C library read TZ again, so that local times follow the new zone.
    tzset();
    QGuiApplication app(argc, argv);
    TestEpgScreen test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_epg_screen.moc"
