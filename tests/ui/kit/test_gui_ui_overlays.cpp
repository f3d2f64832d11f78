// Dialogs, the on-screen keyboard, the PIN pad, fields and the staged Back in
// a real window driven by keys; saves pictures of the dialog, the keyboard
// and the PIN pad as test output.
#include "flow_probe.h"

#include "base/clock.h"
#include "ui/kit/app_keyboard.h"
#include "ui/kit/dialog_service.h"
#include "ui/kit/focusable.h"
#include "ui/kit/pin_pad.h"
#include "ui/kit/route_stack.h"
#include "ui/kit/staged_back.h"
#include "ui/kit/theme.h"
#include "ui/kit/toast.h"
#include "ui/kit/tv_keys.h"
#include "ui/kit/ui_strings.h"
#include "ui/shell/app_window.h"
#include "support/gui_rig.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QtTest>

#include <memory>

namespace {
const char kPage[] = R"(
import QtQuick
import Quno.Kit
Item {
    Text { x: 200; y: 120; text: "Filmes"; textFormat: Text.PlainText; font: Theme.serif(96); color: Theme.text }
    Row {
        x: 200; y: 300; spacing: 24
        Focusable { objectName: "pageTile"; width: 300; height: 170; autofocus: true
            Rectangle { anchors.fill: parent; radius: 18; color: Theme.placeholder } }
        Focusable { id: tile2; objectName: "pageTile2"; width: 300; height: 170
            Rectangle { anchors.fill: parent; radius: 18; color: Theme.placeholder } }
    }
    V2Field { objectName: "field"; x: 200; y: 560; width: 700; label: "Usuário"; icon: "user" }
    V2Field { objectName: "secret"; x: 200; y: 720; width: 700; label: "Senha"; icon: "lock"; obscure: true
        onSubmitted: (text) => parent.submittedText = text }
    V2Search { objectName: "search"; x: 1000; y: 560; width: 700; boxHeight: 96; fontSize: 36; hint: "Buscar filmes"
        onEdited: (text) => parent.edits++
        onSubmitted: (text) => parent.searches++ }
    property string submittedText: ""
    property int edits: 0
    property int searches: 0
    property string sortResult: ""
    Component {
        id: sortDialog
        Column {
            property DialogHandle dialog
            V2Item { objectName: "newest"; width: 500; title: "Newest"; autofocus: true; onTap: dialog.close("newest") }
        }
    }
    function openSort() { Dialogs.show(sortDialog, 720, {}, true, "sort").then((r) => sortResult = String(r)) }
    // The page moves the focus on as soon as the dialog answers.
    function openSortThenMove(later) {
        Dialogs.show(sortDialog, 720, {}, true, "sort").then((r) => {
            if (later) Qt.callLater(() => tile2.forceActiveFocus())
            else tile2.forceActiveFocus()
        })
    }
}
)";

// Buttons above, rows below: Back from the rows first returns to the buttons.
const char kStaged[] = R"(
import QtQuick
import Quno.Kit
Item {
    property int backs: 0
    property int fallbacks: 0
    StagedBack {
        objectName: "staged"
        anchors.fill: parent
        stage: lower
        onBack: parent.backs++
        onFallback: parent.fallbacks++
        Column {
            spacing: 40
            Row {
                spacing: 20
                Focusable { objectName: "b0"; width: 200; height: 80; autofocus: true }
                Focusable { objectName: "b1"; width: 200; height: 80 }
            }
            Column {
                id: lower
                spacing: 20
                Focusable { objectName: "r0"; width: 600; height: 100 }
                Focusable { objectName: "r1"; width: 600; height: 100 }
            }
        }
    }
}
)";

// A row of tiles whose number the test changes while a dialog is open.
const char kTiles[] = R"(
import QtQuick
import Quno.Kit
Item {
    property int tiles: 5
    Row {
        x: 100; y: 300; spacing: 20
        Repeater {
            model: parent.parent.tiles
            Focusable { required property int index; objectName: "t" + index; width: 200; height: 120 }
        }
    }
    Component {
        id: question
        Column {
            property DialogHandle dialog
            V2Item { objectName: "fine"; width: 500; title: "Fine"; autofocus: true; onTap: dialog.close(true) }
        }
    }
    function ask() { Dialogs.show(question, 720, {}, true, "question") }
}
)";
} // namespace

class TestGuiUiOverlays : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeClockGuard> clock;
    std::unique_ptr<AppWindow> window;

    QQmlComponent *component(const char *qml) { return gui::fixture(*window, qml); }
    void pushPage(const char *qml, const QString &name) { gui::pushFixture(*window, qml, name); }
    QString focused() const { return gui::focusedFocusable(*window); }
    template <typename T = QQuickItem>
    T *find(const QString &name) const {
        return qobject_cast<T *>(gui::findItem(window->contentItem(), name));
    }
    void press(int key) { QTest::keyClick(window.get(), Qt::Key(key), Qt::NoModifier); }
    // A key with its character, as a physical keyboard sends it.
    void typeChar(QChar c) {
        QKeyEvent down(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(window.get(), &down);
    }
    // Lets frames, timers and animations run; also moves past the Back window.
    void settle(int ms = 400) { gui::settle(clock->clock, ms, 200); }  // real time for the views' own fades
    void snapshot(const QString &name) { QVERIFY(gui::saveShot(*window, QStringLiteral("kit"), name)); }

private slots:
    void initTestCase() { QVERIFY(Theme::loadFonts()); }

    void init() {
        TvKeys::resetForTest();
        AppKeyboardState::resetForTest();
        clock = std::make_unique<FakeClockGuard>();
        window = std::make_unique<AppWindow>();
        pushPage(kPage, "page");
        QVERIFY(gui::showRoot(*window, QSize(1280, 720)));
        settle();
        QCOMPARE(focused(), QString("pageTile"));
        press(Qt::Key_Right);
        press(Qt::Key_Left); // remote mode on: focus is drawn
    }
    void cleanup() {
        Toasts::clear();
        Strings::setIsTv(false);
        setParentalLock(ParentalLock{});
        window.reset();
        clock.reset();
    }

    // Cancel comes first with the focus; the arrows stay in the dialog; Back answers no.
    void confirmationFocusAndBack() {
        Confirmation q;
        q.title = ::tr("exit_title");
        q.text = ::tr("exit_text");
        q.cancelLabel = ::tr("stay");
        q.confirmLabel = ::tr("exit");
        auto answer = startFlow(askConfirm(q));
        settle();
        QCOMPARE(window->routes()->top()->kind(), Route::Dialog);
        QCOMPARE(focused(), QString("cancel"));
        snapshot(QStringLiteral("dialog_exit"));
        press(Qt::Key_Right);
        QCOMPARE(focused(), QString("confirm"));
        press(Qt::Key_Down);
        press(Qt::Key_Up);
        press(Qt::Key_Right);
        QCOMPARE(focused(), QString("confirm")); // the page below is out of reach
        press(Qt::Key_Left);
        press(Qt::Key_Escape);
        QVERIFY(answer->done);
        QCOMPARE(*answer->value, false);
        settle();
        QCOMPARE(window->routes()->depth(), 1);
        QCOMPARE(focused(), QString("pageTile")); // back where it was

        auto yes = startFlow(askConfirm(q));
        settle();
        press(Qt::Key_Right);
        press(Qt::Key_Return);
        QVERIFY(yes->done);
        QCOMPARE(*yes->value, true);
    }

    // A sheet at the right edge: its first row takes the focus; a row answers, Back answers null.
    void sheetRows() {
        DialogRequest r;
        r.name = QStringLiteral("tracks");
        r.component = component(R"(
import QtQuick
import Quno.Kit
Column {
    id: list
    property DialogHandle dialog
    spacing: 4
    Text { text: "Áudio"; textFormat: Text.PlainText; font: Theme.serif(56); color: Theme.text }
    Repeater {
        model: ["Português", "English", "Español"]
        delegate: V2Item {
            required property string modelData
            required property int index
            objectName: "track" + index
            width: list.width
            title: modelData
            selected: index === 0
            autofocus: index === 0
            onTap: dialog.close(modelData)
        }
    }
}
)");
        auto picked = startFlow(showV2Sheet(r));
        settle();
        QCOMPARE(window->routes()->top()->kind(), Route::Sheet);
        QCOMPARE(focused(), QString("track0"));
        press(Qt::Key_Down);
        QCOMPARE(focused(), QString("track1"));
        settle();
        snapshot(QStringLiteral("sheet"));
        press(Qt::Key_Return);
        QVERIFY(picked->done);
        QCOMPARE(picked->value->toString(), QString("English"));
        settle();
        auto backed = startFlow(showV2Sheet(r));
        settle();
        press(Qt::Key_Escape);
        QVERIFY(backed->done);
        QVERIFY(backed->value->isNull());
    }

    // Views open dialogs through the Dialogs singleton and get the answer in `then`.
    void dialogFromAView() {
        QQuickItem *page = window->routes()->topItem();
        QMetaObject::invokeMethod(page, "openSort");
        settle();
        QCOMPARE(window->routes()->top()->name(), QString("sort"));
        QCOMPARE(focused(), QString("newest"));
        press(Qt::Key_Return);
        settle();
        QCOMPARE(page->property("sortResult").toString(), QString("newest"));
        QMetaObject::invokeMethod(page, "openSort");
        settle();
        press(Qt::Key_Escape);
        settle();
        QCOMPARE(window->routes()->depth(), 1);
        QVERIFY(page->property("sortResult").toString() != QLatin1String("newest"));
    }

    // A page that moves the focus when a dialog answers, at once or a moment
    // later, keeps it there: giving the focus back on the dialog's close does
    // not undo the move.
    void focusMovedOnAnAnswerStays() {
        QQuickItem *page = window->routes()->topItem();
        for (bool later : {false, true}) {
            find<Focusable>("pageTile")->forceActiveFocus();
            QMetaObject::invokeMethod(page, "openSortThenMove", Q_ARG(QVariant, later));
            settle();
            QCOMPARE(focused(), QString("newest"));
            press(Qt::Key_Return);
            settle();
            QCOMPARE(window->routes()->depth(), 1);
            QCOMPARE(focused(), QString("pageTile2"));
        }
        // Without a move the focus comes back to the tile that had it.
        QMetaObject::invokeMethod(page, "openSort");
        settle();
        press(Qt::Key_Escape);
        settle();
        QCOMPARE(focused(), QString("pageTile2"));
    }

    // The tile that had the focus went while a dialog covered it: the focus
    // comes back to the tile that now stands nearest to its place.
    void goneFocusComesBackNearby() {
        pushPage(kTiles, "tiles");
        settle();
        QQuickItem *page = window->routes()->topItem();
        find<Focusable>("t3")->forceActiveFocus();
        QMetaObject::invokeMethod(page, "ask");
        settle();
        QCOMPARE(focused(), QString("fine"));
        page->setProperty("tiles", 3);  // the row is made again
        settle();
        press(Qt::Key_Escape);
        settle();
        QCOMPARE(window->routes()->top()->name(), QString("tiles"));
        QCOMPARE(focused(), QString("t2"));
    }

    void barrierTapDismisses() {
        auto answer = startFlow(askConfirm(Confirmation{"Apagar?", "", "Apagar", "", "confirm", 820}));
        settle();
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, QPoint(20, 20));
        QVERIFY(answer->done);
        QCOMPARE(*answer->value, false);
    }

    // On a television OK on a field opens the keyboard; the arrows walk the
    // grid; Back closes it and the field keeps what was typed.
    void keyboardForAField() {
        Strings::setIsTv(true);
        settle();
        find<Focusable>("field")->forceActiveFocus();
        press(Qt::Key_Return);
        settle();
        QCOMPARE(window->routes()->top()->kind(), Route::Keyboard);
        QCOMPARE(focused(), QString("1:0")); // q
        press(Qt::Key_Down);
        QCOMPARE(focused(), QString("2:0")); // a
        press(Qt::Key_Down);
        QCOMPARE(focused(), QString("3:0")); // z
        press(Qt::Key_Right);
        QCOMPARE(focused(), QString("3:1")); // x
        press(Qt::Key_Up);
        QCOMPARE(focused(), QString("2:2")); // d
        press(Qt::Key_Return);
        press(Qt::Key_Up);
        press(Qt::Key_Up);
        press(Qt::Key_Up);
        press(Qt::Key_Up); // stays on the top row
        QCOMPARE(focused(), QString("0:3")); // straight up the column of "x"
        press(Qt::Key_Return); // "4"
        typeChar(QChar(u'é'));
        auto *text = find("keyboardText");
        QCOMPARE(text->property("text").toString(), QString::fromUtf8("d4é"));
        press(Qt::Key_Backspace); // erases, does not close
        QCOMPARE(window->routes()->top()->kind(), Route::Keyboard);
        // The accent layer keeps the focus on its key.
        for (int i = 0; i < 4; ++i) press(Qt::Key_Down);
        QCOMPARE(focused(), QString("L:3")); // space
        press(Qt::Key_Left);
        QCOMPARE(focused(), QString("L:2"));
        press(Qt::Key_Return);
        settle();
        QCOMPARE(focused(), QString("L:2"));
        snapshot(QStringLiteral("keyboard_accents"));
        press(Qt::Key_Return);
        settle();
        press(Qt::Key_Escape);
        settle(100);
        QCOMPARE(window->routes()->depth(), 1);
        QCOMPARE(find("field")->property("text").toString(), QString("d4"));
        press(Qt::Key_Return); // within 400 ms of the close: nothing opens
        QCOMPARE(window->routes()->depth(), 1);
        settle();
        QCOMPARE(focused(), QString("field"));
        press(Qt::Key_Return);
        settle();
        QCOMPARE(window->routes()->depth(), 2);
        snapshot(QStringLiteral("keyboard_letters"));
        press(Qt::Key_Escape);
        settle();
    }

    void obscuredFieldKeyboard() {
        Strings::setIsTv(true);
        settle();
        find<Focusable>("secret")->forceActiveFocus();
        press(Qt::Key_Return);
        settle();
        for (QChar c : QStringLiteral("abc")) typeChar(c);
        QCOMPARE(find("keyboardText")->property("text").toString(), QString::fromUtf8("•••"));
        for (int i = 0; i < 3; ++i) press(Qt::Key_Down);
        for (int i = 0; i < 6; ++i) press(Qt::Key_Right);
        QCOMPARE(focused(), QString("L:6")); // OK
        press(Qt::Key_Return);
        settle();
        QCOMPARE(window->routes()->depth(), 1);
        QCOMPARE(find("secret")->property("text").toString(), QString("abc"));
        QCOMPARE(window->routes()->topItem()->property("submittedText").toString(), QString("abc"));
    }

    // Confirming the keyboard with the text unchanged submits the search but reports no change.
    void searchBoxKeyboard() {
        Strings::setIsTv(true);
        settle();
        auto *page = window->routes()->topItem();
        find<Focusable>("search")->forceActiveFocus();
        press(Qt::Key_Return);
        settle();
        typeChar(QChar(u'x'));
        press(Qt::Key_Escape); // Back: the text typed so far still counts as a change
        settle();
        QCOMPARE(find("search")->property("text").toString(), QString("x"));
        QCOMPARE(page->property("edits").toInt(), 1);
        QCOMPARE(page->property("searches").toInt(), 0);
        press(Qt::Key_Return);
        settle();
        for (int i = 0; i < 3; ++i) press(Qt::Key_Down);
        for (int i = 0; i < 6; ++i) press(Qt::Key_Right);
        QCOMPARE(focused(), QString("L:6")); // OK
        press(Qt::Key_Return);
        settle();
        QCOMPARE(page->property("edits").toInt(), 1);
        QCOMPARE(page->property("searches").toInt(), 1);
    }

    // With a system keyboard the field edits in place; Backspace never goes back.
    void backspaceInAField() {
        find<Focusable>("field")->forceActiveFocus();
        for (char c : {'a', 'n', 'a'}) QTest::keyClick(window.get(), c);
        QCOMPARE(find("field")->property("text").toString(), QString("ana"));
        press(Qt::Key_Backspace);
        QCOMPARE(find("field")->property("text").toString(), QString("an"));
        QCOMPARE(window->routes()->depth(), 1);
        press(Qt::Key_Down); // leaves the field downwards
        QCOMPARE(focused(), QString("secret"));
    }

    void pinPadByKeys() {
        bool unlocked = false;
        setParentalLock(ParentalLock{[&] { return unlocked; }, [&] { unlocked = true; },
                                     [] { return QStringLiteral("5831"); }});
        auto answer = startFlow(askParentalPin());
        settle();
        QCOMPARE(focused(), QString("pin1"));
        press(Qt::Key_Right);
        press(Qt::Key_Down);
        QCOMPARE(focused(), QString("pin5"));
        settle();
        snapshot(QStringLiteral("pin_pad"));
        press(Qt::Key_Return); // types 5
        for (int key : {Qt::Key_1, Qt::Key_1, Qt::Key_1}) press(key);
        settle();
        QVERIFY(!answer->done);
        QCOMPARE(find("pinMessage")->property("text").toString(), ::tr("pin_confirm_wrong"));
        QCOMPARE(find("slot0")->property("border").value<QObject *>()->property("color").value<QColor>(),
                 QColor::fromRgba(0xFFFF8A80));
        snapshot(QStringLiteral("pin_pad_wrong"));
        press(Qt::Key_5);
        QCOMPARE(find("pinMessage")->property("text").toString(), ::tr("pin_hint"));
        press(Qt::Key_Backspace);
        press(Qt::Key_Backspace); // nothing left to erase: Back closes the dialog
        QVERIFY(answer->done);
        QCOMPARE(*answer->value, false);
        settle();

        auto right = startFlow(askParentalPin());
        settle();
        for (int key : {Qt::Key_5, Qt::Key_8, Qt::Key_3, Qt::Key_1}) press(key);
        QVERIFY(right->done);
        QCOMPARE(*right->value, true);
        QVERIFY(unlocked);
    }

    // A phone held upright: the compact card and pad fill the narrow screen.
    void phonePortraitPin() {
        window->resize(420, 860);
        settle();
        setParentalLock(ParentalLock{[] { return false; }, [] {}, [] { return QStringLiteral("5831"); }});
        auto answer = startFlow(askParentalPin());
        settle();
        auto *slot = find("slot0");
        auto *key = find("pin1");
        QVERIFY(slot && key);
        QCOMPARE(slot->height(), 64.0);
        QVERIFY(slot->mapToScene(QPointF(0, 0)).x() >= 24);
        QVERIFY(find("pin3")->mapToScene(QPointF(key->width(), 0)).x() <= 420 - 24);
        snapshot(QStringLiteral("pin_pad_phone"));
        press(Qt::Key_Escape);
        QVERIFY(answer->done);
    }

    void stagedBack() {
        pushPage(kStaged, "details");
        settle();
        QCOMPARE(focused(), QString("b0"));
        press(Qt::Key_Right);
        press(Qt::Key_Down);
        QCOMPARE(focused(), QString("r0"));
        auto *staged = find<StagedBack>("staged");
        QVERIFY(staged->staged());
        press(Qt::Key_Down);
        press(Qt::Key_Escape); // back up to the buttons, not off the screen
        settle();
        QCOMPARE(window->routes()->depth(), 2);
        QCOMPARE(focused(), QString("b1"));
        QCOMPARE(window->routes()->topItem()->property("backs").toInt(), 1);
        press(Qt::Key_Escape);
        settle();
        QCOMPARE(window->routes()->depth(), 1);
    }

    void stagedBackWithoutRemote() {
        pushPage(kStaged, "details");
        settle();
        TvKeys::setModoControle(false);
        find<Focusable>("r1")->forceActiveFocus();
        QVERIFY(!find<StagedBack>("staged")->staged());
        window->systemBack();
        settle();
        QCOMPARE(window->routes()->depth(), 1);
    }

    // The remembered button went away: the fallback runs.
    void stagedBackFallback() {
        pushPage(kStaged, "details");
        settle();
        press(Qt::Key_Down);
        QCOMPARE(focused(), QString("r0"));
        find("b0")->setVisible(false);
        press(Qt::Key_Escape);
        settle();
        QCOMPARE(window->routes()->topItem()->property("fallbacks").toInt(), 1);
        QCOMPARE(window->routes()->depth(), 2);
    }

    void toastOverTheRoutes() {
        showToast(::tr("pin_saved"), QStringLiteral("O novo PIN vale a partir de agora."));
        settle(100);
        auto *toast = find("toast");
        QVERIFY(toast && toast->isVisible());
        snapshot(QStringLiteral("toast"));
        QCOMPARE(focused(), QString("pageTile"));
        clock->clock.advance(4000);
        QVERIFY(!toast->isVisible());
    }
};

QTEST_MAIN(TestGuiUiOverlays)
#include "test_gui_ui_overlays.moc"
