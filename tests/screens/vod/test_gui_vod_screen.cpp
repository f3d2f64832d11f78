// The movie grid in the whole app on the real display, against the loopback
// panel and provider: the side menu opens it, Down goes from the chips into
// the grid, Right stops at the end of a row, Up on the top row goes back to
// the chip, the page keys move three rows, a poster opens its movie page and
// Back from there gives the poster its focus again, Back in the grid goes to
// the chip and a second Back leaves. Screenshots of the television and the
// phone layouts go to $QUNO_TEST_OUTPUT.

#include "app_screens.h"
#include "base/app_log.h"
#include "screens/vod/vod_screen_state.h"
#include "support/catalog_gen.h"
#include "support/panel_peer.h"
#include "support/provider_peer.h"
#include "support/sync_wait.h"
#include "ui/kit/route_stack.h"
#include "ui/kit/tv_keys.h"
#include "ui/shell/app_window.h"
#include "ui/shell/navigation.h"
#include "ui/shell/root_state.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QQuickItem>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using nlohmann::ordered_json;

namespace {
bool until(const std::function<bool()> &done, int ms = 20000) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QTest::qWait(20);
    }
    return true;
}

void shot(QQuickWindow &window, const QString &name) {
    QTest::qWait(900);  // let the fades and pictures settle
    const QString dir = qEnvironmentVariable("QUNO_TEST_OUTPUT", QDir::tempPath());
    QDir().mkpath(dir);
    const QImage image = window.grabWindow();
    QVERIFY2(!image.isNull(), "no picture of the window");
    QVERIFY(image.save(dir + "/" + name + ".png"));
}

QString focusedName(QQuickWindow &window) {
    for (QQuickItem *i = window.activeFocusItem(); i; i = i->parentItem())
        if (!i->objectName().isEmpty()) return i->objectName();
    return {};
}

bool focusInside(QQuickWindow &window, const QString &name) {
    for (QQuickItem *i = window.activeFocusItem(); i; i = i->parentItem())
        if (i->objectName() == name) return true;
    return false;
}

QQuickItem *findItem(QQuickItem *item, const QString &name) {
    if (!item) return nullptr;
    if (item->objectName() == name) return item;
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *found = findItem(child, name)) return found;
    return nullptr;
}

void key(QQuickWindow &window, Qt::Key k) {
    QTest::keyClick(&window, k);
    QTest::qWait(150);
}

void back(QQuickWindow &window) {
    QTest::qWait(400);  // past the 350 ms Back rule
    QTest::keyClick(&window, Qt::Key_Escape);
    QTest::qWait(200);
}

ServedReply picture(const ServedRequest &request) {
    const uint h = qHash(request.path);
    QImage image(300, 450, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(int(h % 360), 120, 150));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    ServedReply r;
    r.body = buffer.data();
    r.headers.append({QByteArray("Content-Type"), QByteArray("image/png")});
    return r;
}

QByteArray pointedAt(QByteArray body, const QByteArray &origin) {
    QByteArray escaped = origin;
    escaped.replace("/", "\\/");
    for (const QByteArray &host : {QByteArray("https://image.tmdb.example"), QByteArray("http://img.provider.example")}) {
        body.replace(host, origin);
        QByteArray e = host;
        e.replace("/", "\\/");
        body.replace(e, escaped);
    }
    return body;
}

struct Running {
    QTemporaryDir dir;
    AppLog log;
    std::unique_ptr<RunningApp> app;

    void start(QStringList panelBases, QSize size) {
        StartOptions o;
        wireAppScreens(o);
        AppSessionOptions s;
        s.panelBases = std::move(panelBases);
        s.brandSource.address.clear();
        o.session = s;
        o.prefsPath = dir.path() + "/prefs.sqlite";
        o.listsFolder = dir.path() + "/lists";
        o.artFolder = dir.path() + "/art";
        o.windowSize = size;
        app = syncWait(startApp(log, o));
    }
    // Waits for home (confirming the device's list on a first run).
    bool home() {
        QQuickWindow &w = app->window();
        RootState &root = app->root();
        if (!until([&] { return root.screenKey() == "home" || root.screenKey() == "entry"; }, 60000)) return false;
        if (root.screenKey() == "entry") {
            if (!until([&] { return focusedName(w) == "entry-submit"; }, 5000)) return false;
            QTest::keyClick(&w, Qt::Key_Return);
        }
        return until([&] { return root.screenKey() == "home"; }, 60000) &&
               until([&] { return app->session().catalog() && app->session().catalog()->pending().isEmpty(); }, 60000);
    }
    ~Running() {
        app.reset();
        removeErrorHooks();
    }
};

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
        qputenv("QUNO_TEST_HARNESS", "true");
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_panel.addBase() >= 0);
        m_panel.serveFiles(0, picture);
        QVERIFY(m_provider.start());
        const QByteArray origin = m_panel.base(0).chopped(4).toUtf8();  // without "/api"
        const CatalogSizes n = CatalogSizes::small();
        m_provider.useGeneratedCatalog(n);
        m_provider.setAction("get_vod_streams", pointedAt(generateVodStreams(n.vod, n.vodCats, n.seed), origin));
        m_provider.setAction("get_series", pointedAt(generateSeries(n.series, n.seriesCats, n.seed), origin));
        for (int i = 0; i < 40; ++i)
            m_provider.setVodInfo(QString::number(500000 + i), pointedAt(generateVodInfo(500000 + i, n.seed), origin));
        ordered_json urls = ordered_json::array();
        urls.push_back({{"id", "1"}, {"url", m_provider.listUrl().toStdString()}, {"name", "Test list"}});
        m_panel.script(0, "/playlist_information",
                       PanelScript::reply({{"status", "success"},
                                           {"data", {{"device_key", "GUI4"}, {"has_own_playlist", true}, {"urls", urls}}}}));
        m_panel.script(0, "/ping", PanelScript::reply({{"status", "success"}}));
    }

    void movieGridByRemoteKeys() {
        Running run;
        run.start(m_panel.bases(), QSize(1920, 1080));
        QQuickWindow &w = run.app->window();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(run.home());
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
        Running run;
        run.start(m_panel.bases(), QSize(390, 844));
        QQuickWindow &w = run.app->window();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(run.home());
        goSection(w.contentItem(), Section::home, Section::movies);
        VodScreenState *state = nullptr;
        QVERIFY(until([&] { return (state = gridState(w, "movie")) != nullptr; }));
        QVERIFY(until([&] { return !state->shown().empty(); }));
        QQuickItem *grid = findItem(w.contentItem(), "vod-grid-view");
        QVERIFY(grid);
        // Three columns: the fourth poster starts the second row.
        QQuickItem *first = findItem(grid, "poster-" + state->shown()[0]->id);
        QQuickItem *fourth = findItem(grid, "poster-" + state->shown()[3]->id);
        QVERIFY(first && fourth);
        QCOMPARE(fourth->mapToScene(QPointF()).x(), first->mapToScene(QPointF()).x());
        shot(w, "grids_movies_phone");
    }
};

QTEST_MAIN(TestGuiVodScreen)
#include "test_gui_vod_screen.moc"
