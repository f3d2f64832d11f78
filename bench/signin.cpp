// The first sign-in in the whole app, against the run command's peers: its
// catalogue (3,200 channels, 24,000 movies, 450 series) over loopback, pictures
// from a local server, and the panel on one address behind a front that closes
// TLS hellos, tried https first as the built-in panel addresses are. From OK on
// the entry screen's "Já adicionei, entrar" to home with its rows drawn:
//
//   signin_home_ms          the whole, median of the runs
//   signin_panel_ms         the panel exchange, up to the list starting to open
//   signin_https_wait_ms    of that, what waited on the https attempts
//   signin_list_ms          the provider's sign-in, the parts' download and
//                           parsing, until movies and series are applied
//   signin_idle_gate_ms     of that, what the catalogue's idle gate held them
//   signin_gate_opens_ms    when the gate let them in, after the OK: it opens
//                           once the remote has been idle for 1.2 s (and its
//                           20 ms step), counted from the last key, the OK
//                           itself, so it runs beside the panel and the download
//   signin_pause_ms         the live grouping beside the fixed 350 ms pause that
//                           every opening of a list takes before home
//   signin_home_build_ms    home built on the phase change (one block of the loop)
//   signin_home_draw_ms     from there until its rows are drawn
//   signin_fixed_waits_ms   the gate's wait and the 350 ms pause: no work shortens
//                           them (faster work before the gate opens only makes
//                           the gate wait longer)
//   signin_home_less_fixed_waits_ms  the whole without them: the work
//   signin_max_block_ms     the longest the main loop was held meanwhile
//
// The steps' shares of the whole print as signin_share_*_pct.
// QUNO_BENCH_SMALL=1 makes it one run. Run under a display (xvfb-run -a).

#include "gui_app.h"
#include "app_screens.h"
#include "base/app_log.h"
#include "screens/home/home_screen_state.h"
#include "support/catalog_gen.h"
#include "support/gui_rig.h"
#include "support/run_catalog.h"
#include "support/panel_front.h"
#include "support/panel_peer.h"
#include "support/provider_peer.h"
#include "support/sync_wait.h"
#include "provider/idle_gate.h"
#include "ui/kit/idle_wiring.h"
#include "ui/kit/tv_keys.h"
#include "ui/shell/app_window.h"
#include "ui/shell/root_state.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <clocale>

#include "bench_gui.h"

using nlohmann::ordered_json;

namespace {
using bench_support::figure;
using bench_support::spinUntil;
[[noreturn]] void fail(const char *what) { bench_support::fail("signin", what); }

QQuickItem *findItem(QQuickItem *item, const QString &name) {
    if (!item) return nullptr;
    if (item->objectName() == name) return item;
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *found = findItem(child, name)) return found;
    return nullptr;
}

QString focusedName(QQuickWindow &window) {
    for (QQuickItem *i = window.activeFocusItem(); i; i = i->parentItem())
        if (!i->objectName().isEmpty()) return i->objectName();
    return {};
}

// Every row of home holds its cards, and each row's list has drawn some.
bool homeDrawn(QQuickItem *root) {
    QQuickItem *home = findItem(root, QStringLiteral("home-screen"));
    if (!home || !home->isVisible()) return false;
    auto *state = qobject_cast<HomeScreenState *>(home->property("homeState").value<QObject *>());
    if (!state || state->rows().empty()) return false;
    for (const HomeRow &r : state->rows()) {
        if (r.loading) return false;
        QQuickItem *rowView = findItem(home, QStringLiteral("row-") + r.title);
        QQuickItem *cards = rowView ? findItem(rowView, QStringLiteral("cards")) : nullptr;
        auto *content = cards ? cards->property("contentItem").value<QQuickItem *>() : nullptr;
        if (!content || cards->property("count").toInt() == 0 || content->childItems().isEmpty()) return false;
    }
    return true;
}

struct Steps {
    double panel = -1, https = 0, list = -1, gate = 0, gateOpens = -1, pause = -1, build = -1, draw = -1, total = -1,
           block = -1;
};

// The last moment the loop was free, to the millisecond: a handler that runs
// inside a long block reads when that block began.
class IdleStamp {
public:
    explicit IdleStamp(const QElapsedTimer &clock) : m_clock(clock) {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { m_lastMs = m_clock.nsecsElapsed() / 1e6; });
        m_timer.start();
    }
    double lastMs() const { return m_lastMs; }

private:
    const QElapsedTimer &m_clock;
    QTimer m_timer;
    double m_lastMs = 0;
};

// The times (ms on the bench's clock) each wait on the idle gate began and ended.
struct GateWaits {
    QElapsedTimer clock;
    QList<std::pair<double, double>> spans;
};

// The app's own idle gate, timed.
QCoro::Task<> timedGate(std::shared_ptr<IdleGate> gate, std::shared_ptr<GateWaits> waits) {
    const double from = waits->clock.nsecsElapsed() / 1e6;
    co_await gate->waitNoVideoKeysIdle();
    waits->spans.append({from, waits->clock.nsecsElapsed() / 1e6});
}
} // namespace

int main(int argc, char **argv) {
    bench_gui::GuiApp app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    const int runs = qEnvironmentVariableIsSet("QUNO_BENCH_SMALL") ? 1 : 3;

    bench_gui::PictureServer media;
    if (!media.start()) fail("the picture server did not start");

    // The provider on its own thread, as the run command's peers are another process.
    bench_gui::ThreadedPeer<ProviderPeer> provider;
    const GeneratedCatalog catalog = generateCatalog(runCommandSizes());
    if (!provider.make([&](ProviderPeer &peer) {
            peer.useCatalog(catalog);
            peer.pointArtAt(media.baseUrl());
            return peer.start();
        }))
        fail("the provider did not start");

    PanelPeer panel;
    if (panel.addBase(false) < 0) fail("the panel did not start");
    PanelFront front(panel.server(0).port());
    if (!front.listen()) fail("the panel front did not start");
    const ordered_json list = {{"id", "1"}, {"url", provider->listUrl().toStdString()}, {"name", "Local list"}};
    const ordered_json data = {{"device_key", "BENCH1"},
                               {"has_own_playlist", true},
                               {"urls", ordered_json::array({list})},
                               {"login_options", {{"mac", true}, {"partner", true}, {"demo", true}}}};
    panel.script(0, "/playlist_information", PanelScript::reply({{"status", "success"}, {"data", data}}));
    panel.script(0, "/ping", PanelScript::reply({{"status", "success"}}));
    // The built-in addresses' form: https then http, three times over.
    const QString host = QStringLiteral("127.0.0.1:%1").arg(front.port());
    QStringList bases;
    for (int i = 0; i < 3; ++i)
        bases << QStringLiteral("https://%1/api").arg(host) << QStringLiteral("http://%1/api").arg(host);

    TvKeys::setModoControle(true);
    QList<Steps> all;
    for (int run = 0; run < runs; ++run) {
        QTemporaryDir dir;
        AppLog log;
        StartOptions o = gui::appOptions(bases, dir.path());
        // The same gate as start-up installs, wired the same way, but timed.
        auto waits = std::make_shared<GateWaits>();
        const auto wire = o.wire;
        o.wire = [wire, waits](RunningApp &a) {
            if (wire) wire(a);
            auto gate = std::shared_ptr<IdleGate>(new IdleGate, [](IdleGate *g) { g->deleteLater(); });
            wireIdleGate(*gate);
            a.session().listSync().setIdleGate([gate, waits] { return timedGate(gate, waits); });
        };
        std::unique_ptr<RunningApp> running = syncWait(startApp(log, o));
        AppWindow &window = running->window();
        RootState &root = running->root();
        AppSession &session = running->session();
        if (!spinUntil([&] { return root.screenKey() == u"entry" && focusedName(window) == u"entry-submit"; }, 60000))
            fail("the entry screen did not come with its submit button focused");
        spinUntil([] { return false; }, 500);  // its fade ends

        Steps st;
        QElapsedTimer clock;
        const auto at = [&] { return clock.nsecsElapsed() / 1e6; };
        IdleStamp idle(clock);
        QObject guard;
        QObject::connect(&session, &AppSession::changed, &guard, [&] {
            if (st.panel < 0 && session.phase() == AppSession::Phase::boot) st.panel = at();
            const bool ready = session.property("steps").toMap().contains(QStringLiteral("ready"));
            if (st.panel >= 0 && st.list < 0 && ready) st.list = at();
            // The root view has built home before this runs: the pause ended when that block began.
            if (st.list >= 0 && st.pause < 0 && session.phase() == AppSession::Phase::home) {
                st.pause = idle.lastMs();
                st.build = at();
            }
        });
        QObject::connect(&window, &QQuickWindow::frameSwapped, &guard, [&] {
            if (st.build >= 0 && st.total < 0 && homeDrawn(window.contentItem())) st.total = at();
        });
        bench_support::StallMeter meter;
        const qint64 frontStart = front.clock().nsecsElapsed();
        meter.start();
        clock.start();
        waits->clock = clock;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(&window, &press);
        QCoreApplication::sendEvent(&window, &release);
        if (!spinUntil([&] { return st.total >= 0; }, 60000)) fail("home was not drawn");
        st.block = meter.stopMs();
        // Each TLS hello refused, until the plain request after it.
        const qint64 panelEndNs = frontStart + qint64(st.panel * 1e6);
        const QList<PanelFront::Arrival> arrivals = front.arrivals();
        for (qsizetype i = 0; i < arrivals.size(); ++i) {
            if (!arrivals[i].tls || arrivals[i].atNs < frontStart || arrivals[i].atNs > panelEndNs) continue;
            for (qsizetype j = i + 1; j < arrivals.size(); ++j)
                if (!arrivals[j].tls) {
                    st.https += (arrivals[j].atNs - arrivals[i].atNs) / 1e6;
                    break;
                }
        }
        // The longest wait on the gate that ended within the list step.
        for (const auto &[from, to] : waits->spans)
            if (to >= st.panel && to <= st.list + 1 && to - std::max(from, st.panel) > st.gate) {
                st.gate = to - std::max(from, st.panel);
                st.gateOpens = to;
            }
        st.draw = st.total - st.build;
        st.build -= st.pause;
        st.pause -= st.list;
        st.list -= st.panel;
        all << st;
        std::fprintf(stderr,
                     "run %d: %.0f ms (panel %.0f, https %.0f, list %.0f, gate %.0f opening at %.0f, pause %.0f, "
                     "home build %.0f, draw %.0f; block %.0f ending at %.0f)\n",
                     run + 1, st.total, st.panel, st.https, st.list, st.gate, st.gateOpens, st.pause, st.build,
                     st.draw, st.block, meter.maxEndMs());
        running.reset();
        removeErrorHooks();
        spinUntil([] { return false; }, 300);
    }

    // The run of the median whole, so that its steps add up.
    std::sort(all.begin(), all.end(), [](const Steps &a, const Steps &b) { return a.total < b.total; });
    const Steps m = all[all.size() / 2];
    double worstBlock = 0;
    for (const Steps &st : all) worstBlock = std::max(worstBlock, st.block);
    figure("signin_home_ms", m.total, "ms");
    figure("signin_panel_ms", m.panel, "ms");
    figure("signin_https_wait_ms", m.https, "ms");
    figure("signin_list_ms", m.list, "ms");
    figure("signin_idle_gate_ms", m.gate, "ms");
    figure("signin_gate_opens_ms", m.gateOpens, "ms");
    figure("signin_pause_ms", m.pause, "ms");
    figure("signin_home_build_ms", m.build, "ms");
    figure("signin_home_draw_ms", m.draw, "ms");
    const double fixed = m.gate + double(AppSession::kReadyPauseMs);
    figure("signin_fixed_waits_ms", fixed, "ms");
    figure("signin_home_less_fixed_waits_ms", m.total - fixed, "ms");
    figure("signin_share_panel_pct", 100 * m.panel / m.total, "%");
    figure("signin_share_list_pct", 100 * m.list / m.total, "%");
    figure("signin_share_idle_gate_pct", 100 * m.gate / m.total, "%");
    figure("signin_share_pause_pct", 100 * m.pause / m.total, "%");
    figure("signin_share_home_build_pct", 100 * m.build / m.total, "%");
    figure("signin_share_home_pct", 100 * m.draw / m.total, "%");
    figure("signin_share_fixed_waits_pct", 100 * fixed / m.total, "%");
    figure("signin_max_block_ms", worstBlock, "ms");
    return 0;
}
