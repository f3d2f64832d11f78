// The live screen's state on the fake engine and the fake clock: the tuning
// machine as scenario tables (plans, open time-out, stall reopen then next,
// the cap, the background retry and its reset, form saving, 409, the error
// grace, late replies after a pause), the lists, the guide queue and the keys.

#include "base/app_log.h"
#include "base/clock.h"
#include "base/kv_store.h"
#include "platform/channel_registry.h"
#include "platform/scripted_host.h"
#include "player/display_policy.h"
#include "player/fake_engine.h"
#include "player/method_channel.h"
#include "prefs/app_prefs.h"
#include "provider/stream_status.h"
#include "screens/live/live_screen_state.h"
#include "player/android_media_player.h"
#include "player/samsung_player.h"
#include "player/tizen_samsung_transport.h"
#include "player/view/player_video.h"
#include "support/back_end_rig.h"
#include "support/sync_wait.h"
#include "ui/kit/fake_dialogs.h"
#include "ui/kit/tv_keys.h"
#include "ui/kit/ui_strings.h"

#include <QSignalSpy>
#include <QtTest>

namespace {
class FakeFactory {
public:
    FakeFactory() : m_saved(newPlayer()) {
        newPlayer() = [this] {
            auto fp = makeFakePlayer(QStringLiteral("p%1").arg(engines.size()));
            engines << fp.engine;
            return fp.player;
        };
    }
    ~FakeFactory() { newPlayer() = m_saved; }
    QList<FakeEngine *> engines;

private:
    PlayerFactory m_saved;
};

LiveStream stream(const QString &id, const QString &name, const QString &cat, const QString &num = {},
                  const QString &epg = QStringLiteral("e")) {
    LiveStream s;
    s.streamId = id;
    s.name = name;
    s.categoryId = cat;
    s.num = num;
    s.epgChannelId = epg;
    return s;
}

using Rows = std::vector<nlohmann::ordered_json>;

nlohmann::ordered_json row(const QString &title, qint64 startSecs, qint64 endSecs) {
    nlohmann::ordered_json r;
    r["title"] = title.toStdString();
    r["start_timestamp"] = std::to_string(startSecs);
    r["stop_timestamp"] = std::to_string(endSecs);
    return r;
}

struct Rig {
    FakeClockGuard clock;
    FakeFactory factory;
    std::unique_ptr<AppPrefs> prefs = std::make_unique<AppPrefs>(KvStore::inMemory());
    AppLog log;
    std::shared_ptr<Catalog> catalog = std::make_shared<Catalog>();
    LiveBuildPtr build;
    bool account = true;
    std::optional<bool> online;
    std::shared_ptr<Latch> onlineHold;
    bool unlocked = false;
    bool pinAnswer = false;
    int pinAsks = 0;
    StreamStatusCheck savedCheck = checkStreamStatus;
    int statusCode = 0;
    QString statusBody;
    std::shared_ptr<Latch> statusHold;
    int statusCalls = 0;
    // Guide: the ids asked in order; replies by id (absent: empty), failing ids.
    QStringList epgAsked;
    QHash<QString, QList<Rows>> epgReplies;
    QSet<QString> epgFailing;
    bool epgHold = false;
    QList<std::shared_ptr<Latch>> epgHolds;
    std::unique_ptr<LiveScreenState> s;
    QStringList toasts;
    QList<int> focusedRows;
    QStringList focusedChips;
    int notifies = 0;

    Rig() {
        prefs->setListKey(QStringLiteral("L"));
        Strings::setLang(QStringLiteral("en"));
        TvKeys::setModoControle(true);
        checkStreamStatus = [this](QString, QNetworkAccessManager *, qint64) -> QCoro::Task<StreamStatus> {
            return status();
        };
    }
    ~Rig() {
        s.reset();
        checkStreamStatus = savedCheck;
        settle();
    }
    QCoro::Task<StreamStatus> status() {
        ++statusCalls;
        auto hold = statusHold;
        if (hold) co_await *hold;
        co_return StreamStatus{statusCode, statusBody};
    }
    QCoro::Task<std::optional<bool>> probe() {
        auto hold = onlineHold;
        if (hold) co_await *hold;
        co_return online;
    }
    QCoro::Task<Rows> epg(QString id) {
        epgAsked << id;
        if (epgHold) {
            auto l = std::make_shared<Latch>();
            epgHolds << l;
            co_await *l;
        }
        if (epgFailing.contains(id)) throw std::runtime_error("HTTP 500");
        QList<Rows> &queue = epgReplies[id];
        if (queue.isEmpty()) co_return Rows{};
        co_return queue.size() > 1 ? queue.takeFirst() : queue.first();
    }

    void setCatalog(const std::vector<LiveStream> &streams, const std::vector<Category> &cats) {
        catalog->set(CatalogPart::liveCats, std::make_shared<const std::vector<Category>>(cats));
        catalog->set(CatalogPart::live, std::make_shared<const std::vector<LiveStream>>(streams));
        QStringList tags{QStringLiteral("FHD"), QStringLiteral("HD"), QStringLiteral("SD"), QStringLiteral("4K")};
        LiveGroups::sortByLength(tags);
        build = std::make_shared<const LiveBuild>(LiveGroups::build(streams, tags, true));
    }
    // One category "1" with channels "Canal 1".."Canal n", numbered 1..n.
    void simple(int n) {
        std::vector<LiveStream> streams;
        for (int i = 1; i <= n; ++i)
            streams.push_back(stream(QString::number(i), QStringLiteral("Canal %1").arg(i), QStringLiteral("1"),
                                     QString::number(i)));
        setCatalog(streams, {{QStringLiteral("1"), QStringLiteral("News")}});
    }

    LiveScreenState &make(std::optional<QString> groupKey = std::nullopt, bool setUp = true) {
        LiveScreenEnv env;
        env.prefs = prefs.get();
        env.log = &log;
        env.catalog = [this] { return catalog; };
        env.build = [this] { return build; };
        env.account = [this]() -> std::optional<LiveUrlAccount> {
            if (!account) return std::nullopt;
            return LiveUrlAccount{QStringLiteral("http://srv.test"), QStringLiteral("http://srv.test"),
                                  QStringLiteral("u"), QStringLiteral("p")};
        };
        env.shortEpg = [this](QString id, int) { return epg(id); };
        env.adultUnlocked = [this] { return unlocked; };
        env.askPin = [this]() -> QCoro::Task<bool> {
            ++pinAsks;
            if (pinAnswer) unlocked = true;
            co_return pinAnswer;
        };
        env.online = [this] { return probe(); };
        env.notify = [this] { ++notifies; };
        env.followApplication = false;
        s = std::make_unique<LiveScreenState>(groupKey, std::move(env));
        QObject::connect(s.get(), &LiveScreenState::toastRequested, [this](const QString &t, const QString &) { toasts << t; });
        QObject::connect(s.get(), &LiveScreenState::focusRowRequested, [this](int i, int) { focusedRows << i; });
        QObject::connect(s.get(), &LiveScreenState::focusChipRequested, [this](const QString &k) { focusedChips << k; });
        if (setUp) s->setUp();
        settle();
        return *s;
    }
    FakeEngine *engine() const { return factory.engines.isEmpty() ? nullptr : factory.engines.last(); }
    QStringList loads() const {
        QStringList out;
        if (!engine()) return out;
        for (const QString &c : engine()->calls)
            if (c.startsWith(QLatin1String("command loadfile "))) out << c.section(QLatin1Char(' '), 2, 2);
        return out;
    }
    void settle() {
        for (int i = 0; i < 4; ++i) {
            QCoreApplication::processEvents();
            clock.clock.flushFrames();
        }
    }
    // Moves time in one-second steps so that each flow settles in between.
    void run(qint64 ms) {
        while (ms > 0) {
            const qint64 step = std::min<qint64>(ms, 1000);
            clock.clock.advance(step);
            settle();
            ms -= step;
        }
    }
    PlayerStream *events() const { return s->player()->stream(); }
    void start() {
        static qint64 pos = 1000;
        events()->pushPosition(pos += 1000);
        settle();
    }
    QStringList kinds() const {
        QStringList out;
        for (const LiveCandidate &c : s->candidates())
            out << c.kind + QLatin1Char(':') + c.url.section(QLatin1Char('/'), -1).section(QLatin1Char('.'), 0, 0);
        return out;
    }
    bool logged(const QString &part) const {
        for (const AppLogEvent &e : log.events())
            if (e.msg.contains(part)) return true;
        return false;
    }
};
} // namespace

class TestLiveScreen : public QObject {
    Q_OBJECT
private slots:
    void plans_data();
    void plans();
    void openTimeoutStepsThroughCandidates();
    void stallReopensThenMovesOn();
    void capEndsAStreak();
    void stablePlayEndsTheStreakAndSavesTheForm();
    void backgroundRetrySchedule();
    void refusalShowsTheNotice();
    void errorGraceOnTheDesktop();
    void oldPositionsAreNoStart();
    void backEnds_data();
    void backEnds();
    void backEndViews_data();
    void androidPictureChecks();
    void backEndViews();
    void lateRepliesAfterPauseAreInert();
    void coverStopsAndPopResumes();
    void openInitial();
    void lists();
    void adultChips();
    void focusDebounces();
    void guideQueue();
    void guideBackoffAndStale();
    void zapping();
    void numberEntry_data();
    void numberEntry();
    void osdSelectionAndFamilies();
    void resolutionChoice();
    void externalPlayerOnError();
    void fullScreenClaim();
    void backRules();
    void listKeys();
};

void TestLiveScreen::plans_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("remembered");
    QTest::addColumn<QStringList>("expected");
    const QStringList autoRootTs{"root_ts:11",   "root_ts:12",   "live_m3u8:11", "root_m3u8:11",
                                 "live_ts:11",   "live_none:11", "root_none:11", "live_m3u8:12",
                                 "root_m3u8:12", "live_ts:12",   "live_none:12", "root_none:12"};
    QTest::newRow("auto, root_ts remembered") << "auto" << "root_ts" << autoRootTs;
    QTest::newRow("hls") << "hls" << "" << QStringList{"live_m3u8:11", "live_m3u8:12", "root_m3u8:11", "root_m3u8:12"};
    QTest::newRow("ts ignores a remembered hls form")
        << "ts" << "live_m3u8"
        << QStringList{"live_ts:11", "live_ts:12", "root_ts:11", "live_none:11", "root_none:11",
                       "root_ts:12", "live_none:12", "root_none:12"};
}

void TestLiveScreen::plans() {
    QFETCH(QString, format);
    QFETCH(QString, remembered);
    QFETCH(QStringList, expected);
    Rig r;
    // HD plays before FHD.
    r.setCatalog({stream("12", "Canal FHD", "1", "5"), stream("11", "Canal HD", "1", "5")}, {{"1", "News"}});
    syncWait(r.prefs->setStreamFormat(StreamFormatX::parse(format)));
    if (!remembered.isEmpty()) {
        LiveUrlMemory m = r.prefs->liveForm();
        m.remember(QStringLiteral("http://srv.test"), remembered);
        syncWait(r.prefs->saveLiveForm(m));
    }
    r.make();
    QCOMPARE(r.kinds(), expected);
    QCOMPARE(r.loads().size(), 1);
    QVERIFY(r.loads().first().endsWith(expected.first().section(':', 1) +
                                       (expected.first().contains("m3u8") ? ".m3u8" : expected.first().contains("_ts") ? ".ts" : "")));
}

void TestLiveScreen::openTimeoutStepsThroughCandidates() {
    Rig r;
    r.simple(1);
    auto &s = r.make();
    QCOMPARE(s.candidates().size(), 6);
    for (int i = 1; i < 5; ++i) {
        r.run(LiveScreenState::kOpenTimeoutMs);
        QCOMPARE(s.candidateIndex(), i);
        QCOMPARE(r.loads().size(), i + 1);
    }
    QVERIFY(!s.error());
    // Five time-outs make 60 s: the cap has fired, the sixth form is not tried.
    r.run(LiveScreenState::kOpenTimeoutMs);
    QCOMPARE(r.loads().size(), 5);
    QVERIFY(s.capExpired());
    QVERIFY(s.error());
    QVERIFY(s.failedTune());
    QVERIFY(r.logged("play_error unknown (open)"));
    // The refusal probe was asked once for the whole tune.
    QCOMPARE(r.statusCalls, 1);
    QVERIFY(s.retry().pending());
}

void TestLiveScreen::stallReopensThenMovesOn() {
    Rig r;
    r.simple(1);
    auto &s = r.make();
    const QString first = r.loads().last();
    r.start();
    QVERIFY(s.playing());
    r.events()->pushBuffering(true);
    r.run(LiveScreenState::kStallMs);
    // The first stall opens the same address again.
    QCOMPARE(s.candidateIndex(), 0);
    QCOMPARE(r.loads().size(), 2);
    QCOMPARE(r.loads().last(), first);
    QVERIFY(s.streak());
    QCOMPARE(s.stage().value("reconnect").toString(), QStringLiteral("Reconnecting… (attempt 1)"));
    QVERIFY(r.logged("live_reconnect why=stall min=0 n=1 fmt=hls"));
    r.events()->pushBuffering(false);
    r.start();
    r.events()->pushBuffering(true);
    r.run(LiveScreenState::kStallMs);
    // The second moves on.
    QCOMPARE(s.candidateIndex(), 1);
    QCOMPARE(r.loads().size(), 3);
    // An end of stream while playing reconnects too.
    r.events()->pushBuffering(false);
    r.start();
    r.events()->pushCompleted(true);
    r.settle();
    QVERIFY(r.logged("why=eof"));
    QCOMPARE(r.loads().size(), 4);
}

void TestLiveScreen::capEndsAStreak() {
    Rig r;
    r.simple(1);
    auto &s = r.make();
    r.start();
    // Stall, start, stall ... without 60 s of stable play between.
    int stalls = 0;
    while (!s.error() && stalls < 10) {
        r.events()->pushBuffering(true);
        r.run(LiveScreenState::kStallMs);
        ++stalls;
        r.events()->pushBuffering(false);
        r.start();
    }
    QVERIFY(s.error());
    QVERIFY(r.logged("(stall)"));
    // First reconnect at 20 s arms the cap; stalls come every 20 s; the one after 80 s fails.
    QCOMPARE(stalls, 4);
}

void TestLiveScreen::stablePlayEndsTheStreakAndSavesTheForm() {
    Rig r;
    r.simple(1);
    auto &s = r.make();
    r.run(LiveScreenState::kOpenTimeoutMs);  // live_m3u8 times out, root_m3u8 opens
    QCOMPARE(s.candidateIndex(), 1);
    r.start();
    r.events()->pushBuffering(true);
    r.run(LiveScreenState::kStallMs);
    r.events()->pushBuffering(false);
    r.start();
    QVERIFY(s.streak());
    r.run(LiveScreenState::kStableMs);
    QVERIFY(!s.streak());
    QCOMPARE(s.attempts(), 0);
    QCOMPARE(r.prefs->liveForm().remembered(QStringLiteral("http://srv.test")), QStringLiteral("root_m3u8"));
    // The next tune starts with the remembered form.
    s.play(s.list().first());
    r.settle();
    QCOMPARE(s.candidates().first().kind, QStringLiteral("root_m3u8"));
    // A stall after stable play reconnects again (the streak starts over).
    r.start();
    r.events()->pushBuffering(true);
    r.run(LiveScreenState::kStallMs);
    QVERIFY(s.streak());
    QVERIFY(!s.error());
}

void TestLiveScreen::backgroundRetrySchedule() {
    Rig r;
    r.setCatalog({stream("11", "Canal HD", "1", "5"), stream("12", "Canal SD", "1", "5")}, {{"1", "News"}});
    syncWait(r.prefs->setStreamFormat(StreamFormat::Hls));
    auto &s = r.make();
    QCOMPARE(s.candidates().size(), 4);
    r.run(LiveScreenState::kOpenTimeoutMs);
    r.start();  // candidate 1 worked
    QCOMPARE(s.workingIndex(), 1);
    r.events()->pushBuffering(true);
    r.run(LiveScreenState::kStallMs);   // reopen 1
    r.run(LiveScreenState::kOpenTimeoutMs);  // 2
    r.run(LiveScreenState::kOpenTimeoutMs);  // 3
    r.run(LiveScreenState::kOpenTimeoutMs);  // fails
    QVERIFY(s.error());
    const int loads = r.loads().size();
    // 15 s later the working candidate is reopened, once, under the error view.
    r.run(15000);
    QCOMPARE(r.loads().size(), loads + 1);
    QCOMPARE(s.candidateIndex(), 1);
    QVERIFY(s.transportReopen());
    QVERIFY(s.error());
    r.run(LiveScreenState::kOpenTimeoutMs);  // fails without stepping on
    QCOMPARE(r.loads().size(), loads + 1);
    QVERIFY(s.error());
    r.run(29000);
    QCOMPARE(r.loads().size(), loads + 1);
    r.run(1000);  // 30 s
    QCOMPARE(r.loads().size(), loads + 2);
    r.run(LiveScreenState::kOpenTimeoutMs);
    r.run(60000);
    QCOMPARE(r.loads().size(), loads + 3);
    // It starts: the error clears; stable play resets the schedule.
    r.start();
    QVERIFY(!s.error());
    QVERIFY(s.playing());
    QVERIFY(s.retry().attempt() > 0);
    r.run(LiveScreenState::kStableMs);
    QCOMPARE(s.retry().attempt(), 0);
    // OK in full screen with the error shown starts over at the first candidate.
    r.events()->pushBuffering(true);
    for (int i = 0; i < 6 && !s.error(); ++i) r.run(LiveScreenState::kOpenTimeoutMs);
    QVERIFY(s.error());
    s.enterFull();
    QVERIFY(s.onKey(Qt::Key_Return));
    r.settle();
    QVERIFY(!s.error());
    QCOMPARE(s.candidateIndex(), 0);
}

void TestLiveScreen::refusalShowsTheNotice() {
    struct Case {
        const char *body;
        QString shown;
    };
    const QList<Case> cases{{R"({"message":"Match starts at 20:00"})", "Match starts at 20:00"},
                            {"<html>busy</html>", "This game has not started yet."}};
    for (const Case &c : cases) {
        Rig r;
        r.simple(1);
        r.statusCode = 409;
        r.statusBody = QString::fromUtf8(c.body);
        auto &s = r.make();
        r.run(LiveScreenState::kOpenTimeoutMs);
        QVERIFY(s.error());
        QCOMPARE(s.notice(), c.shown);
        QCOMPARE(s.stage().value("errorTitle").toString(), c.shown);
        QVERIFY(!s.retry().pending());
        QVERIFY(r.logged("(not_started)"));
    }
    // A 409 that comes after the candidate started is ignored.
    Rig r;
    r.simple(1);
    r.statusCode = 409;
    r.statusHold = std::make_shared<Latch>();
    auto &s = r.make();
    r.run(LiveScreenState::kOpenTimeoutMs);
    r.start();
    r.statusHold->set();
    r.settle();
    QVERIFY(!s.error());
    QVERIFY(s.notice().isEmpty());
    QVERIFY(s.playing());
}

void TestLiveScreen::errorGraceOnTheDesktop() {
    Rig r;
    r.simple(1);
    auto &s = r.make();
    r.events()->pushError(QStringLiteral("loading failed"));
    r.run(3000);
    QCOMPARE(s.candidateIndex(), 0);
    r.run(1000);
    QCOMPARE(s.candidateIndex(), 1);
    // While playing an error only updates the last message.
    r.start();
    r.events()->pushError(QStringLiteral("late"));
    r.run(5000);
    QCOMPARE(s.candidateIndex(), 1);
    QVERIFY(s.playing());
}

void TestLiveScreen::oldPositionsAreNoStart() {
    Rig r;
    r.simple(2);
    auto &s = r.make();
    r.start();
    // The next channel's open is still on its way: positions of the old one keep coming.
    r.engine()->holdReplies = true;
    s.play(s.list().at(1));
    r.settle();
    r.start();
    QVERIFY(!s.playing());
    r.engine()->holdReplies = false;
    r.engine()->completeAll();
    r.settle();
    r.start();
    QVERIFY(s.playing());
    QCOMPARE(s.group()->name, QStringLiteral("Canal 2"));
}

void TestLiveScreen::lateRepliesAfterPauseAreInert() {
    Rig r;
    r.simple(1);
    syncWait(r.prefs->setStreamFormat(StreamFormat::Hls));
    auto &s = r.make();
    r.run(LiveScreenState::kOpenTimeoutMs);
    r.onlineHold = std::make_shared<Latch>();
    r.run(LiveScreenState::kOpenTimeoutMs);  // the failure waits for the probe
    QVERIFY(s.failedTune());
    QVERIFY(!s.error());
    s.appPaused();
    r.onlineHold->set();
    r.onlineHold.reset();
    r.settle();
    QVERIFY(!s.error());
    QVERIFY(r.engine()->calls.contains(QStringLiteral("command stop")));
    // Resuming reopens; once it fails for good, a pause cancels the retry and
    // resuming starts over at the first candidate.
    s.appResumed();
    r.settle();
    QCOMPARE(s.candidateIndex(), 1);
    r.run(LiveScreenState::kOpenTimeoutMs);
    QVERIFY(s.error());
    QVERIFY(s.retry().pending());
    s.appPaused();
    QVERIFY(!s.retry().pending());
    const int loads = r.loads().size();
    r.run(30000);
    QCOMPARE(r.loads().size(), loads);
    s.appResumed();
    r.settle();
    QCOMPARE(r.loads().size(), loads + 1);
    QCOMPARE(s.candidateIndex(), 0);
    QVERIFY(!s.error());
    // Pausing while playing, resuming reopens the same candidate.
    r.run(LiveScreenState::kOpenTimeoutMs);
    r.start();
    s.appPaused();
    QVERIFY(!s.playing());
    r.run(LiveScreenState::kOpenTimeoutMs * 2);
    QCOMPARE(s.candidateIndex(), 1);
    s.appResumed();
    r.settle();
    QCOMPARE(s.candidateIndex(), 1);
}

void TestLiveScreen::coverStopsAndPopResumes() {
    Rig r;
    r.simple(3);
    auto &s = r.make();
    r.start();
    s.enterFull();
    s.zap(1);
    QVERIFY(s.zapTarget());
    s.coverPushed();
    r.settle();
    QVERIFY(!s.zapTarget());
    QVERIFY(!s.playing());
    const int loads = r.loads().size();
    r.run(LiveScreenState::kOpenTimeoutMs * 2);
    QCOMPARE(r.loads().size(), loads);
    s.coverPopped();
    r.settle();
    QCOMPARE(r.loads().size(), loads + 1);
    QCOMPARE(s.group()->name, QStringLiteral("Canal 1"));
}

void TestLiveScreen::openInitial() {
    {
        Rig r;
        r.simple(3);
        auto &s = r.make();
        QCOMPARE(s.group()->name, QStringLiteral("Canal 1"));
        QVERIFY(s.autofocusChip());
    }
    {
        Rig r;
        r.setCatalog({stream("1", "A", "1"), stream("2", "B", "2"), stream("3", "C", "2")},
                     {{"1", "News"}, {"2", "Sports"}});
        auto &s = r.make(QStringLiteral("id|3"));
        QCOMPARE(s.catKey().value_or(QString()), QStringLiteral("2"));
        QCOMPARE(s.group()->name, QStringLiteral("C"));
        QVERIFY(!s.autofocusChip());
        r.settle();
        QCOMPARE(r.focusedRows, QList<int>{1});
    }
    {
        Rig r;
        r.simple(2);
        auto &s = r.make(QStringLiteral("id|99"));
        QVERIFY(!s.group());
        QVERIFY(r.loads().isEmpty());
    }
}

void TestLiveScreen::lists() {
    Rig r;
    std::vector<LiveStream> streams{stream("1", "Globo HD", "1"), stream("2", "Globo FHD", "1"),
                                    stream("3", "Cinema", "2"), stream("4", "Hot XXX", "9")};
    for (int i = 0; i < 320; ++i) streams.push_back(stream(QString::number(100 + i), QStringLiteral("Sport %1").arg(i), "2"));
    r.setCatalog(streams, {{"9", "Adult"}, {"1", "Abertos"}, {"2", "Esportes"}});
    auto &s = r.make(std::nullopt, false);
    s.rebuild();
    // No recents: the first non-adult category with channels.
    QCOMPARE(s.catKey().value_or(QString()), QStringLiteral("1"));
    QCOMPARE(s.header(), QStringLiteral("1 channel"));
    // Recent and favourite lists: adult channels only once unlocked; variants give one row.
    syncWait(r.prefs->addRecentLive("4"));
    syncWait(r.prefs->addRecentLive("3"));
    syncWait(r.prefs->toggleFavorite("live", "1"));
    syncWait(r.prefs->toggleFavorite("live", "2"));
    QCOMPARE(s.channels("#recent").size(), 1);
    QCOMPARE(s.channels("#fav").size(), 1);
    r.unlocked = true;
    QCOMPARE(s.channels("#recent").size(), 2);
    r.unlocked = false;
    // The adult category's own list is not filtered.
    QCOMPARE(s.channels("9").size(), 1);
    // Search: trimmed, folded, at most 300, clearing returns to recent.
    s.runSearch(QStringLiteral("  glóBO "));
    QCOMPARE(s.catKey().value_or(QString()), QStringLiteral("#search"));
    QCOMPARE(s.list().size(), 1);
    QCOMPARE(s.listTitle(), QStringLiteral("Results for “glóBO”"));
    s.runSearch(QStringLiteral("sport"));
    QCOMPARE(s.list().size(), 300);
    s.runSearch(QStringLiteral("xxx"));
    QVERIFY(s.list().isEmpty());
    QCOMPARE(s.emptyText(), QStringLiteral("Nothing found for “xxx”"));
    s.runSearch(QString());
    QCOMPARE(s.catKey().value_or(QString()), QStringLiteral("#recent"));
    // The search field waits 400 ms.
    s.searchEdited(QStringLiteral("cine"));
    r.run(399);
    QCOMPARE(s.catKey().value_or(QString()), QStringLiteral("#recent"));
    r.run(1);
    QCOMPARE(s.list().size(), 1);
    // A channel first watched in this visit goes to the end of the recents.
    s.markRecent(*s.channels("2").at(6));
    QCOMPARE(s.channels("#recent").last()->name, QStringLiteral("Sport 5"));
    QCOMPARE(r.prefs->recentsLive().first(), QStringLiteral("105"));
    // The chip filter leaves out recent and favourites.
    s.setCategoryFilter(QStringLiteral("esp"));
    QCOMPARE(s.chipKeys(), QStringList{"2"});
    // A catalogue without the selected category falls back; a vanished channel stops the player.
    s.setCategoryFilter(QString());
    s.setUp();
    s.selectCat(QStringLiteral("2"));
    r.settle();
    s.play(s.list().first());
    r.settle();
    QVERIFY(s.group());
    r.setCatalog({stream("1", "Globo HD", "1")}, {{"1", "Abertos"}});
    s.rebuild();
    r.settle();
    QCOMPARE(s.catKey().value_or(QString()), QStringLiteral("1"));
    QVERIFY(!s.group());
    QVERIFY(r.engine()->calls.contains(QStringLiteral("command stop")));
}

void TestLiveScreen::adultChips() {
    Rig r;
    r.setCatalog({stream("1", "A", "1"), stream("2", "B", "9")}, {{"1", "News"}, {"9", "Adult"}});
    auto &s = r.make(std::nullopt, false);
    s.rebuild();
    const QVariantList chips = s.chips();
    QCOMPARE(chips.last().toMap().value("icon").toString(), QStringLiteral("lock"));
    // Focus never selects an adult chip.
    s.focusCat(QStringLiteral("9"), true);
    r.run(1000);
    QCOMPARE(s.catKey().value_or(QString()), QStringLiteral("1"));
    s.selectCat(QStringLiteral("9"), true);
    r.settle();
    QCOMPARE(r.pinAsks, 1);
    QCOMPARE(s.catKey().value_or(QString()), QStringLiteral("1"));
    r.pinAnswer = true;
    s.selectCat(QStringLiteral("9"), true);
    r.settle();
    QCOMPARE(s.catKey().value_or(QString()), QStringLiteral("9"));
}

void TestLiveScreen::focusDebounces() {
    Rig r;
    r.setCatalog({stream("1", "A", "1"), stream("2", "B", "1"), stream("3", "C", "2")}, {{"1", "News"}, {"2", "Sports"}});
    auto &s = r.make(std::nullopt, false);
    s.rebuild();
    // Chips: only the one that keeps focus for 350 ms is chosen.
    s.focusCat(QStringLiteral("#fav"), false);
    r.run(200);
    s.focusCat(QStringLiteral("2"), false);
    r.run(349);
    QCOMPARE(s.catKey().value_or(QString()), QStringLiteral("1"));
    r.run(1);
    QCOMPARE(s.catKey().value_or(QString()), QStringLiteral("2"));
    // Down with a pending chip selects it at once and focuses its first row.
    s.focusCat(QStringLiteral("1"), false);
    QVERIFY(s.catsKey(Qt::Key_Down));
    r.settle();
    QCOMPARE(s.catKey().value_or(QString()), QStringLiteral("1"));
    QCOMPARE(r.focusedRows.last(), 0);
    // A row that keeps focus 450 ms is previewed, not marked recent; OK on it goes full screen.
    s.setUp();
    r.settle();
    s.focusChanged(1);
    s.rowGainedFocus(1);
    r.run(449);
    QCOMPARE(s.group()->name, QStringLiteral("A"));
    r.run(1);
    QCOMPARE(s.group()->name, QStringLiteral("B"));
    QVERIFY(!r.prefs->recentsLive().contains("2"));
    // The info panel follows 220 ms after focus.
    QCOMPARE(s.focusedGroup()->name, QStringLiteral("B"));
    s.activateRow(1);
    QVERIFY(s.fullscreen());
    r.settle();
    QCOMPARE(r.prefs->recentsLive().first(), QStringLiteral("2"));
    s.exitFull();
    s.activateRow(0);
    r.settle();
    QCOMPARE(s.group()->name, QStringLiteral("A"));
    QVERIFY(!s.fullscreen());
    // Without remote-control mode no preview runs.
    TvKeys::setModoControle(false);
    s.rowGainedFocus(1);
    r.run(1000);
    QCOMPARE(s.group()->name, QStringLiteral("A"));
    TvKeys::setModoControle(true);
}

void TestLiveScreen::guideQueue() {
    Rig r;
    std::vector<LiveStream> streams;
    for (int i = 1; i <= 40; ++i) streams.push_back(stream(QString::number(i), QStringLiteral("C%1").arg(i), "1"));
    streams.push_back(stream("99", "No guide", "1", {}, {}));
    r.setCatalog(streams, {{"1", "News"}});
    r.epgHold = true;
    auto &s = r.make(std::nullopt, false);
    s.rebuild();
    r.settle();
    // The info panel's channel (the first) went first.
    QCOMPARE(r.epgAsked, QStringList{"1"});
    const QList<LiveGroupPtr> list = s.list();
    // 31 more in one go: the oldest queued one is dropped; the newest go first.
    for (int i = 1; i <= 32; ++i) s.wantEpg(*list.at(i));
    s.wantEpg(*list.last());  // no guide id: never queued
    QCOMPARE(s.guideQueue().size(), 30);
    QVERIFY(!s.guideQueue().contains("2"));
    QVERIFY(!s.guideQueue().contains("99"));
    r.settle();
    QCOMPARE(r.epgAsked, (QStringList{"1", "33", "32"}));
    QCOMPARE(s.guideInFlight().size(), 3);
    // The focused channel jumps the queue.
    s.rowGainedFocus(10);
    r.run(300);
    QCOMPARE(s.focusedStreamId().value_or(QString()), QStringLiteral("11"));
    r.epgHolds.takeFirst()->set();
    r.settle();
    QCOMPARE(r.epgAsked.last(), QStringLiteral("11"));
    QCOMPARE(s.guideInFlight().size(), 3);
    QVERIFY(s.guidePlaceholder(*list.at(20)) == QStringLiteral("Loading…"));
    QCOMPARE(s.guidePlaceholder(*list.last()), QStringLiteral("No guide for this channel"));
    // Once the screen is gone a reply changes nothing more.
    s.dispose();
    for (auto &l : r.epgHolds) l->set();
    r.settle();
    QCOMPARE(r.epgAsked.size(), 4);
}

void TestLiveScreen::guideBackoffAndStale() {
    Rig r;
    r.setCatalog({stream("1", "A", "1"), stream("2", "B", "1")}, {{"1", "News"}});
    const qint64 now = r.clock.clock.nowSecs();
    r.epgReplies["2"] = {Rows{row("Old", now - 7200, now - 3600)}, Rows{row("Fresh", now - 600, now + 600)}};
    r.epgFailing.insert("1");
    auto &s = r.make(std::nullopt, false);
    s.rebuild();
    r.settle();
    const LiveGroupPtr a = s.list().at(0), b = s.list().at(1);
    QVERIFY(s.guideFailed(*a));
    QCOMPARE(s.guidePlaceholder(*a), QStringLiteral("Guide unavailable"));
    // Back-off: 60 s, 300 s, then 600 s.
    const QList<qint64> waits{60000, 300000, 600000, 600000};
    for (qint64 wait : waits) {
        const int asked = r.epgAsked.count("1");
        r.run(wait - 1000);
        s.wantEpg(*a);
        r.settle();
        QCOMPARE(r.epgAsked.count("1"), asked);
        r.run(1000);
        s.wantEpg(*a);
        r.settle();
        QCOMPARE(r.epgAsked.count("1"), asked + 1);
    }
    // A guide that has all ended is fetched once more at once.
    r.epgAsked.clear();
    const qint64 t = r.clock.clock.nowSecs();
    r.epgReplies["2"] = {Rows{row("Old", t - 7200, t - 3600)}, Rows{row("Fresh", t - 600, t + 600)}};
    s.wantEpg(*b);
    r.settle();
    QCOMPARE(r.epgAsked, (QStringList{"2", "2"}));
    QCOMPARE(s.guide(b.get()).first().title(), QStringLiteral("Fresh"));
    // Fresh for 600 s.
    s.wantEpg(*b);
    r.settle();
    QCOMPARE(r.epgAsked.size(), 2);
}

void TestLiveScreen::zapping() {
    Rig r;
    r.simple(4);
    auto &s = r.make();
    r.start();
    s.enterFull();
    // Down from the first wraps to the last; presses within 400 ms move the target.
    QVERIFY(s.onKey(Qt::Key_Down));
    QCOMPARE(s.zapTarget()->name, QStringLiteral("Canal 4"));
    QCOMPARE(s.osd().value("name").toString(), QStringLiteral("Canal 4"));
    QVERIFY(s.onKey(Qt::Key_Down));
    QCOMPARE(s.zapTarget()->name, QStringLiteral("Canal 3"));
    // Left, right and OK do nothing while a zap is pending.
    QVERIFY(s.onKey(Qt::Key_Right));
    QCOMPARE(s.osdSel(), -1);
    const int loads = r.loads().size();
    r.run(399);
    QCOMPARE(s.group()->name, QStringLiteral("Canal 1"));
    r.run(1);
    QCOMPARE(s.group()->name, QStringLiteral("Canal 3"));
    QCOMPARE(r.loads().size(), loads + 1);
    // Up from the last goes to the first.
    s.play(s.list().last());
    r.settle();
    s.onKey(Qt::Key_ChannelUp);
    r.run(400);
    QCOMPARE(s.group()->name, QStringLiteral("Canal 1"));
    // The OSD hides 5 s after the last interaction.
    QVERIFY(s.osdShown());
    r.run(LiveScreenState::kOsdHideMs);
    QVERIFY(!s.osdShown());
}

void TestLiveScreen::numberEntry_data() {
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("tuned");
    QTest::addColumn<bool>("notFound");
    QTest::newRow("12") << QList<int>{Qt::Key_1, Qt::Key_2} << "Canal 12" << false;
    QTest::newRow("0 first ignored") << QList<int>{Qt::Key_0, Qt::Key_3} << "Canal 3" << false;
    QTest::newRow("012 is not 12") << QList<int>{Qt::Key_1, Qt::Key_0, Qt::Key_0} << "" << true;
    QTest::newRow("zero alone") << QList<int>{Qt::Key_0} << "" << false;
}

void TestLiveScreen::numberEntry() {
    QFETCH(QList<int>, keys);
    QFETCH(QString, tuned);
    QFETCH(bool, notFound);
    Rig r;
    std::vector<LiveStream> streams;
    for (int i = 1; i <= 20; ++i)
        streams.push_back(stream(QString::number(i), QStringLiteral("Canal %1").arg(i), "1", QString::number(i)));
    streams.push_back(stream("50", "Zero", "1", "012"));
    r.setCatalog(streams, {{"1", "News"}});
    auto &s = r.make();
    s.enterFull();
    for (int k : keys) QVERIFY(s.onKey(k));
    r.run(1499);
    QCOMPARE(s.group()->name, QStringLiteral("Canal 1"));
    r.run(1);
    QCOMPARE(s.group()->name, tuned.isEmpty() ? QStringLiteral("Canal 1") : tuned);
    QCOMPARE(r.toasts.contains(QStringLiteral("Channel not found")), notFound);
    QVERIFY(s.digits().isEmpty());
    // In the browse layout a number focuses the row; in a text field it is ignored.
    s.exitFull();
    QVERIFY(!s.onKey(Qt::Key_5, true));
    QVERIFY(s.onKey(Qt::Key_5));
    r.run(1500);
    QCOMPARE(r.focusedRows.last(), 4);
}

void TestLiveScreen::osdSelectionAndFamilies() {
    Rig r;
    r.setCatalog({stream("11", "Canal HD", "1", "5"), stream("12", "Canal FHD", "1", "5"),
                  stream("13", "Canal FHD²", "1", "5"), stream("14", "Canal SD", "1", "5")},
                 {{"1", "News"}});
    auto &s = r.make();
    r.start();
    QCOMPARE(s.variant()->label, QStringLiteral("HD"));
    s.enterFull();
    const QList<LiveFamily> fams = s.families();
    QVERIFY(fams.size() >= 3);
    const QStringList actions = s.barActions();
    QCOMPARE(actions, QStringList{"fit"});
    // Right with nothing selected selects the playing family; then steps, clamped.
    QVERIFY(s.onKey(Qt::Key_Right));
    const int hd = LiveGroups::familyOf(fams, "11");
    QCOMPARE(s.osdSel(), hd);
    for (int i = 0; i < 10; ++i) s.onKey(Qt::Key_Right);
    QCOMPARE(s.osdSel(), int(fams.size()));  // the fit button
    for (int i = 0; i < 10; ++i) s.onKey(Qt::Key_Left);
    QCOMPARE(s.osdSel(), 0);
    // OK on another family plays its first source and remembers it.
    const int other = 0;  // highest rank first
    QVERIFY(other != hd);
    s.onKey(Qt::Key_Return);
    r.settle();
    QCOMPARE(s.variant()->rank, fams.at(other).rank);
    QCOMPARE(s.osdSel(), other);
    const QString key = LiveGroups::rememberKey(s.group()->base);
    bool remembered = false;
    for (const auto &[k, v] : r.prefs->qualityChoices())
        if (k == key && v == s.variant()->label) remembered = true;
    QVERIFY(remembered);
    // OK on the playing family with several sources moves to its next source.
    if (fams.at(other).variants.size() > 1) {
        const QString before = s.variant()->stream.streamId;
        s.onKey(Qt::Key_Return);
        r.settle();
        QVERIFY(s.variant()->stream.streamId != before);
    }
    // The fit button cycles and tells why.
    s.tapBarButton(int(s.families().size()));
    QCOMPARE(s.fit(), VideoFit::Zoom);
    QCOMPARE(r.toasts.last(), QStringLiteral("Zoom: fills the screen by cropping the edges."));
    QCOMPARE(r.prefs->videoFit(), VideoFit::Zoom);
    // Back with a selection only clears it; then leaves full screen.
    QVERIFY(!s.handleBack());
    QCOMPARE(s.osdSel(), -1);
    QVERIFY(s.fullscreen());
    QVERIFY(!s.handleBack());
    QVERIFY(!s.fullscreen());
    // The phone OSD's back tip is a real text.
    QCOMPARE(s.osd().value("backTip").toString(), ::tr(QStringLiteral("fl_back")));
    QVERIFY(s.osd().value("backTip").toString() != QStringLiteral("back"));
}

// The choice goes through the dialog service as a dialog of its own; its answer
// fixes a height or hands the choice back to the engine, and the OSD timer
// waits while it is open.
void TestLiveScreen::resolutionChoice() {
    FakeDialogs dialogs;
    Rig r;
    r.simple(1);
    auto &s = r.make();
    r.start();
    const auto track = [](int id, int height) {
        return QVariantMap{{"id", id}, {"type", "video"}, {"demux-h", height}};
    };
    r.engine()->emitProperty(QStringLiteral("track-list"), QVariantList{track(1, 720), track(2, 1080), track(3, 480)});
    r.settle();
    s.enterFull();
    QCOMPARE(s.barActions(), (QStringList{"fit", "res"}));
    s.runBarAction(QStringLiteral("res"));
    r.settle();
    QCOMPARE(dialogs.waiting(), QStringList{"resolution"});
    const DialogRequest &asked = dialogs.asked.last();
    QCOMPARE(asked.width, 1040.0);
    QCOMPARE(asked.properties.value("rows").toStringList(), (QStringList{"Auto", "1080p", "720p", "480p"}));
    QCOMPARE(asked.properties.value("current").toInt(), 0);
    r.run(LiveScreenState::kOsdHideMs * 2);
    QVERIFY(s.osdShown());
    // A height: its track; then the OSD hides on time again.
    dialogs.answer(QStringLiteral("resolution"), 2);
    r.settle();
    QCOMPARE(r.engine()->properties.value("vid"), QStringLiteral("1"));
    r.run(LiveScreenState::kOsdHideMs);
    QVERIFY(!s.osdShown());
    // Dismissed: nothing changes. Auto: the engine chooses.
    for (const QVariant &answer : {QVariant(), QVariant(0)}) {
        s.runBarAction(QStringLiteral("res"));
        r.settle();
        r.engine()->calls.clear();
        dialogs.answer(QStringLiteral("resolution"), answer);
        r.settle();
        QCOMPARE(r.engine()->calls.filter("vid").size(), answer.isValid() ? 1 : 0);
    }
    QCOMPARE(r.engine()->properties.value("vid"), QStringLiteral("auto"));
}

void TestLiveScreen::backRules() {
    Rig r;
    r.simple(3);
    auto &s = r.make();
    // Nothing focused: the route may close.
    QVERIFY(s.handleBack());
    // A focused row in remote-control mode: back goes to the chip.
    s.focusChanged(2);
    QVERIFY(s.rowFocused());
    QCOMPARE(s.header(), QStringLiteral("3 / 3"));
    QVERIFY(!s.handleBack());
    r.settle();
    QVERIFY(!s.rowFocused());
    QCOMPARE(r.focusedChips.last(), QStringLiteral("1"));
    // The media stop key closes the screen in any layout.
    QSignalSpy pops(&s, &LiveScreenState::popRequested);
    QVERIFY(s.onKey(Qt::Key_MediaStop));
    QCOMPARE(pops.size(), 1);
}

void TestLiveScreen::listKeys() {
    Rig r;
    r.simple(30);
    auto &s = r.make();
    // Page keys move by max(5, visible rows) and stop at the ends.
    QVERIFY(s.channelsKey(Qt::Key_PageDown, 0, 72 * 8 + 10));
    r.settle();
    QCOMPARE(r.focusedRows.last(), 8);
    QVERIFY(s.channelsKey(Qt::Key_ChannelDown, 27, 0));
    r.settle();
    QCOMPARE(r.focusedRows.last(), 29);
    const int before = r.focusedRows.size();
    QVERIFY(s.channelsKey(Qt::Key_PageDown, 29, 0));
    r.settle();
    QCOMPARE(r.focusedRows.size(), before);
    // Right on a row does nothing; Up on the first row goes to the chip.
    QVERIFY(s.channelsKey(Qt::Key_Right, 3, 0));
    QVERIFY(!s.channelsKey(Qt::Key_Up, 3, 0));
    QVERIFY(s.channelsKey(Qt::Key_Up, 0, 0));
    r.settle();
    QCOMPARE(r.focusedChips.last(), QStringLiteral("1"));
    // Down on a chip with nothing pending focuses the playing channel's row.
    s.play(s.list().at(10));
    r.settle();
    QSignalSpy scroll(&s, &LiveScreenState::scrollListRequested);
    QVERIFY(s.catsKey(Qt::Key_Down));
    r.settle();
    QCOMPARE(scroll.last().first().toInt(), 648);
    QCOMPARE(r.focusedRows.last(), 10);
}

QTEST_GUILESS_MAIN(TestLiveScreen)
// With the error shown in full screen the bar offers the hand-over to another
// player app, with the address that failed; on the desktop nothing takes it.
void TestLiveScreen::externalPlayerOnError() {
    FakeDialogs dialogs;
    Rig r;
    r.simple(1);
    auto &s = r.make();
    r.start();
    s.enterFull();
    QCOMPARE(s.barActions(), QStringList{"fit"});
    r.events()->pushBuffering(true);
    for (int i = 0; i < 20 && !s.error(); ++i) r.run(LiveScreenState::kOpenTimeoutMs);
    QVERIFY(s.error());
    QCOMPARE(s.barActions(), (QStringList{"fit", "ext"}));
    QCOMPARE(s.osd().value("bar").toList().last().toMap().value("label").toString(), ::tr(QStringLiteral("fl_ext_button")));
    // Right twice reaches it, OK asks which player: the desktop cannot open VLC.
    s.onKey(Qt::Key_Right);
    s.onKey(Qt::Key_Right);
    QCOMPARE(s.osdSel(), int(s.families().size()) + 1);
    dialogs.answer(QStringLiteral("external_player"), 0);
    QVERIFY(s.onKey(Qt::Key_Return));
    r.settle();
    QCOMPARE(dialogs.toasts.value(0).first, ::tr(QStringLiteral("fl_ext_failed"), {{"name", "VLC"}}));

    // On a host that opens it, the channel's name and the address it was playing go along.
    ChannelRegistry registry;
    registry.install();
    ScriptedHost host(registry, {kDeviceChannel});
    host.script(QStringLiteral("openExternal"), ScriptedHost::Script::reply(QStringLiteral("opened")));
    dialogs.answer(QStringLiteral("external_player"), 1);
    const QString playing = s.candidates().at(qBound(0, s.candidateIndex(), int(s.candidates().size()) - 1)).url;
    s.runBarAction(QStringLiteral("ext"));
    r.settle();
    QTRY_COMPARE(host.callsOf(QStringLiteral("openExternal")).size(), 1);
    const QVariantMap args = host.callsOf(QStringLiteral("openExternal")).first().args();
    QCOMPARE(args.value("url").toString(), playing);
    QCOMPARE(args.value("package").toString(), QStringLiteral("com.mxtech.videoplayer.ad"));
    QCOMPARE(args.value("title").toString(), s.group()->name);
    QCOMPARE(dialogs.toasts.size(), 1);  // opened: nothing more to say
}

// Full screen is claimed while the screen is in it, and given back on leaving
// it or when the screen ends in it.
void TestLiveScreen::fullScreenClaim() {
    resetDisplayPolicyForTests();
    Rig r;
    r.simple(1);
    auto &s = r.make();
    r.start();
    s.enterFull();
    QCOMPARE(fullscreenOwners(), 1);
    s.exitFull();
    QCOMPARE(fullscreenOwners(), 0);
    s.enterFull();
    QCOMPARE(fullscreenOwners(), 1);
    s.dispose();
    QCOMPARE(fullscreenOwners(), 0);
}

#include "test_live_screen.moc"

void TestLiveScreen::backEnds_data() { BackEndRig::refusalRows(); }

// The television and Android back ends: the channel starts on their own
// picture signal, an error before the start moves to the next candidate at
// once, one while playing reconnects as on the desktop, a late error of the
// address just left is dropped, and a stream the server refused for good is
// not retried in the background.
void TestLiveScreen::backEnds() {
    QFETCH(int, kind);
    QFETCH(int, httpStatus);
    QFETCH(bool, retries);
    BackEndRig b{BackEndRig::Kind(kind)};
    Rig r;
    b.install();
    r.simple(2);
    auto &s = r.make();
    QCOMPARE(b.opens(), 1);
    QVERIFY(!s.videoOutput());
    QVERIFY(!s.playing());

    // open -> picture -> playing
    b.showPicture();
    r.settle();
    QVERIFY(s.playing());
    QCOMPARE(s.workingIndex(), 0);

    // An error while playing reconnects to the same address.
    const QString first = b.addresses().first();
    b.failStream();
    r.settle();
    QCOMPARE(b.opens(), 2);
    QCOMPARE(b.addresses().last(), first);
    QVERIFY(r.logged("live_reconnect why=error"));
    QVERIFY(!s.error());
    // The address before fails late: nothing moves.
    b.staleError();
    r.settle();
    QCOMPARE(b.opens(), 2);
    QCOMPARE(s.candidateIndex(), 0);
    b.showPicture();
    r.settle();
    QVERIFY(s.playing());

    // The next error of the same streak moves on; an error before the start
    // steps on at once, without the desktop's grace.
    b.failStream();
    r.settle();
    QCOMPARE(b.opens(), 3);
    QCOMPARE(s.candidateIndex(), 1);
    b.failStream();
    r.settle();
    QCOMPARE(b.opens(), 4);
    QCOMPARE(s.candidateIndex(), 2);
    for (int i = 0; i < 8 && !s.error(); ++i) {
        b.failStream(httpStatus);
        r.settle();
    }
    QVERIFY(s.error());
    QVERIFY(r.logged("play_error unknown (open)"));
    const int opens = b.opens();
    r.run(15000);
    QCOMPARE(b.opens(), retries ? opens + 1 : opens);
    if (retries) {
        b.showPicture();
        r.settle();
        QVERIFY(s.playing());
        QVERIFY(!s.error());
    } else {
        r.run(120000);
        QCOMPARE(b.opens(), opens);
    }
}

void TestLiveScreen::backEndViews_data() { BackEndRig::kindRows(); }

// The stage's view: the back end's own, with its creation arguments and fit
// commands; the browse stage shows the whole picture on the television and
// fills its frame elsewhere; full screen follows the viewer's fit.
void TestLiveScreen::backEndViews() {
    QFETCH(int, kind);
    BackEndRig b{BackEndRig::Kind(kind)};
    Rig r;
    b.install();
    syncWait(r.prefs->setVideoFit(VideoFit::Zoom));
    r.simple(2);
    auto &s = r.make();
    b.showPicture();
    r.settle();
    {
        PlayerVideo view;
        view.setSize({648, 364});
        const auto follow = [&] {
            view.setFitValue(s.stage().value("fit").toInt());
            view.setFullscreen(s.fullscreen());
            r.settle();
        };
        follow();
        view.setKeeper(s.keeper());
        r.settle();
        QVERIFY(view.view());
        QCOMPARE(view.view()->size(), QSizeF(648, 364));
        if (kind == BackEndRig::Samsung) {
            auto *t = static_cast<TizenSamsungTransport *>(b.samsung()->transport());
            QCOMPARE(view.shownKind(), PlatformPlayer::Kind::Samsung);
            QCOMPARE(t->fit(), QStringLiteral("contain"));
            // A stored zoom reads as original there; the cycle skips zoom.
            QCOMPARE(s.fit(), VideoFit::Original);
            s.enterFull();
            s.cycleFit();
            follow();
            QCOMPARE(s.fit(), VideoFit::Stretch);
            QCOMPARE(t->fit(), QStringLiteral("fill"));
        } else {
            QCOMPARE(view.shownKind(), PlatformPlayer::Kind::Android);
            QCOMPARE(b.host().views.size(), 1);
            QCOMPARE(b.host().views[0].viewType, kLiveVideoView);
            QCOMPARE(b.host().views[0].arguments, (QVariantMap{{"id", 7}, {"fit", "cover"}}));
            QCOMPARE(b.host().callsOf("fit").last().args().value("fit").toString(), QStringLiteral("cover"));
            s.enterFull();
            s.cycleFit();
            follow();
            QCOMPARE(s.fit(), VideoFit::Stretch);
            // Full screen is a new surface, with the viewer's fit.
            QCOMPARE(b.host().views.size(), 2);
            QVERIFY(b.host().views[0].disposed);
            QCOMPARE(b.host().views[1].arguments, (QVariantMap{{"id", 7}, {"fit", "fill"}}));
        }
    }
}

// Android's own reports: healing gives the opening candidate a fresh 12 s, the
// rebuffering of a playing channel is polled every 60 s and logged at most once
// in five minutes, and a video the device can't decode is told to the viewer.
void TestLiveScreen::androidPictureChecks() {
    BackEndRig b{BackEndRig::Android};
    Rig r;
    b.install();
    r.simple(1);
    auto &s = r.make();
    r.run(10000);
    b.sendEvent(QStringLiteral("healing"), {{"text", "decoder reset"}});
    QVERIFY(r.logged("no_picture: decoder reset"));
    r.run(LiveScreenState::kOpenTimeoutMs - 1000);
    QCOMPARE(s.candidateIndex(), 0);
    r.run(1000);
    QCOMPARE(s.candidateIndex(), 1);
    QCOMPARE(b.opens(), 2);

    b.host().script(QStringLiteral("metrics"), ScriptedHost::Script::reply(QVariantMap{{"rebuffers", 4}, {"stalledMs", 9000}}));
    b.showPicture();
    r.settle();
    QVERIFY(s.playing());
    r.run(StreamKeeper::kMetricsEveryMs);
    QCOMPARE(b.host().callsOf(QStringLiteral("metrics")).size(), 1);
    QVERIFY(r.logged("live_stall id=1 min=1 rebuffers=4 stalled=9s fmt=hls mode=auto"));
    r.run(StreamKeeper::kMetricsEveryMs);
    QCOMPARE(b.host().callsOf(QStringLiteral("metrics")).size(), 2);
    int lines = 0;
    for (const AppLogEvent &e : r.log.events()) lines += e.msg.startsWith(QLatin1String("live_stall")) ? 1 : 0;
    QCOMPARE(lines, 1);
    // Healing while playing changes nothing.
    b.sendEvent(QStringLiteral("healing"), {{"text", "surface"}});
    QVERIFY(s.playing());

    b.sendEvent(QStringLiteral("unsupportedVideo"));
    QVERIFY(r.logged("no_picture: unsupported"));
    QCOMPARE(r.toasts.last(), ::tr(QStringLiteral("fl_video_unsupported")));
}
