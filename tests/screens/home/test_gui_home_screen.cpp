// The home screen in the whole app on the real display, against the loopback
// panel and provider (the panel also serves the pictures): every row shows its
// art, the keys move between cards, rows, the side menu and the profile
// button, rows keep their columns, Back goes to the menu and then asks to
// leave, and a focused poster widens to its backdrop. Screenshots of home and
// of the widened card go to $QUNO_TEST_OUTPUT.

#include "app_screens.h"
#include "base/tasks.h"
#include "screens/home/home_screen_state.h"
#include "screens/playback/player_screen_state.h"
#include "support/catalog_gen.h"
#include "support/gui_rig.h"
#include "support/sync_wait.h"
#include "support/panel_peer.h"
#include "support/provider_peer.h"
#include "ui/kit/route_stack.h"
#include "ui/kit/tv_keys.h"
#include "ui/kit/ui_strings.h"
#include "ui/shell/app_window.h"
#include "ui/shell/root_state.h"

#include <QQuickItem>
#include <QStandardPaths>
#include <QtTest>

using namespace gui;

namespace {
// Whether some picture under `item` shows a frame.
bool showsPicture(QQuickItem *item) {
    if (!item) return false;
    if (item->property("pictureShown").toBool()) return true;
    for (QQuickItem *child : item->childItems())
        if (showsPicture(child)) return true;
    return false;
}

// Home's view and state once it shows its rows, driven by the remote.
bool homeWithRows(QQuickWindow &w, QQuickItem *&home, HomeScreenState *&state) {
    TvKeys::setModoControle(true);
    if (!until([&] { return (home = findItem(w.contentItem(), "home-screen")) != nullptr; })) return false;
    state = qobject_cast<HomeScreenState *>(home->property("homeState").value<QObject *>());
    return state && until([&] { return state->rows().size() >= 4; });
}

// Shown on screen: visible, not faded out, and inside the window.
bool drawn(QQuickItem *item) {
    if (!item || !item->isVisible() || !item->window()) return false;
    for (QQuickItem *p = item; p; p = p->parentItem())
        if (p->opacity() < 0.5) return false;
    const QRectF r = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    return r.width() > 0 && r.intersects(QRectF(QPointF(0, 0), QSizeF(item->window()->size())));
}
} // namespace

class TestGuiHomeScreen : public QObject {
    Q_OBJECT
    ProviderPeer m_provider;
    PanelPeer m_panel;

private slots:
    void initTestCase() {
        useAppHarness();
        QVERIFY(startPeers(m_provider, m_panel, "GUI3"));
        m_panel.serveFiles(0, labelledPicture);
        const QByteArray origin = m_panel.base(0).chopped(4).toUtf8();  // without "/api"
        const CatalogSizes n = CatalogSizes::small();
        m_provider.setAction("get_live_streams", pointedAt(generateLiveStreams(n.live, n.liveCats, n.seed), origin));
        m_provider.setAction("get_vod_streams", pointedAt(generateVodStreams(n.vod, n.vodCats, n.seed), origin));
        m_provider.setAction("get_series", pointedAt(generateSeries(n.series, n.seriesCats, n.seed), origin));
        for (int i = 0; i < n.vod; ++i)
            m_provider.setVodInfo(QString::number(500000 + i), pointedAt(generateVodInfo(500000 + i, n.seed), origin));
        QString error;
        QVERIFY2(serveTestFilm(m_provider, &error), qPrintable(error));
    }

    void homeRowsFocusAndTheWidenedCard() {
        AppRun run;
        // A first run asks the viewer to confirm the device's list on the entry screen.
        QVERIFY(run.openHome(m_panel.bases()));
        QQuickWindow &w = run.app->window();
        QQuickItem *home = nullptr;
        HomeScreenState *state = nullptr;
        QVERIFY(homeWithRows(w, home, state));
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
    // A second start opens home from the stored list: its rows come after the
    // page's first frame, and the first card must still take the focus.
    void secondStartFocusesTheFirstCard() {
        AppRun run;
        QVERIFY(run.openHome(m_panel.bases()));
        run.app.reset();
        QVERIFY(run.openHome(m_panel.bases()));
        QQuickWindow &w = run.app->window();
        QQuickItem *home = nullptr;
        HomeScreenState *state = nullptr;
        QVERIFY(homeWithRows(w, home, state));
        const QString first = "card-" + state->rows()[0].items[0].key;
        QVERIFY2(until([&] { return focusedName(w) == first; }), qPrintable(focusedName(w)));
    }

    void backReturnsTheFocusToTheDrawnCard() {
        AppRun run;
        QVERIFY(run.openHome(m_panel.bases()));
        QQuickWindow &w = run.app->window();
        QQuickItem *home = nullptr;
        HomeScreenState *state = nullptr;
        QVERIFY(homeWithRows(w, home, state));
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
        AppRun run;
        QVERIFY(run.openHome(m_panel.bases(), QSize(390, 844)));
        QQuickWindow &w = run.app->window();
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
        AppRun run;
        QVERIFY(run.openHome(m_panel.bases(), QSize(390, 844)));
        QQuickWindow &w = run.app->window();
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

