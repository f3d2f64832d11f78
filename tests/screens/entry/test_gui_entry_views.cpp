// The entry area's views in the real window, driven by the remote's keys: the
// update prompt that the host opens over a page (what it shows, Back on an
// optional and on a required offer, a panel message opened over it) and the
// sign-in tabs' focused look. Pictures go to the test output's "entry" folder.
#include "ui/kit/flow_probe.h"

#include "base/clock.h"
#include "screens/entry/update_host.h"
#include "screens/entry/update_prompt.h"
#include "session/app_session.h"
#include "ui/kit/dialog_service.h"
#include "ui/kit/focusable.h"
#include "ui/kit/route_stack.h"
#include "ui/kit/theme.h"
#include "ui/kit/tv_keys.h"
#include "ui/kit/ui_strings.h"
#include "ui/shell/app_window.h"
#include "support/gui_rig.h"

#include <QQmlComponent>
#include <QQuickItem>
#include <QtTest>

#include <memory>

namespace {
const char kPage[] = R"(
import QtQuick
import Quno.Kit
Item {
    Focusable { objectName: "pageTile"; x: 200; y: 300; width: 300; height: 170; autofocus: true
        Rectangle { anchors.fill: parent; radius: 18; color: Theme.placeholder } }
}
)";

// The sign-in tabs over a light ground, so that a shadow shows.
const char kTabs[] = R"(
import QtQuick
import Quno.Kit
import Quno.Screens.Entry
Rectangle {
    color: "#808080"
    EntryTabs { objectName: "tabs"; x: 200; y: 200; mode: "partner" }
    Focusable { objectName: "pageTile"; x: 200; y: 600; width: 300; height: 170; autofocus: true }
}
)";

struct Installer final : UpdateInstaller {
    QCoro::Task<bool> canInstall() override { co_return false; }
    QCoro::Task<bool> install(QString) override { co_return false; }
    QCoro::Task<bool> openInstallSettings() override { co_return false; }
};

AppUpdate offerOf(bool required) {
    AppUpdate u;
    u.version = QStringLiteral("2.4.0");
    u.required = required;
    u.size = 10;
    u.notes = QStringLiteral("Guia de programação mais rápido.\nCorreções na reprodução de filmes.");
    return u;
}

// What the prompt did with its actions.
struct Actions {
    int downloads = 0;
    int snoozes = 0;
    int dismissals = 0;
    bool downloadHangs = false;
    std::shared_ptr<Latch> release = std::make_shared<Latch>();
};

bool near(QColor a, QColor b) {
    return qAbs(a.red() - b.red()) <= 3 && qAbs(a.green() - b.green()) <= 3 && qAbs(a.blue() - b.blue()) <= 3;
}

} // namespace

class TestGuiEntryViews : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeClockGuard> clock;
    std::unique_ptr<AppWindow> window;
    UpdateOffer offer;
    Actions done;

    void open(const char *page) {
        window = std::make_unique<AppWindow>();
        gui::pushFixture(*window, page, QStringLiteral("page"));
        QVERIFY(gui::showRoot(*window, QSize(1920, 1080)));
        settle();
        QCOMPARE(focused(), QString("pageTile"));
        press(Qt::Key_Right); // remote mode on: focus is drawn
    }
    // The update host over the window, as the running app wires it.
    std::unique_ptr<UpdateHost> host() {
        return std::make_unique<UpdateHost>(&offer, [this](const AppUpdate &) {
            UpdateActions a;
            a.installer = std::make_shared<Installer>();
            a.download = [this](UpdateActions::Progress progress) -> QCoro::Task<std::optional<QString>> {
                ++done.downloads;
                progress(0.4);
                if (!done.downloadHangs) co_return std::nullopt;
                const std::shared_ptr<Latch> release = done.release;
                co_await *release;
                co_return std::nullopt;
            };
            a.snooze = [this]() -> QCoro::Task<> {
                ++done.snoozes;
                offer.set(std::nullopt);  // the session puts the offer off
                co_return;
            };
            a.dismiss = [this] {
                ++done.dismissals;
                offer.set(std::nullopt);
            };
            return a;
        });
    }
    QString focused() const { return gui::focusedFocusable(*window); }
    QString top() const { return window->routes()->top() ? window->routes()->top()->name() : QString(); }
    QQuickItem *find(const QString &name) const { return gui::findItem(window->contentItem(), name); }
    void press(int key) { QTest::keyClick(window.get(), Qt::Key(key), Qt::NoModifier); }
    // Lets frames, timers and the views' own fades run; also moves past the Back window.
    void settle(int ms = 400) { gui::settle(clock->clock, ms, 250); }
    QImage shot(const QString &name) {
        QImage image;
        if (!gui::saveShot(*window, QStringLiteral("entry"), name, &image)) qWarning() << "not saved" << name;
        return image;
    }
    // The colour drawn inside a button, left of its label.
    static QColor fillOf(const QImage &image, QQuickItem *button) {
        const QPointF p = button->mapToScene(QPointF(22, button->height() / 2));
        return image.pixelColor(p.toPoint());
    }

private slots:
    void initTestCase() { QVERIFY(Theme::loadFonts()); }

    void init() {
        TvKeys::resetForTest();
        Strings::setLang(QStringLiteral("pt"));
        clock = std::make_unique<FakeClockGuard>();
        offer.set(std::nullopt);
        done = Actions{};
    }
    void cleanup() {
        done.release->set();
        window.reset();
        clock.reset();
    }

    // The prompt is drawn whole: the focused "Atualizar" is the yellow one the
    // viewer presses. Back while it downloads puts the offer off and closes it
    // for good.
    void optionalOfferShowsAndBackSnoozes() {
        open(kPage);
        auto updates = host();
        done.downloadHangs = true;
        offer.set(offerOf(false));
        settle();
        QCOMPARE(top(), QString("update"));
        QCOMPARE(focused(), QString("offer-go"));
        // Once the dialog has faded in.
        QTRY_VERIFY2(near(fillOf(window->grabWindow(), find("offer-go")), Theme::accent()),
                     qPrintable(fillOf(window->grabWindow(), find("offer-go")).name()));
        shot("entry_update_offer");
        QVERIFY(find("offer-later"));

        press(Qt::Key_Return);
        settle();
        QCOMPARE(done.downloads, 1);
        QCOMPARE(focused(), QString("downloading-later"));
        shot("entry_update_downloading");

        press(Qt::Key_Escape);
        settle();
        QCOMPARE(done.snoozes, 1);
        QCOMPARE(window->routes()->depth(), 1);
        QCOMPARE(updates->shown(), 1);  // not opened again
        QCOMPARE(focused(), QString("pageTile"));
    }

    // Back on a required offer asks whether to leave; staying returns to the
    // same prompt, which still counts its attempts: the second failed download
    // offers Continue, which sets the offer aside.
    void requiredOfferBackAsksToLeave() {
        open(kPage);
        auto updates = host();
        offer.set(offerOf(true));
        settle();
        QCOMPARE(focused(), QString("offer-go"));
        QVERIFY(!find("offer-later"));
        press(Qt::Key_Return);
        settle();
        QCOMPARE(focused(), QString("failed-retry"));

        press(Qt::Key_Escape);
        settle();
        QCOMPARE(top(), QString("exit"));
        QCOMPARE(focused(), QString("cancel"));
        press(Qt::Key_Return);  // stay
        settle();
        QCOMPARE(top(), QString("update"));
        QCOMPARE(updates->shown(), 1);
        QCOMPARE(focused(), QString("failed-retry"));

        press(Qt::Key_Return);
        settle();
        QCOMPARE(done.downloads, 2);
        QVERIFY(find("failed-continue"));
        QCOMPARE(focused(), QString("failed-retry"));
        shot("entry_update_required_failed");
        press(Qt::Key_Right);
        QCOMPARE(focused(), QString("failed-continue"));
        press(Qt::Key_Return);
        settle();
        QCOMPARE(done.dismissals, 1);
        QCOMPARE(done.snoozes, 0);
        QCOMPARE(window->routes()->depth(), 1);
        QCOMPARE(updates->shown(), 1);
    }

    // A panel message opened over a pending update keeps the focus: Up and
    // Down read its long body, OK closes it, and the prompt has the focus again.
    void panelMessageOverThePrompt() {
        open(kPage);
        auto updates = host();
        offer.set(offerOf(false));
        settle();
        QCOMPARE(focused(), QString("offer-go"));

        QStringList lines;
        for (int i = 1; i <= 40; ++i) lines << QStringLiteral("Linha %1 do aviso do painel.").arg(i);
        DialogRequest message;
        message.name = QStringLiteral("message");
        message.source = QUrl(QStringLiteral("qrc:/Quno/Screens/Home/HomeMessage.qml"));
        message.width = 900;
        message.properties = {{"title", QStringLiteral("Manutenção")}, {"body", lines.join(u'\n')}, {"warning", true}};
        auto answer = startFlow(showV2Dialog(message));
        settle();
        settle();
        QCOMPARE(top(), QString("message"));
        QCOMPARE(focused(), QString("message-ok"));

        QQuickItem *body = find("message-body");
        QVERIFY(body);
        QCOMPARE(body->property("contentY").toReal(), 0.0);
        press(Qt::Key_Down);
        press(Qt::Key_Down);
        const qreal down = body->property("contentY").toReal();
        QVERIFY2(down > 0, "Down did not scroll the body");
        QCOMPARE(focused(), QString("message-ok"));
        shot("entry_update_message");
        for (int i = 0; i < 40; ++i) press(Qt::Key_Down);
        QCOMPARE(body->property("contentY").toReal(),
                 body->property("contentHeight").toReal() - body->height());  // to the end, no further
        press(Qt::Key_Up);
        QVERIFY(body->property("contentY").toReal() < body->property("contentHeight").toReal() - body->height());

        press(Qt::Key_Return);
        QVERIFY(answer->done);
        QCOMPARE(answer->value->toBool(), true);
        settle();
        QCOMPARE(top(), QString("update"));
        QCOMPARE(focused(), QString("offer-go"));
        QCOMPARE(updates->shown(), 1);
    }

    // A focused tab is yellow and drops the focus shadow below it.
    void focusedTabDropsAShadow() {
        open(kTabs);
        QQuickItem *tab = find("tab-mac");
        QVERIFY(tab);
        const QPointF below = tab->mapToScene(QPointF(tab->width() / 2, tab->height() + 10));
        const QColor ground = window->grabWindow().pixelColor(below.toPoint());
        press(Qt::Key_Up);
        settle();
        QCOMPARE(focused(), QString("tab-mac"));
        QTRY_VERIFY2(near(fillOf(window->grabWindow(), tab), Theme::accent()),
                     qPrintable(fillOf(window->grabWindow(), tab).name()));
        const QImage image = shot("entry_tabs_focused");
        QVERIFY2(image.pixelColor(below.toPoint()).lightness() < ground.lightness() - 8,
                 qPrintable(image.pixelColor(below.toPoint()).name() + " vs " + ground.name()));
    }
};

QTEST_MAIN(TestGuiEntryViews)
#include "test_gui_entry_views.moc"
