// The window driven by keys and the mouse: focus through a grid, tiles that
// scroll into view, Back one route per press, Backspace in a field.
#include "base/clock.h"
#include "ui/shell/app_window.h"
#include "support/gui_rig.h"
#include "ui/kit/focusable.h"
#include "ui/kit/page_focus.h"
#include "ui/kit/route_stack.h"
#include "ui/kit/tv_keys.h"
#include "ui/kit/ui_strings.h"
#include "ui/kit/vyt_canvas.h"
#include "ui/shell/navigation.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
// Three rows of three tiles; a field; a horizontal row cut off by its width;
// a tile far down the page.
const char kGrid[] = R"(
import QtQuick
import Quno.Kit
Item {
    id: page
    property int activations: 0
    Text { objectName: "label"; text: Tr.cancel; textFormat: Text.PlainText; y: -100 }
    Text { objectName: "env"; text: VytEnv.isTv ? "tv" : "desktop"; textFormat: Text.PlainText; y: -100 }
    Flickable {
        objectName: "page"
        anchors.fill: parent
        contentHeight: column.height
        Column {
            id: column
            spacing: 20
            Repeater {
                model: 3
                delegate: Row {
                    id: gridRow
                    required property int index
                    spacing: 20
                    Repeater {
                        model: 3
                        delegate: Focusable {
                            required property int index
                            objectName: "t" + gridRow.index + index
                            width: 300; height: 160
                            onActivated: page.activations++
                        }
                    }
                }
            }
            Focusable {
                objectName: "fieldTile"
                width: 1000; height: 80
                TextInput { objectName: "field"; anchors.fill: parent; focus: true; text: "abc" }
            }
            ListView {
                objectName: "row"
                width: 1000; height: 160
                orientation: ListView.Horizontal
                keyNavigationEnabled: false
                spacing: 20
                model: 8
                delegate: Focusable {
                    required property int index
                    objectName: "h" + index
                    width: 300; height: 160
                }
            }
            Item { width: 10; height: 1400 }
            Focusable { objectName: "bottom"; width: 300; height: 160 }
        }
    }
}
)";

const char kPlain[] = R"(
import QtQuick
import Quno.Kit
Item { Focusable { objectName: "only"; width: 200; height: 100; autofocus: true } }
)";
// A page that deals with Escape itself, on an item above the focused tile.
const char kOwnBack[] = R"(
import QtQuick
import Quno.Kit
Item {
    property int escapes: 0
    Keys.onEscapePressed: (event) => { escapes++; event.accepted = true }
    Item { Focusable { objectName: "inner"; width: 200; height: 100; autofocus: true } }
}
)";
// A page long enough to make that it is made over several turns of the loop,
// with a list whose delegates are made in the background too.
const char kLongPage[] = R"(
import QtQuick
import Quno.Kit
Item {
    Focusable { objectName: "default"; width: 200; height: 100; autofocus: true }
    Column {
        y: 200
        Repeater {
            model: 1500
            delegate: Rectangle { required property int index; width: 40 + index % 7; height: 2; color: "gray" }
        }
    }
    ListView {
        y: 120; width: 1000; height: 60
        orientation: ListView.Horizontal
        keyNavigationEnabled: false
        cacheBuffer: 4000
        model: 200
        delegate: Rectangle { width: 40; height: 40; Text { text: "x"; textFormat: Text.PlainText } }
    }
}
)";
} // namespace

class TestUiWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeClockGuard> clock;
    std::unique_ptr<AppWindow> window;
    QTemporaryDir pageDir;

    void pushPage(const char *qml, const QString &name) { gui::pushFixture(*window, qml, name); }
    QString focused() const { return gui::focusedFocusable(*window); }
    template <typename T = QQuickItem>
    T *find(const QString &name) const {
        return qobject_cast<T *>(gui::findItem(window->contentItem(), name));
    }
    void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(window.get(), Qt::Key(key), mods); }
    // A page view in a file of its own, for the routes that load views by address.
    QUrl writePage(const char *qml) {
        QFile file(pageDir.filePath("LongPage.qml"));
        if (!file.open(QIODevice::WriteOnly)) return {};
        file.write(qml);
        return QUrl::fromLocalFile(file.fileName());
    }
    void settle() {
        clock->clock.flushFrames();
        clock->clock.advance(200);
        QCoreApplication::processEvents();
    }

private slots:
    void init() {
        // TvKeys holds its mode in static state that outlives a window; without the reset a test
        // would start in the mode the last one left.
        TvKeys::resetForTest();
        // The fake clock has to be in place before the window is built, so that the window never
        // starts on real time.
        clock = std::make_unique<FakeClockGuard>();
        window = std::make_unique<AppWindow>();
        pushPage(kGrid, "grid");
        QVERIFY(gui::showRoot(*window, QSize(1280, 720)));
        QVERIFY(window->rootObject());
    }
    // The window goes while its clock still stands. The language is static state too, and a test
    // that expects "Cancelar" would fail after one that left English on.
    void cleanup() {
        window.reset();
        clock.reset();
        Strings::setLang("pt");
    }

    void canvasScalesTheDesign() {
        auto *canvas = window->rootObject()->findChild<VytCanvas *>();
        QVERIFY(canvas);
        // 1280 / 1920 and 720 / 1080 both give 0.6667, so the whole 1920 x 1080 design fits with
        // nothing left over.
        QVERIFY(qAbs(canvas->canvasScale() - 0.6667) < 0.001);
        QVERIFY(qAbs(canvas->logicalWidth() - 1920) < 0.5);
        QVERIFY(qAbs(canvas->logicalHeight() - 1080) < 0.5);
        QVERIFY(!canvas->phonePortrait());
        QQuickItem *pageItem = window->routes()->topItem();
        QVERIFY(pageItem);
        // Pages are laid out in design units, not window pixels: a tile 300 wide covers 200 pixels
        // here. Positions in the QML and the sizes checked below are all in these units.
        QVERIFY(qAbs(pageItem->width() - 1920) < 0.5);
    }

    void arrowsMoveThroughTheGrid() {
        // No tile in the grid page has autofocus, so the focus starts nowhere.
        QCOMPARE(focused(), QString());
        press(Qt::Key_Down); // nothing focused: the first element takes it
        QCOMPARE(focused(), QString("t00"));
        QVERIFY(TvKeys::modoControle());
        QVERIFY(find<Focusable>("t00")->highlighted());
        press(Qt::Key_Right);
        QCOMPARE(focused(), QString("t01"));
        press(Qt::Key_Down);
        QCOMPARE(focused(), QString("t11"));
        press(Qt::Key_Right);
        QCOMPARE(focused(), QString("t12"));
        // The first Down goes from t12 to t22, the second on to the field.
        press(Qt::Key_Down);
        press(Qt::Key_Down); // the wide field under the rows
        QCOMPARE(focused(), QString("fieldTile"));
        // Up then Down comes back the way it went, not to the nearest tile.
        press(Qt::Key_Up);
        // The field is 1000 wide, so its centre at x 500 lies under t21, which spans 320 to 620.
        // Landing on t22, which starts at 640, shows that the way down was remembered.
        QCOMPARE(focused(), QString("t22"));
        press(Qt::Key_Up);
        QCOMPARE(focused(), QString("t12"));
        press(Qt::Key_Up);
        press(Qt::Key_Up); // nothing above the top row: stays
        QCOMPARE(focused(), QString("t02"));
        press(Qt::Key_Down);
        press(Qt::Key_Left);
        QCOMPARE(focused(), QString("t11"));
        press(Qt::Key_Return);
        press(Qt::Key_Space);
        // Return and Space each activate the tile once, which makes 2.
        QCOMPARE(window->routes()->topItem()->property("activations").toInt(), 2);
        press(Qt::Key_Tab);
        QCOMPARE(focused(), QString("t12"));
    }

    void fieldKeepsItsKeys() {
        // The focus is given to the tile, and the TextInput inside it, marked focus: true,
        // receives the active focus.
        find<Focusable>("fieldTile")->forceActiveFocus();
        QCOMPARE(window->activeFocusItem()->objectName(), QString("field"));
        auto *field = find("field");
        // The caret starts after "abc". Backspace leaves "ab" with the caret at 2, and Left then
        // moves it to 1.
        field->setProperty("cursorPosition", 3);
        press(Qt::Key_Backspace); // edits, never goes back
        QCOMPARE(field->property("text").toString(), QString("ab"));
        press(Qt::Key_Left); // the caret moves, the focus stays
        QCOMPARE(field->property("cursorPosition").toInt(), 1);
        QCOMPARE(focused(), QString("fieldTile"));
        pushPage(kPlain, "second");
        settle();
        window->routes()->pop();
        settle();
        // Focus came back to the field when its page was uncovered.
        QCOMPARE(window->activeFocusItem()->objectName(), QString("field"));
        // The caret is still at 1 in "ab", so the "a" goes and "b" stays. This shows that the
        // caret's place survived the covering page as well as the focus.
        press(Qt::Key_Backspace);
        QCOMPARE(field->property("text").toString(), QString("b"));
        QCOMPARE(window->routes()->depth(), 1);
        // The field's centre is at x 500. In the row below, h0 ends at 300 and h1 spans 320 to
        // 620, so h1 is the one underneath.
        press(Qt::Key_Down); // leaves the field downwards, to the tile below its centre
        QCOMPARE(focused(), QString("h1"));
    }

    void cutOffTilesScrollIntoView() {
        auto *row = find("row");
        auto *page = find("page");
        // Tiles in the row are 300 wide with gaps of 20, so h2 spans 640 to 940 of the 1000
        // visible. The next one, h3, spans 960 to 1260 and needs a scroll of at least 260.
        find<Focusable>("h2")->forceActiveFocus();
        settle();
        QCOMPARE(row->property("contentX").toReal(), 0.0); // wholly visible: no scroll
        press(Qt::Key_Right); // h3 is cut off by the row's edge
        QCOMPARE(focused(), QString("h3"));
        settle();
        const qreal x = row->property("contentX").toReal();
        QVERIFY2(x > 0, qPrintable(QString::number(x)));
        auto *h3 = find("h3");
        // Mapped to the list view itself, not to its moving content, so the rectangle is where the
        // tile shows after the scroll. The half unit allows for rounding.
        const QRectF inRow = h3->mapRectToItem(row, QRectF(0, 0, h3->width(), h3->height()));
        QVERIFY(inRow.left() >= -0.5 && inRow.right() <= row->width() + 0.5);
        // The tile far below scrolls the page.
        QCOMPARE(page->property("contentY").toReal(), 0.0);
        // Only an empty spacer lies between the row and this tile, so one press reaches it. It
        // spans y 2240 to 2400 in a page 1080 high, so contentY must reach at least 1320.
        press(Qt::Key_Down);
        QCOMPARE(focused(), QString("bottom"));
        settle();
        QVERIFY(page->property("contentY").toReal() > 0);
        auto *bottom = find("bottom");
        const QRectF inPage = bottom->mapRectToItem(page, QRectF(0, 0, bottom->width(), bottom->height()));
        QVERIFY(inPage.top() >= -0.5 && inPage.bottom() <= page->height() + 0.5);
    }

    void tapsAndInertTiles() {
        auto *t00 = find<Focusable>("t00");
        auto *h0 = find<Focusable>("h0");
        QVERIFY(!t00->inert());
        QVERIFY(h0->inert()); // nothing handles its activation
        // mapToScene() turns design units into the window coordinates that mouseClick() expects.
        // One click both focuses the tile and activates it.
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, t00->mapToScene(QPointF(10, 10)).toPoint());
        QCOMPARE(focused(), QString("t00"));
        QCOMPARE(window->routes()->topItem()->property("activations").toInt(), 1);
        QVERIFY(!t00->highlighted()); // mouse use: drawn plain
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, h0->mapToScene(QPointF(10, 10)).toPoint());
        QCOMPARE(focused(), QString("h0"));
        press(Qt::Key_Return); // inert: OK does nothing
        QCOMPARE(window->routes()->topItem()->property("activations").toInt(), 1);
        // On a television the focused tile is highlighted whatever the mode.
        TvKeys::setModoControle(false);
        QVERIFY(!h0->highlighted());
        QCOMPARE(find("env")->property("text").toString(), QString("desktop"));
        // Both the highlight and the QML text must follow at once, with no change of focus and no
        // new page. The setting is static, so it is put back before the test ends.
        Strings::setIsTv(true);
        QVERIFY(h0->highlighted());
        QCOMPARE(find("env")->property("text").toString(), QString("tv"));
        Strings::setIsTv(false);
        QVERIFY(!h0->highlighted());
    }

    // A hover that no real mouse move caused (a tile sliding under a resting
    // pointer) takes nothing.
    void hoverNeedsARealMove() {
        auto *h2 = find<Focusable>("h2");
        find<Focusable>("t00")->forceActiveFocus();
        press(Qt::Key_Right); // a key: the pointer has not moved since
        QCOMPARE(focused(), QString("t01"));
        QHoverEvent enter(QEvent::HoverEnter, QPointF(5, 5), QPointF(5, 5), QPointF(-1, -1));
        // Sent straight to the tile, the event passes no mouse move through the window, just as
        // when a tile slides under the pointer.
        QCoreApplication::sendEvent(h2, &enter);
        QCOMPARE(focused(), QString("t01"));
        // The next event is the same as the first; only this note of a moved pointer makes it take
        // the focus.
        TvKeys::notePointerMoved();
        QHoverEvent again(QEvent::HoverEnter, QPointF(5, 5), QPointF(5, 5), QPointF(-1, -1));
        QCoreApplication::sendEvent(h2, &again);
        QCOMPARE(focused(), QString("h2"));
    }

    void mouseFocusesWithoutScrolling() {
        auto *row = find("row");
        auto *h3 = find("h3");
        // 20 units into h3 is x 980, just inside the row's edge at 1000, so the pointer is on the
        // part that shows.
        const QPointF p = h3->mapToScene(QPointF(20, 20));
        QTest::mouseMove(window.get(), p.toPoint());
        QTest::mouseMove(window.get(), (p + QPointF(2, 2)).toPoint());
        QCOMPARE(focused(), QString("h3"));
        QVERIFY(TvKeys::mouseActive());
        QVERIFY(!find<Focusable>("h3")->highlighted()); // remote mode is off
        settle();
        // The tile is still cut off, yet the row stays put: scrolling here would slide the tiles
        // away from under the pointer.
        QCOMPARE(row->property("contentX").toReal(), 0.0);
        press(Qt::Key_Right); // a key clears the mouse: scrolling follows again
        QVERIFY(!TvKeys::mouseActive());
        QCOMPARE(focused(), QString("h4"));
        settle();
        QVERIFY(row->property("contentX").toReal() > 0);
    }

    void pageKeysMoveUpToThreeRows() {
        auto *page = find("page");
        find<Focusable>("t00")->forceActiveFocus();
        // Paging goes on over several frames. The task is kept, not awaited, and the loop flushes
        // those frames by hand. From the top row, three rows down is the field.
        auto paging = std::make_unique<QCoro::Task<>>(pageFocus(page, true));
        for (int i = 0; i < 4; ++i) clock->clock.flushFrames();
        QCOMPARE(focused(), QString("fieldTile"));
        find<Focusable>("bottom")->forceActiveFocus();
        auto last = std::make_unique<QCoro::Task<>>(pageFocus(page, true));
        clock->clock.flushFrames();
        QCOMPARE(focused(), QString("bottom")); // already on the last row
        QKeyEvent up(QEvent::KeyPress, Qt::Key_PageUp, Qt::NoModifier);
        QKeyEvent upRelease(QEvent::KeyRelease, Qt::Key_PageUp, Qt::NoModifier);
        QKeyEvent other(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier);
        // The last argument marks an auto-repeat, so a held key goes on paging. Releases give 0,
        // or one press would page twice.
        QKeyEvent down(QEvent::KeyPress, Qt::Key_ChannelDown, Qt::NoModifier, QString(), true);
        QCOMPARE(pageKeyStep(&up), -1);
        QCOMPARE(pageKeyStep(&upRelease), 0);
        QCOMPARE(pageKeyStep(&other), 0);
        QCOMPARE(pageKeyStep(&down), 1);
    }

    void touchTurnsRemoteModeOff() {
        press(Qt::Key_Down);
        QVERIFY(TvKeys::modoControle());
        // Five seconds without input make the later checks mean something: a value under 1200 can
        // then come only from the touch or the mouse move. Despite its name, sinceLastKey()
        // restarts on those too.
        clock->clock.advance(5000);
        QVERIFY(TvKeys::sinceLastKey() >= 5000);
        QPointingDevice *touch = QTest::createTouchDevice();
        QTest::touchEvent(window.get(), touch).press(0, QPoint(50, 50));
        QTest::touchEvent(window.get(), touch).release(0, QPoint(50, 50));
        QVERIFY(!TvKeys::modoControle());
        QVERIFY(TvKeys::sinceLastKey() < 1200);
        clock->clock.advance(5000);
        QTest::mouseMove(window.get(), QPoint(300, 300));
        QVERIFY(TvKeys::sinceLastKey() < 1200); // a mouse move counts as input
        press(Qt::Key_Right);
        QVERIFY(TvKeys::modoControle());
    }

    void touchDragCountsAsInputAndStylusKeepsRemoteMode() {
        QPointingDevice *touch = QTest::createTouchDevice();
        QTest::touchEvent(window.get(), touch).press(0, QPoint(50, 50));
        // The time passes after the finger is down and before it moves, so the drag alone must
        // restart the count.
        clock->clock.advance(5000);
        QTest::touchEvent(window.get(), touch).move(0, QPoint(50, 250));  // scrolling by touch
        QVERIFY(TvKeys::sinceLastKey() < 1200);
        QTest::touchEvent(window.get(), touch).release(0, QPoint(50, 250));

        press(Qt::Key_Down);
        QVERIFY(TvKeys::modoControle());
        // Cleared first, so the last check sees only what the stylus did.
        TvKeys::setMouseActive(false);
        // The mouse events below are built by hand to carry this pen device, which is how a stylus
        // press differs from a plain mouse press.
        QPointingDevice stylus("test stylus", 4242, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Pen,
                               QInputDevice::Capability::Position, 1, 3);
        const QPointF at(60, 60);
        QMouseEvent down(QEvent::MouseButtonPress, at, at, window->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                         Qt::NoModifier, &stylus);
        QMouseEvent up(QEvent::MouseButtonRelease, at, at, window->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                       Qt::NoModifier, &stylus);
        QCoreApplication::sendEvent(window.get(), &down);
        QCoreApplication::sendEvent(window.get(), &up);
        QVERIFY(TvKeys::modoControle());
        QVERIFY(!TvKeys::mouseActive());
    }

    void backPopsOneRoutePerPress() {
        pushPage(kPlain, "second");
        pushPage(kPlain, "third");
        settle();
        QCOMPARE(focused(), QString("only")); // autofocus
        press(Qt::Key_Escape);
        QCOMPARE(window->routes()->depth(), 2);
        // Only 200 ms after the first Back, so this one is dropped. The next comes 600 ms after
        // the one that popped and counts again.
        clock->clock.advance(200);
        press(Qt::Key_Escape); // the same Back arriving again
        QCOMPARE(window->routes()->depth(), 2);
        clock->clock.advance(400);
        QTest::keyPress(window.get(), Qt::Key_Escape, Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Press, window.get(), Qt::Key_Escape, QString(), Qt::NoModifier);
        QTest::keyRelease(window.get(), Qt::Key_Escape);
        QCOMPARE(window->routes()->depth(), 1); // held: the repeat matched nothing
        clock->clock.advance(400);
        press(Qt::Key_Backspace); // a tile has the focus: Backspace is Back, but nothing is left
        QCOMPARE(window->routes()->depth(), 1);
        // The system back request shares the rule.
        pushPage(kPlain, "again");
        clock->clock.advance(400);
        press(Qt::Key_Back);
        // The clock does not move between the key and this request, so both belong to the same
        // Back.
        window->systemBack();
        QCOMPARE(window->routes()->depth(), 1);
    }

    // Keys bubble from the focused tile through its parents before the table.
    void pageHandlesItsOwnBack() {
        pushPage(kOwnBack, "own");
        settle();
        QCOMPARE(focused(), QString("inner"));
        press(Qt::Key_Escape);
        QCOMPARE(window->routes()->depth(), 2);
        // The page's handler accepts Escape, so the event stops there: its counter goes to 1 and
        // the depth stays 2.
        QCOMPARE(window->routes()->topItem()->property("escapes").toInt(), 1);
        clock->clock.advance(400);
        press(Qt::Key_Back); // not taken by the page: the table pops
        QCOMPARE(window->routes()->depth(), 1);
    }

    // A screen's page is made in the background: the page below stays drawn
    // and takes no key meanwhile; once made, it shows with its default
    // control focused. Back while it is being made takes it away.
    void pagesAreMadeInTheBackground() {
        const QUrl longPage = writePage(kLongPage);
        QTest::failOnWarning(QRegularExpression("incubation|Cannot create delegate"));
        RouteStack *routes = window->routes();
        auto *grid = window->routes()->topItem();
        find<Focusable>("t11")->forceActiveFocus();
        const int activations = grid->property("activations").toInt();

        for (const bool backEarly : {false, true}) {
            Route *route = fadeRoute(longPage, {}, true, "long");
            routes->push(route);
            QCOMPARE(routes->depth(), 2);
            QVERIFY(route->loading());
            QVERIFY(find("t11")->isVisible());
            QVERIFY(!gui::findItem(route->item(), "default"));
            press(Qt::Key_Right);
            press(Qt::Key_Return);
            QVERIFY(!find("t12")->hasActiveFocus());
            QCOMPARE(grid->property("activations").toInt(), activations);
            if (backEarly) {
                press(Qt::Key_Escape);
                QCOMPARE(routes->depth(), 1);
                QTest::qWait(300);  // whatever was left of the making
                settle();
                QCOMPARE(focused(), QString("t11"));
                break;
            }
            QVERIFY(gui::until([&] { return !route->loading(); }, 10000));
            QVERIFY(!find("t11")->isVisible());
            QVERIFY(gui::until([&] {
                settle();
                return focused() == QLatin1String("default");
            }, 5000));
            clock->clock.advance(400);
            press(Qt::Key_Escape);
            QCOMPARE(routes->depth(), 1);
            settle();
            QCOMPARE(focused(), QString("t11"));
            clock->clock.advance(400);
        }
    }

    // A page put in place of the top one: the old one stays drawn under it
    // until the new one has arrived.
    void replacedPageStaysUntilTheNewOneArrives() {
        const QUrl longPage = writePage(kLongPage);
        RouteStack *routes = window->routes();
        Route *first = fadeRoute(longPage, {}, true, "first");
        routes->push(first);
        QVERIFY(gui::until([&] { return !first->loading(); }, 10000));
        QPointer<Route> old(first);
        Route *next = fadeRoute(longPage, {}, true, "next");
        routes->replace(next);
        QVERIFY(next->loading());
        QCOMPARE(routes->depth(), 3);
        QVERIFY(first->item()->isVisible());
        QVERIFY(gui::until([&] { return !next->loading(); }, 10000));
        QCOMPARE(routes->depth(), 2);
        QCOMPARE(routes->top(), next);
        QVERIFY(gui::until([&] { return !old; }));
    }

    void languageChangeKeepsTheNavigation() {
        auto *label = find("label");
        QCOMPARE(label->property("text").toString(), QString("Cancelar"));
        find<Focusable>("t11")->forceActiveFocus();
        QQuickItem *pageItem = window->routes()->topItem();
        Strings::setLang("en");
        QCOMPARE(label->property("text").toString(), QString("Cancel"));
        // The same pointer means that the texts changed inside the living page. A rebuilt page
        // would lose the focus checked next.
        QCOMPARE(window->routes()->topItem(), pageItem);
        QCOMPARE(focused(), QString("t11"));
    }
};

// QtTest finds the tests through the meta-object, so a new one must stand under private slots to
// run. As the class lives in a .cpp file, its moc output is included after it.
QTEST_MAIN(TestUiWindow)
#include "test_gui_ui_window.moc"
