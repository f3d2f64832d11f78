/*
 * Tests the stack of routes that the view shows as a list model: which changes it allows, who may
 * hold back a Back press, and which routes count as shown. Routes are pushed on top, with index 0
 * at the bottom, and the bottom one can't be popped. A Back press goes through maybePop, which
 * consults the top route before removing it, while pop removes it directly.
 */
#include "ui/kit/route_stack.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

namespace {
Route *page(const QString &name) { return new Route(Route::Page, name); }
// Lists the names from the bottom up, so the last one is the current route.
QStringList names(const RouteStack &s) {
    QStringList out;
    for (int i = 0; i < s.depth(); ++i) out << s.at(i)->name();
    return out;
}
} // namespace

class TestUiRoutes : public QObject {
    Q_OBJECT
private slots:
    void pushPopReplace() {
        RouteStack s;
        // The view renders the stack as a list model: every change must keep it a sound one.
        QAbstractItemModelTester tester(&s, QAbstractItemModelTester::FailureReportingMode::QtTest);
        s.push(page("home"));
        s.push(page("live"));
        s.push(page("player"));
        QCOMPARE(names(s), QStringList({"home", "live", "player"}));
        s.replace(page("movie"));
        QCOMPARE(names(s), QStringList({"home", "live", "movie"}));
        QVERIFY(s.pop());
        QVERIFY(s.maybePop());
        QCOMPARE(names(s), QStringList({"home"}));
        // The last route stays, whether by Back or by pop.
        QVERIFY(!s.maybePop());
        QVERIFY(!s.pop());
        QCOMPARE(s.depth(), 1);
        s.push(page("a"));
        s.push(page("b"));
        s.popToFirst();
        QCOMPARE(names(s), QStringList({"home"}));
    }

    void backInterception() {
        RouteStack s;
        s.push(page("home"));
        Route *sheet = new Route(Route::Sheet, "sheet");
        s.push(sheet);
        int asked = 0;
        bool handle = true;
        // Returning true means the handler dealt with Back itself, so the route stays.
        sheet->setBackHandler([&] {
            ++asked;
            return handle;
        });
        QVERIFY(s.maybePop());
        QCOMPARE(s.depth(), 2);
        handle = false;
        QSignalSpy intercepted(sheet, &Route::backRequested);
        sheet->setInterceptsBack(true);
        // The handler declines, but the route intercepts Back: it gets the signal, stays on the
        // stack, and the press still counts as used.
        QVERIFY(s.maybePop());
        QCOMPARE(intercepted.count(), 1);
        QCOMPARE(s.depth(), 2);
        sheet->setInterceptsBack(false);
        QVERIFY(s.maybePop());
        QCOMPARE(s.depth(), 1);
        // The handler was asked on each of the three presses, the intercepted one included.
        QCOMPARE(asked, 3);
    }

    // Covered/uncovered go between pages only; dialogs keep the page below shown.
    void noticesAndShownRoutes() {
        RouteStack s;
        Route *home = page("home");
        s.push(home);
        QSignalSpy covered(home, &Route::covered);
        QSignalSpy uncovered(home, &Route::uncovered);
        s.push(new Route(Route::Dialog, "dialog"));
        QCOMPARE(covered.count(), 0);
        QCOMPARE(s.firstShown(), 0);
        QVERIFY(s.pop());
        QCOMPARE(uncovered.count(), 0);
        Route *live = page("live");
        s.push(live);
        QCOMPARE(covered.count(), 1);
        QCOMPARE(s.firstShown(), 1);
        // The stack is now home 0, live 1, keyboard 2. The topmost page is live, so showing starts
        // at index 1 and home is hidden.
        s.push(new Route(Route::Keyboard, "keyboard"));
        QCOMPARE(s.firstShown(), 1);
        QCOMPARE(s.data(s.index(0), RouteStack::ShownRole).toBool(), false);
        QCOMPARE(s.data(s.index(2), RouteStack::ShownRole).toBool(), true);
        QSignalSpy popped(live, &Route::popped);
        // The first pop takes the keyboard, which leaves home covered by live. The second takes
        // live, and only then is home uncovered.
        s.pop();
        s.pop();
        QCOMPARE(popped.count(), 1);
        QCOMPARE(uncovered.count(), 1);
        QCOMPARE(s.firstShown(), 0);
    }
};

QTEST_GUILESS_MAIN(TestUiRoutes)
#include "test_ui_routes.moc"
