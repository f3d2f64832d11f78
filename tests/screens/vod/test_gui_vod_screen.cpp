// The movie grid in the whole app on the real display, against the loopback
// panel and provider: the side menu opens it, Down goes from the chips into
// the grid, Right stops at the end of a row, Up on the top row goes back to
// the chip, the page keys move three rows, a poster opens its movie page and
// Back from there gives the poster its focus again, Back in the grid goes to
// the chip and a second Back leaves. Screenshots of the television and the
// phone layouts go to $QUNO_TEST_OUTPUT.

#include "app_screens.h"
#include "screens/vod/vod_screen_state.h"
#include "support/catalog_gen.h"
#include "support/gui_rig.h"
#include "support/panel_peer.h"
#include "support/provider_peer.h"
#include "ui/kit/route_stack.h"
#include "ui/kit/tv_keys.h"
#include "ui/shell/app_window.h"
#include "ui/shell/navigation.h"
#include "ui/shell/root_state.h"

#include <QQuickItem>
#include <QStandardPaths>
#include <QtTest>

using gui::AppRun;
using gui::findItem;
using gui::focusedName;
using gui::focusInside;
using gui::until;

namespace {
void key(QQuickWindow &window, Qt::Key k) { gui::key(window, k, 150); }
void back(QQuickWindow &window) { gui::back(window, 200); }
void shot(QQuickWindow &window, const QString &name) { gui::shot(window, name, 900); }  // the pictures settle too

// Home with the catalogue in.
bool home(AppRun &run, const QStringList &panelBases, QSize size) {
    return run.openHome(panelBases, size) &&
           until([&] { return run.app->session().catalog() && run.app->session().catalog()->pending().isEmpty(); }, 60000);
}

VodScreenState *gridState(QQuickWindow &w, const QString &kind) {
    QQuickItem *screen = findItem(w.contentItem(), "vod-" + kind);
    return screen ? qobject_cast<VodScreenState *>(screen->property("vodState").value<QObject *>()) : nullptr;
}
} // namespace

class TestGuiVodScreen : public QObject {
    Q_OBJECT
    ProviderPeer m_provider;
    PanelPeer m_panel;

private slots:
    void initTestCase() {
        gui::useAppHarness();
        QVERIFY(gui::startPeers(m_provider, m_panel, "GUI4"));
        m_panel.serveFiles(0, gui::plainPicture);
        const QByteArray origin = m_panel.base(0).chopped(4).toUtf8();  // without "/api"
        const CatalogSizes n = CatalogSizes::small();
        m_provider.setAction("get_vod_streams", gui::pointedAt(generateVodStreams(n.vod, n.vodCats, n.seed), origin));
        m_provider.setAction("get_series", gui::pointedAt(generateSeries(n.series, n.seriesCats, n.seed), origin));
        for (int i = 0; i < 40; ++i)
            m_provider.setVodInfo(QString::number(500000 + i), gui::pointedAt(generateVodInfo(500000 + i, n.seed), origin));
    }

    void movieGridByRemoteKeys() {
        AppRun run;
        QVERIFY(home(run, m_panel.bases(), QSize(1920, 1080)));
        QQuickWindow &w = run.app->window();
        TvKeys::setModoControle(true);
        QVERIFY(until([&] { return focusedName(w).startsWith("card-"); }));

        // The side menu's Movies entry.
        key(w, Qt::Key_Left);
        QVERIFY(until([&] { return focusInside(w, "side-nav"); }));
        for (int i = 0; i < 8 && focusedName(w) != "nav-movies"; ++i) key(w, Qt::Key_Down);
        QCOMPARE(focusedName(w), QString("nav-movies"));
        key(w, Qt::Key_Return);
        VodScreenState *state = nullptr;
        QVERIFY(until([&] { return (state = gridState(w, "movie")) != nullptr; }));
        QVERIFY(until([&] { return !state->shown().empty(); }));
        const QString chip = "chip-" + state->shownKey();
        QVERIFY(until([&] { return focusedName(w) == chip; }));
        QVERIFY(until([&] { return !state->preview().value("plot").toString().isEmpty(); }));
        shot(w, "grids_movies");

        const int cols = VodScreenState::columnsFor(w.width());
        const auto poster = [&](int i) { return "poster-" + state->shown()[size_t(i)]->id; };

        // Down into the top row; Right along the row and no further.
        const auto focusedIndex = [&] {
            const QString name = focusedName(w);
            for (size_t i = 0; i < state->shown().size(); ++i)
                if (name == "poster-" + state->shown()[i]->id) return int(i);
            return -1;
        };
        key(w, Qt::Key_Down);
        QVERIFY(until([&] { return focusedIndex() >= 0; }));
        QVERIFY(focusedIndex() < cols);
        QVERIFY(state->gridFocused());
        for (int i = focusedIndex(); i < cols - 1; ++i) key(w, Qt::Key_Right);
        QCOMPARE(focusedName(w), poster(cols - 1));
        key(w, Qt::Key_Right);
        QCOMPARE(focusedName(w), poster(cols - 1));
        for (int i = cols - 1; i > 0; --i) key(w, Qt::Key_Left);
        QCOMPARE(focusedName(w), poster(0));
        // Up on the top row of the unscrolled grid: the chip.
        key(w, Qt::Key_Up);
        QVERIFY(until([&] { return focusedName(w) == chip; }));
        QVERIFY(!state->gridFocused());

        // Down within 350 ms of focusing the next chip: that chip at once,
        // and the top-left poster of its list.
        key(w, Qt::Key_Right);
        const QString next = focusedName(w);
        QVERIFY(next.startsWith("chip-") && next != chip);
        QTest::keyClick(&w, Qt::Key_Down);
        QVERIFY(until([&] { return "chip-" + state->shownKey() == next; }, 2000));
        QVERIFY(until([&] { return focusedName(w) == poster(0); }));
        key(w, Qt::Key_Up);
        const QString nextChip = next;
        QVERIFY2(until([&] { return focusedName(w) == nextChip; }), qPrintable(focusedName(w)));

        // Page down: three rows at most; page up comes back.
        key(w, Qt::Key_Down);
        QVERIFY(until([&] { return focusedIndex() >= 0; }));
        const int topIndex = focusedIndex();
        QVERIFY(int(state->shown().size()) > topIndex + 4 * cols);
        QTest::keyClick(&w, Qt::Key_PageDown);
        QVERIFY(until([&] { return focusedIndex() == topIndex + 3 * cols; }, 5000));
        shot(w, "grids_movies_paged");
        QTest::keyClick(&w, Qt::Key_PageUp);
        QVERIFY(until([&] { return focusedIndex() == topIndex; }, 5000));

        // A poster opens its movie page; Back gives the poster its focus again.
        key(w, Qt::Key_Down);
        const QString opened = poster(topIndex + cols);
        QVERIFY(until([&] { return focusedName(w) == opened; }));
        // The preview panel follows the poster that kept the focus.
        QVERIFY(until([&] { return state->preview().value("id").toString() == opened.mid(7); }));
        RouteStack *routes = run.app->window().routes();
        const int depth = routes->depth();
        QQuickItem *gridView = findItem(w.contentItem(), "vod-grid-view");
        QVERIFY(gridView);
        QTest::qWait(400);  // the reveal glide ends
        const qreal scroll = gridView->property("contentY").toReal();
        key(w, Qt::Key_Return);
        QVERIFY(until([&] { return routes->depth() == depth + 1; }));
        QCOMPARE(routes->top()->name(), QString("movie"));
        back(w);
        QVERIFY(until([&] { return routes->depth() == depth; }));
        QVERIFY(until([&] { return focusedName(w) == opened; }));
        QVERIFY(state->gridFocused());
        QCOMPARE(gridView->property("contentY").toReal(), scroll);

        // Back in the grid: the chip; again: the screen goes.
        back(w);
        QVERIFY(until([&] { return focusedName(w) == nextChip; }));
        QCOMPARE(routes->depth(), depth);
        QVERIFY(!state->focused());
        back(w);
        QVERIFY(until([&] { return routes->depth() == depth - 1; }));

        // The series grid.
        goSection(w.contentItem(), Section::home, Section::series);
        QVERIFY(until([&] { return (state = gridState(w, "series")) != nullptr; }));
        QVERIFY(until([&] { return !state->shown().empty(); }));
        shot(w, "grids_series");
    }

    void seriesAndPhoneLayouts() {
        AppRun run;
        QVERIFY(home(run, m_panel.bases(), QSize(390, 844)));
        QQuickWindow &w = run.app->window();
        goSection(w.contentItem(), Section::home, Section::movies);
        VodScreenState *state = nullptr;
        QVERIFY(until([&] { return (state = gridState(w, "movie")) != nullptr; }));
        QVERIFY(until([&] { return !state->shown().empty(); }));
        QQuickItem *grid = findItem(w.contentItem(), "vod-grid-view");
        QVERIFY(grid);
        // Three columns: the fourth poster starts the second row (the page is
        // made over a few frames).
        QQuickItem *first = nullptr, *fourth = nullptr;
        QVERIFY(until([&] {
            first = findItem(grid, "poster-" + state->shown()[0]->id);
            fourth = findItem(grid, "poster-" + state->shown()[3]->id);
            return first && fourth;
        }));
        QCOMPARE(fourth->mapToScene(QPointF()).x(), first->mapToScene(QPointF()).x());
        shot(w, "grids_movies_phone");
    }
};

QTEST_MAIN(TestGuiVodScreen)
#include "test_gui_vod_screen.moc"
