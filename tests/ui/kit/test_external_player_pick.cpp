// The external player choice: what the dialog offers, what is sent for each
// choice, the messages for each outcome, cancelling, a screen that went away,
// and the desktop, where no device channel is served.

#include "support/sync_wait.h"
#include "platform/channel_registry.h"
#include "platform/scripted_host.h"
#include "ui/kit/external_player_pick.h"
#include "ui/kit/fake_dialogs.h"
#include "ui/kit/ui_strings.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QtTest>

using Script = ScriptedHost::Script;

class TestExternalPlayerPick : public QObject {
    Q_OBJECT
private slots:
    // The expected messages are built with ::tr too, and Qt Test runs this before outcomes_data,
    // so both sides of the comparison use the same language.
    void initTestCase() { Strings::setLang("en"); }

    // "choice" is the position in the dialog's player list, "package" what the device call must
    // carry for it, with "*" when no particular player was named. An empty "toast" means that no
    // message may appear.
    void outcomes_data() {
        QTest::addColumn<int>("choice");
        QTest::addColumn<QVariant>("reply");
        QTest::addColumn<QString>("package");
        QTest::addColumn<QString>("toast");
        QTest::newRow("opened: no message") << 0 << QVariant("opened") << "org.videolan.vlc" << "";
        QTest::newRow("store for MX Player") << 1 << QVariant("store") << "com.mxtech.videoplayer.ad"
                                             << ::tr("fl_ext_install", {{"name", "MX Player"}});
        // Only "opened" and "store" have a meaning of their own here; a reply such as "maybe" is
        // reported as a failure, with the name of the chosen player.
        QTest::newRow("other reply: failed") << 0 << QVariant("maybe") << "org.videolan.vlc"
                                             << ::tr("fl_ext_failed", {{"name", "VLC"}});
        QTest::newRow("any other player") << 2 << QVariant("nope") << "*"
                                          << ::tr("fl_ext_failed", {{"name", ::tr("fl_ext_other")}});
    }
    void outcomes() {
        QFETCH(int, choice);
        QFETCH(QVariant, reply);
        QFETCH(QString, package);
        QFETCH(QString, toast);
        FakeDialogs dialogs;
        ChannelRegistry registry;
        registry.install();
        ScriptedHost host(registry, {kDeviceChannel});
        // Both the device reply and the dialog answer are laid down before the flow starts, so it
        // can run to its end inside syncWait with nobody acting in between.
        host.script("openExternal", Script::reply(reply));
        dialogs.answer("external_player", choice);
        QObject screen;
        syncWait(pickExternalPlayer(&screen, "News HD", "http://h/live/u/p/1.ts"), 5000);
        QCOMPARE(dialogs.asked.size(), 1);
        const DialogRequest &asked = dialogs.asked[0];
        QCOMPARE(asked.width, 1040.0);
        QCOMPARE(asked.properties.value("players").toStringList(),
                 (QStringList{"VLC", "MX Player", ::tr("fl_ext_other")}));
        QCOMPARE(asked.properties.value("title").toString(), ::tr("fl_ext_title"));
        QCOMPARE(host.callsOf("openExternal").size(), 1);
        // The whole argument map is compared, so an extra or missing argument fails as well as a
        // wrong value.
        QCOMPARE(host.callsOf("openExternal")[0].args(),
                 (QVariantMap{{"url", "http://h/live/u/p/1.ts"}, {"package", package}, {"title", "News HD"}}));
        if (toast.isEmpty()) {
            QVERIFY(dialogs.toasts.isEmpty());
        } else {
            QCOMPARE(dialogs.toasts.size(), 1);
            QCOMPARE(dialogs.toasts[0].first, toast);
        }
    }

    void theDialogShowsEveryChoice() {
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine, kitQml("ExternalPlayerDialog.qml"));
        // The properties are handed over at creation, which also satisfies ones declared required;
        // setting them afterwards would be too late for those.
        std::unique_ptr<QObject> dialog(component.createWithInitialProperties(
            {{"players", QStringList{"VLC", "MX Player", "Other"}}, {"title", "t"}, {"cancelLabel", "Cancel"}}));
        QVERIFY2(dialog, qPrintable(component.errorString()));
        QStringList names;
        // A lambda can't call itself by name, hence std::function. The walk follows visual
        // children, because items made by a Repeater hang there and a search by QObject parent
        // could miss them.
        std::function<void(QQuickItem *)> walk = [&](QQuickItem *item) {
            if (!item->objectName().isEmpty()) names.append(item->objectName());
            for (auto *child : item->childItems()) walk(child);
        };
        walk(qobject_cast<QQuickItem *>(dialog.get()));
        for (const char *name : {"player-0", "player-1", "player-2", "cancel"})
            QVERIFY2(names.contains(name), qPrintable(names.join(',')));
    }

    void cancellingCallsNothing() {
        FakeDialogs dialogs;
        ChannelRegistry registry;
        registry.install();
        ScriptedHost host(registry, {kDeviceChannel});
        // An invalid QVariant is the answer of a dialog closed without a choice, as opposed to the
        // index 0, which is the first player.
        dialogs.answer("external_player", QVariant());
        QObject screen;
        syncWait(pickExternalPlayer(&screen, "News", "http://h/1.ts"), 5000);
        QVERIFY(host.calls.isEmpty());
        QVERIFY(dialogs.toasts.isEmpty());
    }

    void aScreenThatWentAwayHearsNothing() {
        FakeDialogs dialogs;
        ChannelRegistry registry;
        registry.install();
        ScriptedHost host(registry, {kDeviceChannel});
        host.script("openExternal", Script::hold());
        auto screen = std::make_unique<QObject>();
        bool done = false;
        // A QCoro task starts at once and goes on after its Task object is dropped, so the flow
        // stays suspended at the dialog while the test acts. The lambda captures nothing and takes
        // its pointers as parameters, which are copied into the coroutine frame and outlive the
        // temporary lambda.
        [](QObject *s, bool *done) -> QCoro::Task<> {
            co_await pickExternalPlayer(s, "News", "http://h/1.ts");
            *done = true;
        }(screen.get(), &done);
        dialogs.answer("external_player", 1);
        QCOMPARE(host.held("openExternal"), 1);
        // The screen goes while the device call is still open. "store" would normally bring up the
        // install message, so the empty toast list shows that the flow noticed.
        screen.reset();
        host.answerHeld("openExternal", "store");
        QVERIFY(done);
        QVERIFY(dialogs.toasts.isEmpty());
        // Gone before the choice was made: nothing is opened.
        auto other = std::make_unique<QObject>();
        bool done2 = false;
        [](QObject *s, bool *done) -> QCoro::Task<> {
            co_await pickExternalPlayer(s, "News", "http://h/1.ts");
            *done = true;
        }(other.get(), &done2);
        other.reset();
        dialogs.answer("external_player", 0);
        QVERIFY(done2);
        // Still the one call from the first half; the second flow added none.
        QCOMPARE(host.callsOf("openExternal").size(), 1);
    }

    void theDesktopHasNoOtherPlayer() {
        FakeDialogs dialogs;
        ChannelRegistry registry;  // serves nothing, as on the desktop
        registry.install();
        dialogs.answer("external_player", 0);
        QObject screen;
        syncWait(pickExternalPlayer(&screen, "News", "http://h/1.ts"), 5000);
        // With no host on the registry the call is still attempted and recorded, but nobody
        // answers it, and the flow turns that into the ordinary failure message.
        QCOMPARE(registry.order(), QStringList{"quno/device openExternal"});
        QCOMPARE(dialogs.toasts.size(), 1);
        QCOMPARE(dialogs.toasts[0].first, ::tr("fl_ext_failed", {{"name", "VLC"}}));
    }
};

QTEST_MAIN(TestExternalPlayerPick)
#include "test_external_player_pick.moc"
