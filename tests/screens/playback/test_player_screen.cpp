// The full-screen player's state on the fake engine and the fake clock: the
// watchdog timeline, reopen and retry, the screen limit, background, saving,
// the resume prompt, keys and seeking, tracks, and the next episode.

#include "base/app_log.h"
#include "base/clock.h"
#include "base/kv_store.h"
#include "player/fake_engine.h"
#include "player/screen_awake.h"
#include "player/vod_warm.h"
#include "prefs/app_prefs.h"
#include "provider/details.h"
#include "provider/stream_status.h"
#include "provider/xtream_client.h"
#include "provider/xtream_login.h"
#include "screens/playback/player_screen_state.h"
#include "session/episode_requests.h"
#include "player/android_media_player.h"
#include "player/samsung_player.h"
#include "support/back_end_rig.h"
#include "support/sync_wait.h"
#include "ui/kit/fake_dialogs.h"
#include "ui/kit/ui_strings.h"
#include "ui/kit/video_screens.h"

#include <QSignalSpy>
#include <QtTest>

namespace {
const QString kUrl = QStringLiteral("http://srv.test/movie/u/p/7.mp4");

// Every player made through the factory hook is a fake one.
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

PlayRequest movie(qint64 posMs = 0, bool ask = false, QString id = QStringLiteral("7")) {
    return PlayRequest(QStringLiteral("movie"), id, QStringLiteral("Film"), kUrl, QString(), QStringLiteral("http://i/7.jpg"),
                       posMs, QString(), ask);
}

PlayRequest episode(const QString &id, PlayRequest::Next next, qint64 posMs = 0) {
    return PlayRequest(QStringLiteral("episode"), id, QStringLiteral("Show"),
                       QStringLiteral("http://srv.test/series/u/p/%1.mp4").arg(id), QStringLiteral("T1:E") + id, QString(),
                       posMs, QStringLiteral("s1"), false, std::move(next));
}

struct Rig {
    FakeClockGuard clock;
    FakeDialogs dialogs;
    FakeFactory factory;
    std::unique_ptr<AppPrefs> prefs = std::make_unique<AppPrefs>(KvStore::inMemory());
    AppLog log;
    std::optional<bool> online;
    std::shared_ptr<Latch> onlineHold;  // when set, the probe answers once it is set
    int onlineCalls = 0;
    int notifies = 0;
    StreamStatusCheck savedCheck = checkStreamStatus;
    QList<qint64> statusAsked;          // fake time of each status query
    QList<bool> stoppedBeforeStatus;
    std::shared_ptr<Latch> statusHold;
    int statusCode = 0;
    std::unique_ptr<PlayerScreenState> s;
    QStringList toasts, focus;
    int pops = 0;
    QList<qint64> opens;                 // fake time of each loadfile
    QStringList openArgs;

    Rig() {
        prefs->setListKey(QStringLiteral("L"));
        Strings::setLang(QStringLiteral("en"));
        FakeEngine::journal().clear();
        checkStreamStatus = [this](QString, QNetworkAccessManager *, qint64) -> QCoro::Task<StreamStatus> {
            return status();
        };
    }
    ~Rig() { end(); }
    // Ends the screen and everything it set off before another rig takes over
    // the clock and the player factory.
    void end() {
        if (ended) return;
        ended = true;
        s.reset();
        checkStreamStatus = savedCheck;
        settle();
    }
    bool ended = false;

    QCoro::Task<StreamStatus> status() {
        statusAsked << clock.clock.monotonicMs();
        stoppedBeforeStatus << (!factory.engines.isEmpty() && engine()->calls.contains(QStringLiteral("command stop")));
        auto hold = statusHold;
        if (hold) co_await *hold;
        StreamStatus st;
        st.code = statusCode;
        co_return st;
    }
    QCoro::Task<std::optional<bool>> probe() {
        ++onlineCalls;
        auto hold = onlineHold;
        if (hold) co_await *hold;
        co_return online;
    }

    PlayerScreenState &make(PlayRequest req) {
        PlayerScreenEnv env;
        env.prefs = prefs.get();
        env.log = &log;
        env.notify = [this] { ++notifies; };
        env.online = [this] { return probe(); };
        env.followApplication = false;
        s = std::make_unique<PlayerScreenState>(std::move(req), std::move(env));
        QObject::connect(s.get(), &PlayerScreenState::toastRequested, [this](const QString &t, const QString &) { toasts << t; });
        QObject::connect(s.get(), &PlayerScreenState::focusRequested, [this](const QString &n) { focus << n; });
        QObject::connect(s.get(), &PlayerScreenState::popRequested, [this] { ++pops; });
        s->setUp();
        if (!factory.engines.isEmpty()) watchLoads();
        settle();
        return *s;
    }
    // Loads seen so far on the current engine, timed on the fake clock.
    void watchLoads() {
        const int seen = openArgs.size();
        int n = 0;
        for (const QString &c : engine()->calls) {
            if (!c.startsWith(QLatin1String("command loadfile"))) continue;
            if (++n > seen) {
                opens << clock.clock.monotonicMs();
                openArgs << c;
            }
        }
    }
    void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            clock.clock.flushFrames();
        }
        if (s && !factory.engines.isEmpty()) watchLoads();
    }
    // Moves time in steps so that each load is timed to the second.
    void advance(qint64 ms, qint64 step = 1000) {
        while (ms > 0) {
            const qint64 d = std::min(ms, step);
            clock.clock.advance(d);
            settle();
            ms -= d;
        }
    }
    FakeEngine *engine() const { return factory.engines.last(); }
    qint64 t0() const { return opens.value(0); }
    // Seconds since the first load.
    QList<qint64> openSeconds() const {
        QList<qint64> out;
        for (qint64 t : opens) out << (t - t0()) / 1000;
        return out;
    }
    // The file starts playing at `posMs` of `durMs`.
    void play(qint64 durMs, qint64 posMs) {
        engine()->emitPlaying(durMs, posMs);
        engine()->emitProperty(QStringLiteral("pause"), false);
        settle();
    }
    void position(qint64 ms) {
        engine()->emitProperty(QStringLiteral("time-pos"), double(ms) / 1000.0);
        settle();
    }
    void buffering(bool on) {
        engine()->emitProperty(QStringLiteral("paused-for-cache"), on);
        settle();
    }
    QStringList logged() const {
        QStringList out;
        for (const auto &e : log.events()) out << e.msg;
        return out;
    }
};
} // namespace

class TestPlayerScreen : public QObject {
    Q_OBJECT
private slots:
    void cleanup() {
        VodWarm::drop();
        QTRY_VERIFY(!VodWarm::held());
    }

    // A stream that never starts: 30 s to give up, then retries 15, 30, 60, 60 s
    // after each give-up, every one with the error view kept.
    void neverStartsTimeline() {
        Rig r;
        auto &s = r.make(movie());
        QCOMPARE(r.opens.size(), 1);
        QCOMPARE(VideoScreens::count(), 1);
        r.advance(29000);
        QVERIFY(!s.hasError());
        r.advance(1000);
        QVERIFY(s.hasError());
        QCOMPARE(s.errorText(), QStringLiteral("This video could not be played"));
        QVERIFY(r.logged().contains(QStringLiteral("play_error unknown (timeout)")));
        QCOMPARE(r.focus.last(), QStringLiteral("retry"));
        r.advance(300000 - 30000);
        QCOMPARE(r.openSeconds(), (QList<qint64>{0, 45, 105, 195, 285}));
        QVERIFY(s.hasError());  // late opens keep the error view
        QVERIFY(s.late());
        // One status query per open that never started, each after our own stop.
        QCOMPARE(r.statusAsked.size(), 4);
        QVERIFY(!r.stoppedBeforeStatus.contains(false));
    }

    // The stream opens while the page is still being built and drawn: nothing
    // waits for its first frame, neither the open nor the resume prompt.
    void opensBeforeTheFirstFrame() {
        const auto envOf = [](Rig &r) {
            PlayerScreenEnv env;
            env.prefs = r.prefs.get();
            env.log = &r.log;
            env.online = [&r] { return r.probe(); };
            env.followApplication = false;
            return env;
        };
        {
            Rig r;
            r.s = std::make_unique<PlayerScreenState>(movie(), envOf(r));
            r.s->setUp();
            for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
            r.watchLoads();
            QCOMPARE(r.openArgs.size(), 1);
        }
        {
            Rig r;
            syncWait(r.prefs->saveHistory(WatchEntry{QStringLiteral("movie"), QStringLiteral("7"), {}, QStringLiteral("Film"), {},
                                                     {}, 60000, 600000, 0}));
            r.s = std::make_unique<PlayerScreenState>(movie(0, true), envOf(r));
            QSignalSpy prompt(r.s.get(), &PlayerScreenState::resumePromptRequested);
            r.s->setUp();
            QCoreApplication::processEvents();
            QCOMPARE(prompt.size(), 1);
            r.s->answerResume(0);
            for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
            r.watchLoads();
            QCOMPARE(r.openArgs.size(), 1);
        }
    }

    // An error report before playback gives up 4 s later unless it starts meanwhile.
    void errorGrace() {
        Rig r;
        auto &s = r.make(movie());
        r.engine()->emitLog(QStringLiteral("stream"), QStringLiteral("error"), QStringLiteral("HTTP error 404"));
        r.advance(3000);
        QVERIFY(!s.hasError());
        r.advance(1000);
        QVERIFY(s.hasError());
        QVERIFY(r.logged().contains(QStringLiteral("play_error unknown (error): HTTP error 404")));

        r.end();  // one screen and one fake clock at a time
        Rig r2;
        auto &s2 = r2.make(movie());
        r2.engine()->emitLog(QStringLiteral("stream"), QStringLiteral("error"), QStringLiteral("slow"));
        r2.advance(2000);
        r2.play(600000, 1000);
        r2.advance(10000);
        QVERIFY(!s2.hasError());
        QVERIFY(s2.ready());
    }

    // 20 s of buffering while playing reopens at the last position; two reopens,
    // then a give-up; 30 s of steady playback starts the count again.
    void stallReopens() {
        Rig r;
        auto &s = r.make(movie());
        r.play(3600000, 1000);
        r.position(120000);
        r.buffering(true);
        r.advance(19000);
        QCOMPARE(r.opens.size(), 1);
        r.advance(1000);
        QCOMPARE(r.opens.size(), 2);
        QVERIFY(r.openArgs.last().contains(QStringLiteral("start=120.000")));
        QCOMPARE(r.toasts.last(), QStringLiteral("Reconnecting… (attempt 1)"));
        QVERIFY(r.logged().contains(QStringLiteral("stall: reopen 1")));

        r.play(3600000, 120000);
        r.position(130000);
        r.buffering(true);
        r.advance(20000);
        QCOMPARE(r.opens.size(), 3);
        QCOMPARE(r.toasts.last(), QStringLiteral("Reconnecting… (attempt 2)"));
        QCOMPARE(s.reopens(), 2);

        // Steady for 30 s: the next stall counts from 1 again.
        r.play(3600000, 130000);
        r.advance(30000);
        QCOMPARE(s.reopens(), 0);
        r.buffering(true);
        r.advance(20000);
        QCOMPARE(r.toasts.last(), QStringLiteral("Reconnecting… (attempt 1)"));
        r.play(3600000, 130000);
        r.buffering(true);
        r.advance(20000);
        r.play(3600000, 130000);
        r.buffering(true);
        r.advance(20000);
        QVERIFY(s.hasError());
        QVERIFY(r.logged().contains(QStringLiteral("play_error unknown (stall)")));
        // After a stall nothing asks for the screen limit (playback had started).
        QCOMPARE(r.statusAsked.size(), 0);
    }

    // A stall with less than 15 s left is the end; before any position it gives up;
    // offline it gives up instead of reopening.
    void stallEdges() {
        {
            Rig r;
            auto &s = r.make(movie());
            r.play(600000, 590000);
            r.buffering(true);
            r.advance(20000);
            QCOMPARE(r.pops, 1);  // the end of a movie without a next episode: leaves
            QVERIFY(!s.hasError());
        }
        {
            Rig r;
            r.online = false;
            auto &s = r.make(movie());
            r.play(600000, 100000);
            r.buffering(true);
            r.advance(20000);
            QVERIFY(s.hasError());
            QCOMPARE(s.errorText(), QStringLiteral("No internet connection"));
            QCOMPARE(r.opens.size(), 1);
            // Offline, a due retry waits for the next delay.
            r.advance(15000);
            QCOMPARE(r.opens.size(), 1);
            r.online = true;
            r.advance(30000);
            QCOMPARE(r.opens.size(), 2);
        }
    }

    // End-of-file far from the end is a cut connection, not the end of the film.
    void cutIsNotTheEnd() {
        Rig r;
        auto &s = r.make(movie());
        r.play(3600000, 1000);
        r.position(600000);
        r.engine()->emitProperty(QStringLiteral("eof-reached"), true);
        r.settle();
        QCOMPARE(r.pops, 0);
        QCOMPARE(r.opens.size(), 2);
        QVERIFY(r.openArgs.last().contains(QStringLiteral("start=600.000")));
        QVERIFY(!r.prefs->findHistory(QStringLiteral("movie"), QStringLiteral("7")) ||
                r.prefs->findHistory(QStringLiteral("movie"), QStringLiteral("7"))->progress() < 0.9);
        // Near the end it is the end.
        r.play(3600000, 3590000);
        r.engine()->emitProperty(QStringLiteral("eof-reached"), true);
        r.settle();
        QCOMPARE(r.pops, 1);
        QVERIFY(!s.hasError());
    }

    // A 403 that comes after the error view shows still names the screen limit and
    // stops the retries.
    void late403() {
        Rig r;
        r.statusHold = std::make_shared<Latch>();
        r.statusCode = 403;
        auto &s = r.make(movie());
        r.advance(30000);
        QVERIFY(!s.hasError());  // waits up to 2 s for the status
        r.advance(2000);
        QCOMPARE(s.errorText(), QStringLiteral("This video could not be played"));
        r.advance(3000);
        r.statusHold->set();
        r.settle();
        QVERIFY(s.limited());
        QCOMPARE(s.errorText(), QStringLiteral("Screen limit reached. Another playback is using this account."));
        QVERIFY(s.errorHint().isEmpty());
        r.advance(120000);
        QCOMPARE(r.opens.size(), 1);
        // A 403 in time is logged as the screen limit.
        r.end();  // one screen and one fake clock at a time
        Rig r2;
        r2.statusCode = 403;
        r2.make(movie());
        r2.advance(30000);
        QVERIFY(r2.logged().contains(QStringLiteral("play_error unknown (screens_limit)")));
        // A catch-up programme never asks.
        r2.end();  // one screen and one fake clock at a time
        Rig r3;
        r3.make(PlayRequest(QStringLiteral("catchup"), QString(), QStringLiteral("News"), kUrl));
        r3.advance(31000);
        QCOMPARE(r3.statusAsked.size(), 0);
    }

    // The background stops every watchdog and the retry; back in front the player
    // stays paused with the controls shown and play focused.
    void backgroundCancelsAll() {
        Rig r;
        auto &s = r.make(movie());
        r.advance(10000);
        s.appBackground();
        r.advance(600000);
        QVERIFY(!s.hasError());
        QCOMPARE(r.opens.size(), 1);
        s.appResumed();
        r.advance(600000);
        QCOMPARE(r.opens.size(), 1);  // paused intent: nothing runs until play
        QVERIFY(!s.hasError());

        r.end();  // one screen and one fake clock at a time
        Rig r2;
        auto &s2 = r2.make(movie());
        r2.play(600000, 60000);
        r2.position(70000);
        QVERIFY(s2.playing());
        r2.focus.clear();
        s2.appBackground();
        QVERIFY(r2.engine()->calls.last().contains(QStringLiteral("pause=yes")));
        QCOMPARE(r2.prefs->findHistory(QStringLiteral("movie"), QStringLiteral("7"))->posMs, 70000);
        r2.buffering(true);
        r2.advance(60000);
        QCOMPARE(r2.opens.size(), 1);
        s2.appResumed();
        r2.settle();
        QVERIFY(s2.osd());
        QCOMPARE(r2.focus.last(), QStringLiteral("play"));
        QVERIFY(!s2.wantPlay());

        // A retry scheduled before the background never fires.
        r2.end();  // one screen and one fake clock at a time
        Rig r3;
        auto &s3 = r3.make(movie());
        r3.advance(30000);
        QVERIFY(s3.hasError());
        s3.appBackground();
        r3.advance(300000);
        QCOMPARE(r3.opens.size(), 1);
    }

    // Answers and timers of an open that was overtaken change nothing.
    void oldGenerationDoesNothing() {
        Rig r;
        auto second = [] { return std::optional<PlayRequest>(episode(QStringLiteral("2"), {})); };
        auto &s = r.make(episode(QStringLiteral("1"), second));
        r.play(3600000, 1000);
        r.position(100000);
        r.onlineHold = std::make_shared<Latch>();
        r.buffering(true);
        r.advance(20000);
        QCOMPARE(r.onlineCalls, 1);  // the stall asks the probe; it has not answered
        const int g = s.generation();
        QVERIFY(s.onKey(Qt::Key_MediaNext, true));  // moves on: a new open
        r.settle();
        QVERIFY(s.generation() > g);
        QCOMPARE(s.request().id(), QStringLiteral("2"));
        const int opens = r.opens.size();
        r.onlineHold->set();
        r.settle();
        QCOMPARE(r.opens.size(), opens);
        QVERIFY(r.toasts.isEmpty());
        // The stall watchdog of the first episode is gone with its open.
        r.play(3600000, 1000);
        r.advance(60000);
        QCOMPARE(r.opens.size(), opens);
    }

    void manualRetry() {
        Rig r;
        auto &s = r.make(movie());
        r.play(3600000, 1000);
        r.position(200000);
        r.onlineHold.reset();
        for (int i = 0; i < 3; ++i) {
            r.buffering(true);
            r.advance(20000);
            if (i < 2) r.play(3600000, 200000);
        }
        QVERIFY(s.hasError());
        r.advance(5000);
        // Play while the error shows is the viewer's retry.
        QVERIFY(s.onKey(Qt::Key_MediaPlay, true));
        r.settle();
        QVERIFY(!s.hasError());
        QCOMPARE(s.reopens(), 0);
        QVERIFY(r.openArgs.last().contains(QStringLiteral("start=200.000")));
    }

    // Saving: every 10 s, never under 5 s, nothing for catch-up, leaving saves
    // once with a notification, and a pending seek saves the reported position.
    void saving() {
        Rig r;
        auto &s = r.make(movie());
        r.play(600000, 1000);
        r.position(4000);
        r.advance(10000);
        QVERIFY(!r.prefs->findHistory(QStringLiteral("movie"), QStringLiteral("7")));
        r.position(60000);
        r.advance(10000);
        QCOMPARE(r.prefs->findHistory(QStringLiteral("movie"), QStringLiteral("7"))->posMs, 60000);
        s.hideControls();
        QVERIFY(s.onKey(Qt::Key_Right, true));
        QCOMPARE(*s.seekTarget(), 70000);
        r.advance(100, 100);
        s.handleBack();  // controls shown by the nudge: Back hides them
        s.handleBack();
        QCOMPARE(r.pops, 1);
        QCOMPARE(r.notifies, 1);
        QCOMPARE(r.prefs->findHistory(QStringLiteral("movie"), QStringLiteral("7"))->posMs, 60000);
        r.prefs->saveHistory(WatchEntry{QStringLiteral("movie"), QStringLiteral("x"), {}, {}, {}, {}, 1, 0, 0});
        r.s.reset();  // dispose after leaving writes nothing more
        QCOMPARE(r.prefs->history().first().id, QStringLiteral("x"));
        QCOMPARE(VideoScreens::count(), 0);

        Rig c;
        c.make(PlayRequest(QStringLiteral("catchup"), QString(), QStringLiteral("News"), kUrl));
        c.play(600000, 100000);
        c.advance(20000);
        c.s.reset();
        QVERIFY(c.prefs->history().isEmpty());
    }

    // The measured duration is written only when it moves by a whole second.
    void measuredDuration() {
        Rig r;
        r.make(movie());
        r.play(5400000, 1000);
        QCOMPARE(r.prefs->realDurationMs(QStringLiteral("7")), 5400000);
        r.engine()->emitProperty(QStringLiteral("duration"), 5400.4);
        r.settle();
        QCOMPARE(r.prefs->realDurationMs(QStringLiteral("7")), 5400000);
        r.engine()->emitProperty(QStringLiteral("duration"), 5402.0);
        r.settle();
        QCOMPARE(r.prefs->realDurationMs(QStringLiteral("7")), 5402000);
    }

    void resumePrompt_data() {
        QTest::addColumn<qint64>("savedPos");
        QTest::addColumn<int>("answer");  // -2: no prompt expected
        QTest::addColumn<QString>("expectedStart");  // "" none, "pop" closes
        QTest::newRow("continue") << qint64(1200000) << 1 << QStringLiteral("start=1200.000");
        QTest::newRow("start over") << qint64(1200000) << 0 << QString();
        QTest::newRow("dismissed") << qint64(1200000) << -1 << QStringLiteral("pop");
        QTest::newRow("at 10 s exactly") << qint64(10000) << -2 << QStringLiteral("start=300.000");
        QTest::newRow("at 90 %") << qint64(3240000) << -2 << QStringLiteral("start=300.000");
    }
    void resumePrompt() {
        QFETCH(qint64, savedPos);
        QFETCH(int, answer);
        QFETCH(QString, expectedStart);
        Rig r;
        syncWait(r.prefs->saveHistory(WatchEntry{QStringLiteral("movie"), QStringLiteral("7"), {}, QStringLiteral("Film"), {},
                                                 {}, savedPos, 3600000, 0}));
        PlayerScreenState *sp = nullptr;
        QVariantMap prompt;
        {
            PlayerScreenEnv env;
            env.prefs = r.prefs.get();
            env.followApplication = false;
            env.online = [&r] { return r.probe(); };
            r.s = std::make_unique<PlayerScreenState>(movie(300000, true), env);
            sp = r.s.get();
            QObject::connect(sp, &PlayerScreenState::resumePromptRequested, [&](const QVariantMap &p) { prompt = p; });
            QObject::connect(sp, &PlayerScreenState::popRequested, [&r] { ++r.pops; });
            sp->setUp();
            r.settle();
        }
        if (answer == -2) {
            QVERIFY(prompt.isEmpty());
        } else {
            QCOMPARE(prompt.value("heading").toString(), QStringLiteral("Continue where you left off?"));
            QCOMPARE(prompt.value("resumeLabel").toString(), QStringLiteral("Continue from 20 min"));
            QVERIFY(sp->asking());
            QVERIFY(!sp->onKey(Qt::Key_MediaStop, true));  // no key while asking
            sp->answerResume(answer);
            r.settle();
        }
        if (expectedStart == QLatin1String("pop")) {
            QCOMPARE(r.pops, 1);
            QVERIFY(r.opens.isEmpty());
            return;
        }
        QCOMPARE(r.opens.size(), 1);
        if (expectedStart.isEmpty()) QVERIFY(!r.openArgs.first().contains(QStringLiteral("start=")));
        else QVERIFY2(r.openArgs.first().contains(expectedStart), qPrintable(r.openArgs.first()));
    }

    void keys_data() {
        QTest::addColumn<bool>("controls");
        QTest::addColumn<bool>("onNode");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("handled");
        QTest::addColumn<QString>("effect");
        QTest::newRow("hidden left steps back") << false << true << int(Qt::Key_Left) << true << "seek 290000";
        QTest::newRow("hidden right steps on") << false << true << int(Qt::Key_Right) << true << "seek 310000";
        QTest::newRow("hidden up shows") << false << true << int(Qt::Key_Up) << true << "osd";
        QTest::newRow("hidden select shows") << false << true << int(Qt::Key_Select) << true << "osd";
        QTest::newRow("hidden other key") << false << true << int(Qt::Key_A) << false << "";
        QTest::newRow("shown arrow on node focuses play") << true << true << int(Qt::Key_Down) << true << "focus play";
        QTest::newRow("shown arrow on a control") << true << false << int(Qt::Key_Down) << false << "";
        QTest::newRow("fast forward") << true << false << int(Qt::Key_AudioForward) << true << "seek 330000";
        QTest::newRow("rewind") << false << true << int(Qt::Key_AudioRewind) << true << "seek 270000";
        QTest::newRow("stop leaves") << false << true << int(Qt::Key_MediaStop) << true << "pop";
        QTest::newRow("pause") << false << true << int(Qt::Key_MediaPause) << true << "paused";
        QTest::newRow("play pause toggles") << true << true << int(Qt::Key_MediaTogglePlayPause) << true << "paused";
        QTest::newRow("track next without lookup") << false << true << int(Qt::Key_MediaNext) << false << "";
    }
    void keys() {
        QFETCH(bool, controls);
        QFETCH(bool, onNode);
        QFETCH(int, key);
        QFETCH(bool, handled);
        QFETCH(QString, effect);
        Rig r;
        auto &s = r.make(movie());
        r.play(3600000, 300000);
        if (!controls) s.hideControls();
        QCOMPARE(s.osd(), controls);
        r.focus.clear();
        QCOMPARE(s.onKey(key, onNode), handled);
        r.settle();
        if (effect.startsWith(QLatin1String("seek "))) {
            QCOMPARE(*s.seekTarget(), effect.mid(5).toLongLong());
        } else if (effect == QLatin1String("osd")) {
            QVERIFY(s.osd());
            QVERIFY(!s.seekTarget());
            QCOMPARE(r.focus.value(0), QStringLiteral("play"));
        } else if (effect == QLatin1String("focus play")) {
            QCOMPARE(r.focus, QStringList{QStringLiteral("play")});
        } else if (effect == QLatin1String("pop")) {
            QCOMPARE(r.pops, 1);
        } else if (effect == QLatin1String("paused")) {
            QVERIFY(!s.wantPlay());
            QVERIFY(r.engine()->calls.last().contains(QStringLiteral("pause=yes")));
        } else {
            QVERIFY(!s.seekTarget());
            QCOMPARE(s.osd(), controls);
        }
    }

    // Steps add up within 650 ms and end in one seek; the ends hold.
    void seeking() {
        Rig r;
        auto &s = r.make(movie());
        r.play(600000, 100000);
        s.hideControls();
        r.focus.clear();
        // The first step shows the controls with the bar focused; the bar steps after it.
        QVERIFY(s.onKey(Qt::Key_Right, true));
        r.advance(200, 200);
        for (int i = 0; i < 2; ++i) {
            s.nudge(10, true);
            r.advance(200, 200);
        }
        QCOMPARE(r.focus.value(0), QStringLiteral("bar"));
        QCOMPARE(*s.seekTarget(), 130000);
        QVERIFY(!r.engine()->calls.join('\n').contains(QStringLiteral("command seek")));
        r.advance(450, 50);
        QCOMPARE(r.engine()->calls.filter(QStringLiteral("command seek")), QStringList{QStringLiteral("command seek 130.0000 absolute")});
        QVERIFY(!s.seekTarget());
        QVERIFY(s.osd());
        r.advance(5000);
        QVERIFY(!s.osd());  // hides 5 s after the seek while playing

        s.nudge(600);
        QCOMPARE(*s.seekTarget(), 598000);
        r.advance(1000);
        s.nudge(-900);
        QCOMPARE(*s.seekTarget(), 0);
        r.advance(1000);

        // Shorter than the end margin: the target is 0, never below.
        r.end();  // one screen and one fake clock at a time
        Rig r2;
        auto &s2 = r2.make(movie());
        r2.play(1500, 500);
        s2.nudge(10);
        QCOMPARE(*s2.seekTarget(), 0);
        s2.scrub(0.9);
        QCOMPARE(*s2.seekTarget(), 0);
        // Before playback starts steps do nothing.
        r2.end();  // one screen and one fake clock at a time
        Rig r3;
        auto &s3 = r3.make(movie());
        s3.nudge(10);
        QVERIFY(!s3.seekTarget());
    }

    // Back: hides the controls, then leaves; with the card and hidden controls it declines.
    void backAndCard() {
        Rig r;
        auto last = [] { return std::optional<PlayRequest>(); };
        auto next = [last] { return std::optional<PlayRequest>(episode(QStringLiteral("2"), last, 400000)); };
        auto &s = r.make(episode(QStringLiteral("1"), next));
        r.play(1200000, 1000);  // 20 minutes: the card shows for the last 90 s
        r.position(1200000 - 91000);
        QVERIFY(!s.nextLeft());
        r.position(1200000 - 90000);
        QCOMPARE(*s.nextLeft(), 90);
        QCOMPARE(s.nextTitle(), QStringLiteral("T1:E2"));
        s.nudge(-10);
        QVERIFY(!s.nextLeft());  // a pending seek hides it
        r.advance(1000);
        r.position(1200000 - 60000);
        QVERIFY(s.nextLeft());
        s.hideControls();
        s.handleBack();
        QVERIFY(s.nextDeclined());
        QVERIFY(!s.nextLeft());
        QCOMPARE(r.pops, 0);
        // Declined and run out: saved as watched, and the player leaves.
        r.position(1199000);
        r.engine()->emitProperty(QStringLiteral("eof-reached"), true);
        r.settle();
        QCOMPARE(r.pops, 1);
        QVERIFY(r.prefs->episodeMark(QStringLiteral("s1"), QStringLiteral("1"))->watched);
    }

    void cardWindow_data() {
        QTest::addColumn<qint64>("durMs");
        QTest::addColumn<int>("window");
        QTest::newRow("20 min") << qint64(1200000) << 90;
        QTest::newRow("40 min") << qint64(2400000) << 120;
        QTest::newRow("60 min") << qint64(3600000) << 180;
    }
    void cardWindow() {
        QFETCH(qint64, durMs);
        QFETCH(int, window);
        Rig r;
        auto next = [] { return std::optional<PlayRequest>(episode(QStringLiteral("2"), {})); };
        auto &s = r.make(episode(QStringLiteral("1"), next));
        r.play(durMs, 1000);
        r.position(durMs - window * 1000 - 1000);
        QVERIFY(!s.nextLeft());
        r.position(durMs - window * 1000);
        QCOMPARE(*s.nextLeft(), window);
    }

    // The end plays the next episode in place at its own position; the last one leaves.
    void nextEpisodeInPlace() {
        Rig r;
        auto last = [] { return std::optional<PlayRequest>(); };
        auto next = [last] { return std::optional<PlayRequest>(episode(QStringLiteral("2"), last, 400000)); };
        auto &s = r.make(episode(QStringLiteral("1"), next));
        r.play(1200000, 1000);
        r.position(1100000);
        r.advance(10000);  // past 90 %: the next episode's history entry comes first
        QCOMPARE(r.prefs->history().first().id, QStringLiteral("2"));
        r.position(1199500);
        r.engine()->emitProperty(QStringLiteral("eof-reached"), true);
        r.settle();
        QCOMPARE(r.pops, 0);
        QCOMPARE(s.request().id(), QStringLiteral("2"));
        QCOMPARE(r.opens.size(), 2);
        QVERIFY(r.openArgs.last().contains(QStringLiteral("/2.mp4")));
        QVERIFY(r.openArgs.last().contains(QStringLiteral("start=400.000")));
        QVERIFY(r.prefs->episodeMark(QStringLiteral("s1"), QStringLiteral("1"))->watched);
        QVERIFY(s.osd());
        // The last episode: the next button saves (not finished) and leaves.
        r.play(1200000, 400000);
        r.position(500000);
        QVERIFY(s.hasNextLookup());
        s.skipToNext();
        r.settle();
        QCOMPARE(r.pops, 1);
        const auto mark = r.prefs->episodeMark(QStringLiteral("s1"), QStringLiteral("2"));
        QVERIFY(mark && !mark->watched);
        QCOMPARE(mark->posMs, 500000);
    }

    // The card's watch saves the episode as finished even when stopped early.
    void watchNextSavesFinished() {
        Rig r;
        auto next = [] { return std::optional<PlayRequest>(episode(QStringLiteral("2"), {})); };
        auto &s = r.make(episode(QStringLiteral("1"), next));
        r.play(1200000, 1000);
        r.position(1150000);
        s.watchNext();
        r.settle();
        QVERIFY(r.prefs->episodeMark(QStringLiteral("s1"), QStringLiteral("1"))->watched);
        QCOMPARE(s.request().id(), QStringLiteral("2"));
        QVERIFY(r.notifies >= 1);
    }

    // Tracks, volume and rate come back on the reopened stream; a picture by its width and height.
    void trackMemory() {
        Rig r;
        auto &s = r.make(movie());
        const QVariantList list{
            QVariantMap{{"type", "audio"}, {"id", 1}, {"title", "Main"}, {"lang", "por"}},
            QVariantMap{{"type", "audio"}, {"id", 2}, {"title", "Comment"}, {"lang", "eng"}},
            QVariantMap{{"type", "sub"}, {"id", 1}, {"title", ""}, {"lang", "eng"}},
            QVariantMap{{"type", "video"}, {"id", 1}, {"demux-w", 1280}, {"demux-h", 720}},
            QVariantMap{{"type", "video"}, {"id", 2}, {"demux-w", 1920}, {"demux-h", 1080}},
        };
        r.play(3600000, 1000);
        r.engine()->emitProperty(QStringLiteral("track-list"), list);
        r.settle();
        const QList<VideoTrack> pictures = s.player()->state().tracks.video;
        const auto full = std::find_if(pictures.begin(), pictures.end(), [](const VideoTrack &t) { return t.id == "2"; });
        QVERIFY(full != pictures.end());
        syncWait(s.player()->setVideoTrack(*full));
        syncWait(s.player()->setAudioTrack(AudioTrack{QStringLiteral("2"), QStringLiteral("Comment"), QStringLiteral("eng")}));
        syncWait(s.player()->setSubtitleTrack(SubtitleTrack{QStringLiteral("1"), QString(), QStringLiteral("eng")}));
        syncWait(s.player()->setVolume(40));
        r.engine()->emitProperty(QStringLiteral("volume"), 40.0);
        r.position(300000);
        r.buffering(true);
        r.advance(20000);
        QCOMPARE(r.opens.size(), 2);
        r.engine()->calls.clear();
        // The new stream lists its tracks under other ids.
        const QVariantList again{
            QVariantMap{{"type", "audio"}, {"id", 5}, {"title", "Main"}, {"lang", "por"}},
            QVariantMap{{"type", "audio"}, {"id", 6}, {"title", "Comment"}, {"lang", "eng"}},
            QVariantMap{{"type", "sub"}, {"id", 9}, {"title", ""}, {"lang", "eng"}},
            // The same height in another width is another picture.
            QVariantMap{{"type", "video"}, {"id", 7}, {"demux-w", 1440}, {"demux-h", 1080}},
            QVariantMap{{"type", "video"}, {"id", 8}, {"demux-w", 1920}, {"demux-h", 1080}},
        };
        r.play(3600000, 300000);
        r.engine()->emitProperty(QStringLiteral("track-list"), again);
        r.settle();
        const QString calls = r.engine()->calls.join('\n');
        QVERIFY2(calls.contains(QStringLiteral("set aid=6")), qPrintable(calls));
        QVERIFY2(calls.contains(QStringLiteral("set sid=9")), qPrintable(calls));
        QVERIFY2(calls.contains(QStringLiteral("set vid=8")) && !calls.contains(QStringLiteral("set vid=7")), qPrintable(calls));
        QVERIFY(r.engine()->calls.count(QStringLiteral("set aid=6")) == 1);
    }

    void trackMatchRules() {
        const QList<AudioTrack> two{{"1", "Main", "por"}, {"2", "Main", "por"}};
        QCOMPARE(PlayerScreenState::trackMatch(AudioTrack{"2", "Main", "por"}, two)->id, QStringLiteral("2"));
        QVERIFY(!PlayerScreenState::trackMatch(AudioTrack{"7", "Main", "por"}, two));
        const QList<AudioTrack> one{{"4", "", ""}};
        QCOMPARE(PlayerScreenState::trackMatch(AudioTrack{"1", "", ""}, one)->id, QStringLiteral("4"));
        QCOMPARE(PlayerScreenState::trackMatch(AudioTrack::noTrack(), one)->id, QStringLiteral("no"));
        QCOMPARE(PlayerScreenState::trackName(" Main ", "por", 0), QStringLiteral("Main · POR"));
        QCOMPARE(PlayerScreenState::trackName("", "", 1), QStringLiteral("2"));
    }

    // The sheets: a toast when there is nothing to choose, else the rows with the
    // checked one focused; choosing applies it.
    void tracksSheet() {
        Rig r;
        auto &s = r.make(movie());
        r.play(3600000, 1000);
        s.openTracks(QStringLiteral("subtitles"));
        r.settle();
        QCOMPARE(r.toasts.last(), QStringLiteral("This video has no subtitles."));
        s.openTracks(QStringLiteral("audio"));
        r.settle();
        QCOMPARE(r.toasts.last(), QStringLiteral("This video has no other audio tracks."));

        const QVariantList list{
            QVariantMap{{"type", "sub"}, {"id", 3}, {"title", "Forced"}, {"lang", "por"}},
        };
        r.engine()->emitProperty(QStringLiteral("track-list"), list);
        r.settle();
        s.openTracks(QStringLiteral("subtitles"));
        r.settle();
        QVERIFY(s.sheetOpen());
        QVERIFY(!s.nextLeft());
        QCOMPARE(r.dialogs.waiting(), QStringList{QStringLiteral("tracks")});
        const QVariantMap sheet = r.dialogs.asked.last().properties;
        const QVariantList rows = sheet.value("rows").toList();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].toMap().value("label").toString(), QStringLiteral("Off"));
        QVERIFY(rows[0].toMap().value("checked").toBool());
        QCOMPARE(sheet.value("focusRow").toInt(), 0);
        QCOMPARE(rows[1].toMap().value("label").toString(), QStringLiteral("Forced · POR"));
        // The controls stay under the open sheet, however long it is open while playing.
        r.engine()->emitProperty(QStringLiteral("pause"), true);
        r.engine()->emitProperty(QStringLiteral("pause"), false);
        r.focus.clear();
        r.advance(PlayerScreenState::kOsdHideMs + 1000);
        QVERIFY(s.osd());
        QVERIFY(!r.focus.contains(QStringLiteral("player")));
        r.dialogs.answer(QStringLiteral("tracks"), 1);
        r.settle();
        QVERIFY(!s.sheetOpen());
        QVERIFY(r.engine()->calls.contains(QStringLiteral("set sid=3")));
    }

    // The display is held awake while the video plays, and let go when it stops.
    void displayAwake() {
        struct Awake : ScreenAwake {
            QList<bool> calls;
            void setAwake(bool on) override { calls << on; }
        } awake;
        ScreenAwake::install(&awake);
        {
            Rig r;
            auto &s = r.make(movie());
            r.play(600000, 1000);
            QCOMPARE(ScreenAwake::holders(), 1);
            s.appBackground();
            r.engine()->emitProperty(QStringLiteral("pause"), true);
            r.settle();
            QCOMPARE(ScreenAwake::holders(), 0);
            s.appResumed();
            r.engine()->emitProperty(QStringLiteral("pause"), false);
            r.settle();
            QCOMPARE(ScreenAwake::holders(), 1);
        }
        QCOMPARE(ScreenAwake::holders(), 0);
        QCOMPARE(awake.calls, (QList<bool>{true, false, true, false}));
        ScreenAwake::install(nullptr);
    }

    void fitCycles() {
        Rig r;
        auto &s = r.make(movie());
        QCOMPARE(s.fit(), VideoFit::Original);
        s.cycleFit();
        QCOMPARE(s.fit(), VideoFit::Zoom);
        QCOMPARE(r.prefs->videoFit(), VideoFit::Zoom);
        QCOMPARE(r.toasts.last(), QStringLiteral("Zoom: fills the screen by cropping the edges."));
        s.cycleFit();
        s.cycleFit();
        QCOMPARE(s.fit(), VideoFit::Original);
    }

    // The episode lookup: next in the season, else the first of a later season with episodes.
    void nextEpisodeLookup() {
        auto info = std::make_shared<SeriesInfo>();
        auto ep = [](const QString &id, int season, int n) {
            Episode e;
            e.id = id;
            e.season = season;
            e.number = n;
            e.title = QStringLiteral("Ep ") + id;
            return e;
        };
        info->seasons = {Season{1, {ep("a", 1, 1), ep("b", 1, 2)}}, Season{2, {}}, Season{3, {ep("c", 3, 1)}}};
        auto prefs = std::make_unique<AppPrefs>(KvStore::inMemory());
        prefs->setListKey(QStringLiteral("L"));
        syncWait(prefs->saveEpisodeMark(QStringLiteral("9"), QStringLiteral("c"), false, 2400000, 600000));
        EpisodeSeries series;
        series.client = std::make_shared<XtreamClient>(XtreamLogin{QStringLiteral("http://srv.test"), QStringLiteral("u"), QStringLiteral("p")});
        series.info = info;
        series.seriesId = QStringLiteral("9");
        series.name = QStringLiteral("Show (2020)");
        series.cover = QStringLiteral("http://i/cover.jpg");
        series.prefs = prefs.get();
        const auto b = nextOf(series, 0, 0);
        QCOMPARE(b->id(), QStringLiteral("b"));
        QCOMPARE(b->title(), QStringLiteral("Show"));
        QCOMPARE(b->subtitle(), QStringLiteral("T1:E2 · Ep b"));
        QCOMPARE(b->image(), QStringLiteral("http://i/cover.jpg"));
        QVERIFY(b->url().endsWith(QStringLiteral("/b.mp4")));
        QVERIFY(!b->ask());
        const auto c = b->next()();
        QCOMPARE(c->id(), QStringLiteral("c"));
        QCOMPARE(c->posMs(), 600000);
        QVERIFY(!c->next()());
        series.info.reset();
        QVERIFY(!nextOf(series, 0, 0));
    }

    // The television and Android back ends: the screen starts on their own
    // picture signal, gives up at once on their errors, leaves a stream the
    // server refused for good alone, and takes no late event of the open
    // before for one of the open after.
    void backEnds_data() { BackEndRig::refusalRows(); }
    void backEnds() {
        QFETCH(int, kind);
        QFETCH(int, httpStatus);
        QFETCH(bool, retries);
        BackEndRig b{BackEndRig::Kind(kind)};
        Rig r;
        b.install();
        syncWait(r.prefs->setVideoFit(VideoFit::Zoom));
        auto &s = r.make(movie());
        QCOMPARE(b.addresses(), QStringList{kUrl});
        QVERIFY(!s.videoOutput());
        QCOMPARE(s.keeper()->backEnd(), kind == BackEndRig::Samsung ? static_cast<QObject *>(b.samsung())
                                                                     : static_cast<QObject *>(b.android()));
        // The television has no zoom.
        QCOMPARE(s.fit(), kind == BackEndRig::Samsung ? VideoFit::Original : VideoFit::Zoom);
        QVERIFY(!s.ready());

        // open -> ready -> play
        b.showPicture(5000, 7200000);
        QVERIFY(s.ready());
        QVERIFY(s.playing());
        QCOMPARE(s.durationMs(), 7200000.0);
        r.advance(PlayerScreenState::kOpenTimeoutMs);
        QVERIFY(!s.hasError());

        // An error while playing gives up at once, without a grace.
        b.failStream(httpStatus);
        r.settle();
        QVERIFY(s.failed());
        QVERIFY(s.hasError());
        QCOMPARE(r.logged().last().left(10), QStringLiteral("play_error"));

        // The background retry, unless the server refused the stream.
        r.advance(15000);
        QCOMPARE(b.opens(), retries ? 2 : 1);
        if (!retries) {
            r.advance(120000);
            QCOMPARE(b.opens(), 1);
            r.end();
            return;
        }
        QVERIFY(s.late());
        // The failure of the open before does not fail this one.
        b.staleError();
        r.settle();
        QVERIFY(!s.failed());
        b.showPicture(6000, 7200000);
        QVERIFY(s.ready());
        QVERIFY(!s.hasError());
        QCOMPARE(r.logged().filter(QStringLiteral("play_error")).size(), 1);
        r.end();
    }
};

QTEST_MAIN(TestPlayerScreen)
#include "test_player_screen.moc"
