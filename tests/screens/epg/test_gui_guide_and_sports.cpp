// The programme guide and the sports screen in the whole app on the real
// display, against the loopback panel (over TLS, as the sports feed asks) and
// provider: the live screen's guide button opens a channel's guide on the
// programme on now, an ended programme replays in the full-screen player, a
// programme to come only answers with its toast, Back goes back; the side
// menu opens Sports, whose hero's "Where to watch" offers the playlist channel
// that carries the match and opens the live screen on it. Screenshots go to
// $QUNO_TEST_OUTPUT.

#include "app_screens.h"
#include "base/app_log.h"
#include "base/tasks.h"
#include "screens/epg/epg_screen_state.h"
#include "screens/sports/sports_channels.h"
#include "screens/sports/sports_screen_state.h"
#include "support/gui_rig.h"
#include "support/panel_peer.h"
#include "support/provider_peer.h"
#include "support/sync_wait.h"
#include "ui/kit/route_stack.h"
#include "ui/kit/toast.h"
#include "ui/kit/tv_keys.h"
#include "ui/kit/vyt_canvas.h"
#include "ui/shell/app_window.h"
#include "ui/shell/navigation.h"
#include "ui/shell/root_state.h"

#include <QQuickItem>
#include <QTemporaryDir>
#include <QtTest>

using nlohmann::ordered_json;

namespace {
using gui::back;
using gui::focusInside;
using gui::focusedName;
using gui::key;
using gui::shot;
using gui::until;

QQuickItem *findVisible(QQuickItem *root, const QString &name) { return gui::findShown(root, name); }

struct PhonePortraitProbe {
    static bool on(QQuickWindow &window) {
        const QQuickItem *top = static_cast<AppWindow &>(window).routes()->topItem();
        return top && VytCanvas::phonePortrait(top);
    }
};

QString topName(QQuickWindow &window) {
    RouteStack *routes = static_cast<AppWindow &>(window).routes();
    return routes->top() ? routes->top()->name() : QString();
}
} // namespace

class TestGuiGuideAndSports : public QObject {
    Q_OBJECT
    ProviderPeer m_provider;
    PanelPeer m_panel;
    QTemporaryDir m_dir;
    AppLog m_log;
    std::unique_ptr<RunningApp> m_app;

    QQuickWindow &w() { return m_app->window(); }

    // A channel of the catalogue with an archive and a guide, outside adult categories.
    LiveGroupPtr archiveChannel() {
        AppSession &session = m_app->session();
        const LiveBuildPtr build = session.liveBuild();
        const SportsFilters f = SportsFilters::of(session);
        for (const QString &cat : build->categoryOrder) {
            if (f.adultIds.contains(cat)) continue;
            for (const LiveGroupPtr &g : build->byCategory.value(cat))
                if (g->archive && !g->best().epgChannelId.isEmpty() && g->best().archive) return g;
        }
        return nullptr;
    }

private slots:
    void initTestCase() {
        gui::useAppHarness();
        QVERIFY(m_panel.addBase(true) >= 0);
        QVERIFY(m_provider.start());
        m_provider.useGeneratedCatalog(CatalogSizes::small());
        gui::serveDevice(m_panel, m_provider.listUrl(), "GUI9");

        StartOptions o = gui::appOptions(m_panel.bases(), m_dir.path());
        o.session->panelSsl = m_panel.clientSsl();
        m_app = syncWait(startApp(m_log, o));
        QVERIFY(QTest::qWaitForWindowExposed(&w()));
        RootState &root = m_app->root();
        QVERIFY(until([&] { return root.screenKey() == "home" || root.screenKey() == "entry"; }, 60000));
        if (root.screenKey() == "entry") {
            QVERIFY(until([&] { return focusedName(w()) == "entry-submit"; }, 5000));
            QTest::keyClick(&w(), Qt::Key_Return);
        }
        QVERIFY(until([&] { return root.screenKey() == "home"; }, 60000));
        AppSession &session = m_app->session();
        QVERIFY(until([&] { return session.catalog() && session.catalog()->pending().isEmpty(); }, 60000));
        TvKeys::setModoControle(true);
        QVERIFY(until([&] { return focusedName(w()).startsWith("card-"); }));
    }
    void cleanupTestCase() { m_app.reset(); }

    void guideFromTheLiveScreen() {
        const LiveGroupPtr channel = archiveChannel();
        QVERIFY2(channel, "the catalogue has no channel with an archive");
        RouteStack *routes = static_cast<AppWindow &>(w()).routes();
        const int homeDepth = routes->depth();
        runDetached(openLive(w().contentItem(), channel->key), "test");
        QVERIFY(until([&] { return topName(w()) == "live"; }));
        // The info panel's guide button, reached with the keys.
        QVERIFY(until([&] { return focusedName(w()).startsWith("ch-") || focusInside(w(), "live-info"); }, 10000));
        for (int i = 0; i < 8 && focusedName(w()) != "live-programme"; ++i)
            key(w(), focusedName(w()) == "live-fav" ? Qt::Key_Left : focusInside(w(), "live-info") ? Qt::Key_Right : Qt::Key_Up);
        QCOMPARE(focusedName(w()), QString("live-programme"));
        key(w(), Qt::Key_Return);
        QVERIFY(until([&] { return topName(w()) == "epg"; }));
        auto *guide = qobject_cast<EpgScreenState *>(routes->top()->state());
        QVERIFY(guide);
        QCOMPARE(guide->group().key, channel->key);
        QVERIFY(until([&] { return !guide->loading(); }, 20000));
        QVERIFY(!guide->empty());
        // Three days back to three days on: today is not the first day, and the row on now has the focus.
        QVERIFY(guide->days().size() >= 6);
        QCOMPARE(EpgRules::dayKey(guide->days()[guide->day()].date), EpgRules::dayKey(QDateTime::currentDateTime()));
        QVERIFY(guide->liveIndex() >= 0);
        const QString liveRow = "epg-row-" + QString::number(guide->liveIndex());
        QVERIFY2(until([&] { return focusedName(w()) == liveRow; }, 5000), qPrintable(focusedName(w())));
        shot(w(), "epg_today");

        // Down to a programme to come: only its toast.
        key(w(), Qt::Key_Down);
        QCOMPARE(focusedName(w()), "epg-row-" + QString::number(guide->liveIndex() + 1));
        key(w(), Qt::Key_Return);
        QVERIFY(until([] { return Toasts::instance().shown(); }, 3000));
        QCOMPARE(Toasts::instance().title(), QString("Ainda não começou"));
        QCOMPARE(topName(w()), QString("epg"));

        // Yesterday, on the day list: an ended programme within the archive replays.
        for (int i = 0; i < 6 && !focusInside(w(), "epg-days"); ++i) key(w(), Qt::Key_Left);
        QVERIFY(focusInside(w(), "epg-days"));
        const int today = guide->day();
        const QString yesterday = "epg-day-" + QString::number(today - 1);
        for (int i = 0; i < 8 && focusedName(w()) != yesterday; ++i)
            key(w(), focusedName(w()).mid(8).toInt() > today - 1 ? Qt::Key_Up : Qt::Key_Down);
        QCOMPARE(focusedName(w()), yesterday);
        key(w(), Qt::Key_Return);
        QCOMPARE(guide->day(), today - 1);
        QCOMPARE(guide->dayList()[guide->day()].toMap().value("label").toString(), QString("Ontem"));
        key(w(), Qt::Key_Right);
        QVERIFY2(focusedName(w()).startsWith("epg-row-"), qPrintable(focusedName(w())));
        QVERIFY(guide->detail().value("replayable").toBool());
        shot(w(), "epg_yesterday");
        key(w(), Qt::Key_Return);
        QVERIFY(until([&] { return topName(w()) == "player"; }));
        shot(w(), "epg_replay");
        back(w());
        QVERIFY(until([&] { return topName(w()) == "epg"; }, 10000));

        // A phone held upright: the narrow layout, days as pills, rows in one column.
        w().resize(480, 900);
        QVERIFY(until([&] { return PhonePortraitProbe::on(w()); }, 5000));
        QVERIFY(until([&] { return findVisible(w().contentItem(), "epg-pill-0"); }, 5000));
        shot(w(), "epg_phone");
        w().resize(1920, 1080);
        QVERIFY(until([&] { return !PhonePortraitProbe::on(w()); }, 5000));

        // Back to the live screen, then home.
        back(w());
        QVERIFY(until([&] { return topName(w()) == "live"; }));
        back(w());
        for (int i = 0; i < 3 && routes->depth() > homeDepth; ++i) back(w());
        QVERIFY(until([&] { return routes->depth() == homeDepth; }));
    }

    void sportsAndWhereToWatch() {
        AppSession &session = m_app->session();
        // The feed's match is carried by a channel of the playlist's sports category.
        SportsScreenEnv probe = sportsScreenEnv(session);
        SportsScreenState lister(probe);
        const QList<LiveGroupPtr> sports = lister.sportsChannelList();
        QVERIFY2(!sports.isEmpty(), "the catalogue has no sports channel");
        const LiveGroupPtr carrier = sports.first();
        ordered_json live = {{"id", "m1"},
                             {"league", "brasileirao"},
                             {"status", "live"},
                             {"statusDetail", "2º tempo"},
                             {"home", {{"name", "Flamengo"}}},
                             {"away", {{"name", "Palmeiras"}}},
                             {"score", {{"home", 2}, {"away", 1}}},
                             {"broadcasts", {carrier->base.toStdString()}}};
        ordered_json later = {{"id", "m2"}, {"league", "la-liga"}, {"status", "scheduled"},
                              {"date", QDateTime::currentDateTimeUtc().addDays(1).toString(Qt::ISODate).toStdString()},
                              {"home", {{"name", "Betis"}}}, {"away", {{"name", "Sevilla"}}}};
        m_panel.scriptWhen(0, "/sports", "op", "home",
                           PanelScript::reply(sportsReply(
                               {{"live", {live}}, {"today", ordered_json::array()}, {"upcoming", {later}}},
                               {{"ttl", 120}, {"fetchedAt", QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString()}})));

        for (int i = 0; i < 12 && !focusInside(w(), "side-nav"); ++i) key(w(), Qt::Key_Left);
        QVERIFY(focusInside(w(), "side-nav"));
        for (int i = 0; i < 10 && focusedName(w()) != "nav-sports"; ++i) key(w(), Qt::Key_Down);
        QCOMPARE(focusedName(w()), QString("nav-sports"));
        key(w(), Qt::Key_Return);
        QVERIFY(until([&] { return topName(w()) == "sports"; }));
        RouteStack *routes = static_cast<AppWindow &>(w()).routes();
        auto *state = qobject_cast<SportsScreenState *>(routes->top()->state());
        QVERIFY(state);
        QVERIFY(until([&] { return state->liveMatches()->count() == 1; }, 20000));
        QVERIFY(until([&] { return state->channelCards()->count() > 0; }));
        // The first focus was given before the feed answered, with no hero: the leagues button; the watch
        // button stands before it once the hero is there.
        QVERIFY2(until([&] { return focusedName(w()) == "sports-leagues"; }, 5000), qPrintable(focusedName(w())));
        key(w(), Qt::Key_Left);
        QCOMPARE(focusedName(w()), QString("sports-watch"));
        shot(w(), "sports");

        key(w(), Qt::Key_Return);
        QVERIFY(until([&] { return topName(w()) == "where-to-watch"; }));
        QVERIFY(until([&] { return focusedName(w()) == "sports-dialog-back"; }, 5000));
        key(w(), Qt::Key_Up);
        QCOMPARE(focusedName(w()), "sports-open-" + carrier->key);
        shot(w(), "sports_where_to_watch");
        key(w(), Qt::Key_Return);
        QVERIFY(until([&] { return topName(w()) == "live"; }));
        QCOMPARE(routes->top()->properties().value("pageProperties").toMap().value("groupKey").toString(), carrier->key);
        shot(w(), "sports_channel_live");
        // The feed rests while the live screen covers it.
        QVERIFY(!state->service()->active());
        // Back: from the channel row to its chip, then out.
        for (int i = 0; i < 4 && topName(w()) != "sports"; ++i) back(w());
        QVERIFY(until([&] { return topName(w()) == "sports"; }, 5000));
        QVERIFY(state->service()->active());
        // Down the rows to the playlist's sports channels, each with what is on now.
        for (int i = 0; i < 8 && !focusedName(w()).startsWith("sports-channel-"); ++i) key(w(), Qt::Key_Down);
        QVERIFY2(focusedName(w()).startsWith("sports-channel-"), qPrintable(focusedName(w())));
        QVERIFY(until([&] {
            for (int i = 0; i < state->channelCards()->count(); ++i)
                if (state->channelCards()->data(state->channelCards()->index(i), SportsCardModel::CardRole)
                        .toMap().value("hasNow").toBool())
                    return true;
            return false;
        }, 10000));
        shot(w(), "sports_channels");
    }
};

QTEST_MAIN(TestGuiGuideAndSports)
#include "test_gui_guide_and_sports.moc"
