// Line navigation of the details pages on a small scene: where Up and Down
// land (the preferred item, the item left there, the nearest one), lines
// without items skipped, the ends of a line, and the two-stage Back.

#include "ui/kit/line_nav.h"
#include "ui/kit/route_stack.h"
#include "ui/kit/staged_back.h"
#include "ui/kit/tv_keys.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

namespace {
// Lines "buttons" (3 items), "empty" (hidden), "cast" (4 items, the third preferred
// when `preferCast` is set) and "similar" (2 items), inside a StagedBack.
const char *kScene = R"QML(
import QtQuick
import Quno.Kit
Item {
    id: root
    width: 1280; height: 720
    property bool preferCast: false
    property alias nav: nav
    property alias staged: staged
    property alias flick: flick
    StagedBack {
        id: staged
        anchors.fill: parent
        isStage: function(item) { return nav.below(item) }
        onBack: flick.contentY = 0
        onFallback: { const f = nav.first(); if (f) f.forceActiveFocus() }
        LineNav { id: nav; flickable: flick; order: ["buttons", "empty", "cast", "similar"] }
        Flickable {
            id: flick
            anchors.fill: parent
            contentHeight: 2000
            Keys.onPressed: (event) => { if (nav.onKey(event.key)) event.accepted = true }
            Column {
                spacing: 300
                NavLine { nav: nav; name: "buttons"; width: 1280; height: 60
                    Row { spacing: 20
                        Repeater { model: 3; Focusable { objectName: "b" + index; width: 100; height: 60 } } } }
                NavLine { nav: nav; name: "empty"; visible: false; width: 1280; height: 60
                    Focusable { objectName: "hidden"; width: 100; height: 60 } }
                NavLine { id: cast; nav: nav; name: "cast"; width: 1280; height: 60
                    prefer: root.preferCast ? castRow.children[2] : null
                    Row { id: castRow; x: 300; spacing: 20
                        Repeater { model: 4; Focusable { objectName: "c" + index; width: 100; height: 60 } } } }
                NavLine { nav: nav; name: "similar"; width: 1280; height: 60
                    Row { spacing: 20
                        Repeater { model: 2; Focusable { objectName: "s" + index; width: 100; height: 60 } } } }
            }
        }
    }
}
)QML";

QString focused(QQuickWindow &w) {
    QQuickItem *i = w.activeFocusItem();
    return i ? i->objectName() : QString();
}

QQuickItem *find(QQuickItem *root, const QString &name) {
    if (root->objectName() == name) return root;
    for (QQuickItem *c : root->childItems())
        if (QQuickItem *f = find(c, name)) return f;
    return nullptr;
}
} // namespace

class TestUiLineNav : public QObject {
    Q_OBJECT
    QQmlEngine *m_engine = nullptr;
    QQuickWindow *m_window = nullptr;
    QQuickItem *m_root = nullptr;
    LineNav *m_nav = nullptr;

    void press(Qt::Key k) {
        QTest::keyClick(m_window, k);
        QCoreApplication::processEvents();
    }

private slots:
    void init() {
        TvKeys::setModoControle(true);
        m_engine = new QQmlEngine;
        QQmlComponent c(m_engine);
        c.setData(kScene, QUrl("qrc:/line_nav_test.qml"));
        QObject *o = c.create();
        QVERIFY2(o, qPrintable(c.errorString()));
        m_root = qobject_cast<QQuickItem *>(o);
        m_window = new QQuickWindow;
        m_window->resize(1280, 720);
        m_root->setParentItem(m_window->contentItem());
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        m_nav = m_root->property("nav").value<LineNav *>();
        QVERIFY(m_nav);
        find(m_root, "b1")->forceActiveFocus();
        QCOMPARE(focused(*m_window), QStringLiteral("b1"));
    }
    void cleanup() {
        delete m_root;
        delete m_window;
        delete m_engine;
        TvKeys::resetForTest();
    }

    // Down skips the hidden line and lands on the nearest item; Up returns to
    // the button left there; Down again to the cast item left there.
    void upAndDownLanding() {
        QCOMPARE(m_nav->items("empty").size(), 0);
        press(Qt::Key_Down);
        QCOMPARE(focused(*m_window), QStringLiteral("c0"));  // nearest to b1's centre
        press(Qt::Key_Right);
        press(Qt::Key_Right);
        QCOMPARE(focused(*m_window), QStringLiteral("c2"));
        press(Qt::Key_Up);
        QCOMPARE(focused(*m_window), QStringLiteral("b1"));
        press(Qt::Key_Down);
        QCOMPARE(focused(*m_window), QStringLiteral("c2"));
        press(Qt::Key_Down);
        QCOMPARE(focused(*m_window), QStringLiteral("s1"));
        press(Qt::Key_Down);  // the last line: nothing happens
        QCOMPARE(focused(*m_window), QStringLiteral("s1"));
        press(Qt::Key_Up);
        press(Qt::Key_Up);
        press(Qt::Key_Up);  // the first line: nothing happens
        QCOMPARE(focused(*m_window), QStringLiteral("b1"));
    }

    // The page's preference wins over the item left there.
    void preferredItemFirst() {
        m_root->setProperty("preferCast", true);
        press(Qt::Key_Down);
        QCOMPARE(focused(*m_window), QStringLiteral("c2"));
        press(Qt::Key_Left);
        press(Qt::Key_Up);
        press(Qt::Key_Down);
        QCOMPARE(focused(*m_window), QStringLiteral("c2"));
    }

    // Right at the end of a line is used and does nothing; Left at its start
    // is not used (the app's own movement may take it, into the side menu).
    void lineEnds() {
        QVERIFY(m_nav->onKey(Qt::Key_Left));
        QCOMPARE(focused(*m_window), QStringLiteral("b0"));
        QVERIFY(!m_nav->onKey(Qt::Key_Left));
        QVERIFY(m_nav->onKey(Qt::Key_Right));
        QVERIFY(m_nav->onKey(Qt::Key_Right));
        QCOMPARE(focused(*m_window), QStringLiteral("b2"));
        QVERIFY(m_nav->onKey(Qt::Key_Right));
        QCOMPARE(focused(*m_window), QStringLiteral("b2"));
        QVERIFY(!m_nav->onKey(Qt::Key_Space));
        QVERIFY(m_nav->below(find(m_root, "c1")));
        QVERIFY(!m_nav->below(find(m_root, "b1")));
        QCOMPARE(m_nav->first()->objectName(), QStringLiteral("b0"));
        QCOMPARE(m_nav->line("cast")->objectName(), QStringLiteral("linha-cast"));
    }

    // Back from a lower line: the page goes to the top and the focus back to
    // the button it left from; from the buttons Back is not held.
    void twoStageBack() {
        auto *staged = m_root->property("staged").value<StagedBack *>();
        QQuickItem *flick = m_root->property("flick").value<QQuickItem *>();
        press(Qt::Key_Down);
        press(Qt::Key_Down);
        QCOMPARE(focused(*m_window), QStringLiteral("s1"));
        flick->setProperty("contentY", 500);
        QVERIFY(staged->staged());
        QVERIFY(staged->interceptBack());
        QCOMPARE(flick->property("contentY").toReal(), 0.0);
        QTRY_COMPARE(focused(*m_window), QStringLiteral("b1"));
        QVERIFY(!staged->interceptBack());
    }
};

QTEST_MAIN(TestUiLineNav)
#include "test_ui_line_nav.moc"
