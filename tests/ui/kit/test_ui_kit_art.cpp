// The kit's logic behind its views: fonts, the icon table against the icon
// fonts, which addresses are fetched, picture placement, shadows, the brand
// picture and the clock on the fake clock.
#include "base/clock.h"
#include "ui/kit/box_shadow.h"
#include "ui/kit/brand_mark.h"
#include "ui/kit/clock_text.h"
#include "ui/kit/icon_table.h"
#include "ui/kit/net_image_source.h"
#include "ui/kit/rounded_image.h"
#include "ui/kit/theme.h"
#include "ui/kit/ui_strings.h"

#include <QBuffer>
#include <QFontInfo>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QSet>
#include <QSignalSpy>
#include <QTextLayout>
#include <QtTest>

namespace {
// The glyph indexes that `text` shapes to in `family`.
QList<quint32> shaped(const QString &family, const QString &text) {
    // The family decides the result. QTextLayout only gives glyph runs once a line has been laid
    // out, so the begin, create and end calls must come before glyphRuns().
    QFont font(family);
    font.setPixelSize(24);
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QList<quint32> glyphs;
    // Indexes of all runs are joined in one list. Text that the font turns into a ligature gives a
    // single index, while text without one gives an index per letter, which is what the icon table
    // test relies on.
    for (const QGlyphRun &run : layout.glyphRuns()) glyphs += run.glyphIndexes();
    return glyphs;
}

// The time is taken in the machine's own time zone, so a clock that shows local time reads h:m:s
// wherever the test runs.
qint64 localMs(int h, int m, int s) {
    return QDateTime(QDate(2026, 3, 7), QTime(h, m, s)).toMSecsSinceEpoch();
}
} // namespace

// Qt Test runs the private slots. A slot ending in _data fills the rows for the slot of the same
// name, initTestCase runs once before the others, and cleanup runs after each test and each data
// row.
class TestUiKitArt : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(Theme::loadFonts()); }
    // The language is global state. Putting it back keeps the "en" of one clock test out of the
    // next, and clockFollowsTheLanguage expects the 24-hour form before it switches.
    void cleanup() { Strings::setLang("pt"); }

    void fontsAreTheBundledOnes() {
        QVERIFY(Theme::loadFonts()); // a second call only answers
        const struct {
            Theme::Family family;
            const char *designName;
            const char *loaded;
        } cases[] = {
            {Theme::TextFamily, "Bricolage", "Bricolage Grotesque"},
            {Theme::MonoFamily, "JetBrainsMono", "JetBrains Mono"},
            {Theme::SerifFamily, "InstrumentSerif", "Instrument Serif"},
        };
        for (const auto &c : cases) {
            // Only the start of the name is compared, so a loaded family whose name goes on after
            // these words still passes.
            QVERIFY2(Theme::family(c.family).startsWith(c.loaded), qPrintable(Theme::family(c.family)));
            // The design's name reaches the bundled family too.
            QVERIFY2(QFontInfo(QFont(c.designName)).family().startsWith(c.loaded), c.designName);
        }
        const QFont bold = Theme::textFont(24, {{"w", 700}});
        // QFontInfo describes the font that was actually matched, not the one asked for, so a
        // missing bold face would show up here as another weight or style name.
        QCOMPARE(QFontInfo(bold).weight(), 700);
        QCOMPARE(QFontInfo(bold).styleName(), QString("Bold"));
        QVERIFY(QFontInfo(Theme::serifFont(40, {{"italic", true}})).italic());
        QCOMPARE(QFontInfo(Theme::monoFont(20)).styleName(), QString("Medium"));
    }

    // Every glyph of the table is the one the icon font names so, in the set
    // (outlined or rounded) the table says.
    void iconTableMatchesTheFonts() {
        const auto table = iconTable();
        // The size is fixed here and again for the set of names below. Both being 63 proves that
        // no name occurs twice; adding an icon means changing both numbers.
        QCOMPARE(int(table.size()), 63);
        QSet<QString> names;
        for (const IconEntry &e : table) {
            names.insert(QString::fromLatin1(e.name));
            for (const auto &[glyph, materialName] :
                 {std::pair{e.outlined, e.outlinedName}, std::pair{e.filled, e.filledName}}) {
                // Each glyph brings its own family, so the outlined and filled forms of one entry
                // may come from different fonts.
                const QList<quint32> byCode = shaped(glyph.family(), glyph.text());
                // The code must shape to exactly one glyph, and index 0 is the font's "missing
                // glyph", so it does not count as found.
                QVERIFY2(byCode.size() == 1 && byCode[0] != 0, e.name);
                // Icon fonts of this kind replace a written name with its picture by ligature. The
                // name must therefore shape to the same single index as the code; a misspelt name
                // would shape to something else.
                QVERIFY2(byCode == shaped(glyph.family(), QString::fromLatin1(materialName)), e.name);
            }
        }
        QCOMPARE(names.size(), 63);
        QCOMPARE(QString(table.front().name), QString("audio"));
        QCOMPARE(QString(table.back().name), QString("copy"));
    }

    void iconLookups() {
        Icons *icons = Icons::create(nullptr, nullptr);
        // The filled heart is the same glyph either way; bookmark has its border form.
        QCOMPARE(icons->glyph("heart-fill", false), icons->glyph("heart-fill", true));
        // The second argument asks for the filled form. For bookmark the two forms are different
        // codes, checked one by one below.
        QVERIFY(icons->glyph("bookmark", false) != icons->glyph("bookmark", true));
        QCOMPARE(icons->glyph("bookmark", false), QString(QChar(0xe867)));
        QCOMPARE(icons->glyph("bookmark", true), QString(QChar(0xe866)));
        // "calendar" takes its outlined glyph from the outlined set, the filled one from the rounded set.
        QCOMPARE(icons->family("calendar", false), Theme::family(Theme::IconsOutlined));
        QCOMPARE(icons->family("calendar", true), Theme::family(Theme::IconsRounded));
        // Even the unfilled "play" comes from the rounded set, so the family cannot be derived
        // from the filled flag alone.
        QCOMPARE(icons->family("play", false), Theme::family(Theme::IconsRounded));
        // Names match exactly: a capital letter or a trailing space makes a name unknown, and an
        // unknown name gives an empty glyph.
        for (const char *unknown : {"", "Heart", "nope", "heart "}) {
            QVERIFY(!icons->has(unknown));
            QCOMPARE(icons->glyph(unknown, true), QString());
        }
        delete icons;
    }

    void fetchedAddresses_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("fetched");
        QTest::newRow("https") << "https://img.example/p.jpg" << true;
        QTest::newRow("http") << "http://img.example/p.jpg?w=300" << true;
        QTest::newRow("upper-case scheme") << "HTTPS://img.example/p.jpg" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("qrc") << "qrc:/Quno/Kit/fonts/x.woff2" << false;
        QTest::newRow("ftp") << "ftp://img.example/p.jpg" << false;
        QTest::newRow("relative") << "p.jpg" << false;
        // The text starts with "http" but has no scheme, so testing for that prefix would not be
        // enough.
        QTest::newRow("http but no scheme") << "httpdocs/p.jpg" << false;
        // Three slashes leave the host empty, which is refused even though the scheme is accepted.
        QTest::newRow("no host") << "http:///p.jpg" << false;
    }
    void fetchedAddresses() {
        QFETCH(QString, url);
        QFETCH(bool, fetched);
        QCOMPARE(NetImageSource::isFetchable(url), fetched);
        // sourceFor gives an empty result exactly for the addresses that isFetchable refuses, so
        // the two must change together.
        QCOMPARE(NetImageSource::sourceFor(url).isEmpty(), !fetched);
    }

    void picturePlacement_data() {
        QTest::addColumn<QSizeF>("picture");
        QTest::addColumn<bool>("cover");
        QTest::addColumn<int>("alignment");
        QTest::addColumn<QRectF>("target");
        // The target is in box units, the part in fractions of the picture. Covering with 400 ×
        // 300 needs scale 1, so 200 of the 400 columns show: width 0.5, and when centred a quarter
        // is cut on each side.
        QTest::addColumn<QRectF>("part");
        // The box is 200 × 300.
        QTest::newRow("cover, wide picture, centred") << QSizeF(400, 300) << true << int(Qt::AlignCenter)
                                                      << QRectF(0, 0, 200, 300) << QRectF(0.25, 0, 0.5, 1);
        QTest::newRow("cover, wide picture, left") << QSizeF(400, 300) << true << int(Qt::AlignLeft | Qt::AlignVCenter)
                                                   << QRectF(0, 0, 200, 300) << QRectF(0, 0, 0.5, 1);
        // Scale 2 makes the picture 200 × 600. Half its height fits, and top alignment starts that
        // half at 0.
        QTest::newRow("cover, tall picture, top") << QSizeF(100, 300) << true << int(Qt::AlignTop | Qt::AlignHCenter)
                                                  << QRectF(0, 0, 200, 300) << QRectF(0, 0, 1, 0.5);
        QTest::newRow("cover, same aspect") << QSizeF(400, 600) << true << int(Qt::AlignCenter)
                                            << QRectF(0, 0, 200, 300) << QRectF(0, 0, 1, 1);
        // Containing takes the smaller scale, 0.5, giving 200 × 50. The 250 left over in height is
        // split evenly, so the picture starts at 125.
        QTest::newRow("contain, wide picture, centred") << QSizeF(400, 100) << false << int(Qt::AlignCenter)
                                                        << QRectF(0, 125, 200, 50) << QRectF(0, 0, 1, 1);
        // Scale 0.5 gives 50 × 300, and right alignment puts all of the spare 150 on the left.
        QTest::newRow("contain, tall picture, right") << QSizeF(100, 600) << false << int(Qt::AlignRight | Qt::AlignVCenter)
                                                      << QRectF(150, 0, 50, 300) << QRectF(0, 0, 1, 1);
    }
    void picturePlacement() {
        QFETCH(QSizeF, picture);
        QFETCH(bool, cover);
        QFETCH(int, alignment);
        QFETCH(QRectF, target);
        QFETCH(QRectF, part);
        const auto p = RoundedImage::place(QSizeF(200, 300), picture, cover, Qt::Alignment(alignment));
        QCOMPARE(p.target, target);
        QCOMPARE(p.part, part);
    }

    void shadowsWithMeaning() {
        QCOMPARE(Theme::focusShadow().color.rgba(), 0x80000000u);
        QCOMPARE(Theme::focusShadow().offset, QPointF(0, 6));
        QCOMPARE(Theme::cardShadow().blur, 24.0);
        QCOMPARE(Theme::artShadow().offset, QPointF(0, 8));

        const ShadowStyle s = Theme::artShadow();
        const QImage img = BoxShadow::render(QSizeF(200, 300), 20, s.blur, s.color);
        // The image is larger than the box by the pad on every side, so the box's corner lies at
        // (pad, pad) and its centre at (pad + 100, pad + 150).
        const int pad = BoxShadow::padFor(s.blur);
        QCOMPARE(img.size(), QSize(200 + 2 * pad, 300 + 2 * pad));
        // Full strength inside the box, fading out past its edge, nothing at the image's edge.
        QCOMPARE(qAlpha(img.pixel(pad + 100, pad + 150)), 0x99);
        // On a straight edge the blur mixes about half inside with half outside, so alpha should
        // be near half of 0x99, about 0x4c. The bounds leave room around that value.
        const int atEdge = qAlpha(img.pixel(pad + 100, pad));
        QVERIFY2(atEdge > 0x30 && atEdge < 0x70, qPrintable(QString::number(atEdge)));
        QVERIFY(qAlpha(img.pixel(pad + 100, 0)) <= 2);
        QCOMPARE(qAlpha(img.pixel(0, 0)), 0);
        // Same box, same image (from the cache).
        QCOMPARE(BoxShadow::render(QSizeF(200, 300), 20, s.blur, s.color), img);
        QVERIFY(BoxShadow::render(QSizeF(0, 300), 20, s.blur, s.color).isNull());
    }

    // The small shadow stretched along its straight edges is the shadow of
    // the whole box, to one level of alpha.
    void stretchedShadowIsTheWholeShadow_data() {
        QTest::addColumn<QSizeF>("box");
        QTest::addColumn<qreal>("radius");
        QTest::addColumn<int>("kind");
        QTest::newRow("poster, art") << QSizeF(200, 300) << 20.0 << int(BoxShadow::Art);
        QTest::newRow("expanded card, art") << QSizeF(480, 300) << 20.0 << int(BoxShadow::Art);
        QTest::newRow("list row, focus") << QSizeF(300, 72) << 16.0 << int(BoxShadow::Focus);
        // The ends leave no straight part in the height, but 260 - 2 × 30 = 200 remain straight in
        // the width.
        QTest::newRow("pill: radius half the height") << QSizeF(260, 60) << 30.0 << int(BoxShadow::Focus);
        QTest::newRow("dialog, card") << QSizeF(900, 420) << 24.0 << int(BoxShadow::Card);
        QTest::newRow("square corners") << QSizeF(400, 90) << 0.0 << int(BoxShadow::Card);
        QTest::newRow("too small to stretch") << QSizeF(60, 60) << 30.0 << int(BoxShadow::Focus);
    }
    void stretchedShadowIsTheWholeShadow() {
        QFETCH(QSizeF, box);
        QFETCH(qreal, radius);
        QFETCH(int, kind);
        const ShadowStyle s = kind == BoxShadow::Art ? Theme::artShadow()
                              : kind == BoxShadow::Card ? Theme::cardShadow() : Theme::focusShadow();
        const QImage whole = BoxShadow::render(box, radius, s.blur, s.color);
        // The patch holds a smaller image, the full size it stands for, and the column and row to
        // repeat. A negative column or row means that direction is not stretched.
        const BoxShadow::Patch p = BoxShadow::patch(box, radius, s.blur, s.color);
        QCOMPARE(p.size, whole.size());
        QVERIFY(p.image.width() <= whole.width() && p.image.height() <= whole.height());
        // A target pixel shows the patch's pixel before the stretched line,
        // the line itself along the stretch, and the same distance from the
        // end after it.
        const auto from = [](int at, int size, int stretch, int texels) {
            if (stretch < 0) return at;
            // The tail is the number of patch pixels after the repeated one. With 101 texels,
            // stretch 50 and size 300 it is 50: positions 0 to 49 map to themselves, 50 to 249 to
            // pixel 50, and 250 to 299 to pixels 51 to 100.
            const int tail = texels - stretch - 1;
            return at < stretch ? at : at >= size - tail ? at - (size - texels) : stretch;
        };
        int worst = 0;
        for (int y = 0; y < whole.height(); ++y)
            for (int x = 0; x < whole.width(); ++x) {
                const QRgb src = p.image.pixel(from(x, p.size.width(), p.column, p.image.width()),
                                               from(y, p.size.height(), p.row, p.image.height()));
                worst = qMax(worst, qAbs(qAlpha(src) - qAlpha(whole.pixel(x, y))));
            }
        QVERIFY2(worst <= 1, qPrintable(QString::number(worst)));
        // Without this check a patch as large as the whole shadow would pass the comparison. The
        // 60 × 60 box is exempt, as it has no straight edge to repeat.
        if (box.width() >= 200) QVERIFY(p.column > 0 && p.image.width() < whole.width());
    }

    void brandPicture() {
        QImage logo(300, 100, QImage::Format_ARGB32);
        logo.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(logo.save(&buffer, "PNG"));

        const QImage decoded = BrandMark::decode(png, 104);
        // The second argument is the wanted height, and the width keeps the aspect: 300 × 104 /
        // 100 = 312.
        QCOMPARE(decoded.size(), QSize(312, 104));
        // Cut-off data gives a null image, not a partly decoded one. Foreign data, empty data and
        // a height of 0 end the same way.
        QVERIFY(BrandMark::decode(png.left(png.size() / 3), 104).isNull());
        QVERIFY(BrandMark::decode("not an image", 104).isNull());
        QVERIFY(BrandMark::decode({}, 104).isNull());
        QVERIFY(BrandMark::decode(png, 0).isNull());
    }

    void clockTicksEvery15s_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("pt") << "pt" << "10:59" << "11:00";
        QTest::newRow("en") << "en" << "10:59 AM" << "11:00 AM";
    }
    void clockTicksEvery15s() {
        QFETCH(QString, lang);
        QFETCH(QString, before);
        QFETCH(QString, after);
        Strings::setLang(lang);
        // The fake clock must be in place before ClockText is built, since the text and the timer
        // start there. The first tick is then due at 11:00:05.
        FakeClockGuard guard(localMs(10, 59, 50));
        ClockText clock;
        QSignalSpy changed(&clock, &ClockText::textChanged);
        QCOMPARE(clock.text(), before);
        guard.clock.advance(14999); // the minute turned at :60, the clock has not looked yet
        QCOMPARE(clock.text(), before);
        QCOMPARE(changed.count(), 0);
        guard.clock.advance(1);
        QCOMPARE(clock.text(), after);
        QCOMPARE(changed.count(), 1);
        guard.clock.advance(15000); // same minute: no change notice
        QCOMPARE(changed.count(), 1);
    }

    void clockFollowsTheLanguage() {
        FakeClockGuard guard(localMs(13, 5, 0));
        ClockText clock;
        QCOMPARE(clock.text(), QString("13:05"));
        // The text changes without the clock being advanced, so the new language does not wait for
        // the next tick.
        Strings::setLang("en");
        QCOMPARE(clock.text(), QString("1:05 PM"));
    }

    void clockStopsWithItsView() {
        FakeClockGuard guard(localMs(10, 0, 0));
        // The timers are counted relative to this number, so others already pending do not disturb
        // the test.
        const int before = guard.clock.pendingTimers();
        {
            ClockText clock;
            QCOMPARE(guard.clock.pendingTimers(), before + 1);
        }
        // Destroying the ClockText must also remove its timer, or the clock would keep a timer for
        // an object that is gone.
        QCOMPARE(guard.clock.pendingTimers(), before);
    }
};

// Fonts need a GUI application object, which this macro creates before the tests run; the guiless
// variant would not.
QTEST_MAIN(TestUiKitArt)
#include "test_ui_kit_art.moc"
