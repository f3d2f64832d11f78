// The shell's pieces as the viewer sees them in the real window, driven by
// keys and taps: the header avatar's focus ring, the round buttons' two forms
// and their shadow, the phone's sections sheet, the lens standing still with
// animations off, and the meta lines' gaps. Pictures go to the test output's
// "shell" folder.
#include "base/clock.h"
#include "ui/kit/focusable.h"
#include "ui/kit/route_stack.h"
#include "ui/kit/theme.h"
#include "ui/kit/tv_keys.h"
#include "ui/kit/ui_strings.h"
#include "ui/shell/app_window.h"
#include "support/gui_rig.h"
#include "ui/shell/hero_text.h"

#include <QQmlComponent>
#include <QQuickItem>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {
// A grey ground, so that shadows show.
const char kButtons[] = R"(
import QtQuick
import Quno.Kit
import Quno.Shell
Rectangle {
    color: "#808080"
    property int taps: 0
    property int favs: 0
    Focusable { objectName: "start"; x: 100; y: 300; width: 200; height: 68; autofocus: true }
    RoundBtn { objectName: "tapOnly"; x: 400; y: 300; size: 68; icon: "info"; focusable: false; onPressed: parent.taps++ }
    RoundBtn { objectName: "fav"; x: 600; y: 300; size: 68; icon: "plus"; label: "Minha lista"; onPressed: parent.favs++ }
    QunoHeader { objectName: "header"; x: 180; y: 600; width: 1500; initial: "a"; avatarColor: "#3366cc"; ink: "#f5f5f5" }
}
)";

const char kSheet[] = R"(
import QtQuick
import Quno.Kit
import Quno.Shell
Item {
    property int picked: -1
    IconBtn { objectName: "mobile-sections"; x: 300; y: 10; icon: "list"; onPressed: sheet.open() }
    SectionsSheet { id: sheet; current: 0; onPicked: (s) => parent.picked = s }
}
)";

const char kLens[] = R"(
import QtQuick
import Quno.Kit
import Quno.Shell
Item {
    QunoLens { objectName: "lens"; x: 100; y: 100; size: 470; orbitText: "Quno · ao vivo"; fallback: "Q" }
    Focusable { objectName: "start"; x: 900; y: 100; width: 100; height: 100; autofocus: true }
}
)";

// Lines of facts narrow enough to wrap.
const char kMeta[] = R"(
import QtQuick
import Quno.Kit
import Quno.Shell
Item {
    HeroMeta { objectName: "hero-meta"; x: 100; y: 100; width: 360; rating: "8.1"
               facts: ["2021", "Ação", "Aventura", "2h 10min", "16 anos", "Legendado"] }
    DetailsMetaRow { objectName: "details-meta"; x: 100; y: 400; width: 420; age: "16"; rating: "8.1"
                     texts: ["2021", "Ação · Aventura", "2h 10min"]; tags: ["4K", "HDR"] }
    Focusable { objectName: "start"; x: 900; y: 100; width: 100; height: 100; autofocus: true }
}
)";


// The gaps between the lines of a wrapping item, from its visible children.
QList<qreal> lineGaps(QQuickItem *wrap) {
    QList<QPair<qreal, qreal>> lines;  // top, bottom
    for (QQuickItem *child : wrap->childItems()) {
        if (!child->isVisible() || child->width() <= 0) continue;
        const qreal top = child->y(), bottom = child->y() + child->height();
        auto same = std::find_if(lines.begin(), lines.end(), [&](const auto &l) { return top < l.second && bottom > l.first; });
        if (same == lines.end()) lines.append({top, bottom});
        else *same = {qMin(same->first, top), qMax(same->second, bottom)};
    }
    std::sort(lines.begin(), lines.end());
    QList<qreal> gaps;
    for (int i = 1; i < lines.size(); ++i) gaps << lines[i].first - lines[i - 1].second;
    return gaps;
}
} // namespace

class TestGuiShellLooks : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeClockGuard> clock;
    std::unique_ptr<AppWindow> window;

    void open(const char *page, QSize size = QSize(1920, 1080)) {
        window = std::make_unique<AppWindow>();
        gui::pushFixture(*window, page, QStringLiteral("page"));
        QVERIFY(gui::showRoot(*window, size));
        settle();
    }
    QString focused() const { return gui::focusedFocusable(*window); }
    QQuickItem *find(const QString &name) const { return gui::findItem(window->contentItem(), name); }
    QQuickItem *page() const { return window->routes()->at(0)->item(); }
    void press(int key) { QTest::keyClick(window.get(), Qt::Key(key), Qt::NoModifier); }
    void tap(QQuickItem *item) {
        QTest::mouseClick(window.get(), Qt::LeftButton, {},
                          item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }
    void settle(int ms = 400) { gui::settle(clock->clock, ms, 300); }  // real time for the views' own animations
    QImage shot(const QString &name) {
        QImage image;
        if (!gui::saveShot(*window, QStringLiteral("shell"), name, &image)) qWarning() << "not saved" << name;
        return image;
    }
    static int level(const QImage &image, QPointF p) { return image.pixelColor(p.toPoint()).lightness(); }

private slots:
    void initTestCase() { QVERIFY(Theme::loadFonts()); }
    void init() {
        TvKeys::resetForTest();
        clock = std::make_unique<FakeClockGuard>();
    }
    void cleanup() {
        window.reset();
        clock.reset();
        setPlatformAnimationsOff(false);
    }

    // The remote passes the tap-only button by; a tap still runs it. The
    // focused button drops the focus shadow (short, close), not the card's.
    void roundButtonsTapOnlyAndFocused() {
        open(kButtons);
        QCOMPARE(focused(), QString("start"));
        press(Qt::Key_Right);
        QCOMPARE(focused(), QString("fav"));
        press(Qt::Key_Left);
        QCOMPARE(focused(), QString("start"));
        tap(find("tapOnly"));
        QCOMPARE(page()->property("taps").toInt(), 1);
        press(Qt::Key_Right);
        settle();
        QCOMPARE(focused(), QString("fav"));

        QQuickItem *fav = find("fav");
        const QImage image = shot("round_buttons");
        const QPointF mid(fav->mapToScene(QPointF(fav->height() / 2, fav->height())));
        const int ground = level(image, mid + QPointF(0, 60));
        QVERIFY2(level(image, mid + QPointF(0, 8)) < ground - 8, "no shadow under the focused button");
        QVERIFY2(qAbs(level(image, mid + QPointF(0, 24)) - ground) <= 2, "a shadow longer than the focus shadow");
    }

    // The focused avatar wears the yellow ring just outside its disc.
    void headerAvatarRing() {
        open(kButtons);
        QQuickItem *avatar = find("perfil-cabecalho");
        QVERIFY(avatar);
        avatar->forceActiveFocus(Qt::TabFocusReason);
        press(Qt::Key_Right);  // nothing to the right; remote mode draws the focus
        settle();
        QCOMPARE(focused(), QString("perfil-cabecalho"));
        const QImage image = shot("header_avatar");
        for (const QPointF p : {QPointF(-2, 28), QPointF(58, 28), QPointF(28, -2)}) {
            const QColor c = image.pixelColor(avatar->mapToScene(p).toPoint());
            QVERIFY2(qAbs(c.red() - 0xFF) <= 3 && qAbs(c.green() - 0xE0) <= 3 && c.blue() <= 3, qPrintable(c.name()));
        }
    }

    // In phone portrait the menu button's sheet rises from the bottom; a row
    // closes it with that section.
    void sectionsSheetFromTheBottom() {
        open(kSheet, QSize(400, 800));
        tap(find("mobile-sections"));
        settle();
        QCOMPARE(window->routes()->top()->name(), QString("sections"));
        QQuickItem *first = find("sheet-home");
        QQuickItem *last = find("sheet-settings");
        QVERIFY(first && last);
        shot("sections_sheet");
        const qreal top = first->mapToScene(QPointF(0, 0)).y();
        const qreal bottom = last->mapToScene(QPointF(0, last->height())).y();
        QVERIFY2(bottom > 800 - 80 && bottom <= 800, qPrintable(QString::number(bottom)));
        QVERIFY2(top > 200, qPrintable(QString::number(top)));
        tap(find("sheet-live"));
        settle();
        QCOMPARE(window->routes()->depth(), 1);
        QCOMPARE(page()->property("picked").toInt(), 2);
    }

    // With the platform's animations off the ring and the dot stand where
    // they start; turned back on, they go.
    void lensFollowsTheAnimationSetting() {
        setPlatformAnimationsOff(true);
        open(kLens);
        QQuickItem *ring = find("lens-ring");
        QQuickItem *dot = find("lens-dot");
        QVERIFY(ring && dot);
        QTest::qWait(400);
        QCOMPARE(ring->property("t").toReal(), 0.0);
        QCOMPARE(dot->property("t").toReal(), 0.12);
        setPlatformAnimationsOff(false);
        QTRY_VERIFY(dot->property("t").toReal() > 0.12);
        QVERIFY(ring->property("t").toReal() > 0.0);
        setPlatformAnimationsOff(true);
        const qreal stood = dot->property("t").toReal();
        QTest::qWait(300);
        QCOMPARE(dot->property("t").toReal(), stood);
    }

    // The hero's facts wrap with 8 between lines, the details meta row with 10.
    void metaLinesWrapWithTheirGaps() {
        open(kMeta);
        shot("meta_lines");
        const QList<qreal> hero = lineGaps(find("hero-meta"));
        QVERIFY2(!hero.isEmpty(), "the hero meta did not wrap");
        for (qreal gap : hero) QCOMPARE(gap, 8.0);
        const QList<qreal> details = lineGaps(find("details-meta"));
        QVERIFY2(!details.isEmpty(), "the details meta row did not wrap");
        for (qreal gap : details) QCOMPARE(gap, 10.0);
    }
};

QTEST_MAIN(TestGuiShellLooks)
#include "test_gui_shell_looks.moc"
