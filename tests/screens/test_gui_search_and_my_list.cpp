// The search and "My list" screens in the whole app on the real display,
// against the loopback panel and provider: the side menu opens each, the
// keypad types a query whose results open a movie page, Back comes back to
// the card and then to the keypad; My list shows the favourites, its chips
// filter, a poster opens its page. Screenshots of both screens, television
// and phone layouts, go to $QUNO_TEST_OUTPUT.

#include "app_screens.h"
#include "base/tasks.h"
#include "provider/titles.h"
#include "screens/mylist/my_list_state.h"
#include "screens/search/search_screen_state.h"
#include "support/gui_rig.h"
#include "support/panel_peer.h"
#include "support/provider_peer.h"
#include "support/sync_wait.h"
#include "ui/kit/route_stack.h"
#include "ui/kit/tv_keys.h"
#include "ui/shell/app_window.h"
#include "ui/shell/navigation.h"
#include "ui/shell/root_state.h"

#include <QQuickItem>
#include <QStandardPaths>
#include <QtTest>

using nlohmann::ordered_json;

using gui::back;
using gui::focusedName;
using gui::focusInside;
using gui::shot;
using gui::until;

namespace {
void key(QQuickWindow &window, Qt::Key k) { gui::key(window, k, 80); }

struct Running : gui::AppRun {
    // Up to home, with the catalogue in.
    void home() {
        QQuickWindow &w = app->window();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(reachHome());
        AppSession &session = app->session();
        QVERIFY(until([&] {
            return session.catalog() && session.catalog()->pending().isEmpty() && !session.catalog()->vod()->empty();
        }, 60000));
        TvKeys::setModoControle(true);
        QVERIFY(until([&] { return focusedName(w).startsWith("card-"); }));
    }
    // From home's cards into the side menu and down to a section.
    void menuTo(const QString &entry) {
        QQuickWindow &w = app->window();
        for (int i = 0; i < 12 && !focusInside(w, "side-nav"); ++i) key(w, Qt::Key_Left);
        QVERIFY(focusInside(w, "side-nav"));
        for (int i = 0; i < 10 && focusedName(w) != entry; ++i) key(w, Qt::Key_Down);
        QCOMPARE(focusedName(w), entry);
        key(w, Qt::Key_Return);
    }
};

// Moves over the keypad with the arrows to the key, then presses it.
bool pressKey(QQuickWindow &w, QChar c) {
    static const QString order = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890");
    const int to = order.indexOf(c);
    for (int step = 0; step < 16; ++step) {
        const QString at = focusedName(w);
        if (!at.startsWith("busca-tecla-")) return false;
        const int from = order.indexOf(at.mid(12));
        if (from == to) {
            key(w, Qt::Key_Return);
            return true;
        }
        if (from < 0) return false;
        if (from / 6 != to / 6) key(w, from / 6 < to / 6 ? Qt::Key_Down : Qt::Key_Up);
        else key(w, from % 6 < to % 6 ? Qt::Key_Right : Qt::Key_Left);
    }
    return false;
}

// A movie whose folded name starts with four keypad characters.
std::optional<VodItem> typeableMovie(const AppSession &session) {
    for (const VodItem &m : *session.catalog()->vod()) {
        const QString f = foldText(m.name);
        bool ok = f.size() >= 4;
        for (int i = 0; i < 4 && ok; ++i) ok = (f[i] >= u'a' && f[i] <= u'z') || (f[i] >= u'0' && f[i] <= u'9');
        if (ok) return m;
    }
    return std::nullopt;
}
} // namespace

class TestGuiSearchAndMyList : public QObject {
    Q_OBJECT
    ProviderPeer m_provider;
    PanelPeer m_panel;

private slots:
    void initTestCase() {
        gui::useAppHarness();
        QVERIFY(gui::startPeers(m_provider, m_panel, "GUI5"));
        m_panel.script(0, "/person_search", PanelScript::reply(personSearchReply(ordered_json::array(),
                                                                                 ordered_json::array())));
    }

    void searchTypesOpensAResultAndBacksOut() {
        Running run;
        run.start(m_panel.bases());
        run.home();
        QQuickWindow &w = run.app->window();
        RouteStack *routes = run.app->window().routes();
        const int homeDepth = routes->depth();
        const std::optional<VodItem> movie = typeableMovie(run.app->session());
        QVERIFY(movie);

        run.menuTo("nav-search");
        auto *state = run.topState<SearchScreenState>("search");
        QVERIFY(state);
        // The keypad's first key holds the focus; the trending cards show.
        QVERIFY(until([&] { return focusedName(w) == "busca-tecla-A"; }));
        QVERIFY(until([&] { return state->titleCards()->count() > 0; }));
        shot(w, "search_trending");

        const QString typed = foldText(movie->name).left(4).toUpper();
        for (QChar c : typed) QVERIFY2(pressKey(w, c), qPrintable(focusedName(w)));
        QCOMPARE(state->text(), typed);
        QVERIFY(until([&] { return state->query() == typed && !state->searching(); }, 5000));
        const QString card = "busca-card-m" + movie->streamId;
        QVERIFY(state->titleCards()->indexOf("m" + movie->streamId) >= 0);
        shot(w, "search_results");

        // Into the results and onto the movie's card, then its page.
        QString lastKey;
        for (int i = 0; i < 12 && !focusInside(w, "busca-resultados"); ++i) {
            lastKey = focusedName(w);
            key(w, Qt::Key_Right);
        }
        QVERIFY(lastKey.startsWith("busca-tecla-"));
        QVERIFY2(focusInside(w, "busca-resultados"), qPrintable(focusedName(w)));
        for (int i = 0; i < 60 && focusedName(w) != card; ++i)
            key(w, state->titleCards()->indexOf(focusedName(w).mid(11)) < state->titleCards()->indexOf("m" + movie->streamId)
                       ? Qt::Key_Right : Qt::Key_Left);
        QCOMPARE(focusedName(w), card);
        key(w, Qt::Key_Return);
        QVERIFY(until([&] { return routes->top()->name() == "movie"; }));
        back(w);
        QVERIFY(until([&] { return routes->top()->name() == "search"; }));
        QVERIFY(until([&] { return focusedName(w) == card; }, 5000));
        // Back in the results: the keypad key held before them; then the screen goes.
        back(w);
        QVERIFY2(until([&] { return focusedName(w) == lastKey; }, 3000), qPrintable(focusedName(w)));
        QCOMPARE(routes->top()->name(), QString("search"));
        back(w);
        QVERIFY(until([&] { return routes->depth() == homeDepth; }));

        // Opened with a query (a name on a details page): searched at once, channels first.
        AppSession &session = run.app->session();
        const LiveBuildPtr build = session.liveBuild();
        QVERIFY(build && !build->categoryOrder.isEmpty());
        const QString channel = build->byCategory.value(build->categoryOrder.first()).first()->name;
        runDetached(openSearch(w.contentItem(), channel), "test");
        auto *opened = run.topState<SearchScreenState>("search");
        QVERIFY(opened);
        QCOMPARE(opened->text(), channel);
        QVERIFY(until([&] { return !opened->searching() && opened->liveCards()->count() > 0; }, 5000));
        shot(w, "search_live");
    }

    void myListShowsFavouritesFiltersAndOpens() {
        Running run;
        run.start(m_panel.bases());
        run.home();
        QQuickWindow &w = run.app->window();
        AppSession &session = run.app->session();
        RouteStack *routes = run.app->window().routes();
        const VodItem movie = session.catalog()->vod()->at(2);
        const SeriesItem show = session.catalog()->series()->at(1);
        syncWait(session.prefs().toggleFavorite("movie", movie.streamId));
        for (int i = 10; i < 29; ++i) syncWait(session.prefs().toggleFavorite("movie", session.catalog()->vod()->at(i).streamId));
        syncWait(session.prefs().toggleFavorite("series", show.seriesId));
        session.notify();

        run.menuTo("nav-myList");
        auto *state = run.topState<MyListState>("mylist");
        QVERIFY(state);
        QVERIFY(until([&] { return focusedName(w) == "minha-lista-filtro-all"; }));
        QCOMPARE(state->entries()->count(), 21);
        shot(w, "search_mylist");

        // The series chip filters on selection; Down into the grid, OK opens the page.
        key(w, Qt::Key_Right);
        key(w, Qt::Key_Right);
        QCOMPARE(focusedName(w), QString("minha-lista-filtro-series"));
        key(w, Qt::Key_Return);
        QVERIFY(until([&] { return state->filter() == MyListState::series; }));
        QCOMPARE(state->entries()->count(), 1);
        key(w, Qt::Key_Down);
        QVERIFY(until([&] { return focusedName(w) == "minha-lista-card-s" + show.seriesId; }, 3000));
        QVERIFY(until([&] { return state->heroTitle() == splitYear(show.name).first; }, 3000));
        key(w, Qt::Key_Return);
        QVERIFY(until([&] { return routes->top()->name() == "series"; }));
        back(w);
        QVERIFY(until([&] { return routes->top()->name() == "mylist"; }));
        QVERIFY(until([&] { return focusedName(w) == "minha-lista-card-s" + show.seriesId; }, 5000));
        // Back from the grid: the chip focused last.
        back(w);
        QVERIFY(until([&] { return focusedName(w) == "minha-lista-filtro-series"; }, 3000));
        QCOMPARE(routes->top()->name(), QString("mylist"));

        // The movies: seven columns at this width; a page key moves down the rows there are.
        key(w, Qt::Key_Left);
        key(w, Qt::Key_Return);
        QVERIFY(until([&] { return state->filter() == MyListState::movies && state->entries()->count() == 20; }));
        key(w, Qt::Key_Down);
        const auto cardAt = [&](int i) { return "minha-lista-card-" + state->entries()->rows()[size_t(i)].key; };
        QVERIFY(until([&] { return focusedName(w) == cardAt(0); }, 3000));
        key(w, Qt::Key_PageDown);
        QVERIFY2(until([&] { return focusedName(w) == cardAt(14); }, 3000), qPrintable(focusedName(w)));
        key(w, Qt::Key_PageUp);
        QVERIFY2(until([&] { return focusedName(w) == cardAt(0); }, 3000), qPrintable(focusedName(w)));
    }

    void phoneLayouts() {
        Running run;
        QVERIFY(run.openHome(m_panel.bases(), QSize(390, 844)));
        QQuickWindow &w = run.app->window();
        AppSession &session = run.app->session();
        QVERIFY(until([&] { return session.catalog() && session.catalog()->pending().isEmpty(); }, 60000));
        syncWait(session.prefs().toggleFavorite("movie", session.catalog()->vod()->at(0).streamId));
        syncWait(session.prefs().toggleFavorite("movie", session.catalog()->vod()->at(1).streamId));
        session.notify();
        goSection(w.contentItem(), Section::home, Section::search);
        auto *search = run.topState<SearchScreenState>("search");
        QVERIFY(search);
        const QString typed = foldText(session.catalog()->vod()->at(0).name).left(3);
        QQuickItem *input = nullptr;
        QVERIFY(until([&] { return (input = w.activeFocusItem()) && input->objectName() == "searchInput"; }));
        for (QChar c : typed) QTest::keyClick(&w, c.toLatin1());
        QVERIFY(until([&] { return search->query() == typed && !search->searching(); }, 5000));
        QVERIFY(search->titleCards()->count() > 0);
        shot(w, "search_phone");
        goSection(w.contentItem(), Section::search, Section::myList);
        auto *mine = run.topState<MyListState>("mylist");
        QVERIFY(mine);
        QVERIFY(until([&] { return mine->entries()->count() == 2; }));
        shot(w, "search_mylist_phone");
    }
};

QTEST_MAIN(TestGuiSearchAndMyList)
#include "test_gui_search_and_my_list.moc"
