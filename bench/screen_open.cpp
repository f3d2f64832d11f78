// The screens no other benchmark opens (and the live screen, which its own
// benchmark opens in a bare window, here as the app opens it), each opened in
// the running app from home the way a viewer does (the section routine the
// side menu calls, the openers of the details pages and of the profiles), on the generated
// catalogue with a list of favourites. For each: NAME_open_ms, from the call
// to the window's swap that first shows the screen's content (the median of
// the runs after the first), and NAME_max_block_ms, the longest the main loop
// was held from the call until 300 ms after that swap, leaving out the drawing
// of frames, which the scene graph does on this thread here (the slowest run
// after the first, which also loads the screen's QML types:
// NAME_first_max_block_ms; with the drawing: NAME_max_gap_with_drawing_ms).
// With QUNO_BENCH_TRACE set, every hold over 10 ms is printed with its screen.
// QUNO_BENCH_SMALL=1 makes it a quick run on the small catalogue.
//
// Run under a display (xvfb-run -a bench_screen_open).

#include "gui_app.h"
#include "bench_app.h"
#include "base/app_log.h"
#include "base/tasks.h"
#include "bench_support.h"
#include "support/catalog_gen.h"
#include "support/panel_peer.h"
#include "support/provider_peer.h"
#include "support/sync_wait.h"
#include "ui/kit/route_stack.h"
#include "ui/kit/tv_keys.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <functional>

using nlohmann::ordered_json;
using namespace bench_support;

namespace {
constexpr int kGiveUpMs = 30000;
constexpr int kTailMs = 300;

void pause(int ms) { spinUntil([] { return false; }, ms); }

// A visible item of some size below `root` whose name starts with one of `prefixes`.
bool showsNamed(QQuickItem *root, const QStringList &prefixes) {
    if (!root) return false;
    for (QQuickItem *child : root->childItems()) {
        if (!child->isVisible()) continue;
        const QString name = child->objectName();
        if (child->width() > 0 && child->height() > 0 && !name.isEmpty() &&
            std::any_of(prefixes.begin(), prefixes.end(), [&](const QString &p) { return name.startsWith(p); }))
            return true;
        if (showsNamed(child, prefixes)) return true;
    }
    return false;
}

struct Screen {
    const char *name;
    // Opens it for run `run`.
    std::function<void(int run)> open;
    // The items that are its first content.
    QStringList content;
};

struct Figures {
    QList<double> opens, blocks, gaps;
};

// The loop's longest hold, by the gaps between turns of a 1 ms timer. Here the
// scene graph draws on the main thread (llvmpipe rasterising a 1920x1080
// frame, then the swap): that time, from beforeRendering to the swap, is kept
// apart, so `blockMs` is what the rest held (the screens' own code, the item
// updates and the polish and sync of each frame) and `gapMs` the whole gap.
class HoldMeter {
public:
    HoldMeter(QQuickWindow &window, const char *phase) : m_phase(phase) {
        m_clock.start();
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        QObject::connect(&window, &QQuickWindow::beforeRendering, &m_timer, [this] { m_drawFrom = m_clock.nsecsElapsed(); },
                         Qt::DirectConnection);
        QObject::connect(&window, &QQuickWindow::frameSwapped, &m_timer, [this] {
            if (m_drawFrom >= 0) m_drawn += m_clock.nsecsElapsed() - m_drawFrom;
            m_drawFrom = -1;
        }, Qt::DirectConnection);
    }
    void start() {
        m_start = m_last = m_clock.nsecsElapsed();
        m_lastDrawn = m_drawn;
        m_timer.start();
    }
    void tick() {
        const qint64 now = m_clock.nsecsElapsed();
        const qint64 gap = now - m_last, held = gap - (m_drawn - m_lastDrawn);
        if (m_trace && held > 10000000)
            std::fprintf(stderr, "hold %.1f ms (gap %.1f ms) ending at %.1f ms while %s\n", held / 1e6, gap / 1e6,
                         (now - m_start) / 1e6, m_phase);
        m_block = std::max(m_block, held);
        m_gap = std::max(m_gap, gap);
        m_last = now;
        m_lastDrawn = m_drawn;
    }
    double elapsedMs() const { return (m_clock.nsecsElapsed() - m_start) / 1e6; }
    void stop() {
        tick();
        m_timer.stop();
    }
    double blockMs() const { return m_block / 1e6; }
    double gapMs() const { return m_gap / 1e6; }

private:
    const char *m_phase;
    const bool m_trace = qEnvironmentVariableIsSet("QUNO_BENCH_TRACE");
    QElapsedTimer m_clock;
    QTimer m_timer;
    qint64 m_start = 0, m_last = 0, m_drawFrom = -1, m_drawn = 0, m_lastDrawn = 0, m_block = 0, m_gap = 0;
};

// One open: from the call to the first swap showing the content, and the loop's longest hold until the tail ends.
void openOnce(AppWindow &window, const Screen &screen, int run, Figures &out) {
    RouteStack *routes = window.routes();
    Route *home = routes->top();
    HoldMeter meter(window, screen.name);
    double opened = -1;
    {
        QObject guard;
        QObject::connect(&window, &QQuickWindow::frameSwapped, &guard, [&] {
            Route *top = routes->top();
            if (opened < 0 && top && top != home && showsNamed(top->item(), screen.content))
                opened = meter.elapsedMs();
        });
        meter.start();
        screen.open(run);
        meter.tick();
        if (!spinUntil([&] { return opened >= 0; }, kGiveUpMs)) {
            std::fprintf(stderr, "bench screen_open: %s showed no %s\n", screen.name,
                         qPrintable(screen.content.join(u'|')));
            std::exit(1);
        }
        pause(kTailMs);
    }
    meter.stop();
    out.opens << opened;
    out.blocks << meter.blockMs();
    out.gaps << meter.gapMs();
    while (routes->depth() > 1) routes->pop();
    pause(500);
}

ordered_json match(const QByteArray &id, const char *status, const char *channel, int hours) {
    return {{"id", id.toStdString()},
            {"league", "brasileirao"},
            {"status", status},
            {"date", QDateTime::currentDateTimeUtc().addSecs(hours * 3600).toString(Qt::ISODate).toStdString()},
            {"home", {{"name", ("Casa " + id).toStdString()}}},
            {"away", {{"name", ("Fora " + id).toStdString()}}},
            {"score", {{"home", 1}, {"away", 0}}},
            {"broadcasts", {channel}}};
}
} // namespace

int main(int argc, char **argv) {
    bench_gui::GuiApp app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    const bool small = qEnvironmentVariableIsSet("QUNO_BENCH_SMALL");
    const int runs = small ? 2 : 4;
    const CatalogSizes sizes = CatalogSizes::forBench();

    ProviderPeer provider;
    PanelPeer panel;
    servePeers(provider, panel, sizes, "screen_open");
    // A sports feed whose matches the generated channels carry.
    ordered_json live = ordered_json::array(), later = ordered_json::array();
    const char *channels[] = {"ESPN", "SporTV", "Fox Sports", "DAZN", "Combate", "ESPN 2"};
    for (int i = 0; i < 6; ++i) {
        live.push_back(match("l" + QByteArray::number(i), "live", channels[i], 0));
        later.push_back(match("u" + QByteArray::number(i), "scheduled", channels[i], 24 + i));
    }
    panel.scriptWhen(0, "/sports", "op", "home",
                     PanelScript::reply(sportsReply({{"live", live}, {"today", ordered_json::array()}, {"upcoming", later}})));

    QTemporaryDir dir;
    AppLog log;
    std::unique_ptr<RunningApp> running = bench_app::startAtHome(log, panel, dir.path(), QSize(1920, 1080), "screen_open");
    AppWindow &window = running->window();
    AppSession &session = running->session();
    auto catalog = session.catalog();
    if (!spinUntil([&] { return catalog->pending().isEmpty() && catalog->savedAt().has_value(); }))
        fail("screen_open", "the catalogue did not settle");
    const auto movies = catalog->vod();
    const auto series = catalog->series();
    if (movies->empty() || series->empty()) fail("screen_open", "no titles");
    figure("screen_open_movies", double(movies->size()), "movies");
    figure("screen_open_series", double(series->size()), "series");

    // A viewer's list: favourites spread over the catalogue.
    const int favourites = small ? 30 : 150;
    for (int i = 0; i < favourites; ++i) {
        syncWait(session.prefs().toggleFavorite(QStringLiteral("movie"),
                                                 (*movies)[movies->size() * size_t(i) / favourites].streamId));
        if (i % 3 == 0)
            syncWait(session.prefs().toggleFavorite(QStringLiteral("series"),
                                                     (*series)[series->size() * size_t(i) / favourites].seriesId));
    }
    session.notify();
    TvKeys::setModoControle(true);
    pause(1500);  // home's rows are built and drawn

    QQuickItem *context = window.contentItem();
    const auto section = [context](Section to) { return [context, to](int) { goSection(context, Section::home, to); }; };
    const auto nth = [](size_t size, int run) { return size * size_t(run + 1) / 7; };
    const QList<Screen> screens{
        {"movie_page",
         [&](int run) { runDetached(openMovie(context, (*movies)[nth(movies->size(), run)]), QStringLiteral("bench")); },
         {QStringLiteral("filme-assistir")}},
        {"series_page",
         [&](int run) { runDetached(openSeries(context, (*series)[nth(series->size(), run)]), QStringLiteral("bench")); },
         {QStringLiteral("episodio-"), QStringLiteral("no-seasons"), QStringLiteral("serie-tentar")}},
        {"mylist", section(Section::myList), {QStringLiteral("minha-lista-card-")}},
        {"settings", section(Section::settings), {QStringLiteral("panel-first")}},
        {"profiles", [context](int) { runDetached(openProfiles(context), QStringLiteral("bench")); },
         {QStringLiteral("perfil-")}},
        {"sports", section(Section::sports), {QStringLiteral("sports-match-"), QStringLiteral("sports-error")}},
        {"search_screen", section(Section::search), {QStringLiteral("busca-card-"), QStringLiteral("busca-canal-")}},
        {"series_grid", section(Section::series), {QStringLiteral("poster-")}},
        {"live", section(Section::live), {QStringLiteral("ch-")}},
    };
    for (const Screen &screen : screens) {
        Figures f;
        for (int run = 0; run < runs; ++run) openOnce(window, screen, run, f);
        const QByteArray name = screen.name;
        figure(name + "_open_ms", median(f.opens.mid(1)), "ms");
        figure(name + "_max_block_ms", *std::max_element(f.blocks.begin() + 1, f.blocks.end()), "ms");
        figure(name + "_first_max_block_ms", f.blocks.first(), "ms");
        figure(name + "_max_gap_with_drawing_ms", *std::max_element(f.gaps.begin() + 1, f.gaps.end()), "ms");
    }
    // The figures are out. The teardown is left out: Loaders the views leave on
    // the application are destroyed with it, after the session, and lay out
    // text then, which ends in a crash.
    std::fflush(stdout);
    std::_Exit(0);
}
