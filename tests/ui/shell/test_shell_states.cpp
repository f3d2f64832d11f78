// The shell without a window: the root view's choice of screen, the shape of
// the navigation stack under the routines, the profile avatar, the hero
// texts and the edge swipe.

#include "session/session_fixture.h"
#include "ui/kit/route_stack.h"
#include "ui/kit/tv_keys.h"
#include "ui/kit/ui_strings.h"
#include "ui/shell/hero_text.h"
#include "ui/shell/navigation.h"
#include "ui/shell/orbit_text.h"
#include "ui/shell/page_warmup.h"
#include "ui/shell/profile_avatar.h"
#include "ui/shell/root_state.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QtTest>

namespace {
// Lists the route names from the bottom up, so the root comes first and the expected lists below
// read in the order the pages were opened.
QStringList names(const RouteStack &routes) {
    QStringList out;
    for (int i = 0; i < routes.depth(); ++i) out << routes.at(i)->name();
    return out;
}

// Makes a route with a name and no properties, which is enough where a test compares names only.
Route *page(const QString &name) { return placeholderRoute(name, {}); }
} // namespace

// Each test builds its own stack or session. The navigation functions take no stack argument, so a
// test that calls them first registers its stack with TvKeys::setBackNavigator and clears it at
// the end.
class TestShellStates : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this before every test function and every data row, so neither the language nor
    // the page hooks carry over from one case to the next.
    void init() {
        Strings::setLang(QStringLiteral("en"));
        shellPages() = ShellPages();
    }

    void rootKeyFollowsThePhase_data() {
        QTest::addColumn<QString>("phase");
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<int>("profiles");
        QTest::addColumn<QString>("key");
        QTest::newRow("boot") << "boot" << false << 1 << "boot";
        QTest::newRow("entry") << "entry" << false << 3 << "entry";
        QTest::newRow("network") << "network" << false << 1 << "issue-network";
        QTest::newRow("list issue") << "listIssue" << true << 2 << "issue-listIssue";
        // Under the same phase, the profile question appears only with more than one profile and
        // no choice made: one profile gives home, two give profiles, two with a choice give home
        // again.
        QTest::newRow("home, one profile") << "home" << false << 1 << "home";
        QTest::newRow("home, two profiles") << "home" << false << 2 << "profiles";
        QTest::newRow("home, profile chosen") << "home" << true << 2 << "home";
    }
    void rootKeyFollowsThePhase() {
        QFETCH(QString, phase);
        QFETCH(bool, chosen);
        QFETCH(int, profiles);
        QFETCH(QString, key);
        QCOMPARE(RootState::keyFor(phase, chosen, profiles), key);
    }

    // Leaving home for an issue closes everything opened over home once the
    // frame is drawn; the root shows the issue screen's stand-in.
    void leavingHomeReturnsToTheFirstRoute() {
        SessionFixture fx;
        fx.answerOneList();
        AppSession &s = fx.make();
        RouteStack routes;
        routes.push(page("root"));
        // Built before the session starts, so the same object is seen at boot and must then follow
        // each phase change by itself.
        RootState root(&s, &routes);
        QCOMPARE(root.screenKey(), QStringLiteral("boot"));
        fx.startSettled();
        QCOMPARE(root.screenKey(), QStringLiteral("home"));
        QCOMPARE(root.screenProperties().value("screenName").toString(), QStringLiteral("HomeScreen"));
        routes.push(page("MovieDetailsScreen"));
        routes.push(page("PlayerScreen"));
        // The refusal only takes effect with the retry on the next line, which turns a running
        // home into a list issue.
        fx.provider.setAuth(PeerAuth::refused);
        fx.finish(s.retry());
        QCOMPARE(root.screenKey(), QStringLiteral("issue-listIssue"));
        // The key has already changed, but all three routes are still there: closing them waits
        // for the frame that flushFrames delivers.
        QCOMPARE(routes.depth(), 3);
        fx.clock().flushFrames();
        QCOMPARE(names(routes), QStringList{"root"});
    }

    void twoProfilesAskFirst() {
        SessionFixture fx;
        fx.answerOneList();
        AppSession &s = fx.make();
        // The second profile has to exist before startSettled, because the root counts profiles
        // when the session reaches home.
        syncWait(s.prefs().addProfile(QStringLiteral("Ana"), 3, true));
        RouteStack routes;
        RootState root(&s, &routes);
        fx.startSettled();
        QCOMPARE(root.screenKey(), QStringLiteral("profiles"));
        root.chooseProfile();
        QCOMPARE(root.screenKey(), QStringLiteral("home"));
        // A further session notification makes the root look again; the choice must hold and not
        // bring the question back.
        s.notify();
        QCOMPARE(root.screenKey(), QStringLiteral("home"));
    }

    void sectionsKeepOneScreenOverTheRoot() {
        RouteStack routes;
        TvKeys::setBackNavigator(&routes);
        routes.push(page("root"));
        goSection(nullptr, Section::home, Section::movies);
        QCOMPARE(names(routes), (QStringList{"root", "VodScreen"}));
        QCOMPARE(routes.top()->properties().value("pageProperties").toMap().value("fields").toMap().value("kind"),
                 QVariant("movie"));
        // Movies and series share the VodScreen name, so what this checks is the depth: the new
        // section takes the old one's place and does not stack on it.
        goSection(nullptr, Section::movies, Section::series);
        QCOMPARE(names(routes), (QStringList{"root", "VodScreen"}));
        goSection(nullptr, Section::series, Section::live);
        QCOMPARE(names(routes), (QStringList{"root", "LiveScreen"}));
        // The same section does nothing.
        Route *live = routes.top();
        // A fresh page of the same section would have the same name, so the pointer is compared to
        // prove that the page was left alone.
        goSection(nullptr, Section::live, Section::live);
        QCOMPARE(routes.top(), live);
        // Details stack above; a section change comes back to the root first.
        runDetached(openSeries(nullptr, SeriesItem{}), "t");
        // The open functions are coroutines that last as long as their page, so they run detached;
        // waiting for one here would never reach the next line.
        runDetached(openProfiles(nullptr), "t");
        QCOMPARE(names(routes), (QStringList{"root", "LiveScreen", "SeriesDetailsScreen", "ProfilesScreen"}));
        goSection(nullptr, Section::live, Section::home);
        QCOMPARE(names(routes), QStringList{"root"});
        // The stack is a local object, so the global pointer to it has to go before the function
        // returns.
        TvKeys::setBackNavigator(nullptr);
    }

    void replacingDetailsBackReturnsBelowThem() {
        RouteStack routes;
        TvKeys::setBackNavigator(&routes);
        routes.push(page("root"));
        goSection(nullptr, Section::home, Section::movies);
        VodItem a;
        a.streamId = "1";
        VodItem b;
        b.streamId = "2";
        bool firstDone = false;
        // The lambda captures nothing and takes the flag as a parameter, because a coroutine's
        // parameters live in its frame while captures would stay in the lambda object. The flag
        // itself must outlive the coroutine.
        auto first = [](bool &done, VodItem m) -> QCoro::Task<> {
            co_await openMovie(nullptr, m);
            done = true;
        };
        runDetached(first(firstDone, a), "t");
        // The last argument asks for replacement: the depth stays at three and the top page now
        // carries stream 2.
        runDetached(openMovie(nullptr, b, true), "t");
        QCOMPARE(names(routes), (QStringList{"root", "VodScreen", "MovieDetailsScreen"}));
        QCOMPARE(routes.top()->properties().value("pageProperties").toMap().value("fields").toMap().value("streamId"),
                 QVariant("2"));
        QVERIFY(routes.maybePop());
        QCOMPARE(names(routes), (QStringList{"root", "VodScreen"}));
        // The waiting coroutine may resume through the event loop, so it gets a turn before the
        // flag is read. Its wait must end although its page was replaced and not closed by going
        // back.
        QCoreApplication::processEvents();
        QVERIFY(firstDone);
        TvKeys::setBackNavigator(nullptr);
    }

    void playerPageHasNoTouchBack() {
        RouteStack routes;
        TvKeys::setBackNavigator(&routes);
        routes.push(page("root"));
        runDetached(openPlayer(nullptr, PlayRequest("movie", "7", "T", "http://x/7.mp4")), "t");
        QCOMPARE(routes.top()->properties().value("touchBack").toBool(), false);
        // Search opens on top of the player and has touch back again, so the setting belongs to
        // each page and not to the stack.
        runDetached(openSearch(nullptr, "Ana"), "t");
        QCOMPARE(routes.top()->properties().value("touchBack").toBool(), true);
        QCOMPARE(routes.top()->properties().value("pageProperties").toMap().value("fields").toMap().value("query"),
                 QVariant("Ana"));
        TvKeys::setBackNavigator(nullptr);
    }

    void edgeSwipe_data() {
        QTest::addColumn<double>("distance");
        QTest::addColumn<double>("velocity");
        QTest::addColumn<bool>("back");
        // The first three rows bracket the flick rule: 30 at 800 passes, the same distance at 500
        // is too slow, and 20 is too short even at 2000.
        QTest::newRow("short quick flick") << 30.0 << 800.0 << true;
        QTest::newRow("short slow drag") << 30.0 << 500.0 << false;
        QTest::newRow("too short to flick") << 20.0 << 2000.0 << false;
        // The test passes a width of 1920, so a quarter is 480 and 481 goes back with no speed at
        // all.
        QTest::newRow("past a quarter, slow") << 481.0 << 0.0 << true;
        // Both values would be large enough by size alone; the row shows that their sign counts.
        QTest::newRow("leftwards") << -300.0 << -900.0 << false;
    }
    void edgeSwipe() {
        QFETCH(double, distance);
        QFETCH(double, velocity);
        QFETCH(bool, back);
        QCOMPARE(edgeSwipeGoesBack(distance, velocity, 1920), back);
    }

    void avatars_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("color");
        QTest::addColumn<QString>("initial");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("ink");
        QTest::newRow("yellow") << "ana" << 0 << "A" << "#ffffe000" << "#ff080808";
        QTest::newRow("dark grey takes yellow ink") << "Bruno" << 2 << "B" << "#ff2a2a2a" << "#ffffe000";
        QTest::newRow("green, light ink") << "Ceu" << 5 << "C" << "#ff2f9f3d" << "#fff5f5f5";
        // Index 9 must give the same pair of colours as index 5 in the row above.
        QTest::newRow("index clamped") << "Dan" << 9 << "D" << "#ff2f9f3d" << "#fff5f5f5";
        // The letter is two code points, e and a combining acute. The initial must keep both and
        // upper-case them; taking the first character alone would lose the accent.
        QTest::newRow("accented cluster") << QString::fromUtf8("e\u0301va") << 1 << QString::fromUtf8("E\u0301") << "#fff5f5f5" << "#ff080808";
        QTest::newRow("empty name") << "" << 0 << "M" << "#ffffe000" << "#ff080808";
    }
    void avatars() {
        QFETCH(QString, name);
        QFETCH(int, color);
        QFETCH(QString, initial);
        QFETCH(QString, shown);
        QFETCH(QString, ink);
        const Profile p{QStringLiteral("x"), name, color, false};
        QCOMPARE(profileInitial(p), initial);
        // HexArgb writes the alpha first, which is why the expected values start with ff.
        QCOMPARE(profileColor(p).name(QColor::HexArgb), shown);
        QCOMPARE(profileInk(p).name(QColor::HexArgb), ink);
        // This also holds for the row with the empty name, so a profile always has something to
        // show.
        QVERIFY(!profileName(p).isEmpty());
    }

    void rowCounter_data() {
        QTest::addColumn<int>("position");  // -1: none
        QTest::addColumn<int>("total");     // -1: none
        QTest::addColumn<QString>("text");
        // Positions count from zero and the text from one, padded to two digits: 3 of 12 reads "04
        // / 12".
        QTest::newRow("fourth of twelve") << 3 << 12 << "04 / 12";
        QTest::newRow("one, no position") << -1 << 1 << "01 / 01";
        QTest::newRow("no total") << 2 << -1 << "";
        QTest::newRow("total zero") << 0 << 0 << "";
        QTest::newRow("three digits") << 99 << 120 << "100 / 120";
    }
    void rowCounter() {
        QFETCH(int, position);
        QFETCH(int, total);
        QFETCH(QString, text);
        // The columns are plain ints, so -1 stands for a missing value and is turned into nullopt
        // here.
        QCOMPARE(rowCounterText(position < 0 ? std::nullopt : std::optional<int>(position),
                                total < 0 ? std::nullopt : std::optional<int>(total)),
                 text);
        QCOMPARE(shownFacts({"2021", "", "2h 10m"}), (QStringList{"2021", "2h 10m"}));
    }

    void pageViewsAreCompiledAhead() {
        // Each view is loaded in turn and kept; a second start adds nothing.
        QTemporaryDir dir;
        QList<QUrl> views;
        for (const char *name : {"A.qml", "B.qml"}) {
            QFile f(dir.filePath(QLatin1String(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            // QtObject needs no visual types, so the views compile without a window.
            f.write("import QtQml\nQtObject {}\n");
            views << QUrl::fromLocalFile(f.fileName());
        }
        QQmlEngine engine;
        warmPageViews(&engine, views);
        // Called again at once, while the first run may still be loading, so views in progress
        // must count as taken too.
        warmPageViews(&engine, views);
        // Finds components among the engine's children, so the warm-up has to parent them to the
        // engine for this count to work.
        const auto compiled = [&] {
            const auto components = engine.findChildren<QQmlComponent *>();
            return std::count_if(components.begin(), components.end(), [](QQmlComponent *c) { return c->isReady(); });
        };
        QTRY_COMPARE_WITH_TIMEOUT(compiled(), 2, 5000);
        // Leaves time for a late duplicate to appear; the next check then counts components in any
        // state, not just the ready ones.
        QTest::qWait(200);
        QCOMPARE(engine.findChildren<QQmlComponent *>().size(), 2);
    }

    void orbitTextFillsTheCircle() {
        // A text wider than the circle goes round once, squeezed.
        const OrbitLayout wide = orbitLayout(470, 5000, 100);
        QCOMPARE(wide.turns, 1);
        QVERIFY(wide.extra < 0);
        // The text plus 100 gaps must equal the circumference, so extra is (2πr - 5000) / 100,
        // negative when the text is too long.
        QVERIFY(qAbs(5000 + 100 * wide.extra - 2 * M_PI * wide.radius) < 1e-6);
        // A short one repeats with a little spacing.
        const OrbitLayout shortText = orbitLayout(470, 200, 10);
        // Only whole repeats fit, hence the floor; the length left over becomes the spacing, which
        // cannot be negative.
        QCOMPARE(shortText.turns, int(std::floor(2 * M_PI * shortText.radius / 200)));
        QVERIFY(shortText.extra >= 0);
        QCOMPARE(OrbitText::ringString(""), QString::fromUtf8("  \u2726  "));
        // With zero width and zero characters there is nothing to divide by, and the answer is no
        // turns.
        QCOMPARE(orbitLayout(470, 0, 0).turns, 0);
    }
};

// Creates a QCoreApplication only: the tests need an event loop for the waits above, but no
// display.
QTEST_GUILESS_MAIN(TestShellStates)
#include "test_shell_states.moc"
