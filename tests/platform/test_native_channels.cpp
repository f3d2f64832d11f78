// The native channels over the in-process host: unserved channels, scripted
// replies, failures, delays, held calls and calls from the native side; and the
// device services on "quno/device" (brightness, picture in picture, external
// players, exit reasons) and the display policy queue.

#include "support/sync_wait.h"
#include "base/app_log.h"
#include "base/clock.h"
#include "base/latch.h"
#include "platform/channel_registry.h"
#include "platform/scripted_host.h"
#include "player/display_policy.h"
#include "support/recording_display.h"
#include "player/external_player.h"
#include "player/method_channel.h"
#include "player/native_exits.h"
#include "player/screen_controls.h"

#include <QtTest>

using Script = ScriptedHost::Script;

namespace {
// Runs a task to its end, turning its failure into the failure's code.
QString codeOf(QCoro::Task<QVariant> task) {
    try {
        syncWait(std::move(task), 5000);
    } catch (const ChannelCallError &e) {
        return e.code();
    }
    return QStringLiteral("<none>");
}

// Result slot shared by a running task and the test that looks at it. Read done first: it is set
// after success and after failure alike, and then exactly one of value and error is filled.
template <typename T>
struct Watch {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
};
// Both parameters are taken by value, so the coroutine frame keeps the task and the slot alive
// until the awaited call ends, even if the test has already dropped its own pointer.
template <typename T>
QCoro::Task<> watch(QCoro::Task<T> t, std::shared_ptr<Watch<T>> w) {
    try {
        T v = co_await std::move(t);
        w->value = std::move(v);
    } catch (...) {
        // The exception is kept, not passed on, because start() discards the outer task and nobody
        // would be there to receive it.
        w->error = std::current_exception();
    }
    w->done = true;
}
// Begins a task without waiting for it. QCoro tasks run at once up to their first real suspension,
// so the slot may already be done on return; a call the host holds or delays leaves it open until
// the test answers or moves the clock.
template <typename T>
std::shared_ptr<Watch<T>> start(QCoro::Task<T> t) {
    auto w = std::make_shared<Watch<T>>();
    watch(std::move(t), w);
    return w;
}

} // namespace

// Each test builds its own registry, installs it as the messenger and then puts a scripted host on
// it. The host is declared after the registry it refers to, so it is destroyed first; keep that
// order in new tests.
class TestNativeChannels : public QObject {
    Q_OBJECT
private slots:
    // ScreenControls is one instance for the whole process, so a listener or flag left by one test
    // would meet the next. Qt Test runs this after each test function and each data row.
    void cleanup() { ScreenControls::resetForTests(); }

    void unservedChannelsFail() {
        // Nothing installed, and a registry that serves nothing: both fail as unserved.
        QCOMPARE(codeOf(MethodChannel(kDeviceChannel).invoke("brightness")), QStringLiteral("unserved"));
        ChannelRegistry registry;
        registry.install();
        QCOMPARE(codeOf(MethodChannel(kLiveChannel).invoke("metrics")), QStringLiteral("unserved"));
        // The registry records a call even when nobody serves it, as channel, space, method. The
        // brightness call was made before install, so it is not in the list.
        QCOMPARE(registry.order(), QStringList{"quno/live metrics"});
        try {
            syncWait(ChannelMessenger::get().createView(kLiveVideoView, {}), 5000);
            // Reaching this line means the view was made. Without the explicit failure, a missing
            // exception would let the test pass.
            QFAIL("a view nobody serves was made");
        } catch (const ChannelCallError &e) {
            QCOMPARE(e.code(), QStringLiteral("unserved"));
        }
    }

    void scriptedReplies() {
        ChannelRegistry registry;
        registry.install();
        ScriptedHost host(registry, {kDeviceChannel});
        host.script("brightness", Script::reply(0.4));
        // A one-time script is used before the standing one although it was set later: the first
        // brightness call gets "denied", the second gets 0.4.
        host.scriptOnce("brightness", Script::fail("denied"));
        // The reply is worked out from the call itself, which shows that the arguments reach the
        // host: x goes in as 7 and comes back as 7.
        host.script("echo", Script::replyWith([](const ScriptedHost::Call &c) { return c.args().value("x"); }));
        QCOMPARE(codeOf(MethodChannel(kDeviceChannel).invoke("brightness")), QStringLiteral("denied"));
        QCOMPARE(syncWait(MethodChannel(kDeviceChannel).invoke("brightness"), 5000).toDouble(), 0.4);
        QCOMPARE(syncWait(MethodChannel(kDeviceChannel).invoke("echo", QVariantMap{{"x", 7}}), 5000).toInt(), 7);
        // Unscripted: answered with nothing. Another channel: still unserved.
        QVERIFY(syncWait(MethodChannel(kDeviceChannel).invoke("other"), 5000).isNull());
        QCOMPARE(codeOf(MethodChannel(kLiveChannel).invoke("metrics")), QStringLiteral("unserved"));
        // Failed and unscripted calls are recorded too. The metrics call is missing because it
        // went to a channel this host was not given.
        QCOMPARE(host.methods(), (QStringList{"brightness", "brightness", "echo", "other"}));
    }

    void delayedAndHeldCalls() {
        // Installed before any call is made, so the 500 ms delay is counted on the fake clock and
        // the test never really waits.
        FakeClockGuard clock;
        ChannelRegistry registry;
        registry.install();
        ScriptedHost host(registry, {kDeviceChannel});
        host.script("slow", Script::reply("late").after(500));
        host.script("never", Script::hold());
        auto slow = start(MethodChannel(kDeviceChannel).invoke("slow"));
        auto held = start(MethodChannel(kDeviceChannel).invoke("never"));
        auto held2 = start(MethodChannel(kDeviceChannel).invoke("never"));
        // Checks both sides of the limit: at 499 ms the reply is still out, and the next
        // millisecond makes 500 and delivers it inside advance().
        clock.clock.advance(499);
        QVERIFY(!slow->done);
        clock.clock.advance(1);
        QVERIFY(slow->done);
        QCOMPARE(slow->value->toString(), QStringLiteral("late"));
        // A further minute passes to show that a held call gets no answer through time alone; only
        // answerHeld or failHeld ends it.
        clock.clock.advance(60000);
        QVERIFY(!held->done);
        QCOMPARE(host.held("never"), 2);
        // One answer ends one held call, the oldest first: held gets 3 while held2 stays open for
        // the failure below.
        host.answerHeld("never", 3);
        QVERIFY(held->done);
        QCOMPARE(held->value->toInt(), 3);
        host.failHeld("never", "gone");
        QVERIFY(held2->done && held2->error);
    }

    void callsFromTheNativeSide() {
        ChannelRegistry registry;
        registry.install();
        ScriptedHost host(registry, {kDeviceChannel});
        // Before anyone listens the call fails; after listen, "pip" drives the flag.
        try {
            syncWait(host.callApp(kDeviceChannel, "pip", QVariantMap{{"active", true}}), 5000);
            QFAIL("nobody listened");
        } catch (const ChannelCallError &) {
        }
        ScreenControls::listen();
        // Listening a second time is deliberate: it must be harmless, and the signal count at the
        // end is still 2.
        ScreenControls::listen();
        QSignalSpy spy(&ScreenControls::instance(), &ScreenControls::pipChanged);
        syncWait(host.callApp(kDeviceChannel, "pip", QVariantMap{{"active", true}}), 5000);
        QVERIFY(ScreenControls::instance().pip());
        // The text "true" is not ignored. It counts as not active, so the flag that was just
        // raised goes down again.
        syncWait(host.callApp(kDeviceChannel, "pip", QVariantMap{{"active", "true"}}), 5000);  // only exactly true
        QVERIFY(!ScreenControls::instance().pip());
        // Sent while the flag is down and with active set to true, so the flag would go up if the
        // handler did not look at the method name.
        syncWait(host.callApp(kDeviceChannel, "other", QVariantMap{{"active", true}}), 5000);
        QVERIFY(!ScreenControls::instance().pip());
        // Two changes: up with the boolean, down with the text. The call to "other" adds none.
        QCOMPARE(spy.count(), 2);
    }

    // An invalid QVariant in the expected column means that no value may come back. Every kind of
    // failure, and a reply that is not a number, must end that way and not as 0.
    void brightness_data() {
        QTest::addColumn<int>("script");  // 0 reply, 1 empty, 2 fail, 3 unserved
        QTest::addColumn<QVariant>("reply");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("a real") << 0 << QVariant(0.25) << QVariant(0.25);
        QTest::newRow("empty reply") << 1 << QVariant() << QVariant();
        QTest::newRow("failed call") << 2 << QVariant() << QVariant();
        QTest::newRow("not served") << 3 << QVariant() << QVariant();
        QTest::newRow("not a number") << 0 << QVariant("bright") << QVariant();
    }
    void brightness() {
        QFETCH(int, script);
        QFETCH(QVariant, reply);
        QFETCH(QVariant, expected);
        ChannelRegistry registry;
        registry.install();
        std::optional<ScriptedHost> host;
        // Case 3 makes no host at all, which leaves the channel unserved. Case 1 makes one but
        // scripts nothing, so the call is answered with an empty reply.
        if (script != 3) host.emplace(registry, QStringList{kDeviceChannel});
        if (script == 0) host->script("brightness", Script::reply(reply));
        if (script == 2) host->script("brightness", Script::fail());
        const auto value = syncWait(ScreenControls::brightness(), 5000);
        QCOMPARE(value.has_value(), expected.isValid());
        // Reached without a value only when none was expected, because the comparison above has
        // already ended the test otherwise.
        if (value) QCOMPARE(*value, expected.toDouble());
    }

    void setBrightnessAndVolume() {
        ChannelRegistry registry;
        registry.install();
        // This must run before the host exists. It reaches nobody, which is why only one
        // setBrightness call is counted below.
        syncWait(ScreenControls::setBrightness(0.5), 5000);  // unserved: ignored
        ScriptedHost host(registry, {kDeviceChannel});
        host.script("setBrightness", Script::fail());
        syncWait(ScreenControls::setBrightness(-1), 5000);  // failure ignored
        QCOMPARE(host.callsOf("setBrightness").size(), 1);
        // The value goes out as given: -1 is not clamped to a range, and it travels as the double
        // -1.0.
        QCOMPARE(host.callsOf("setBrightness")[0].args(), (QVariantMap{{"value", -1.0}}));
        // A host is serving the channel here, yet volume() has no value and setVolume() reports
        // false. The check below shows that reading the volume does not even ask the host.
        QVERIFY(!syncWait(ScreenControls::volume(), 5000));
        QVERIFY(!syncWait(ScreenControls::setVolume(0.3), 5000));
        QVERIFY(host.callsOf("volume").isEmpty());
    }

    void externalOpen_data() {
        QTest::addColumn<int>("script");  // 0 reply, 1 fail, 2 unserved
        QTest::addColumn<QVariant>("reply");
        QTest::addColumn<int>("result");
        // Only the exact texts "opened" and "store" have results of their own; other text, an
        // empty reply, a failed call and an unserved channel all end as failed.
        QTest::newRow("opened") << 0 << QVariant("opened") << int(ExternalResult::opened);
        QTest::newRow("store") << 0 << QVariant("store") << int(ExternalResult::store);
        QTest::newRow("other text") << 0 << QVariant("nope") << int(ExternalResult::failed);
        QTest::newRow("empty") << 0 << QVariant() << int(ExternalResult::failed);
        QTest::newRow("failed call") << 1 << QVariant() << int(ExternalResult::failed);
        QTest::newRow("desktop") << 2 << QVariant() << int(ExternalResult::failed);
    }
    void externalOpen() {
        QFETCH(int, script);
        QFETCH(QVariant, reply);
        QFETCH(int, result);
        ChannelRegistry registry;
        registry.install();
        std::optional<ScriptedHost> host;
        // Without a host the channel is unserved, so the checks on the recorded call are skipped
        // as well.
        if (script != 2) host.emplace(registry, QStringList{kDeviceChannel});
        if (script == 0) host->script("openExternal", Script::reply(reply));
        if (script == 1) host->script("openExternal", Script::fail());
        // Taken by position: entry 1 must be the one whose package is expected below. theChoices()
        // checks entries 0 and 2, so the middle one is covered here.
        const ExternalPlayer mx = ::externalPlayers()[1];
        QCOMPARE(int(syncWait(openInExternalPlayer(mx, "News", "http://h/live/1.ts"), 5000)), result);
        if (host) {
            // Exactly one call, also in the rows that fail: a failure is reported and not tried
            // again.
            QCOMPARE(host->calls.size(), 1);
            QCOMPARE(host->calls[0].args(), (QVariantMap{{"url", "http://h/live/1.ts"},
                                                         {"package", "com.mxtech.videoplayer.ad"},
                                                         {"title", "News"}}));
        }
    }

    // Other code in these tests picks players by index, so the order is part of what is checked,
    // not only the contents.
    void theChoices() {
        const auto players = ::externalPlayers();
        QCOMPARE(players.size(), 3);
        QCOMPARE(players[0], (ExternalPlayer{"VLC", "org.videolan.vlc"}));
        QCOMPARE(players[2], (ExternalPlayer{"fl_ext_other", "*"}));
    }

    void nativeExits() {
        ChannelRegistry registry;
        registry.install();
        ScriptedHost host(registry, {kDeviceChannel});
        // Six records, of which three are usable: crash, anr and low_memory. The one with an empty
        // reason, the one that is not a map and the one without a reason are left out, and none of
        // them stops the records after it.
        const QVariantList records{
            QVariantMap{{"reason", "crash"}, {"at", qint64(1767225600)}, {"msg", "SIGSEGV"}},
            QVariantMap{{"reason", "anr"}, {"at", 0}},
            QVariantMap{{"reason", ""}, {"at", 5}},
            QVariantMap{{"reason", "low_memory"}, {"at", "1767225600"}, {"msg", "lmk"}},
            QVariant("not a map"),
            QVariantMap{{"at", 7}},
        };
        host.script(kExitReasonsMethod, Script::reply(records));
        AppLog log;
        // The result counts the records written to the log, not the records received: 3 of 6.
        QCOMPARE(syncWait(reportNativeExits(log), 5000), 3);
        const auto events = log.events();
        QCOMPARE(events.size(), 3);
        QCOMPARE(events[0].kind, AppLogKind::Native);
        QCOMPARE(events[0].msg, QStringLiteral("app_exit crash: SIGSEGV"));
        // The time is in seconds since 1970: 1767225600 is midnight UTC on 1 January 2026, shown
        // to the minute.
        QCOMPARE(events[0].where, QStringLiteral("exit 2026-01-01T00:00"));
        QCOMPARE(events[1].msg, QStringLiteral("app_exit anr:"));  // the log trims
        QCOMPARE(events[1].where, QStringLiteral("exit"));
        QCOMPARE(events[2].msg, QStringLiteral("app_exit low_memory: lmk"));
        // The same number sent as text is not taken as a time, so only "exit" remains, as with the
        // time 0 in the anr record. The record itself is still logged.
        QCOMPARE(events[2].where, QStringLiteral("exit"));
        // The request carries no arguments at all, which is a null value and not an empty map.
        QVERIFY(host.calls[0].arguments.isNull());
    }

    void nativeExitsFailOrAreAbsent() {
        ChannelRegistry registry;
        registry.install();
        AppLog log;
        QCOMPARE(syncWait(reportNativeExits(log), 5000), 0);  // desktop
        ScriptedHost host(registry, {kDeviceChannel});
        host.script(kExitReasonsMethod, Script::fail());
        QCOMPARE(syncWait(reportNativeExits(log), 5000), 0);
        host.script(kExitReasonsMethod, Script::reply(QVariant()));
        // An unserved channel, a failed call and an empty reply all count as no records. They
        // share one log, so the last check covers the three together.
        QCOMPARE(syncWait(reportNativeExits(log), 5000), 0);
        QVERIFY(log.events().isEmpty());
    }

    void displayPolicyQueue() {
        // The owners are kept outside this object, so claims left by an earlier test would change
        // both the count and the display calls.
        resetDisplayPolicyForTests();
        RecordingDisplay display;
        DisplaySeam::install(&display);
        QObject a, b;
        // The gate has to be in place before the first request, so that this one is still being
        // applied when the second arrives and the second really has to queue.
        display.gate = std::make_shared<Latch>();
        auto gate = display.gate;
        // A quick enter and leave are applied in order, the second after the first.
        auto first = start([](QObject *o) -> QCoro::Task<bool> {
            // The object comes in as a parameter, not a capture: the lambda is gone after this
            // statement, but parameters live on in the coroutine frame. The bool is returned only
            // because Watch stores a value and cannot hold void.
            co_await setFullscreenPolicy(o, true, false);
            co_return true;
        }(&a));
        auto second = start([](QObject *o) -> QCoro::Task<bool> {
            co_await setFullscreenPolicy(o, true, false);
            co_return true;
        }(&b));
        QVERIFY(!first->done && !second->done);
        gate->set();
        QVERIFY(first->done && second->done);
        syncWait(setFullscreenPolicy(&a, false, false), 5000);  // b still wants full screen
        QCOMPARE(fullscreenOwners(), 1);
        syncWait(setFullscreenPolicy(&b, false, false), 5000);
        // Four requests, two entries each: a enters, b enters, a leaves while b still holds its
        // claim, so landscape is applied again, and b leaves, which gives "any" and "edge".
        QCOMPARE(display.log, (QStringList{"landscape", "immersive", "landscape", "immersive", "landscape", "immersive",
                                           "any", "edge"}));
        // A television stays landscape; a failing change does not stop the next.
        display.log.clear();
        display.failNext = true;
        syncWait(applyDisplayPolicy(true), 5000);
        syncWait(applyDisplayPolicy(true), 5000);
        // Two requests but a single pair: the first one fails through failNext without throwing to
        // its caller, and the second is still applied in full.
        QCOMPARE(display.log, (QStringList{"landscape", "immersive"}));
        // The seam holds a pointer to a local object, so it is cleared before that object goes out
        // of scope.
        DisplaySeam::install(nullptr);
        syncWait(applyDisplayPolicy(false), 5000);  // the desktop: nothing to apply, still completes
    }

    // An owner that goes without giving its claim back is dropped then: the
    // display leaves landscape, and a new object at the same address is no owner.
    void aDestroyedOwnerLeavesTheSet() {
        resetDisplayPolicyForTests();
        RecordingDisplay display;
        DisplaySeam::install(&display);
        auto gone = std::make_unique<QObject>();
        // Kept only to ask about the address later. After the reset below it points to nothing and
        // must not be read through.
        const QObject *address = gone.get();
        syncWait(setFullscreenPolicy(gone.get(), true, false), 5000);
        QVERIFY(isFullscreenOwner(address));
        // Cleared so that the log then shows only what the destruction itself causes.
        display.log.clear();
        gone.reset();
        // The claim is gone as soon as the object is, with no event loop turn in between. The
        // display change may come later, which is why the log is polled below.
        QCOMPARE(fullscreenOwners(), 0);
        QVERIFY(!isFullscreenOwner(address));
        QTRY_COMPARE(display.log, (QStringList{"any", "edge"}));
        // Giving back a claim twice, or one never made, changes no owner.
        QObject kept;
        syncWait(setFullscreenPolicy(&kept, true, false), 5000);
        syncWait(setFullscreenPolicy(&kept, true, false), 5000);
        syncWait(setFullscreenPolicy(&kept, false, false), 5000);
        syncWait(setFullscreenPolicy(&kept, false, false), 5000);
        QCOMPARE(fullscreenOwners(), 0);
        DisplaySeam::install(nullptr);
    }
};

// The test class is declared in this source file, so the generated moc code has to be included
// after it; without it the meta-object is not defined.
QTEST_MAIN(TestNativeChannels)
#include "test_native_channels.moc"
