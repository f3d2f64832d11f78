// The kit's controls on the real display: each one rendered in its states
// (idle, focused, disabled; loading where it has one) into one sheet per
// control under the test output's "kit" folder, and the checks that depend on
// layout and focus (busy buttons, phone sizes, bars, badges, rating labels,
// image fallbacks, unknown icons, the brand logo).
#include "panel/brand.h"
#include "session/image_cache.h"
#include "support/sync_wait.h"
#include "support/gui_rig.h"
#include "support/http_server.h"
#include "ui/kit/focusable.h"
#include "ui/kit/theme.h"
#include "ui/kit/tv_keys.h"
#include "ui/kit/ui_strings.h"

#include <QDir>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

namespace {
// The states that sheet can put on a control from outside. Others, such as busy or selected, are
// written into the variant's QML.
enum class State { Idle, Focused, Disabled };
const char *stateName(State s) {
    return s == State::Idle ? "idle" : s == State::Focused ? "focused" : "disabled";
}

// One row of a sheet. The name is printed beside the row, and the QML is pasted into the scene
// that show builds, so it may hold siblings, such as a backdrop, as long as one item is named
// "subject".
struct Variant {
    QString name;
    QString qml;                          // the subject, objectName "subject"
    std::function<void()> before = {};    // runs before the scene is made
};

QByteArray png(const QImage &image) { return gui::pngBytes(image); }

// A poster-like picture: a diagonal gradient with a light disc, so crops show.
QImage posterPicture() {
    // At 360 by 540 the picture has the 2:3 shape of the 200 by 300 boxes used below, so "cover"
    // crops nothing and only scales by 200/360. The disc's centre (180, 200) then lands on (100,
    // 111), which is the pixel the tests read. RGB32 has no alpha channel, and the covering test
    // counts on the picture being opaque.
    QImage img(360, 540, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 360, 540);
    g.setColorAt(0, QColor(0x2b, 0x5f, 0x8a));
    g.setColorAt(1, QColor(0x8a, 0x2b, 0x4f));
    p.fillRect(img.rect(), g);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0xf0, 0xc0, 0x60));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(180, 200), 90, 90);
    // Scaled to a box 200 wide the strip is 12 × 200/360, about 6.7 pixels high, so a sample at y
    // = 4 falls inside it.
    p.fillRect(QRect(0, 0, 360, 12), Qt::white); // the top edge: cut only by the corners
    return img;
}

// A 2:1 picture with an alpha channel and a transparent margin of 4 pixels around the shape. Tests
// lean on both: the margin lets a background show through, and the 2:1 shape decides the logo's
// expected size and what "cover" cuts off at the sides.
QImage logoPicture(QColor colour) {
    QImage img(240, 120, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colour);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(4, 4, 232, 112), 30, 30);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(60, 60), 34, 34);
    return img;
}

// QUNO_TEST_OUTPUT names the folder, or else test-output under the current directory. The result
// of mkpath isn't looked at; a folder that can't be made shows up as a failed save in sheet.
QString outputDir() {
    QString dir = qEnvironmentVariable("QUNO_TEST_OUTPUT");
    if (dir.isEmpty()) dir = QDir::current().absoluteFilePath(QStringLiteral("test-output"));
    dir += QStringLiteral("/kit");
    QDir().mkpath(dir);
    return dir;
}
} // namespace

// One engine, one window and one local image server live for the whole run, while show replaces
// the scene for each check. The rendering tests compare no pixels with a reference: they fail when
// a scene can't be built or a sheet can't be saved, and the sheets are there to be looked at. The
// other tests assert on properties, geometry or single pixels.
class TestGuiKitRender : public QObject {
    Q_OBJECT

    std::unique_ptr<QQmlEngine> engine;
    // The order of these members matters. They are destroyed in reverse, so the scene goes before
    // the window that displays it, and both before the engine that made the scene's objects.
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<QQuickItem> scene;
    LoopbackHttpServer server;
    // Paths the server was asked for, in order of arrival. The query isn't part of them: a picture
    // fetched as /poster.png?fresh=1 is looked for as /poster.png.
    QList<QString> served;

    QString url(const char *path) const { return server.baseUrl() + QLatin1String(path); }

    // Shows `subject` centred in a window of `size`, inside an environment that
    // is a television unless `tv` is false.
    QQuickItem *show(const QString &subject, QSize size, bool tv = true) {
        // The old scene is destroyed here, so pointers from an earlier show or find dangle after
        // the next show. Copy the numbers you need first, as buttonSizes does with plainWidth.
        scene.reset();
        // Both placeholders are filled by a single arg call, so a percent sign followed by a digit
        // inside the subject's own QML is left alone. Chained calls would replace it.
        const QString qml = QStringLiteral(R"(
import QtQuick
import Quno.Kit
Rectangle {
    color: Theme.background
    VytEnv {
        anchors.fill: parent
        isTv: %1
        Item {
            anchors.fill: parent
            %2
        }
    }
}
)").arg(tv ? "true" : "false", subject);
        QQmlComponent component(engine.get());
        component.setData(qml.toUtf8(), QUrl(QStringLiteral("memory:/scene.qml")));
        // The module's files may still be compiling.
        if (!QTest::qWaitFor([&] { return component.status() != QQmlComponent::Loading; }, 5000)) return nullptr;
        // create returns null when the component has errors, and the cast gives null for a root
        // that is no item; both end in the warning below and a null result for the caller to
        // check.
        scene.reset(qobject_cast<QQuickItem *>(component.create()));
        if (!scene) qWarning() << component.status() << component.errors();
        if (!scene) return nullptr;
        window->resize(size);
        scene->setSize(size);
        // This sets the visual parent only. The unique_ptr goes on owning the item, and resetting
        // it takes the item out of the window.
        scene->setParentItem(window->contentItem());
        return find("subject");
    }
    // Searches depth first through visual children, starting with the item itself, and returns the
    // first match. That reaches the named parts inside a control, such as "fill" or "glyph". If
    // two items share a name, the one earlier in child order wins, so keep names unique within a
    // scene.
    QQuickItem *find(const QString &name, QQuickItem *from = nullptr) const {
        QQuickItem *item = from ? from : scene.get();
        if (!item) return nullptr;
        if (item->objectName() == name) return item;
        for (QQuickItem *child : item->childItems())
            if (QQuickItem *found = find(name, child)) return found;
        return nullptr;
    }
    // qWait runs the event loop, so animations, image replies and bindings go on during the pause;
    // a plain sleep would freeze them.
    static void settle(int ms) {
        QTest::qWait(ms);
    }
    // The short wait lets a requested frame and pending layout through before the picture is read
    // back. The image is in device pixels, so tests that read a pixel at an item's coordinates
    // count on a scale factor of 1.
    QImage grab() {
        window->update();
        settle(40);
        return window->grabWindow();
    }

    // Renders each variant in each state and saves the sheet as `name`.png.
    void sheet(const QString &name, const QList<Variant> &variants, const QList<State> &states, QSize cell,
               bool tv = true) {
        // A column for the labels and a row for the state names surround the grid. For V2Button,
        // with 3 states, 7 variants and cells of 480 by 150, the sheet is 240 + 3 × 480 = 1680
        // wide and 36 + 7 × 150 = 1086 high.
        const int labelW = 240, headH = 36;
        QImage out(labelW + cell.width() * int(states.size()), headH + cell.height() * int(variants.size()),
                   QImage::Format_RGB32);
        out.fill(QColor(0x30, 0x30, 0x30));
        QPainter p(&out);
        QFont label(QStringLiteral("DejaVu Sans"));
        label.setPixelSize(16);
        p.setFont(label);
        p.setPen(Qt::white);
        for (int c = 0; c < states.size(); ++c)
            p.drawText(QRect(labelW + c * cell.width(), 0, cell.width(), headH), Qt::AlignCenter,
                       QString::fromLatin1(stateName(states[c])));
        for (int r = 0; r < variants.size(); ++r) {
            const Variant &v = variants[r];
            p.drawText(QRect(8, headH + r * cell.height(), labelW - 16, cell.height()),
                       Qt::AlignVCenter | Qt::TextWordWrap, v.name);
            for (int c = 0; c < states.size(); ++c) {
                // Runs again for each state, because each cell builds its own scene and the
                // setting, a brand for instance, has to be in place before the scene is created.
                if (v.before) v.before();
                QQuickItem *subject = show(v.qml, cell, tv);
                // On failure the macro returns from sheet only, and the sheet isn't saved. The
                // calling test then carries on with its next sheet, though it is already marked as
                // failed.
                QVERIFY2(subject, qPrintable(name + ": " + v.name));
                // The state is applied to the finished scene in the window, since active focus
                // exists only for an item that is in one. The tab reason makes the focus arrive as
                // it would from the keyboard.
                if (states[c] == State::Disabled) subject->setEnabled(false);
                if (states[c] == State::Focused) subject->forceActiveFocus(Qt::TabFocusReason);
                // Let fills, shadows and growth finish (120 to 160 ms) and pictures arrive.
                settle(states[c] == State::Focused ? 400 : 120);
                const QImage shot = grab();
                // show resized the window to the cell, so the shot fills its cell without scaling.
                p.drawImage(labelW + c * cell.width(), headH + r * cell.height(), shot);
                p.setPen(QColor(0x50, 0x50, 0x50));
                p.drawRect(labelW + c * cell.width(), headH + r * cell.height(), cell.width() - 1, cell.height() - 1);
                // The same painter writes the next row's label, so the pen goes back to white
                // after the grey frame.
                p.setPen(Qt::white);
            }
        }
        // Painting has to end before the image is saved and before both objects go out of scope.
        p.end();
        const QString path = outputDir() + QLatin1Char('/') + name + QStringLiteral(".png");
        QVERIFY2(out.save(path), qPrintable(path));
        scene.reset();
    }

private slots:
    // The order counts: fonts are loaded before a scene measures text, and the server gets its
    // handler before it starts. The window must be exposed for grabs to show something and active
    // for items to hold active focus, so the run stops here if either fails.
    void initTestCase() {
        QVERIFY(Theme::loadFonts());
        TvKeys::resetForTest();
        const QByteArray poster = png(posterPicture());
        const QByteArray logo = png(logoPicture(QColor(0x1f, 0x8a, 0x5a)));
        // The pictures are captured by value because the handler goes on being called long after
        // this function has returned.
        server.setHandler([this, poster, logo](const ServedRequest &req) {
            served.append(req.path);
            if (req.path == QLatin1String("/poster.png")) return ServedReply::text(poster, 200, "image/png");
            if (req.path == QLatin1String("/logo.png")) return ServedReply::text(logo, 200, "image/png");
            if (req.path == QLatin1String("/slow.png")) {
                ServedReply r = ServedReply::text(poster, 200, "image/png");
                r.hang = true; // stays loading
                return r;
            }
            return ServedReply::text("missing", 404);
        });
        QVERIFY(server.start());
        engine = std::make_unique<QQmlEngine>();
        engine->addImportPath(QStringLiteral("qrc:/"));
        window = std::make_unique<QQuickWindow>();
        window->setColor(Qt::black);
        window->resize(600, 300);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
    }
    // Scene, window, engine: the objects go before what they depend on. The brand is shared by the
    // whole process and is put back as well.
    void cleanupTestCase() {
        scene.reset();
        window.reset();
        engine.reset();
        currentBrand().reset();
    }
    // Qt Test calls this after each test function and data row, also after a failed one, so a
    // brand or a key-control mode set by one test can't colour the next.
    void cleanup() {
        scene.reset();
        currentBrand().reset();
        TvKeys::setModoControle(false);
    }

    void renderButtons() {
        const QList<State> all{State::Idle, State::Focused, State::Disabled};
        // Prefixed to the subjects below: show finds the control by this name, and centring leaves
        // room in the cell for shadows and focus growth.
        const QString c = QStringLiteral("objectName: \"subject\"; anchors.centerIn: parent; ");
        sheet("V2Button",
              {{"label", "V2Button { " + c + "label: \"Assistir\" }"},
               {"icon", "V2Button { " + c + "label: \"Continuar\"; icon: \"play\" }"},
               {"primary", "V2Button { " + c + "label: \"Assistir\"; icon: \"play\"; primary: true }"},
               {"value", "V2Button { " + c + "label: \"Episódios\"; icon: \"list\"; value: \"12\" }"},
               {"busy (loading)", "V2Button { " + c + "label: \"Entrando\"; icon: \"user\"; busy: true }"},
               {"busy primary (loading)", "V2Button { " + c + "label: \"Entrando\"; busy: true; primary: true }"},
               {"narrow: label elided", "V2Button { " + c + "label: \"Um rótulo comprido demais\"; icon: \"info\"; width: 300 }"}},
              all, QSize(480, 150));
        sheet("V2Pill",
              {{"text", "V2Pill { " + c + "text: \"Ação\" }"},
               {"icon", "V2Pill { " + c + "text: \"Favoritos\"; icon: \"heart\" }"},
               {"selected", "V2Pill { " + c + "text: \"Todos\"; selected: true }"},
               {"selected with icon", "V2Pill { " + c + "text: \"Infantil\"; icon: \"check\"; selected: true }"}},
              all, QSize(360, 120));
        // The rows are 560 wide in cells of 620, which leaves 30 pixels on either side for the
        // focused look.
        sheet("V2Item",
              {{"title", "V2Item { " + c + "width: 560; title: \"Português (Brasil)\" }"},
               {"value", "V2Item { " + c + "width: 560; height: 64; title: \"Legendas\"; value: \"Desligadas\" }"},
               {"selected", "V2Item { " + c + "width: 560; title: \"English\"; selected: true }"},
               {"selected with value", "V2Item { " + c + "width: 560; title: \"Qualidade\"; value: \"1080p\"; selected: true }"}},
              all, QSize(620, 120));
        sheet("IconBtn", {{"refresh", "IconBtn { " + c + "icon: \"refresh\"; size: 62 }"}}, all, QSize(200, 140));
    }

    // These controls are drawn in one state only. Where one can look selected or highlighted, that
    // comes from a property written in the QML and not from real focus.
    void renderPassiveControls() {
        const QList<State> idle{State::Idle};
        const QString c = QStringLiteral("objectName: \"subject\"; anchors.centerIn: parent; ");
        // Placed before the subject as a sibling, so it is painted beneath it; the badges then
        // stand on something like artwork and not on the plain page.
        const QString backing = QStringLiteral(
            "Rectangle { anchors.fill: parent; gradient: Gradient { GradientStop { position: 0; color: \"#2b5f8a\" } "
            "GradientStop { position: 1; color: \"#8a2b4f\" } } } ");
        sheet("V2Badge",
              {{"live", backing + "V2Badge { " + c + "text: \"ao vivo\"; kind: BadgeKind.Live }"},
               {"glass", backing + "V2Badge { " + c + "text: \"4k\"; kind: BadgeKind.Glass }"},
               {"outline", backing + "V2Badge { " + c + "text: \"16+\"; kind: BadgeKind.Outline }"},
               {"outline on the page", "V2Badge { " + c + "text: \"2021\"; kind: BadgeKind.Outline }"}},
              idle, QSize(300, 90));
        // The values outside 0 to 1 are there to show the clamping; barClamps measures the same
        // two cases.
        sheet("V2Bar",
              {{"0.3", "V2Bar { " + c + "width: 400; height: 6; value: 0.3 }"},
               {"1.3 (full)", "V2Bar { " + c + "width: 400; height: 6; value: 1.3 }"},
               {"-0.2 (empty)", "V2Bar { " + c + "width: 400; height: 6; value: -0.2 }"},
               {"0.6 on a dark track, 4 high", "V2Bar { " + c + "width: 400; height: 4; value: 0.6; color: Theme.w(0.08) }"}},
              idle, QSize(460, 60));
        // Plays the part of the highlighted row, since the radio only has to look right on top of
        // it and doesn't draw it.
        const QString yellow = QStringLiteral("Rectangle { anchors.fill: parent; color: Theme.accent } ");
        sheet("V2Radio",
              {{"idle", "V2Radio { " + c + "}"},
               {"selected", "V2Radio { " + c + "selected: true }"},
               {"in a highlighted row", yellow + "V2Radio { " + c + "focused: true }"},
               {"selected, highlighted row", yellow + "V2Radio { " + c + "selected: true; focused: true }"}},
              idle, QSize(120, 70));
        sheet("V2Spinner",
              {{"32, stroke 4 (loading)", "V2Spinner { " + c + "size: 32; stroke: 4 }"},
               {"60, stroke 6, off-white", "V2Spinner { " + c + "size: 60; stroke: 6; color: Theme.text }"},
               {"LoadingLine", "LoadingLine { " + c + "}"}},
              idle, QSize(360, 100));
        sheet("V2Empty",
              {{"title and text", "V2Empty { " + c + "width: 640; title: \"Nada por aqui\"; text: \"Os títulos que você salvar aparecem nesta lista.\" }"},
               {"title only", "V2Empty { " + c + "title: \"Sem resultados\" }"}},
              idle, QSize(700, 180));
        sheet("VytClock",
              {{"26", "VytClock { " + c + "size: 26 }"}, {"30", "VytClock { " + c + "size: 30 }"}},
              idle, QSize(200, 70));
    }

    void renderIcons() {
        // Every icon of the table, outlined above filled.
        const QString grid = QStringLiteral(R"(
Grid {
    objectName: "subject"
    anchors.centerIn: parent
    columns: 16
    spacing: 10
    Repeater {
        model: ["audio","back30","back10","bookmark","broadcast","calendar","check","chevron","close","devices","edit","expand","eye-off","heart-fill","film","fwd30","sun","fwd10","globe","guide","heart","home","info","list","live","lock","logout","mail","next","pause","play","plus","prev","recent","refresh","replay","restart","search","series","settings","shield","sort","sports","star","subtitles","thumb","trailer","trash","tv","user","warning","wifi_off","public_off","qr","camera","leaderboard","backspace","space","clock","hd","aspect","back","copy","not-an-icon"]
        delegate: Column {
            required property string modelData
            spacing: 4
            Rectangle {
                width: 72; height: 84; color: Theme.w(0.06); radius: 8
                Column {
                    anchors.centerIn: parent
                    spacing: 4
                    VytIcon { name: modelData; size: 36 }
                    VytIcon { name: modelData; size: 36; filled: true; color: Theme.accent }
                }
            }
        }
    }
})");
        // 64 names in 16 columns make 4 rows: 16 × 72 + 15 × 10 = 1302 wide and 4 × 84 + 3 × 10 =
        // 366 high, which fits the cell. One more name starts a fifth row, 460 high, and the cell
        // would have to grow beyond 440.
        sheet("VytIcon", {{"64 names: outlined (white), filled (yellow); last is unknown", grid}}, {State::Idle},
              QSize(1340, 440));
    }

    void renderArtwork() {
        const QList<State> all{State::Idle, State::Focused, State::Disabled};
        const QString c = QStringLiteral("objectName: \"subject\"; anchors.centerIn: parent; ");
        // These addresses give the outcomes a picture can have: one arrives, one is left hanging
        // by the server and stays in loading, and one is answered with 404.
        const QString poster = url("/poster.png"), slow = url("/slow.png"), missing = url("/missing.png");
        const QString logo = url("/logo.png");
        sheet("PosterCard",
              {{"picture, rating", "PosterCard { " + c + "width: 200; poster: \"" + poster + "\"; title: \"O Filme\"; rating: \"7.26\" }"},
               {"progress, bookmarked", "PosterCard { " + c + "width: 200; poster: \"" + poster + "\"; title: \"O Filme\"; rating: \"8\"; progress: 0.4; bookmarked: true }"},
               {"no picture: title", "PosterCard { " + c + "width: 200; title: \"Uma Longa Noite de Verão\"; rating: \"6.1\" }"},
               {"loading", "PosterCard { " + c + "width: 200; poster: \"" + slow + "\"; title: \"Carregando\" }"},
               {"failed: title", "PosterCard { " + c + "width: 200; poster: \"" + missing + "\"; title: \"Sem Capa\"; rating: \"0\" }"}},
              all, QSize(280, 360));
        sheet("WideCard",
              {{"logo, subtitle", "WideCard { " + c + "image: \"" + logo + "\"; name: \"Rede Sol HD\"; subtitle: \"Notícias\" }"},
               {"no logo: initials", "WideCard { " + c + "name: \"Rede Sol\" }"},
               {"long name", "WideCard { " + c + "name: \"Canal Muito Comprido de Esportes Radicais\"; subtitle: \"Esportes · Ao vivo agora\" }"}},
              all, QSize(380, 240));
        // The last row's address isn't http, so it shows the fallback text without a download;
        // imageFallbackAndFetching checks this rule with an ftp address.
        sheet("NetImage",
              {{"cover, radius 20", "NetImage { " + c + "width: 200; height: 300; url: \"" + poster + "\"; fallback: \"Capa\"; radius: 20; cacheWidth: 360 }"},
               {"cover, square corners, top", "NetImage { " + c + "width: 300; height: 200; url: \"" + poster + "\"; fallback: \"Capa\"; alignment: Qt.AlignTop }"},
               {"contain on grey", "NetImage { " + c + "width: 300; height: 200; url: \"" + logo + "\"; fit: \"contain\"; background: Theme.placeholder; fallback: \"RS\" }"},
               {"loading: fallback", "NetImage { " + c + "width: 200; height: 300; url: \"" + slow + "\"; fallback: \"Capa\"; background: Theme.placeholder; fontSize: 24 }"},
               {"not http: fallback", "NetImage { " + c + "width: 200; height: 300; url: \"file:///etc/hosts\"; fallback: \"Nada\"; background: Theme.placeholder }"}},
              {State::Idle}, QSize(340, 340));
        sheet("V2Art",
              {{"empty frame", "V2Art { " + c + "width: 200; height: 300; }"}},
              {State::Idle}, QSize(280, 360));
    }

    void renderArtFocused() {
        // V2Art is passive: its `focused` is set, not taken.
        const QString c = QStringLiteral("objectName: \"subject\"; anchors.centerIn: parent; ");
        const QString poster = url("/poster.png");
        sheet("V2Art-focused",
              {{"focused, with picture", "V2Art { " + c + "width: 200; height: 300; focused: true; NetImage { anchors.fill: parent; url: \"" + poster + "\"; radius: 20 } }"},
               {"not focused", "V2Art { " + c + "width: 200; height: 300; NetImage { anchors.fill: parent; url: \"" + poster + "\"; radius: 20 } }"}},
              {State::Idle}, QSize(280, 380));
    }

    void renderLogos() {
        const QString c = QStringLiteral("objectName: \"subject\"; anchors.centerIn: parent; ");
        // Returns a function that sets the brand later, when sheet reaches the row. Setting it
        // while the list is being built would leave the last brand in force for all the rows. The
        // values are captured by copy because the arguments are gone by then.
        auto brand = [](const QString &name, std::optional<quint32> dot, std::optional<QByteArray> logo) {
            return [=] {
                Brand b = Brand::standard();
                b.code = QStringLiteral("parceiro");
                b.name = name;
                b.dot = dot;
                b.logo = logo;
                currentBrand().set(b);
            };
        };
        const QByteArray logo = png(logoPicture(QColor(0x1f, 0x8a, 0x5a)));
        // The first 60 bytes still hold the PNG signature (8) and the header chunk (25) but not a
        // whole picture, so this row needs a real decode to be recognised as broken. The standard
        // rows reset the brand themselves and so don't depend on what ran before them.
        sheet("VytLogo",
              {{"standard, 52", "VytLogo { " + c + "size: 52 }", [] { currentBrand().reset(); }},
               {"standard, 28", "VytLogo { " + c + "size: 28 }", [] { currentBrand().reset(); }},
               {"partner, dot colour", "VytLogo { " + c + "size: 52 }", brand("Parceiro TV", 0xFF3FA9F5, std::nullopt)},
               {"partner, picture", "VytLogo { " + c + "size: 52 }", brand("Parceiro TV", std::nullopt, logo)},
               {"partner, corrupt picture", "VytLogo { " + c + "size: 52 }", brand("Parceiro TV", std::nullopt, logo.left(60))}},
              {State::Idle}, QSize(520, 110));
    }

    void renderShadows() {
        // On a grey page, where the dark shadows can be seen.
        const QString grey = QStringLiteral("Rectangle { anchors.fill: parent; color: \"#8a8a8a\" } ");
        const QString c = QStringLiteral("objectName: \"subject\"; anchors.centerIn: parent; ");
        // V2Art doesn't light up by itself, so its focused property is bound to activeFocus; the
        // sheet's Focused column then reaches it like the other two. In the card row the shadow
        // comes before the rectangle and so lies under it.
        sheet("shadows",
              {{"V2Button (focus shadow)", grey + "V2Button { " + c + "label: \"Assistir\"; icon: \"play\" }"},
               {"V2Art (artwork shadow, ring)", grey + "V2Art { " + c + "width: 120; height: 180; focused: activeFocus }"},
               {"card shadow", grey + "Item { " + c + "width: 300; height: 120; BoxShadow { anchors.fill: parent; kind: BoxShadow.Card; radius: 24 } "
                                      "Rectangle { anchors.fill: parent; radius: 24; color: Theme.raised } }"}},
              {State::Idle, State::Focused}, QSize(420, 260));
    }

    void renderPhonePortrait() {
        // A phone held upright, driven by keys: compact sizes, highlighted when focused.
        TvKeys::setModoControle(true);
        const QString c = QStringLiteral("objectName: \"subject\"; anchors.centerIn: parent; ");
        sheet("phone",
              {{"V2Button 62 / 22 given", "V2Button { " + c + "label: \"Assistir\"; icon: \"play\"; buttonHeight: 62; fontSize: 22 }"},
               {"V2Pill", "V2Pill { " + c + "text: \"Todos\"; icon: \"check\" }"},
               {"V2Badge", "V2Badge { " + c + "text: \"ao vivo\" }"}},
              {State::Idle, State::Focused}, QSize(360, 100), false);
    }

    void busyButtonTakesTheFocusButDoesNothing() {
        // The counter lives on the button itself, raised by its pressed signal, so the test can
        // read from C++ how many presses got through.
        QQuickItem *button = show(QStringLiteral(
            "V2Button { objectName: \"subject\"; property int presses: 0; label: \"Entrar\"; icon: \"user\"; "
            "busy: true; onPressed: presses++ }"), QSize(400, 200));
        QVERIFY(button);
        auto *tile = qobject_cast<Focusable *>(button);
        button->forceActiveFocus();
        QVERIFY(button->hasActiveFocus());
        // Two ways in are tried while busy, a direct activation and a mouse click, and neither may
        // count. The same activation after busy is cleared gives 1, which proves that the zero
        // came from the busy state and not from a button that never reacts.
        tile->activate();
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, button->mapToScene(QPointF(20, 20)).toPoint());
        QCOMPARE(button->property("presses").toInt(), 0);
        QVERIFY(tile->inert());
        button->setProperty("busy", false);
        tile->activate();
        QCOMPARE(button->property("presses").toInt(), 1);
    }

    // Selected text keeps its colour on a translucent yellow: the field's
    // own fill shows through.
    void selectionIsTranslucent() {
        // The text is nothing but spaces: there is a wide selection to sample and no glyph that
        // could lie under the sampled pixel.
        QQuickItem *field = show(QStringLiteral(
            "V2Field { objectName: \"subject\"; anchors.centerIn: parent; width: 500; label: \"Usuário\"; "
            "text: \"                              \" }"), QSize(600, 200), false);
        QVERIFY(field);
        field->forceActiveFocus();
        // The field hands out its inner text input through a property. The focus must have been
        // passed on to it, and its selectAll is called by name because no C++ type for it is used
        // here.
        auto *input = qvariant_cast<QQuickItem *>(field->property("input"));
        QVERIFY(input && input->hasActiveFocus());
        QMetaObject::invokeMethod(input, "selectAll");
        settle(200);
        const QColor seen = grab().pixelColor(input->mapToScene(QPointF(40, input->height() / 2)).toPoint());
        const QColor fill = Theme::raised(), sel = Theme::selection();
        // Ordinary alpha blending: the result is alpha × over + (1 − alpha) × under. With an alpha
        // of 0.4, a channel of 200 over 20 would give 80 + 12 = 92. The comparison allows 3 steps
        // per channel for rounding in the renderer.
        const auto blend = [&](int over, int under) { return qRound(sel.alphaF() * over + (1 - sel.alphaF()) * under); };
        const QColor want(blend(sel.red(), fill.red()), blend(sel.green(), fill.green()), blend(sel.blue(), fill.blue()));
        QVERIFY2(qAbs(seen.red() - want.red()) <= 3 && qAbs(seen.green() - want.green()) <= 3 &&
                     qAbs(seen.blue() - want.blue()) <= 3,
                 qPrintable(seen.name() + " wanted " + want.name()));
    }

    // A wrapping line: its own gap between lines, items centred across each.
    void wrapLineGapsAndCentres() {
        QQuickItem *wrap = show(QStringLiteral(R"(
WrapLine {
    objectName: "subject"; width: 250; spacing: 18; runSpacing: 8
    Rectangle { objectName: "tall"; width: 100; height: 40 }
    Rectangle { objectName: "short"; width: 100; height: 10 }
    Rectangle { objectName: "hidden"; width: 100; height: 90; visible: false }
    Rectangle { objectName: "next"; width: 100; height: 20 }
})"), QSize(400, 200));
        QVERIFY(wrap);
        // Two items take 100 + 18 + 100 = 218 of the 250 available; a third would need 336 and
        // wraps. The first line is 40 high, so the short item sits at (40 − 10) / 2 = 15. The next
        // line starts at 40 + 8 = 48, and with its height of 20 the total is 68.
        QCOMPARE(find("tall")->position(), QPointF(0, 0));
        QCOMPARE(find("short")->position(), QPointF(118, 15));  // centred on the tall one
        QCOMPARE(find("next")->position(), QPointF(0, 48));     // the hidden one takes no room
        QCOMPARE(wrap->height(), 68.0);
        find("hidden")->setVisible(true);
        // Calls the layout directly, so that the positions can be compared without waiting for a
        // frame. The shown item now opens the second line and makes it 90 high, which puts "next"
        // at x 118 and y 48 + (90 − 20) / 2 = 83.
        QMetaObject::invokeMethod(wrap, "layout");
        QCOMPARE(find("hidden")->position(), QPointF(0, 48));
        QCOMPARE(find("next")->position(), QPointF(118, 83));
    }

    void buttonSizes() {
        // An empty value leaves no gap.
        QQuickItem *plain = show(QStringLiteral("V2Button { objectName: \"subject\"; label: \"Ok\" }"), QSize(400, 200));
        // Kept as a number because the next show destroys this button.
        const qreal plainWidth = plain->implicitWidth();
        QCOMPARE(plain->height(), 76.0);
        QQuickItem *empty = show(QStringLiteral("V2Button { objectName: \"subject\"; label: \"Ok\"; value: \"\" }"), QSize(400, 200));
        QCOMPARE(empty->implicitWidth(), plainWidth);
        // In phone portrait the given height and size give way to 48 and 16.
        QQuickItem *phone = show(QStringLiteral(
            "V2Button { objectName: \"subject\"; label: \"Ok\"; buttonHeight: 62; fontSize: 22 }"), QSize(400, 200), false);
        // The scene is 400 by 200, wider than tall, and still gets the phone sizes once isTv is
        // false, so a test need not make the window upright.
        QCOMPARE(phone->height(), 48.0);
        QCOMPARE(phone->property("shownFontSize").toReal(), 16.0);
        // Not in phone portrait on a television, however narrow.
        QQuickItem *tv = show(QStringLiteral(
            "V2Button { objectName: \"subject\"; label: \"Ok\"; buttonHeight: 62; fontSize: 22 }"), QSize(400, 200), true);
        QCOMPARE(tv->height(), 62.0);
    }

    void barClamps_data() {
        QTest::addColumn<qreal>("value");
        QTest::addColumn<qreal>("filled");
        // The expected width is the value held to the range 0 to 1, times the bar's 400: 0.25
        // gives 100, 1.3 gives 400 and −0.2 gives 0.
        QTest::newRow("over 1 is full") << 1.3 << 400.0;
        QTest::newRow("below 0 is empty") << -0.2 << 0.0;
        QTest::newRow("share") << 0.25 << 100.0;
    }
    void barClamps() {
        QFETCH(qreal, value);
        QFETCH(qreal, filled);
        QVERIFY(show(QStringLiteral("V2Bar { objectName: \"subject\"; width: 400; height: 6; value: %1 }").arg(value),
                     QSize(500, 100)));
        QCOMPARE(find("fill")->width(), filled);
    }

    void badgeIsUpperCase() {
        show(QStringLiteral("V2Badge { objectName: \"subject\"; text: \"live\" }"), QSize(300, 100));
        // Reads the text itself, so a badge that merely used a capitalising font would not pass.
        QCOMPARE(find("badgeText")->property("text").toString(), QString("LIVE"));
    }

    // bottomGap is the distance from the label's lower edge to the bottom of the artwork; with a
    // progress bar the label moves up by 16, from 12 to 28. In the rows with nothing to show, the
    // gap is a filler that is not compared.
    void posterRatingLabel_data() {
        QTest::addColumn<QString>("rating");
        QTest::addColumn<bool>("progress");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<qreal>("bottomGap");
        QTest::newRow("without progress") << "7.26" << false << true << 12.0;
        QTest::newRow("with progress") << "7.26" << true << true << 28.0;
        QTest::newRow("no rating text") << "0" << false << false << 0.0;
        QTest::newRow("not a number") << "abc" << true << false << 0.0;
    }
    void posterRatingLabel() {
        QFETCH(QString, rating);
        QFETCH(bool, progress);
        QFETCH(bool, shown);
        QFETCH(qreal, bottomGap);
        QQuickItem *card = show(QStringLiteral("PosterCard { objectName: \"subject\"; width: 200; title: \"T\"; rating: \"%1\"; %2 }")
                                    .arg(rating, progress ? "progress: 0.5" : ""), QSize(400, 400));
        QQuickItem *label = find("ratingLabel");
        QVERIFY(!label->isVisible()); // never when not highlighted
        card->forceActiveFocus();
        // The label depends on the highlight, not on focus alone, so this makes sure the
        // precondition holds before the label's visibility is judged.
        QVERIFY(qobject_cast<Focusable *>(card)->highlighted());
        QCOMPARE(label->isVisible(), shown);
        if (!shown) return;
        // 7.26 becomes 7,3: one decimal, rounded, with a comma. Both rows that show the label use
        // this rating, so the text can be fixed here.
        QCOMPARE(find("ratingText")->property("text").toString(), QString("7,3"));
        QQuickItem *art = label->parentItem();
        QCOMPARE(art->height() - (label->y() + label->height()), bottomGap);
        QCOMPARE(label->x(), 12.0);
    }

    void imageFallbackAndFetching() {
        served.clear();
        // The address points at the running server and an existing picture, with only the scheme
        // being wrong. An empty source shows that the picture element was never given the address
        // at all.
        QVERIFY(show(QStringLiteral(
            "NetImage { objectName: \"subject\"; width: 200; height: 300; url: \"ftp://127.0.0.1:%1/poster.png\"; fallback: \"Capa\" }")
                                     .arg(server.port()), QSize(400, 400)));
        settle(100);
        QVERIFY(find("fallback")->isVisible());
        QVERIFY(find("picture")->property("source").toUrl().isEmpty());

        // The query makes this a new address, so a copy of the poster kept in memory from an
        // earlier test can't answer for it. With the list cleared above, finding the path in
        // served proves a real fetch.
        QQuickItem *image = show(QStringLiteral(
            "NetImage { objectName: \"subject\"; property int shownCount: 0; width: 200; height: 300; url: \"%1\"; "
            "fallback: \"Capa\"; onShown: shownCount++ }").arg(url("/poster.png") + "?fresh=1"), QSize(400, 400));
        QTRY_VERIFY(image->property("pictureShown").toBool());
        QVERIFY(!find("fallback")->isVisible());
        QCOMPARE(image->property("shownCount").toInt(), 1);
        QVERIFY(served.contains("/poster.png"));

        QQuickItem *failing = show(QStringLiteral(
            "NetImage { objectName: \"subject\"; width: 200; height: 300; url: \"%1\"; fallback: \"Capa\" }").arg(url("/missing.png")),
                                   QSize(400, 400));
        // Polled, because the 404 arrives through the event loop some time after show has
        // returned.
        QTRY_COMPARE(find("picture")->property("status").toInt(), 3 /* Image.Error */);
        QVERIFY(find("fallback")->isVisible());
        QVERIFY(!failing->property("pictureShown").toBool());
    }

    void imageComesThroughTheDiskCache() {
        QTemporaryDir art;
        // The cache has to be on, and the provider known to the engine, before the scene is made;
        // the picture's source then uses the image scheme checked below and not the http address.
        syncWait(DiskImageCache::init(art.path()));
        QVERIFY(DiskImageCache::isOn());
        installDiskImageProvider(*engine);
        const QString address = url("/poster.png") + "?cached=1";
        QQuickItem *image = show(QStringLiteral(
            "NetImage { objectName: \"subject\"; width: 200; height: 300; url: \"%1\"; radius: 20; cacheWidth: 360 }")
                                     .arg(address), QSize(400, 400));
        QCOMPARE(find("picture")->property("source").toUrl().scheme(), QString("image"));
        QTRY_VERIFY(image->property("pictureShown").toBool());
        // Polled separately, since the file may reach the disk only after the picture is on
        // screen.
        QTRY_VERIFY(QFile::exists(DiskImageCache::fileFor(address)));
        // The decode width is the given cacheWidth of 360, not the 200 of the box.
        QCOMPARE(find("picture")->property("sourceSize").toSize().width(), 360);
        // The cache is switched off while its temporary folder still exists, so the tests that
        // follow load without it.
        DiskImageCache::resetForTests();
    }

    void roundedPictureFollowsItsAddress() {
        // The item is as large as the window and sits at its origin, so a pixel of the grab has
        // the same coordinates as in the item.
        QQuickItem *image = show(QStringLiteral(
            "NetImage { objectName: \"subject\"; width: 200; height: 300; url: \"%1\"; radius: 20 }").arg(url("/poster.png")),
                                 QSize(200, 300));
        QTRY_VERIFY(image->property("pictureShown").toBool());
        settle(100);
        // The poster's disc sits at (100, 111) of this box.
        QCOMPARE(grab().pixelColor(100, 111), QColor(0xf0, 0xc0, 0x60));
        // Changes the address on the living item; no new scene is built, because the point is that
        // the rounded rendering doesn't hold on to the first picture.
        image->setProperty("url", url("/logo.png"));
        QTRY_VERIFY(image->property("pictureShown").toBool());
        settle(100);
        const QImage after = grab();
        QVERIFY2(after.pixelColor(100, 111) != QColor(0xf0, 0xc0, 0x60), "still the old picture");
        // To cover 200 by 300 the 240 by 120 logo is scaled by 300/120 = 2.5 to 600 by 300, and
        // 200 pixels are cut from either side. Pixel (150, 150) is therefore (140, 60) in the
        // logo, to the right of the white disc, which ends at x = 94.
        QCOMPARE(after.pixelColor(150, 150), QColor(0x1f, 0x8a, 0x5a)); // the logo's green, cropped to cover
        // Corners stay round: the very corner shows the page.
        QCOMPARE(after.pixelColor(1, 1), QColor::fromRgba(0xFF080808));
    }

    // Only an opaque picture that fills its box hides the background beneath
    // it; one with an alpha channel, or fitted inside, keeps it showing through.
    void coveringPictureHidesOnlyWhatCantBeSeen_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("fit");
        QTest::addColumn<bool>("covering");
        QTest::newRow("opaque poster, cover") << "/poster.png" << "cover" << true;
        QTest::newRow("logo with alpha, cover") << "/logo.png" << "cover" << false;
        // The poster has the shape of the box and fills it even when contained, yet covering must
        // be false: the answer follows from the fit mode as well as from what happens to be
        // visible.
        QTest::newRow("opaque poster, contain") << "/poster.png" << "contain" << false;
    }
    void coveringPictureHidesOnlyWhatCantBeSeen() {
        QFETCH(QString, path);
        QFETCH(QString, fit);
        QFETCH(bool, covering);
        // The red background can't be confused with the poster's white edge. The query gives the
        // two poster rows separate addresses, so neither is answered by the other's loaded
        // picture.
        QQuickItem *image = show(QStringLiteral(
            "NetImage { objectName: \"subject\"; width: 200; height: 300; url: \"%1\"; radius: 20; fit: \"%2\"; "
            "background: \"#FF0000\" }").arg(url(qPrintable(path)) + "?covering=" + fit, fit), QSize(200, 300));
        QTRY_VERIFY(image->property("pictureShown").toBool());
        settle(100);  // the picture drawn, and what it tells of itself back
        QCOMPARE(image->property("covering").toBool(), covering);
        // The logo's transparent top band shows the background; the poster's top edge is white.
        const bool see = path == u"/logo.png";
        // At y = 4 the contained poster shows its white edge just as the covering one does. The
        // logo, scaled by 2.5, has a transparent band 4 × 2.5 = 10 pixels high there, so red comes
        // through.
        QCOMPARE(grab().pixelColor(100, 4), see ? QColor(0xFF, 0x00, 0x00) : QColor(Qt::white));
    }

    void switcherFadesToTheNewChild() {
        QQuickItem *switcher = show(QStringLiteral(R"(
FillSwitcher {
    objectName: "subject"
    width: 200; height: 100
    duration: 100
    key: 1
    component: Rectangle { color: "red" }
})"), QSize(200, 100));
        QTRY_COMPARE(switcher->childItems().size(), 1);
        QQuickItem *first = switcher->property("current").value<QQuickItem *>();
        // Waits for the first child's own fade to finish, so the change of key starts from a
        // settled state.
        QTRY_COMPARE(first->opacity(), 1.0);
        // Only the key changes; the component stays the same, and a new key alone must be enough
        // to make a new child.
        switcher->setProperty("key", 2);
        QTRY_VERIFY(switcher->property("current").value<QQuickItem *>() != first);
        QQuickItem *second = switcher->property("current").value<QQuickItem *>();
        // While both exist, the new child may not lie under the old one, or its fade-in would be
        // hidden. After the old one leaves, first is dangling and must not be used.
        QVERIFY(second->z() >= first->z());
        QTRY_COMPARE(switcher->childItems().size(), 1); // the old one faded out and went away
        QCOMPARE(second->opacity(), 1.0);
        QCOMPARE(second->width(), 200.0);
    }

    void unknownIconKeepsItsSquare() {
        QQuickItem *icon = show(QStringLiteral("VytIcon { objectName: \"subject\"; name: \"nope\"; size: 40 }"), QSize(100, 100));
        // An unknown name draws nothing but still takes its 40 by 40 place, so a layout around it
        // doesn't shift.
        QCOMPARE(icon->width(), 40.0);
        QCOMPARE(icon->height(), 40.0);
        QVERIFY(!find("glyph")->isVisible());
        // The counterpart with a known name shows that the hidden glyph above came from the
        // unknown name and not from a glyph that is never visible.
        QQuickItem *known = show(QStringLiteral("VytIcon { objectName: \"subject\"; name: \"heart\"; size: 40 }"), QSize(100, 100));
        QVERIFY(known);
        QVERIFY(find("glyph")->isVisible());
    }

    void logoFollowsTheBrand() {
        QQuickItem *logo = show(QStringLiteral("VytLogo { objectName: \"subject\"; size: 52 }"), QSize(600, 120));
        QVERIFY(!logo->property("picture").toBool());
        QCOMPARE(find("logoName")->property("text").toString(), Brand::standard().name);
        QCOMPARE(find("logoDot")->property("color").value<QColor>(), QColor::fromRgba(0xFFFFE000));

        // From here on the brand changes under a logo that is already on screen, and the same item
        // must follow. The checks come straight after set without a wait, so the update has to be
        // synchronous.
        Brand b = Brand::standard();
        b.code = QStringLiteral("parceiro");
        b.name = QStringLiteral("Parceiro");
        // Starts like a PNG but can't be decoded. The hex escape ends at the P, which is no hex
        // digit, so the first byte is 0x89 as intended.
        b.logo = QByteArray("\x89PNG broken");
        currentBrand().set(b);
        QVERIFY(!logo->property("picture").toBool()); // corrupt bytes: the text form
        QCOMPARE(find("logoName")->property("text").toString(), QString("Parceiro"));

        b.logo = png(logoPicture(Qt::red));
        currentBrand().set(b);
        QVERIFY(logo->property("picture").toBool());
        // Contained in 7 × 52 by 1.2 × 52: this 2:1 picture is as high as allowed.
        QCOMPARE(logo->implicitHeight(), 1.2 * 52);
        QCOMPARE(logo->implicitWidth(), 2.4 * 52);
    }
};

QTEST_MAIN(TestGuiKitRender)
#include "test_gui_kit_render.moc"
