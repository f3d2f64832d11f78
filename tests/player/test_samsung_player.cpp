// The television back end: the player's protocol over a scripted transport,
// and the Tizen transport over a scripted AVPlay controller (generations,
// once-only errors and completion, fit, tracks, headers, the wake lock, the
// capped close).

#include "support/started_task.h"
#include "support/sync_wait.h"
#include "base/clock.h"
#include "platform/scripted_avplay.h"
#include "player/player.h"
#include "player/samsung_player.h"
#include "player/screen_awake.h"
#include "player/tizen_samsung_transport.h"

#include <QSignalSpy>
#include <QtTest>

namespace {
// Records commands; fails or holds the ones it is told to.
class ScriptedTransport : public SamsungTransport {
public:
    // Filled before a command waits or throws, so a command that is held or refused still shows up
    // here. An empty list therefore proves that nothing was sent at all.
    QList<QPair<QString, QVariantMap>> sent;
    QString failing;
    std::shared_ptr<Latch> gate;  // holds the next command open
    bool failDispose = false;
    int disposes = 0;

    // Works in a fixed order: record, wait at the gate, then refuse. The arguments are taken by
    // value so that they live in the coroutine and stay valid across the wait.
    QCoro::Task<> command(QString name, QVariantMap args) override {
        sent.append({name, args});
        if (gate) {
            // The member is emptied before waiting, so exactly one command is held and the next
            // one passes straight through. The local copy keeps the latch alive while it is
            // awaited.
            auto g = std::exchange(gate, nullptr);
            co_await *g;
        }
        // Checked after the wait, so a held command fails only once its gate has been opened.
        if (name == failing) throw std::runtime_error("refused");
    }
    QQuickItem *buildView(QQuickItem *) override { return nullptr; }
    // The co_return makes this a coroutine even on the failing path, so the exception travels in
    // the returned task instead of leaving the call itself.
    QCoro::Task<> dispose() override {
        ++disposes;
        if (failDispose) throw std::runtime_error("dispose refused");
        co_return;
    }
    void send(const QVariantMap &e) { emit event(e); }
};

// Keeps the calls in order instead of the latest value only, so a test also notices a repeated or
// superfluous call.
struct Counter : ScreenAwake {
    QList<bool> calls;
    void setAwake(bool on) override { calls.append(on); }
};

// Holds a real transport over scripted controllers and collects what it emits. The order of the
// members matters: maker must be built before transport, whose initialiser calls maker.factory().
// The connected lambda captures this, so a Tv must stay where it was built and not be copied or
// moved.
struct Tv {
    ScriptedAvPlayMaker maker;
    std::shared_ptr<TizenSamsungTransport> transport = std::make_shared<TizenSamsungTransport>(maker.factory());
    QList<QVariantMap> events;
    Tv() {
        QObject::connect(transport.get(), &SamsungTransport::event, [this](const QVariantMap &e) { events.append(e); });
    }
    QStringList types() const {
        QStringList out;
        for (const auto &e : events) out.append(e.value("type").toString());
        return out;
    }
    void cmd(const QString &name, const QVariantMap &args = {}) { syncWait(transport->command(name, args), 5000); }
    // Needs at least one controller to have been made, as QList::last() must not be called on an
    // empty list. A later open changes which controller this returns, while a reference taken
    // earlier still means the older one.
    ScriptedAvPlay &last() { return *maker.made.last(); }
};

// Has the same four keys that the player sends with "open", which commandsTheFacadeSends checks
// from the other side.
QVariantMap openArgs(const QString &url, qint64 startMs = 0, bool play = true, QVariantMap headers = {}) {
    return {{"url", url}, {"headers", headers}, {"startMs", startMs}, {"play", play}};
}
} // namespace

// Qt Test runs each private slot as a test of its own, except that errorTexts_data only supplies
// the rows for errorTexts. Every test builds its own transport and player, so none depends on the
// order in which they run.
class TestSamsungPlayer : public QObject {
    Q_OBJECT
private slots:
    // Checks how raw numbers become state: a position of -5 is raised to 0, a duration of 4e14 is
    // cut to 315360000000, and a width of 0 does not count as a size.
    void stateEvents() {
        auto t = std::make_shared<ScriptedTransport>();
        auto p = SamsungPlayer::create(t);
        QSignalSpy ready(p.get(), &SamsungPlayer::videoReady);
        QSignalSpy positions(p->stream(), &PlayerStream::position);
        t->send({{"type", "state"}, {"position", -5}, {"duration", 4e14}, {"playing", true}, {"ready", true},
                 {"width", 0}, {"height", 1080}});
        QCOMPARE(p->state().positionMs, 0);
        QCOMPARE(p->state().durationMs, qint64(315360000000));
        QVERIFY(p->state().playing);
        QCOMPARE(ready.count(), 0);  // no size yet
        // The width is truncated, since rounding 1920.7 would give 1921. With the height of 1080
        // kept from the first event, the size is now complete and videoReady fires.
        t->send({{"type", "state"}, {"position", 2500}, {"ready", true}, {"width", 1920.7}, {"height", "x"}});
        QCOMPARE(p->state().width, std::optional<int>(1920));
        QCOMPARE(p->state().height, std::optional<int>(1080));  // kept: not a number
        QVERIFY(p->state().playing);                           // kept: absent
        QCOMPARE(ready.count(), 1);
        // Going out of ready and back with a new size must not fire videoReady a second time.
        t->send({{"type", "state"}, {"ready", false}, {"width", 1280}, {"height", 720}});
        t->send({{"type", "state"}, {"ready", true}, {"width", 1280}, {"height", 720}});
        QCOMPARE(ready.count(), 1);
        // Four events were sent but only the first two carry a position, so only those two reach
        // the stream.
        QCOMPARE(positions.count(), 2);
    }

    // Numeric ids from the transport become strings, and a null or absent title becomes an empty
    // one. Built-in entries come first: two before the audio track, which is why it sits at index
    // 2, and one before the subtitle track.
    void tracksSubtitlesAndCompletion() {
        auto t = std::make_shared<ScriptedTransport>();
        auto p = SamsungPlayer::create(t);
        t->send({{"type", "tracks"},
                 {"audio", QVariantList{QVariantMap{{"id", 1}, {"title", QVariant()}, {"language", "por"}}}},
                 {"subtitle", QVariantList{QVariantMap{{"id", 4}, {"language", "eng"}}}}});
        const Tracks &tr = p->state().tracks;
        QCOMPARE(tr.audio.size(), 3);
        QCOMPARE(tr.audio[2], (AudioTrack{"1", "", "por"}));
        QCOMPARE(tr.subtitle.size(), 2);
        QCOMPARE(tr.subtitle[0].id, kTrackNo);
        QCOMPARE(tr.subtitle[1], (SubtitleTrack{"4", "", "eng"}));
        QCOMPARE(tr.video, QList<VideoTrack>{VideoTrack::autoTrack()});
        // A caption line that is not a string is converted rather than dropped, so the number 2
        // arrives as "2".
        t->send({{"type", "subtitle"}, {"lines", QVariantList{"one", 2}}});
        QCOMPARE(p->state().subtitle, (QStringList{"one", "2"}));
        QSignalSpy completed(p->stream(), &PlayerStream::completed);
        t->send({{"type", "complete"}});
        QVERIFY(p->state().completed && !p->state().playing);
        QCOMPARE(completed.count(), 1);
        // Passes as long as an unrecognised type does no harm.
        t->send({{"type", "unknown"}});
    }

    void errorTexts_data() {
        QTest::addColumn<QVariant>("message");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << QVariant("open_failed") << "samsung:open_failed";
        QTest::newRow("absent") << QVariant() << "samsung:playback_error";
        QTest::newRow("allowed marks") << QVariant("net:err - 7") << "samsung:net:err - 7";
        // This row and the next fix the length limit on both sides: 100 characters pass through,
        // 101 fall back to the general text.
        QTest::newRow("100 characters") << QVariant(QString(100, 'a')) << "samsung:" + QString(100, 'a');
        QTest::newRow("101 characters") << QVariant(QString(101, 'a')) << "samsung:playback_error";
        QTest::newRow("other marks") << QVariant("bad/path?x") << "samsung:playback_error";
        // Short enough, and its space is an allowed mark, so it is the accented letters alone that
        // cause the fallback.
        QTest::newRow("not latin") << QVariant(QString::fromUtf8("falhou ção")) << "samsung:playback_error";
        QTest::newRow("empty") << QVariant("") << "samsung:playback_error";
    }
    void errorTexts() {
        QFETCH(QVariant, message);
        QFETCH(QString, text);
        auto t = std::make_shared<ScriptedTransport>();
        auto p = SamsungPlayer::create(t);
        QSignalSpy errors(p->stream(), &PlayerStream::error);
        // Both flags are raised first, so that the last check shows the error event lowering them.
        t->send({{"type", "state"}, {"playing", true}, {"buffering", true}});
        QVariantMap e{{"type", "error"}};
        // An invalid variant marks the "absent" row, for which the key is left out of the event
        // altogether.
        if (message.isValid()) e.insert("message", message);
        t->send(e);
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors[0][0].toString(), text);
        QVERIFY(!p->state().playing && !p->state().buffering);
    }

    // A refused command is reported on the stream as "samsung:" plus its name and "_failed". The
    // count is still 1 after the refused seek, which shows that seek stays silent.
    void failedCommands() {
        auto t = std::make_shared<ScriptedTransport>();
        auto p = SamsungPlayer::create(t);
        QSignalSpy errors(p->stream(), &PlayerStream::error);
        t->failing = "play";
        syncWait(p->play(), 5000);
        t->failing = "seek";  // not one of open, play, pause, stop: silent
        syncWait(p->seek(1000), 5000);
        QCOMPARE(errors.count(), 1);
        QCOMPARE(errors[0][0].toString(), QStringLiteral("samsung:play_failed"));
        // An error event while the command was under way: its failure is not reported again.
        t->failing = "pause";
        t->gate = std::make_shared<Latch>();
        // The copy is needed because the transport empties its own gate member as soon as the
        // command starts, leaving t->gate null by the time the test wants to open it.
        auto gate = t->gate;
        auto pause = start(p->pause());
        t->send({{"type", "error"}, {"message", "playback_error"}});
        // Opening the gate resumes the command at once, and it then throws because it is the
        // failing one. The count goes from 1 to 2 for the event alone; a third error would mean
        // the failure was reported as well.
        gate->set();
        QVERIFY(pause->done);
        QCOMPARE(errors.count(), 2);
        QCOMPARE(errors[1][0].toString(), QStringLiteral("samsung:playback_error"));
    }

    // Follows calls on Player down to the transport's commands. The headers come out of the
    // media's extras, and 3000 becomes startMs. Volume is passed on as 150, unscaled, because
    // fitting it to the controller's range is the transport's work, as commandRules shows.
    void commandsTheFacadeSends() {
        auto t = std::make_shared<ScriptedTransport>();
        Player player(SamsungPlayer::create(t));
        QVariantMap headers{{"User-Agent", "x"}};
        Media m{"http://h/live/u/p/1.m3u8", {{"headers", headers}}, 3000};
        syncWait(player.open(m, false), 5000);
        syncWait(player.setVolume(150), 5000);
        syncWait(player.setAudioTrack(AudioTrack{"2", "", ""}), 5000);
        syncWait(player.setSubtitleTrack(SubtitleTrack{"4", "", ""}), 5000);
        QCOMPARE(t->sent[0].first, QStringLiteral("open"));
        QCOMPARE(t->sent[0].second, (QVariantMap{{"url", m.uri}, {"headers", headers}, {"startMs", qint64(3000)},
                                                 {"play", false}}));
        QCOMPARE(t->sent[1].second.value("volume").toDouble(), 150.0);
        QCOMPARE(t->sent[2], (QPair<QString, QVariantMap>("audio", {{"id", "2"}})));
        QCOMPARE(t->sent[3], (QPair<QString, QVariantMap>("subtitle", {{"id", "4"}})));
        QCOMPARE(player.state().track.audio.id, QStringLiteral("2"));
    }

    // The second call gets the outcome of the first, error included, without reaching the
    // transport again. The stream is closed even though the release failed.
    void releaseOnceEvenWhenTheTransportFails() {
        auto t = std::make_shared<ScriptedTransport>();
        auto p = SamsungPlayer::create(t);
        t->failDispose = true;
        auto first = start(p->dispose());
        auto second = start(p->dispose());
        QVERIFY(first->done && second->done && first->error && second->error);
        QCOMPARE(t->disposes, 1);
        QVERIFY(p->stream()->closed());
        // After release: no command goes out, and events are ignored.
        syncWait(p->play(), 5000);
        QVERIFY(t->sent.isEmpty());
        t->send({{"type", "state"}, {"position", 99}});
        QCOMPARE(p->state().positionMs, 0);
    }

    void anOverTakenOpenIsDropped() {
        Tv tv;
        // Holding initialisation keeps the first open unfinished, so that the second can overtake
        // it.
        tv.maker.prepare = [](ScriptedAvPlay &c) { c.holdInit = true; };
        auto first = start(tv.transport->command("open", openArgs("http://h/a.m3u8")));
        auto firstController = tv.maker.made.value(0);
        QVERIFY(firstController);
        auto second = start(tv.transport->command("open", openArgs("http://h/b.ts")));
        QCOMPARE(firstController->calls.last(), QStringLiteral("dispose"));
        // The overtaken open still has to end, or its caller would wait for ever, but it must not
        // go on to seek or play on a disposed controller.
        firstController->finishInit();
        QVERIFY(first->done);
        // A late value from the old controller. The second open is still held at this point, so
        // any event seen now could only have come from the first.
        firstController->report(firstController->current);
        QVERIFY(tv.events.isEmpty());
        QCOMPARE(firstController->calls, (QStringList{"initialize", "dispose"}));
        tv.last().finishInit();
        QVERIFY(second->done);
        QCOMPARE(tv.types(), (QStringList{"tracks", "state"}));
        QCOMPARE(tv.last().url, QStringLiteral("http://h/b.ts"));
        QVERIFY(!firstController->calls.contains("play"));
    }

    // Traces one open from start to finish, with a fit chosen before any controller exists.
    void openSteps() {
        Tv tv;
        tv.maker.prepare = [](ScriptedAvPlay &c) {
            c.audio = {{1, "por"}, {2, "eng"}};
            c.text = {{5, "por"}};
            c.initDuration = 0;
        };
        QVariantMap headers{{"USER-agent", "tv"}, {"Referer", "http://r"}, {"cookie", "a=1"}};
        // There is nothing to apply this to yet, so the transport remembers it and uses it after
        // initialising: "cover" becomes the fullscreen display mode.
        tv.cmd("fit", {{"fit", "cover"}});
        tv.cmd("open", openArgs("http://h/movie/1.MPD?x=1", 9000, true, headers));
        ScriptedAvPlay &c = tv.last();
        // The upper-case extension is recognised and the query after it is ignored.
        QCOMPARE(int(c.format), int(AvPlayFormat::Dash));
        // Header names are matched without regard to case but passed on as spelled. Referer is
        // left out.
        QCOMPARE(c.headers, (AvPlayHeaders{{"USER-agent", "tv"}, {"cookie", "a=1"}}));
        // Display mode and seek come before play, so playback starts at 9000 with the right fit.
        // The seek is made even though the duration is 0. Tracks are read only after play.
        QCOMPARE(c.calls, (QStringList{"initialize", "setDisplayMode fullscreen", "seekTo 9000", "play", "audioTracks",
                                       "textTracks"}));
        QCOMPARE(tv.events[0].value("audio").toList()[1].toMap(),
                 (QVariantMap{{"id", 2}, {"title", QVariant()}, {"language", "eng"}}));
        const QVariantMap state = tv.events[1];
        QCOMPARE(state.value("type").toString(), QStringLiteral("state"));
        QCOMPARE(state.value("ready").toBool(), true);
        QCOMPARE(state.value("playing").toBool(), true);
        QCOMPARE(state.value("buffering").toBool(), false);
        QCOMPARE(state.value("width").toInt(), 1920);
        QCOMPARE(state.value("duration").toLongLong(), 0);
        // Format hints by the path only.
        QCOMPARE(int(avPlayFormatOf("http://h/live/1.m3u8?token=.mpd")), int(AvPlayFormat::Hls));
        QCOMPARE(int(avPlayFormatOf("http://h/live/1.ts")), int(AvPlayFormat::None));
        QCOMPARE(int(avPlayFormatOf("::not a url")), int(AvPlayFormat::None));
    }

    void commandRules() {
        Tv tv;
        // Without a controller these do nothing.
        tv.cmd("play");
        tv.cmd("volume", {{"volume", 20}});
        QVERIFY(tv.maker.made.isEmpty());
        tv.maker.prepare = [](ScriptedAvPlay &c) { c.text = {{5, "por"}}; };
        tv.cmd("open", openArgs("http://h/1.ts", 0, false));
        ScriptedAvPlay &c = tv.last();
        QVERIFY(!c.calls.contains("play"));
        QVERIFY(c.calls.contains("setDisplayMode letterbox"));
        // Drops the calls made by the open, so the list below holds only what the next seven
        // commands cause.
        c.calls.clear();
        // Volume is given in hundredths and limited to 0 to 1: 150 ends as 1, -3 as 0, and a
        // missing value as 1. A missing rate means 1 and a missing seek position 0. The audio id
        // outside the list and "layout" make no call, so seven commands leave five calls.
        tv.cmd("volume", {{"volume", 150}});
        tv.cmd("volume");
        tv.cmd("volume", {{"volume", -3}});
        tv.cmd("rate");
        tv.cmd("seek");
        tv.cmd("audio", {{"id", "9"}});  // not in the list: nothing
        tv.cmd("layout");
        QCOMPARE(c.calls, (QStringList{"setVolume 1", "setVolume 1", "setVolume 0", "setSpeed 1", "seekTo 0"}));
        // A subtitle in the list is selected and its captions follow; one not in it clears and stops them.
        tv.events.clear();
        // The id is a number here and a string further down; both forms are accepted.
        tv.cmd("subtitle", {{"id", 5}});
        QVERIFY(tv.transport->subtitlesSelected());
        AvPlayValue v = c.current;
        // The empty caption is filtered out, so the event carries "Hello" alone.
        v.captions = {"", "Hello"};
        c.report(v);
        QCOMPARE(tv.events.last(), (QVariantMap{{"type", "subtitle"}, {"lines", QVariantList{"Hello"}}}));
        // The empty list of lines takes the caption that is still showing off the screen; merely
        // ending the selection would leave it there.
        tv.cmd("subtitle", {{"id", "6"}});
        QVERIFY(!tv.transport->subtitlesSelected());
        QCOMPARE(tv.events.last(), (QVariantMap{{"type", "subtitle"}, {"lines", QVariantList()}}));
        tv.events.clear();
        // The same value, captions included, now yields a state event and nothing more.
        c.report(v);
        QCOMPARE(tv.types(), QStringList{"state"});
        // Fit applies at once on an initialised controller.
        tv.cmd("fit", {{"fit", "fill"}});
        QCOMPARE(c.calls.last(), QStringLiteral("setDisplayMode fullscreen"));
        tv.cmd("fit");
        QCOMPARE(tv.transport->fit(), QStringLiteral("contain"));
    }

    // Each report of a completed value gives a state event, but "complete" comes only with the
    // first. A value with an error gives the error event in place of a state event, and repeating
    // it gives nothing.
    void errorsAndCompletionOncePerOpen() {
        Tv tv;
        tv.cmd("open", openArgs("http://h/1.ts"));
        ScriptedAvPlay &c = tv.last();
        tv.events.clear();
        AvPlayValue v = c.current;
        v.completed = true;
        c.report(v);
        c.report(v);
        QCOMPARE(tv.types(), (QStringList{"state", "complete", "state"}));
        tv.events.clear();
        v.errorDescription = "PLAYER_ERROR_CONNECTION_FAILED";
        c.report(v);
        c.report(v);
        QCOMPARE(tv.events, (QList<QVariantMap>{{{"type", "error"}, {"message", "playback_error"}}}));
        // A failing initialisation is "open_failed", once; a new open may report again.
        tv.maker.prepare = [](ScriptedAvPlay &c) { c.failing = "initialize"; };
        tv.events.clear();
        tv.cmd("open", openArgs("http://h/2.ts"));
        QCOMPARE(tv.events, (QList<QVariantMap>{{{"type", "error"}, {"message", "open_failed"}}}));
    }

    // The expected calls match open, pause, play and stop in turn. Stop already lets go of the
    // screen, so destroying the transport afterwards must not add a fifth call.
    void theScreenIsKeptAwakeWhilePlaying() {
        Counter awake;
        ScreenAwake::install(&awake);
        {
            Tv tv;
            tv.cmd("open", openArgs("http://h/1.ts"));
            QVERIFY(tv.transport->keptAwake());
            tv.cmd("pause");
            tv.last().report(tv.last().current);
            QVERIFY(!tv.transport->keptAwake());
            tv.cmd("play");
            tv.last().report(tv.last().current);
            QVERIFY(tv.transport->keptAwake());
            tv.cmd("stop");
            QVERIFY(!tv.transport->keptAwake());
            QVERIFY(!tv.transport->controller());
        }
        // Uninstalled only after the inner block has destroyed the transport, so that calls made
        // during its destruction would be counted too.
        ScreenAwake::install(nullptr);
        QCOMPARE(awake.calls, (QList<bool>{true, false, true, false}));
        QCOMPARE(ScreenAwake::holders(), 0);
    }

    void closingWaitsAtMostThreeSeconds() {
        // Declared before the transport, so the fake clock is in place when that is built and
        // outlasts it.
        FakeClockGuard clock;
        Tv tv;
        tv.maker.prepare = [](ScriptedAvPlay &c) { c.hangDispose = true; };
        tv.cmd("open", openArgs("http://h/1.ts"));
        // The controller's dispose never finishes, so stop can end only through its time limit. At
        // 2999 ms it is still waiting; one more millisecond makes 3000 and it ends without an
        // error.
        auto stop = start(tv.transport->command("stop", {}));
        clock.clock.advance(2999);
        QVERIFY(!stop->done);
        clock.clock.advance(1);
        QVERIFY(stop->done && !stop->error);
        // Dispose: later commands are ignored and no event comes out.
        auto dispose = start(tv.transport->dispose());
        // Finishes without the clock being advanced again, so the hanging controller is not waited
        // for a second time.
        QVERIFY(dispose->done);
        tv.events.clear();
        tv.cmd("open", openArgs("http://h/2.ts"));
        // Still the one controller from the first open, so the ignored command did not even create
        // another.
        QCOMPARE(tv.maker.made.size(), 1);
        QVERIFY(tv.events.isEmpty());
    }

    // The view from buildView is a lasting frame, and the controller's own view comes and goes
    // inside it. A second open swaps the child, leaving one and not two, and stop removes it while
    // the frame stays.
    void theViewFollowsTheController() {
        Tv tv;
        QQuickItem parent;
        parent.setSize({640, 360});
        QQuickItem *view = tv.transport->buildView(&parent);
        QCOMPARE(view->size(), QSizeF(640, 360));
        QVERIFY(view->childItems().isEmpty());
        tv.cmd("open", openArgs("http://h/1.ts"));
        QCOMPARE(view->childItems().size(), 1);
        QCOMPARE(view->childItems()[0]->objectName(), QStringLiteral("avplay-view"));
        tv.cmd("open", openArgs("http://h/2.ts"));
        QCOMPARE(tv.last().views, 1);  // a new view for the new controller
        QCOMPARE(view->childItems().size(), 1);
        tv.cmd("stop");
        QVERIFY(view->childItems().isEmpty());
    }
};

// The include after it is needed because the Q_OBJECT class is defined in a .cpp file; without it
// the class's meta-object code would not be linked in.
QTEST_MAIN(TestSamsungPlayer)
#include "test_samsung_player.moc"
