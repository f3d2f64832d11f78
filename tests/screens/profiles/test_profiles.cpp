// The profiles screen's state over a session's preferences, with the dialogs
// answered by a fake: the add tile and its limit, the colour proposed for a
// new profile, names trimmed and blank names, deleting (the current profile
// too) and cancelling, manage mode, and where a choice goes: to the root's
// chooser, or back to home, with Back never closing the chooser.

#include "screens/profiles/profiles_state.h"
#include "session/session_fixture.h"
#include "ui/kit/fake_dialogs.h"
#include "ui/kit/route_stack.h"
#include "ui/kit/tv_keys.h"
#include "ui/kit/ui_strings.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

namespace {
struct Profiles {
    SessionFixture fx;
    FakeDialogs dialogs;
    ProfilesState state;
    std::unique_ptr<QAbstractItemModelTester> tester;

    Profiles() {
        fx.make();
        state.setSession(fx.session.get());
        tester = std::make_unique<QAbstractItemModelTester>(state.tiles());
    }
    AppPrefs &prefs() { return fx.session->prefs(); }
    Profile add(const QString &name, int color = 0, bool kids = false) {
        return fx.finish(prefs().addProfile(name, color, kids));
    }
    QStringList keys() {
        QStringList out;
        for (const KeyedList::Row &r : state.tiles()->rows()) out << r.key;
        return out;
    }
    QVariantMap tile(const QString &key) {
        const int i = state.tiles()->indexOf(key);
        return i < 0 ? QVariantMap() : state.tiles()->get(i);
    }
    // Runs the editor of `profile` (none: a new one) up to its dialog, lets
    // `change` edit the draft, and closes the dialog with `result`.
    void edit(std::optional<Profile> profile, const QVariant &result,
              const std::function<void(ProfileDraft &)> &change = {}) {
        auto run = launch(state.edit(std::move(profile)));
        QVERIFY(fx.until([&] { return dialogs.waiting().contains("profile_edit"); }));
        QVERIFY(state.draft());
        if (change) change(*state.draft());
        dialogs.answer("profile_edit", result);
        QVERIFY(fx.until([&] { return run.done() || !dialogs.waiting().isEmpty(); }));
    }
};
} // namespace

class TestProfiles : public QObject {
    Q_OBJECT
private slots:
    void init() { Strings::setLang(QStringLiteral("en")); }

    void addTileUntilSixProfiles() {
        Profiles p;
        QCOMPARE(p.keys(), (QStringList{"perfil-main", "perfil-novo"}));
        QCOMPARE(p.tile("perfil-main").value("label").toString(), QString("Main"));
        QCOMPARE(p.tile("perfil-main").value("current").toBool(), true);
        for (int i = 1; i < ProfilesState::kMaxProfiles; ++i) {
            p.add(QString("P%1").arg(i));
            p.fx.session->notify();
            QCOMPARE(p.keys().contains("perfil-novo"), i < ProfilesState::kMaxProfiles - 1);
        }
        QCOMPARE(p.keys().size(), ProfilesState::kMaxProfiles);
    }

    // The colour a new profile starts with follows the number stored.
    void newProfileColourAndTrimmedName() {
        Profiles p;
        p.edit(std::nullopt, "save", [](ProfileDraft &d) {
            QCOMPARE(d.color(), 1);
            QVERIFY(d.isNew());
            QVERIFY(!d.canDelete());
            d.setName("  Ana  ");
            d.setKids(true);
        });
        const QList<Profile> stored = p.prefs().profiles();
        QCOMPARE(stored.size(), 2);
        QCOMPARE(stored[1].name, QString("Ana"));
        QCOMPARE(stored[1].color, 1);
        QVERIFY(stored[1].kids);
        QCOMPARE(p.keys().size(), 3);
        QCOMPARE(p.tile(ProfilesState::keyOf(stored[1].id)).value("initial").toString(), QString("A"));
        // The new avatar takes the focus once the frame is drawn.
        QSignalSpy focus(&p.state, &ProfilesState::focusRequested);
        p.fx.clock().flushFrames();
        QCOMPARE(focus.size(), 1);
        QCOMPARE(focus[0][0].toString(), ProfilesState::keyOf(stored[1].id));

        p.edit(std::nullopt, "save", [](ProfileDraft &d) { QCOMPARE(d.color(), 2); });
        // A blank name stores nothing.
        QCOMPARE(p.prefs().profiles().size(), 2);
    }

    void existingProfileWithABlankNameShowsAsMain() {
        Profiles p;
        const Profile bia = p.add("Bia", 3);
        p.fx.session->notify();
        p.edit(bia, "save", [](ProfileDraft &d) {
            QCOMPARE(d.name(), QString("Bia"));
            QCOMPARE(d.color(), 3);
            QVERIFY(d.canDelete());
            d.setName("   ");
            d.setColor(5);
        });
        const Profile stored = p.prefs().profiles().at(1);
        QCOMPARE(stored.name, QString());
        QCOMPARE(stored.color, 5);
        QCOMPARE(p.tile(ProfilesState::keyOf(bia.id)).value("label").toString(), QString("Main"));
        // Closed with Back: nothing changes.
        p.edit(stored, QVariant(), [](ProfileDraft &d) { d.setName("Other"); });
        QCOMPARE(p.prefs().profiles().at(1).name, QString());
    }

    void mainHasNoDeleteAndADeleteCanBeCancelled() {
        Profiles p;
        p.edit(p.prefs().profiles().at(0), QVariant(), [](ProfileDraft &d) { QVERIFY(!d.canDelete()); });
        const Profile bia = p.add("Bia");
        p.fx.session->notify();
        QSignalSpy focus(&p.state, &ProfilesState::focusRequested);
        p.edit(bia, "delete");
        QCOMPARE(p.dialogs.waiting(), QStringList{"profile_delete"});
        QCOMPARE(p.dialogs.asked.last().properties.value("title").toString(), QString("Delete Bia?"));
        p.dialogs.answer("profile_delete", false);
        QVERIFY(p.fx.until([&] { return p.dialogs.waiting().isEmpty(); }));
        QCOMPARE(p.prefs().profiles().size(), 2);
        p.fx.clock().flushFrames();
        QCOMPARE(focus.size(), 1);
        QCOMPARE(focus[0][0].toString(), ProfilesState::keyOf(bia.id));
    }

    void deletingTheCurrentProfileMakesMainCurrent() {
        Profiles p;
        const Profile bia = p.add("Bia");
        p.fx.finish(p.prefs().setProfile(bia.id));
        // A record of hers, kept under her profile.
        p.prefs().setListKey("list");
        p.fx.finish(p.prefs().toggleFavorite("movie", "7"));
        p.fx.session->notify();
        QCOMPARE(p.tile(ProfilesState::keyOf(bia.id)).value("current").toBool(), true);
        QSignalSpy notified(p.fx.session.get(), &AppSession::changed);
        QSignalSpy focus(&p.state, &ProfilesState::focusRequested);
        p.dialogs.answer("profile_delete", true);
        p.edit(bia, "delete");
        QVERIFY(p.fx.until([&] { return p.prefs().profiles().size() == 1; }));
        QCOMPARE(p.prefs().profileId(), QString("main"));
        QVERIFY(p.prefs().favorites("movie").isEmpty());
        QVERIFY(notified.size() >= 1);
        QCOMPARE(p.keys(), (QStringList{"perfil-main", "perfil-novo"}));
        p.fx.clock().flushFrames();
        QCOMPARE(focus.size(), 1);
        QCOMPARE(focus[0][0].toString(), QString("perfil-main"));
    }

    void manageModeEditsInsteadOfChoosing() {
        Profiles p;
        const Profile bia = p.add("Bia");
        p.fx.session->notify();
        p.state.toggleManage();
        QVERIFY(p.state.manage());
        QCOMPARE(p.state.title(), QString("Manage profiles"));
        QCOMPARE(p.state.manageLabel(), QString("Done"));
        p.state.select(ProfilesState::keyOf(bia.id));
        QVERIFY(p.fx.until([&] { return p.dialogs.waiting().contains("profile_edit"); }));
        p.dialogs.answer("profile_edit", QVariant());
        QCOMPARE(p.prefs().profileId(), QString("main"));
        // The add tile opens a new profile's editor in both modes.
        p.state.toggleManage();
        p.state.select("perfil-novo");
        QVERIFY(p.fx.until([&] { return p.dialogs.waiting().contains("profile_edit"); }));
        QVERIFY(p.state.draft()->isNew());
        p.dialogs.answer("profile_edit", QVariant());
    }

    // By the root: the choice goes to it and Back never closes the screen.
    void theRootsChooser() {
        Profiles p;
        const Profile bia = p.add("Bia");
        p.fx.session->notify();
        int chosen = 0;
        p.state.setOnChosen([&] { ++chosen; });
        QVERIFY(p.state.chooser());
        p.state.toggleManage();
        QVERIFY(p.state.back());
        QVERIFY(!p.state.manage());
        QVERIFY(p.state.back());
        QSignalSpy notified(p.fx.session.get(), &AppSession::changed);
        p.fx.finish(p.state.choose(bia));
        QCOMPARE(chosen, 1);
        QCOMPARE(p.prefs().profileId(), bia.id);
        QCOMPARE(notified.size(), 1);
    }

    // Pushed from the header or the settings: Back closes it, a choice returns home.
    void pushedScreenReturnsHome() {
        Profiles p;
        RouteStack routes;
        TvKeys::setBackNavigator(&routes);
        routes.push(new Route(Route::Page, "root"));
        routes.push(new Route(Route::Page, "settings"));
        routes.push(new Route(Route::Page, "profiles"));
        p.state.toggleManage();
        QVERIFY(!p.state.back());
        p.state.toggleManage();
        const Profile bia = p.add("Bia");
        p.fx.finish(p.prefs().setProfile(bia.id));
        p.fx.finish(p.state.choose(p.prefs().profiles().at(0)));
        QCOMPARE(routes.depth(), 1);
        // Choosing main removes the stored choice.
        QCOMPARE(p.prefs().profileId(), QString("main"));
        QVERIFY(!p.prefs().store().value("profile_current").has_value());
        TvKeys::setBackNavigator(nullptr);
    }
};

QTEST_MAIN(TestProfiles)
#include "test_profiles.moc"
