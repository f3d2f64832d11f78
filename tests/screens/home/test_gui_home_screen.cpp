// The home screen in the whole app on the real display, against the loopback
// panel and provider (the panel also serves the pictures): every row shows its
// art, the keys move between cards, rows, the side menu and the profile
// button, rows keep their columns, Back goes to the menu and then asks to
// leave, and a focused poster widens to its backdrop. Screenshots of home and
// of the widened card go to $QUNO_TEST_OUTPUT.

#include "app_screens.h"
#include "base/app_log.h"
#include "base/tasks.h"
#include "screens/home/home_screen_state.h"
#include "screens/playback/player_screen_state.h"
#include "support/catalog_gen.h"
#include "support/panel_peer.h"
#include "support/provider_peer.h"
#include "support/stream_server.h"
#include "support/sync_wait.h"
#include "ui/kit/route_stack.h"
#include "ui/kit/tv_keys.h"
#include "ui/kit/ui_strings.h"
#include "ui/shell/app_window.h"
#include "ui/shell/root_state.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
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
    QTest::qWait(700);  // let the fades end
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

// Whether some picture under `item` shows a frame.
bool showsPicture(QQuickItem *item) {
    if (!item) return false;
    if (item->property("pictureShown").toBool()) return true;
    for (QQuickItem *child : item->childItems())
        if (showsPicture(child)) return true;
    return false;
}

// Shown on screen: visible, not faded out, and inside the window.
bool drawn(QQuickItem *item) {
    if (!item || !item->isVisible() || !item->window()) return false;
    for (QQuickItem *p = item; p; p = p->parentItem())
        if (p->opacity() < 0.5) return false;
    const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    return r.width() > 0 && r.intersects(QRectF(QPointF(0, 0), QSizeF(item->window()->size())));
}

void key(QQuickWindow &window, Qt::Key k) {
    QTest::keyClick(&window, k);
    QTest::qWait(120);
}

void back(QQuickWindow &window) {
    QTest::qWait(400);  // past the 350 ms Back rule
    QTest::keyClick(&window, Qt::Key_Escape);
    QTest::qWait(150);
}

// A picture for any address: a colour from the path, with the path written on it.
ServedReply picture(const ServedRequest &request) {
    const QString path = request.path;
    const bool wide = path.contains("/w1280/") || path.contains("/v");
    QImage image(wide ? 640 : 300, wide ? 360 : 450, QImage::Format_RGB32);
    const uint h = qHash(path);
    image.fill(QColor::fromHsv(int(h % 360), 120, 150));
    QPainter p(&image);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(28);
    p.setFont(f);
    p.drawText(image.rect().adjusted(16, 16, -16, -16), Qt::AlignLeft | Qt::AlignBottom | Qt::TextWordWrap, path);
    p.end();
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

    void start(QStringList panelBases, QSize size = QSize(1920, 1080)) {
        StartOptions o;
        wireAppScreens(o);
        const auto screens = o.screens;
        o.screens = [screens](AppSession &s) {
            if (screens) screens(s);
            rootScreens().home = QUrl(QStringLiteral("qrc:/Quno/Screens/Home/HomeScreen.qml"));
        };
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
    ~Running() {
        app.reset();
        removeErrorHooks();
    }
};
} // namespace

class TestGuiHomeScreen : public QObject {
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
        m_provider.setAction("get_live_streams", pointedAt(generateLiveStreams(n.live, n.liveCats, n.seed), origin));
        m_provider.setAction("get_vod_streams", pointedAt(generateVodStreams(n.vod, n.vodCats, n.seed), origin));
        m_provider.setAction("get_series", pointedAt(generateSeries(n.series, n.seriesCats, n.seed), origin));
        for (int i = 0; i < n.vod; ++i)
            m_provider.setVodInfo(QString::number(500000 + i), pointedAt(generateVodInfo(500000 + i, n.seed), origin));
        ordered_json urls = ordered_json::array();
        urls.push_back({{"id", "1"}, {"url", m_provider.listUrl().toStdString()}, {"name", "Test list"}});
        PanelScript info = PanelScript::reply(
            {{"status", "success"}, {"data", {{"device_key", "GUI3"}, {"has_own_playlist", true}, {"urls", urls}}}});
        m_panel.script(0, "/playlist_information", info);
        m_panel.script(0, "/ping", PanelScript::reply({{"status", "success"}}));
        QVERIFY2(TestStreamFiles::get().ok, qPrintable(TestStreamFiles::get().error));
        QFile ts(TestStreamFiles::get().dir + "/other.ts");
        QVERIFY(ts.open(QIODevice::ReadOnly));
        m_provider.setStreamHandler([body = ts.readAll()](const ServedRequest &) {
            ServedReply r;
            r.body = body;
            r.headers.append({QByteArray("Content-Type"), QByteArray("video/mp2t")});
            return r;
        });
    }

    void homeRowsFocusAndTheWidenedCard() {
        Running run;
        run.start(m_panel.bases());
        QQuickWindow &w = run.app->window();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        RootState &root = run.app->root();
        // A first run asks the viewer to confirm the device's list on the entry screen.
        QVERIFY(until([&] { return root.screenKey() == "home" || root.screenKey() == "entry"; }, 60000));
        if (root.screenKey() == "entry") {
            QVERIFY(until([&] { return focusedName(w) == "entry-submit"; }, 5000));
            QTest::keyClick(&w, Qt::Key_Return);
        }
        QVERIFY(until([&] { return root.screenKey() == "home"; }, 60000));
        TvKeys::setModoControle(true);
        QQuickItem *home = nullptr;
        QVERIFY(until([&] { return (home = findItem(w.contentItem(), "home-screen")) != nullptr; }));
        auto *state = qobject_cast<HomeScreenState *>(home->property("homeState").value<QObject *>());
        QVERIFY(state);
        QVERIFY(until([&] { return state->rows().size() >= 4; }));
        QStringList titles;
        for (const HomeRow &r : state->rows()) titles << r.title;
        QStringList expected;
        for (const char *k : {"live_now", "featured_movies", "featured_series", "recent_movies", "recent_series"})
            expected << ::tr(QString::fromLatin1(k));
        QCOMPARE(titles, expected);

        // The first card of the first row holds the focus.
        const QString liveFirst = "card-" + state->rows()[0].items[0].key;
        QVERIFY(until([&] { return focusedName(w) == liveFirst; }));

        // Every row shows art on its first card (the row scrolled into view first).
        for (const HomeRow &r : state->rows()) {
            QQuickItem *rowView = findItem(home, "row-" + r.title);
            QVERIFY(rowView);
            QQuickItem *card = findItem(rowView, "card-" + r.items[0].key);
            QVERIFY2(card, qPrintable(r.title));
            QVERIFY2(until([&] { return showsPicture(card); }), qPrintable(r.title));
        }
        shot(w, "home");

        // Column memory across rows.
        const auto card = [&](int row, int col) { return "card-" + state->rows()[size_t(row)].items[size_t(col)].key; };
        key(w, Qt::Key_Right);
        QCOMPARE(focusedName(w), card(0, 1));
        key(w, Qt::Key_Down);
        QVERIFY(until([&] { return focusedName(w) == card(1, 0); }));
        key(w, Qt::Key_Right);
        key(w, Qt::Key_Right);
        QCOMPARE(focusedName(w), card(1, 2));
        key(w, Qt::Key_Up);
        QVERIFY(until([&] { return focusedName(w) == card(0, 1); }));
        key(w, Qt::Key_Down);
        QVERIFY(until([&] { return focusedName(w) == card(1, 2); }));

        // The focused poster widens to its backdrop.
        QTest::qWait(1500);
        QQuickItem *focusedCard = findItem(home, card(1, 2));
        QQuickItem *art = findItem(focusedCard, "poster-art");
        QVERIFY(art);
        const bool widened = until([&] { return art->width() > 400; }, 8000);
        if (!widened) {
            QQuickItem *poster = art->parentItem();
            for (const char *p : {"backdrop", "usable", "waited", "shownBackdrop", "pendingBackdrop", "focused", "expanded"})
                qWarning() << p << poster->property(p);
        }
        QVERIFY(widened);
        shot(w, "home-widened");

        // Up past the first row: the profile button; Down comes back.
        key(w, Qt::Key_Up);
        QVERIFY(until([&] { return focusedName(w) == card(0, 1); }));
        key(w, Qt::Key_Up);
        QVERIFY(until([&] { return focusedName(w) == "perfil-cabecalho"; }));
        key(w, Qt::Key_Down);
        QVERIFY(until([&] { return focusedName(w).startsWith("card-"); }));

        // Left at the first card: the side menu.
        key(w, Qt::Key_Down);
        QVERIFY(until([&] { return focusedName(w) == card(1, 2); }));
        key(w, Qt::Key_Left);
        key(w, Qt::Key_Left);
        QCOMPARE(focusedName(w), card(1, 0));
        key(w, Qt::Key_Left);
        QVERIFY(until([&] { return focusInside(w, "side-nav"); }));
        key(w, Qt::Key_Right);
        QVERIFY(until([&] { return focusedName(w).startsWith("card-"); }));

        // Back: the menu on its home entry, then the exit question.
        RouteStack *routes = run.app->window().routes();
        const int depth = routes->depth();
        back(w);
        QVERIFY(until([&] { return focusInside(w, "side-nav"); }));
        QCOMPARE(focusedName(w), QString("nav-home"));
        QCOMPARE(routes->depth(), depth);
        back(w);
        QVERIFY(until([&] { return routes->depth() == depth + 1; }));
        back(w);
        QVERIFY(until([&] { return routes->depth() == depth; }));
    }

    // Back to home from the profiles page and from the player: the focus goes
    // back to the card that had it, drawn, and the keys go on from there.
    void backReturnsTheFocusToTheDrawnCard() {
        Running run;
        run.start(m_panel.bases());
        QQuickWindow &w = run.app->window();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        RootState &root = run.app->root();
        QVERIFY(until([&] { return root.screenKey() == "home" || root.screenKey() == "entry"; }, 60000));
        if (root.screenKey() == "entry") {
            QVERIFY(until([&] { return focusedName(w) == "entry-submit"; }, 5000));
            QTest::keyClick(&w, Qt::Key_Return);
        }
        QVERIFY(until([&] { return root.screenKey() == "home"; }, 60000));
        TvKeys::setModoControle(true);
        QQuickItem *home = nullptr;
        QVERIFY(until([&] { return (home = findItem(w.contentItem(), "home-screen")) != nullptr; }));
        auto *state = qobject_cast<HomeScreenState *>(home->property("homeState").value<QObject *>());
        QVERIFY(state);
        QVERIFY(until([&] { return state->rows().size() >= 4; }));
        QVERIFY(until([&] { return focusedName(w).startsWith(QLatin1String("card-")); }));

        // A movie seen in part: the continue-watching row comes first.
        AppSession &session = run.app->session();
        const VodItem movie = session.catalog()->vod()->at(3);
        WatchEntry seen;
        seen.kind = QStringLiteral("movie");
        seen.id = movie.streamId;
        seen.title = movie.name;
        seen.posMs = 1500;
        seen.durMs = 6000;
        syncWait(session.prefs().saveHistory(seen));
        session.notify();
        QVERIFY(until([&] { return state->rows()[0].title == ::tr(QStringLiteral("continue_watching")); }));
        const QString resume = "card-hmovie" + movie.streamId;
        QTest::qWait(1000);
        QVERIFY(until([&] { return focusedName(w).startsWith(QLatin1String("card-")); }, 3000));
        for (int i = 0; i < 3 && focusedName(w) != resume; ++i) key(w, Qt::Key_Up);
        QCOMPARE(focusedName(w), resume);
        RouteStack *routes = run.app->window().routes();
        const int depth = routes->depth();

        // The profiles page, opened from the header's button.
        key(w, Qt::Key_Up);
        QCOMPARE(focusedName(w), QStringLiteral("perfil-cabecalho"));
        key(w, Qt::Key_Return);
        QVERIFY(until([&] { return routes->depth() == depth + 1; }));
        QTest::qWait(400);
        back(w);
        QVERIFY(until([&] { return routes->depth() == depth; }));
        QVERIFY(until([&] { return focusedName(w) == "perfil-cabecalho"; }, 3000));
        QVERIFY(until([&] { return drawn(findItem(home, resume)) && showsPicture(findItem(home, resume)); }, 3000));
        shot(w, "home-after-profiles");
        key(w, Qt::Key_Down);
        QCOMPARE(focusedName(w), resume);

        // The player, from the continue-watching card.
        key(w, Qt::Key_Return);
        QVERIFY(until([&] { return routes->top()->name() == "player"; }));
        auto *player = qobject_cast<PlayerScreenState *>(routes->top()->state());
        QVERIFY(player);
        // Back past the first 5 s, so that the place is saved (the test film is 6 s long).
        QVERIFY(until([&] { return player->playing() && player->positionMs() > 5000; }, 30000));
        QTest::keyClick(&w, Qt::Key_Escape);
        for (int i = 0; i < 5 && routes->top()->name() == "player"; ++i) back(w);
        QVERIFY(until([&] { return routes->depth() == depth; }));
        // The player saved its place: the card stays, with the focus on it.
        QVERIFY(until([&] { return session.prefs().history().value(0).posMs >= 5000; }, 5000));
        QVERIFY2(until([&] { return focusedName(w) == resume; }, 3000), qPrintable(focusedName(w)));
        QVERIFY(until([&] { return drawn(findItem(home, resume)) && showsPicture(findItem(home, resume)); }, 3000));
        QTest::qWait(500);
        QCOMPARE(focusedName(w), resume);
        shot(w, "home-after-player");
        key(w, Qt::Key_Down);
        QVERIFY(until([&] { return focusedName(w) == "card-" + state->rows()[1].items[0].key; }));
        QVERIFY(drawn(findItem(home, focusedName(w))));
        key(w, Qt::Key_Up);
        QVERIFY(until([&] { return focusedName(w) == resume; }));
    }

    // Phone: the pager stays on the page swiped to while art arrives, and its
    // play button opens that page's title even after a card below was chosen.
    void phonePagerKeepsItsPage() {
        Running run;
        run.start(m_panel.bases(), QSize(390, 844));
        QQuickWindow &w = run.app->window();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        RootState &root = run.app->root();
        QVERIFY(until([&] { return root.screenKey() == "home" || root.screenKey() == "entry"; }, 60000));
        if (root.screenKey() == "entry") {
            QVERIFY(until([&] { return focusedName(w) == "entry-submit"; }, 5000));
            QTest::keyClick(&w, Qt::Key_Return);
        }
        QVERIFY(until([&] { return root.screenKey() == "home"; }, 60000));
        QQuickItem *pages = nullptr;
        QVERIFY(until([&] { return (pages = findItem(w.contentItem(), "mobile-hero-pages")) != nullptr; }));
        QVERIFY(until([&] { return pages->property("count").toInt() == 6; }));
        QQuickItem *home = findItem(w.contentItem(), "home-screen");
        auto *state = qobject_cast<HomeScreenState *>(home->property("homeState").value<QObject *>());
        QTest::qWait(1000);

        // A swipe to the second page; its art then comes in.
        const int artBefore = state->movieInfoCount();
        const QPointF c = pages->mapToScene(QPointF(pages->width() / 2, pages->height() / 2));
        QTest::mousePress(&w, Qt::LeftButton, {}, QPoint(int(c.x()) + 150, int(c.y())));
        for (int dx = 150; dx >= -150; dx -= 15) {
            QTest::mouseMove(&w, QPoint(int(c.x()) + dx, int(c.y())));
            QTest::qWait(16);
        }
        QTest::mouseRelease(&w, Qt::LeftButton, {}, QPoint(int(c.x()) - 150, int(c.y())));
        QVERIFY(until([&] { return pages->property("currentIndex").toInt() == 1; }, 3000));
        QTest::qWait(600);  // the snap
        const QString pageId = state->pagerHeroes().value(1).toMap().value("id").toString();
        const QPointer<QQuickItem> shown = pages->property("currentItem").value<QQuickItem *>();
        const qreal at = pages->property("contentX").toReal();
        QVERIFY(at > pages->width() / 2);
        QVERIFY(until([&] { return state->movieInfoCount() > artBefore; }, 5000));
        QTest::qWait(600);
        QCOMPARE(pages->property("currentIndex").toInt(), 1);
        QVERIFY(shown && shown == pages->property("currentItem").value<QQuickItem *>());
        QCOMPARE(pages->property("contentX").toReal(), at);

        // A channel card below is chosen and left again.
        RouteStack *routes = run.app->window().routes();
        const int depth = routes->depth();
        QQuickItem *card = findItem(home, "card-" + state->rows()[0].items[0].key);
        QVERIFY(drawn(card));
        QTest::mouseClick(&w, Qt::LeftButton, {},
                          card->mapToScene(QPointF(card->width() / 2, card->height() / 2)).toPoint());
        QVERIFY(until([&] { return routes->depth() == depth + 1; }));
        QTest::qWait(600);
        for (int i = 0; i < 4 && routes->depth() > depth; ++i) back(w);
        QVERIFY(until([&] { return routes->depth() == depth; }));
        QTest::qWait(600);
        QCOMPARE(pages->property("currentIndex").toInt(), 1);

        // The play button of the page on screen.
        QQuickItem *page = pages->property("currentItem").value<QQuickItem *>();
        QQuickItem *play = nullptr;
        const std::function<void(QQuickItem *)> look = [&](QQuickItem *i) {
            if (!play && QString::fromLatin1(i->metaObject()->className()).startsWith("HeroPlay") && i->isVisible())
                play = i;
            for (QQuickItem *child : i->childItems()) look(child);
        };
        look(page);
        QVERIFY(play);
        QTest::mouseClick(&w, Qt::LeftButton, {},
                          play->mapToScene(QPointF(play->width() / 2, play->height() / 2)).toPoint());
        QVERIFY(until([&] { return routes->depth() == depth + 1; }));
        QCOMPARE(routes->top()->name(), QStringLiteral("movie"));
        QCOMPARE(routes->top()->state()->property("streamId").toString(), pageId);
    }

    void phoneLayoutShowsThePagerOverTheRows() {
        Running run;
        run.start(m_panel.bases(), QSize(390, 844));
        QQuickWindow &w = run.app->window();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        RootState &root = run.app->root();
        QVERIFY(until([&] { return root.screenKey() == "home" || root.screenKey() == "entry"; }, 60000));
        if (root.screenKey() == "entry") {
            QVERIFY(until([&] { return focusedName(w) == "entry-submit"; }, 5000));
            QTest::keyClick(&w, Qt::Key_Return);
        }
        QVERIFY(until([&] { return root.screenKey() == "home"; }, 60000));
        QQuickItem *pages = nullptr;
        QVERIFY(until([&] { return (pages = findItem(w.contentItem(), "mobile-hero-pages")) != nullptr; }));
        QVERIFY(until([&] { return pages->property("count").toInt() == 6; }));
        QQuickItem *home = findItem(w.contentItem(), "home-screen");
        auto *state = qobject_cast<HomeScreenState *>(home->property("homeState").value<QObject *>());
        // The pager takes the first row whose first card is no channel.
        QCOMPARE(state->pagerHeroes().value(0).toMap().value("kind").toString(), QString("movie"));
        QVERIFY(until([&] { return showsPicture(findItem(home, "mobile-home")); }));
        shot(w, "home-phone");
    }
};

QTEST_MAIN(TestGuiHomeScreen)
#include "test_gui_home_screen.moc"

