// Subtitle lines painted the way the desktop view draws them: white text over
// two soft dark shadows, one lowered by 2 px with a blur of 6.

#include "player/view/subtitle_layer.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

namespace {
constexpr QRgb kGround = 0xFF808080;

struct Painted {
    QImage image;
    int glyphBottom = -1;  // the lowest row holding white text
    QList<int> glyphColumns;  // columns with white text on that row
};

Painted paintLines(const QStringList &lines) {
    SubtitleLayer layer;
    layer.setSize(QSizeF(640, 200));
    layer.setPixelSize(36);
    layer.setPadding(QMarginsF(0, 0, 0, 80));
    layer.setLines(lines);
    Painted out;
    out.image = QImage(640, 200, QImage::Format_ARGB32_Premultiplied);
    out.image.fill(kGround);
    {
        QPainter p(&out.image);
        layer.paint(&p);
    }
    const auto white = [](QRgb c) { return qRed(c) > 240 && qGreen(c) > 240 && qBlue(c) > 240; };
    for (int y = out.image.height() - 1; y >= 0 && out.glyphBottom < 0; --y)
        for (int x = 0; x < out.image.width(); ++x)
            if (white(out.image.pixel(x, y))) {
                out.glyphBottom = y;
                out.glyphColumns << x;
            }
    return out;
}
} // namespace

class TestSubtitleLayer : public QObject {
    Q_OBJECT
private slots:
    void shadowIsBlurredBelowTheText() {
        const Painted p = paintLines({"HHHH"});
        QVERIFY(p.glyphBottom > 0);
        QVERIFY(!p.glyphColumns.isEmpty());
        const int x = p.glyphColumns[p.glyphColumns.size() / 2];
        // Well below the glyphs, past any hard copy of them, the blur still darkens.
        const int below = qGray(p.image.pixel(x, p.glyphBottom + 6));
        QVERIFY2(below < qGray(kGround) - 8, qPrintable(QString::number(below)));
        // Right under the text the shadow is dark.
        QVERIFY(qGray(p.image.pixel(x, p.glyphBottom + 2)) < qGray(kGround) - 40);
        // Far from any text the ground is untouched.
        QCOMPARE(p.image.pixel(2, 2), kGround);
        QCOMPARE(p.image.pixel(x, p.glyphBottom + 40), kGround);
    }

    void blankLinesAreLeftOut() {
        SubtitleLayer layer;
        layer.setLines({"  ", "one", "", " two "});
        QCOMPARE(layer.text(), QStringLiteral("one\ntwo"));
    }
};

QTEST_MAIN(TestSubtitleLayer)
#include "test_subtitle_layer.moc"
