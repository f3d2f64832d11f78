// A home row of 200 poster cards (pictures from a local server) in a
// 1920×1080 window: the frame times while Right is held through the row, one
// press per frame (home_scroll_frame_p95_ms), against a plain horizontal list
// of the same count and card size with text-only delegates in the same window
// (home_scroll_plain_p95_ms, home_scroll_ratio); the longest the main loop was
// held while the row was built and its first cards drawn
// (home_row_max_block_ms; the first run also loads the QML types,
// home_row_max_block_warm_ms leaves it out). QUNO_BENCH_SMALL=1 makes it one run.
//
// Run under a display (xvfb-run -a bench_home_scroll).

#include "gui_app.h"
#include "screens/home/home_screen_state.h"
#include "ui/kit/keyed_list.h"
#include "ui/kit/tv_keys.h"
#include "ui/shell/app_window.h"

#include <QGuiApplication>
#include <QQuickItem>

#include <clocale>

#include "bench_gui.h"

namespace {
using bench_support::figure;
using bench_support::spinUntil;
[[noreturn]] void fail(const char *what) { bench_support::fail("home_scroll", what); }

constexpr int kCards = 200;
const QString kTitle = QStringLiteral("Bench row");

// The home state's row lookup, answered from the bench's own row: the state
// caps its rows far below 200 cards.
class BenchHome : public HomeScreenState {
    Q_OBJECT
public:
    explicit BenchHome(KeyedList *cards) : m_cards(cards) {}
    Q_INVOKABLE QVariantMap resolved(const QString &row, const QString &key) const {
        return row == kTitle ? m_cards->get(m_cards->indexOf(key)) : QVariantMap();
    }

private:
    KeyedList *m_cards;
};

const char *kHost = R"(import QtQuick
import Quno.Kit
import Quno.Screens.Home
Rectangle {
    color: Theme.background
    required property var row
    required property HomeScreenState home
    HomeRowView {
        y: 700
        row: parent.row
        home: parent.home
        tvLayout: true
        autofocusFirst: true
    }
}
)";
} // namespace

int main(int argc, char **argv) {
    bench_gui::GuiApp app(argc, argv);
    const int runs = qEnvironmentVariableIsSet("QUNO_BENCH_SMALL") ? 1 : 3;
    TvKeys::setModoControle(true);

    bench_gui::PictureServer media;
    if (!media.start()) fail("the picture server did not start");
    KeyedList cards;
    QList<KeyedList::Row> items;
    for (int i = 0; i < kCards; ++i) {
        HomeItem item;
        item.key = QStringLiteral("m%1").arg(i);
        item.card = HomeItem::poster;
        item.title = QStringLiteral("Movie number %1").arg(i + 1);
        item.art = media.baseUrl() + QStringLiteral("/img/p%1.jpg").arg(i);
        item.backdrop = media.baseUrl() + QStringLiteral("/img/w1280/b%1.jpg").arg(i);
        item.year = QStringLiteral("2024");
        item.rating = QStringLiteral("7.1");
        items.append({item.key, item.toMap()});
    }
    cards.setRows(items);
    const QVariantMap row{{"title", kTitle},     {"wide", false},       {"loading", false},
                          {"icon", QString()},   {"ranked", false},     {"newBadges", false},
                          {"count", kCards},     {"cards", QVariant::fromValue<QObject *>(&cards)}};
    BenchHome home(&cards);

    QTemporaryDir dir;
    const QString hostPath = dir.filePath(QStringLiteral("RowHost.qml"));
    {
        QFile f(hostPath);
        if (!f.open(QIODevice::WriteOnly) || f.write(kHost) < 0) fail("the row host could not be written");
    }

    AppWindow window;
    window.resize(1920, 1080);
    window.show();
    if (!spinUntil([&] { return window.isExposed(); }, 5000)) fail("the window was not shown");

    QList<double> ours, plainFrames, blocks;
    bench_gui::PlainList plain;
    for (int run = 0; run < runs; ++run) {
        bench_support::StallMeter meter;
        meter.start();
        window.setInitialProperties({{QStringLiteral("row"), row},
                                     {QStringLiteral("home"), QVariant::fromValue<QObject *>(&home)}});
        window.setSource(QUrl::fromLocalFile(hostPath));
        QQuickItem *list = window.rootObject() ? window.rootObject()->findChild<QQuickItem *>("cards") : nullptr;
        if (!list) fail("the row did not load");
        const QString first = QStringLiteral("card-m0");
        if (!spinUntil([&] {
                QQuickItem *f = window.activeFocusItem();
                return f && f->objectName() == first;
            }, 10000))
            fail("the first card did not take the focus");
        blocks << meter.stopMs();
        // The first pictures in.
        spinUntil([] { return false; }, 1500);
        ours << bench_gui::heldKeyFrames(window, Qt::Key_Right, kCards - 1);
        const QRectF place = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
        const qreal pitch = 224;  // a poster and its gap
        window.setSource(QUrl());
        spinUntil([] { return false; }, 300);

        if (!plain.load(window, true, kCards, QSizeF(pitch, place.height()), place, true))
            fail("the plain list did not load");
        spinUntil([] { return false; }, 300);
        plainFrames << bench_gui::heldKeyFrames(window, Qt::Key_Right, kCards - 1);
        window.setSource(QUrl());
        spinUntil([] { return false; }, 300);
    }
    const double p95 = bench_gui::percentile(ours, 0.95), plainP95 = bench_gui::percentile(plainFrames, 0.95);
    figure("home_scroll_frame_p95_ms", p95, "ms");
    figure("home_scroll_plain_p95_ms", plainP95, "ms");
    std::printf("bench home_scroll_ratio: %.2f x\n", p95 > 0 && plainP95 > 0 ? p95 / plainP95 : -1.0);
    figure("home_scroll_frame_median_ms", bench_gui::percentile(ours, 0.5), "ms");
    figure("home_scroll_plain_median_ms", bench_gui::percentile(plainFrames, 0.5), "ms");
    figure("home_row_max_block_ms", *std::max_element(blocks.begin(), blocks.end()), "ms");
    figure("home_row_max_block_warm_ms", bench_gui::warmBlock(blocks), "ms");
    return 0;
}

#include "home_scroll.moc"
