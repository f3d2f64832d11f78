// The series page in the whole app on the real display, against the loopback
// provider and streams: an episode chosen deep in its row plays, and Back
// returns to that very card, with the row where it was and the measured
// duration drawn on the same card.

#include "app_screens.h"
#include "base/tasks.h"
#include "screens/playback/player_screen_state.h"
#include "screens/series/series_details_state.h"
#include "support/gui_rig.h"
#include "support/panel_peer.h"
#include "support/provider_peer.h"
#include "ui/kit/route_stack.h"
#include "ui/kit/tv_keys.h"
#include "ui/shell/app_window.h"
#include "ui/shell/navigation.h"
#include "ui/shell/root_state.h"

#include <QPointer>
#include <QQuickItem>
#include <QStandardPaths>
#include <QtTest>

using nlohmann::ordered_json;

using gui::AppRun;
using gui::back;
using gui::key;
using gui::until;

namespace {
QString focusedName(QQuickWindow &window) { return gui::focusedFocusable(window); }
QQuickItem *findItem(QQuickItem *root, const QString &name) { return gui::findShown(root, name); }
void shot(QQuickWindow &window, const QString &name) { gui::shot(window, name, 600); }

QQuickItem *listAround(QQuickItem *item) {
    for (QQuickItem *p = item; p; p = p->parentItem())
        if (p->inherits("QQuickListView")) return p;
    return nullptr;
}

// One season of eight episodes: enough for the row to scroll.
QByteArray eightEpisodes() {
    ordered_json episodes = ordered_json::array();
    for (int e = 1; e <= 8; ++e)
        episodes.push_back({{"id", std::to_string(9100 + e)},
                            {"episode_num", e},
                            {"title", "Episode " + std::to_string(e)},
                            {"container_extension", "ts"}});
    const ordered_json info = {{"info", {{"name", "Long Row"}, {"plot", "A plot"}}},
                               {"episodes", {{"1", episodes}}}};
    return QByteArray::fromStdString(info.dump());
}
} // namespace

class TestGuiSeriesPage : public QObject {
    Q_OBJECT
    ProviderPeer m_provider;
    PanelPeer m_panel;

private slots:
    void initTestCase() {
        gui::useAppHarness();
        QVERIFY(gui::startPeers(m_provider, m_panel, "GUI6"));
        QString error;
        QVERIFY2(gui::serveTestFilm(m_provider, &error), qPrintable(error));  // 6 s
    }

    void backFromAnEpisodeReturnsToItsCard() {
        AppRun run;
        QVERIFY(run.openHome(m_panel.bases()));
        AppWindow &window = run.app->window();
        AppSession &session = run.app->session();
        QVERIFY(until([&] { return session.catalog() && session.catalog()->series(); }));
        RouteStack *routes = window.routes();
        TvKeys::setModoControle(true);

        const SeriesItem series = session.catalog()->series()->at(2);
        m_provider.setSeriesInfo(series.seriesId, eightEpisodes());
        runDetached(openSeries(window.contentItem(), series), "test");
        auto *state = run.topState<SeriesDetailsState>("series");
        QVERIFY(state);
        QVERIFY(until([&] { return !state->loading(); }));
        QCOMPARE(state->episodes().size(), 8);
        QVERIFY(until([&] { return focusedName(window) == "serie-assistir"; }, 5000));

        // Down to the episodes, then along the row to the sixth one.
        for (int i = 0; i < 6 && !focusedName(window).startsWith(QLatin1String("episodio-")); ++i)
            key(window, Qt::Key_Down);
        QCOMPARE(focusedName(window), QStringLiteral("episodio-0-0"));
        for (int i = 0; i < 5; ++i) key(window, Qt::Key_Right);
        QCOMPARE(focusedName(window), QStringLiteral("episodio-0-5"));
        QTest::qWait(400);  // the row's glide
        QPointer<QQuickItem> card = findItem(routes->top()->item(), "episodio-0-5");
        QQuickItem *row = listAround(card);
        QVERIFY(row);
        const qreal scrolled = row->property("contentX").toReal();
        QVERIFY(scrolled > 100);
        QCOMPARE(card->property("meta").toString(), QString());

        key(window, Qt::Key_Return);
        QVERIFY(until([&] { return routes->top()->name() == "player"; }));
        auto *player = qobject_cast<PlayerScreenState *>(routes->top()->state());
        QVERIFY(player);
        // Back past the first 5 s, so that the mark is saved (the test episode is 6 s long).
        QVERIFY(until([&] { return player->playing() && player->positionMs() > 5000; }, 30000));
        QTest::keyClick(&window, Qt::Key_Escape);
        for (int i = 0; i < 5 && routes->top()->name() == "player"; ++i) back(window);
        QVERIFY(until([&] { return routes->top()->name() == "series"; }));

        // The player measured the episode: the same card shows it and has the focus.
        QVERIFY(until([&] { return card && !card->property("meta").toString().isEmpty(); }, 5000));
        QVERIFY2(until([&] { return focusedName(window) == "episodio-0-5"; }, 3000), qPrintable(focusedName(window)));
        QVERIFY(card && card->hasActiveFocus());
        QCOMPARE(listAround(card)->property("contentX").toReal(), scrolled);
        shot(window, "series-after-episode");
        key(window, Qt::Key_Left);
        QCOMPARE(focusedName(window), QStringLiteral("episodio-0-4"));
    }
};

QTEST_MAIN(TestGuiSeriesPage)
#include "test_gui_series_page.moc"
