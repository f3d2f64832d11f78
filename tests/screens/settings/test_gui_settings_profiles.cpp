// The profiles and settings screens in the whole app on the real display,
// against the loopback panel and provider, with two profiles stored: the
// root asks who is watching (Back does not leave it), a profile is chosen,
// the side menu opens the settings, the language changes and every screen
// follows, a live category is hidden and leaves the live screen, the PIN is
// changed through its three steps, a history row is removed after its
// question, the profiles screen pushed from the settings and from the
// header's profile button closes on Back and adds a profile, and a narrow
// body shows the menu or the panel. Screenshots go to $QUNO_TEST_OUTPUT.

#include "app_screens.h"
#include "base/app_log.h"
#include "screens/live/live_screen_state.h"
#include "screens/settings/settings_state.h"
#include "support/gui_rig.h"
#include "support/panel_peer.h"
#include "support/provider_peer.h"
#include "support/sync_wait.h"
#include "ui/kit/route_stack.h"
#include "ui/kit/tv_keys.h"
#include "ui/kit/ui_strings.h"
#include "ui/shell/root_state.h"

#include <QQuickItem>
#include <QTemporaryDir>
#include <QtTest>


namespace {
using gui::back;
using gui::focusInside;
using gui::focusedName;
using gui::until;

void key(QQuickWindow &window, Qt::Key k) { gui::key(window, k, 80); }

// Moves with `k` until the named item has the focus.
bool moveTo(QQuickWindow &window, Qt::Key k, const QString &name, int steps = 12) {
    for (int i = 0; i < steps && focusedName(window) != name; ++i) key(window, k);
    return focusedName(window) == name;
}

// Types a PIN on the pad of the dialog on top, then lets the next one open.
void typePin(QQuickWindow &window, const QString &pin) {
    for (QChar c : pin) key(window, Qt::Key(Qt::Key_0 + (c.unicode() - u'0')));
    QTest::qWait(600);
}
} // namespace

class TestGuiSettingsProfiles : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    AppLog m_log;
    PanelPeer m_panel;
    ProviderPeer m_provider;
    std::unique_ptr<RunningApp> m_app;

    void shot(const QString &name) { gui::shot(m_app->window(), "settings-" + name); }
    Route *top() { return m_app->window().routes()->top(); }

private slots:
    void initTestCase() {
        QVERIFY(gui::startPeers(m_provider, m_panel, "K1"));
        // Two profiles before the first start, the second one current.
        const QString prefsPath = m_dir.path() + "/prefs.sqlite";
        {
            auto prefs = AppPrefs::open(nullptr, prefsPath);
            prefs->store().put("session_ok", QStringLiteral("1"));
            prefs->setDeviceLang([] { return QStringLiteral("en"); });
            syncWait(prefs->setLang("en"));
            const Profile bia = syncWait(prefs->addProfile("Bia", 3, false));
            syncWait(prefs->setProfile(bia.id));
        }
        m_app = syncWait(startApp(m_log, gui::appOptions(m_panel.bases(), m_dir.path())));
        QVERIFY(QTest::qWaitForWindowExposed(&m_app->window()));
        TvKeys::setModoControle(true);
    }

    void cleanupTestCase() { m_app.reset(); }

    void theRootAsksWhoIsWatching() {
        QQuickWindow &w = m_app->window();
        RootState &root = m_app->root();
        QVERIFY(until([&] { return root.screenKey() == "profiles"; }, 60000));
        AppSession &session = m_app->session();
        const QString bia = session.prefs().profiles().at(1).id;
        QVERIFY(until([&] { return focusedName(w) == "perfil-" + bia; }));
        shot("profiles-chooser");
        // Back does nothing here, also in manage mode (which it leaves).
        back(w);
        QCOMPARE(root.screenKey(), QString("profiles"));
        QVERIFY(moveTo(w, Qt::Key_Down, "perfis-gerenciar", 3));
        key(w, Qt::Key_Return);
        shot("profiles-manage");
        back(w);
        QCOMPARE(root.screenKey(), QString("profiles"));
        QVERIFY(until([&] { return findChild("perfis-titulo") &&
                                   findChild("perfis-titulo")->property("text").toString() == ::tr("fl_quno_who"); }));
        // Choose "main".
        key(w, Qt::Key_Up);
        QVERIFY(focusedName(w).startsWith("perfil-"));
        QVERIFY(moveTo(w, Qt::Key_Left, "perfil-main", 3));
        key(w, Qt::Key_Return);
        QVERIFY(until([&] { return root.screenKey() == "home"; }));
        QCOMPARE(session.prefs().profileId(), QString("main"));
        QVERIFY(until([&] { return session.catalog() && session.catalog()->pending().isEmpty(); }, 60000));
        QVERIFY(until([&] { return focusedName(w).startsWith("card-"); }));
    }

    void settingsFromTheSideMenu() {
        QQuickWindow &w = m_app->window();
        for (int i = 0; i < 12 && !focusInside(w, "side-nav"); ++i) key(w, Qt::Key_Left);
        QVERIFY(focusInside(w, "side-nav"));
        QVERIFY(moveTo(w, Qt::Key_Down, "nav-settings", 10));
        key(w, Qt::Key_Return);
        QVERIFY(until([&] { return top() && top()->name() == "settings"; }));
        QVERIFY(until([&] { return focusedName(w) == "set-language"; }));
        shot("language");
        // The panel follows the focus down the menu.
        key(w, Qt::Key_Down);
        QCOMPARE(focusedName(w), QString("set-parental"));
        QVERIFY(until([&] { return findChild("pin-esqueci") != nullptr; }));
        shot("parental");
        key(w, Qt::Key_Up);
        QCOMPARE(focusedName(w), QString("set-language"));
    }

    void languageRedrawsEveryScreen() {
        QQuickWindow &w = m_app->window();
        QVERIFY(findChild("nav-home"));
        const QString homeLabel = findChild("nav-home")->property("label").toString();
        key(w, Qt::Key_Return);
        QVERIFY(until([&] { return focusedName(w) == "panel-first"; }));
        key(w, Qt::Key_Return);
        QVERIFY(until([&] { return Strings::lang() == "pt"; }));
        QCOMPARE(m_app->session().prefs().lang(), QString("pt"));
        QVERIFY(until([&] { return findChild("ajustes-titulo")->property("text").toString() == "Ajustes"; }));
        // The frame follows too: the menu's home entry reads in Portuguese.
        QVERIFY(until([&] { return findChild("nav-home")->property("label").toString() != homeLabel; }));
        shot("language-pt");
        // Back returns to the menu row, and English comes back.
        back(w);
        QCOMPARE(focusedName(w), QString("set-language"));
        key(w, Qt::Key_Return);
        QVERIFY(until([&] { return focusedName(w) == "panel-first"; }));
        key(w, Qt::Key_Down);
        QCOMPARE(focusedName(w), QString("idioma-en"));
        key(w, Qt::Key_Return);
        QVERIFY(until([&] { return Strings::lang() == "en"; }));
        back(w);
        QCOMPARE(focusedName(w), QString("set-language"));
    }

    void hiddenCategoryLeavesLive() {
        QQuickWindow &w = m_app->window();
        AppSession &session = m_app->session();
        QVERIFY(moveTo(w, Qt::Key_Down, "set-hideLive", 4));
        key(w, Qt::Key_Return);
        QVERIFY(until([&] { return focusedName(w) == "panel-first"; }));
        const QString first = session.catalog()->liveCats()->front().id;
        key(w, Qt::Key_Return);
        QVERIFY(until([&] { return session.prefs().hiddenCategories("live") == QStringList{first}; }));
        shot("hidden-live");
        back(w);
        QCOMPARE(focusedName(w), QString("set-hideLive"));
        // The live screen leaves it out.
        goSection(findChild("ajustes"), Section::settings, Section::live);
        QVERIFY(until([&] { return top() && qobject_cast<LiveScreenState *>(top()->state()); }));
        auto *live = qobject_cast<LiveScreenState *>(top()->state());
        QVERIFY(until([&] { return !live->property("chips").toList().isEmpty(); }));
        for (const QVariant &chip : live->property("chips").toList())
            QVERIFY(chip.toMap().value("key").toString() != first);
        shot("live-without-category");
        // Back to the settings, and the category comes back.
        goSection(m_app->window().contentItem(), Section::live, Section::settings);
        QVERIFY(until([&] { return top() && top()->name() == "settings"; }));
        QVERIFY(until([&] { return focusedName(w) == "set-language"; }));
        QVERIFY(moveTo(w, Qt::Key_Down, "set-hideLive", 4));
        key(w, Qt::Key_Return);
        QVERIFY(until([&] { return focusedName(w) == "panel-first"; }));
        key(w, Qt::Key_Return);
        QVERIFY(until([&] { return session.prefs().hiddenCategories("live").isEmpty(); }));
        back(w);
    }

    void pinChangesInThreeSteps() {
        QQuickWindow &w = m_app->window();
        AppSession &session = m_app->session();
        QVERIFY(moveTo(w, Qt::Key_Up, "set-parental", 5));
        key(w, Qt::Key_Return);
        QVERIFY(until([&] { return focusedName(w) == "panel-first"; }));
        key(w, Qt::Key_Return);
        QVERIFY(until([&] { return top() && top()->name() == "pin_step"; }));
        shot("pin-current");
        typePin(w, "1111");  // wrong: the step stays
        QCOMPARE(top()->name(), QString("pin_step"));
        typePin(w, "5831");
        typePin(w, "2468");
        typePin(w, "2468");
        QVERIFY(until([&] { return session.prefs().parentalPin() == "2468"; }));
        QVERIFY(until([&] { return top() && top()->name() == "settings"; }));
        QVERIFY(until([&] { return focusedName(w) == "panel-first"; }));
        shot("pin-changed");
        back(w);
    }

    // A history row goes after its question; the focus lands on the first filter.
    void historyRowRemoved() {
        QQuickWindow &w = m_app->window();
        AppSession &session = m_app->session();
        const QString id = session.catalog()->live()->front().streamId;
        syncWait(session.prefs().addRecentLive(id));
        session.notify();
        QVERIFY(moveTo(w, Qt::Key_Down, "set-history", 8));
        key(w, Qt::Key_Return);
        QVERIFY(until([&] { return focusedName(w) == "panel-first"; }));
        QVERIFY(moveTo(w, Qt::Key_Down, "historico-live:" + id, 4));
        key(w, Qt::Key_Return);
        QVERIFY(until([&] { return top() && top()->name() == "history_remove"; }));
        QVERIFY(until([&] { return focusedName(w) == "cancel"; }));
        shot("history-question");
        key(w, Qt::Key_Right);
        QCOMPARE(focusedName(w), QString("confirm"));
        key(w, Qt::Key_Return);
        QVERIFY(until([&] { return !session.prefs().recentsLive().contains(id); }));
        QVERIFY(until([&] { return focusedName(w) == "panel-first"; }));
        QVERIFY(!findChild("historico-live:" + id));
        back(w);
        QCOMPARE(focusedName(w), QString("set-history"));
        QVERIFY(moveTo(w, Qt::Key_Up, "set-language", 10));
    }

    void otherPanels() {
        QQuickWindow &w = m_app->window();
        const QStringList rows{"set-hideMovies", "set-hideSeries", "set-live", "set-history", "set-refresh",
                               "set-account", "set-profiles"};
        for (const QString &row : rows) {
            QVERIFY(moveTo(w, Qt::Key_Down, row, 10));
            shot(row.mid(4));
        }
    }

    void profilesFromTheHeaderCloseOnBack() {
        QQuickWindow &w = m_app->window();
        // The profiles panel's button, then Back.
        key(w, Qt::Key_Return);
        QVERIFY(until([&] { return focusedName(w) == "panel-first"; }));
        key(w, Qt::Key_Return);
        QVERIFY(until([&] { return top() && top()->name() == "profiles"; }));
        QVERIFY(until([&] { return focusedName(w) == "perfil-main"; }));
        shot("profiles-pushed");
        back(w);
        QVERIFY(until([&] { return top() && top()->name() == "settings"; }));
        // Back into the menu, then out of the settings.
        back(w);
        QCOMPARE(focusedName(w), QString("set-profiles"));
        back(w);
        QVERIFY(until([&] { return m_app->window().routes()->depth() == 1; }));
        // The header's profile button, and a new profile from the add tile.
        std::unique_ptr<Nav> nav(Nav::create(nullptr, nullptr));
        QVERIFY(nav->focusProfile(w.activeFocusItem()));
        QCOMPARE(focusedName(w), QString("perfil-cabecalho"));
        key(w, Qt::Key_Return);
        QVERIFY(until([&] { return top() && top()->name() == "profiles"; }));
        QVERIFY(until([&] { return focusedName(w).startsWith("perfil-"); }));
        QVERIFY(moveTo(w, Qt::Key_Right, "perfil-novo", 4));
        key(w, Qt::Key_Return);
        QVERIFY(until([&] { return top() && top()->name() == "profile_edit"; }));
        QVERIFY2(until([&] { return focusInside(w, "perfil-nome"); }), qPrintable(focusedName(w)));
        for (char c : std::string("Caio")) QTest::keyClick(&w, c);
        for (int i = 0; i < 6 && focusedName(w) != "perfil-salvar"; ++i)
            key(w, focusedName(w) == "perfil-voltar" ? Qt::Key_Left : Qt::Key_Down);
        QCOMPARE(focusedName(w), QString("perfil-salvar"));
        shot("profile-new");
        key(w, Qt::Key_Return);
        QVERIFY(until([&] { return m_app->session().prefs().profiles().size() == 3; }));
        const Profile caio = m_app->session().prefs().profiles().at(2);
        QCOMPARE(caio.name, QString("Caio"));
        QCOMPARE(caio.color, 2);
        QVERIFY(until([&] { return focusedName(w) == "perfil-" + caio.id; }));
        back(w);
        QVERIFY(until([&] { return m_app->window().routes()->depth() == 1; }));
    }

    // A narrow body shows the menu or the open panel, with a back button over the panel.
    void narrowLayoutShowsOneSide() {
        QQuickWindow &w = m_app->window();
        w.resize(700, 1080);  // a logical body of 1400 wide
        QTest::qWait(500);
        goSection(findChild("perfil-cabecalho"), Section::home, Section::settings);
        QVERIFY(until([&] { return top() && top()->name() == "settings"; }));
        QVERIFY(until([&] { return focusedName(w) == "set-language"; }));
        QVERIFY(!findChild("ajustes-voltar"));
        key(w, Qt::Key_Return);
        QVERIFY(until([&] { return focusedName(w) == "panel-first"; }));
        QVERIFY(!findChild("settings-menu"));
        QQuickItem *backButton = findChild("ajustes-voltar");
        QVERIFY(backButton);
        QCOMPARE(backButton->property("label").toString(), QString("Back"));
        shot("narrow-panel");
        back(w);
        QVERIFY(until([&] { return focusedName(w) == "set-language"; }));
        QVERIFY(findChild("settings-menu"));
        // The back button does the same.
        key(w, Qt::Key_Return);
        QVERIFY(until([&] { return focusedName(w) == "panel-first"; }));
        QVERIFY(moveTo(w, Qt::Key_Up, "ajustes-voltar", 2));
        key(w, Qt::Key_Return);
        QVERIFY(until([&] { return focusedName(w) == "set-language"; }));
        shot("narrow-menu");
        back(w);
        QVERIFY(until([&] { return m_app->window().routes()->depth() == 1; }));
        w.resize(1920, 1080);
    }

private:
    // The first visible item of that name, through the visual tree.
    static QQuickItem *findIn(QQuickItem *item, const QString &name) {
        if (!item || !item->isVisible()) return nullptr;
        if (item->objectName() == name) return item;
        for (QQuickItem *child : item->childItems())
            if (QQuickItem *found = findIn(child, name)) return found;
        return nullptr;
    }
    QQuickItem *findChild(const QString &name) { return findIn(m_app->window().contentItem(), name); }
};

QTEST_MAIN(TestGuiSettingsProfiles)
#include "test_gui_settings_profiles.moc"
