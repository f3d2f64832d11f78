/*
 * Paints subtitle lines upwards from the bottom of the padded area, each with its shadows beneath
 * it. The setters only store a changed value and request a repaint; paint() does all the drawing.
 * A shadow is made by rendering the glyphs into an alpha mask, blurring that mask and using it to
 * cut out a block of shadow colour.
 */
#include "player/view/subtitle_layer.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <vector>

SubtitleLayer::SubtitleLayer(QQuickItem *parent) : QQuickPaintedItem(parent) {}

void SubtitleLayer::setLines(const QStringList &lines) {
    // Lines are trimmed and blank ones dropped, so " Hi ", "" and "there" become "Hi\nthere".
    // paint() splits the text again at the newlines, so a newline inside an entry also starts a
    // new line.
    QStringList shown;
    for (const QString &l : lines)
        if (!l.trimmed().isEmpty()) shown << l.trimmed();
    const QString text = shown.join(QLatin1Char('\n'));
    if (text == m_text) return;
    m_text = text;
    update();
}

void SubtitleLayer::setPadding(const QMarginsF &padding) {
    if (padding == m_padding) return;
    m_padding = padding;
    update();
}

void SubtitleLayer::setPixelSize(int size) {
    if (size == m_pixelSize) return;
    m_pixelSize = size;
    update();
}

namespace {
// The subtitle shadows of the desktop view: both 0xE6000000, one lowered by
// 2 px and blurred 6, one in place and blurred 2.
struct Shadow {
    QPointF offset;
    qreal blur;
};
constexpr QRgb kShadowColor = 0xE6000000;
constexpr Shadow kShadows[] = {{QPointF(0, 2), 6}, {QPointF(0, 0), 2}};

// A blur "radius" as the design gives it, as a Gaussian's standard deviation.
qreal sigmaOf(qreal blur) { return blur > 0 ? blur * 0.57735 + 0.5 : 0; }

// Three box blurs over the alpha channel approximate the Gaussian.
void blurAlpha(QImage &mask, qreal sigma) {
    if (sigma <= 0) return;
    // The box reaches r pixels to each side. At a device pixel ratio of 1, blur 6 gives sigma 3.96
    // and r 4, a window of 9; blur 2 gives sigma 1.65 and r 1, a window of 3.
    const int r = qMax(1, qRound(sigma * 0.9));
    const int w = mask.width(), h = mask.height();
    std::vector<int> line(size_t(qMax(w, h)));
    const auto pass = [&](bool horizontal) {
        const int n = horizontal ? w : h, m = horizontal ? h : w;
        for (int j = 0; j < m; ++j) {
            const auto at = [&](int i) -> uchar & {
                return horizontal ? mask.scanLine(j)[i] : mask.scanLine(i)[j];
            };
            // The results overwrite the mask in place, so the sums must read from this copy of the
            // row or column.
            for (int i = 0; i < n; ++i) line[size_t(i)] = at(i);
            int sum = 0;
            // Sum of the window around pixel 0. Pixels outside the mask count as 0 while the
            // divisor stays the same, so the blur fades towards the borders.
            for (int i = -r; i <= r; ++i) sum += (i >= 0 && i < n) ? line[size_t(i)] : 0;
            for (int i = 0; i < n; ++i) {
                at(i) = uchar(sum / (2 * r + 1));
                // Sliding the sum keeps the cost per pixel independent of r. With r 4 at pixel 10,
                // pixel 6 leaves and pixel 15 enters, which gives the window 7 to 15 for pixel 11.
                const int out = i - r, in = i + r + 1;
                if (out >= 0) sum -= line[size_t(out)];
                if (in < n) sum += line[size_t(in)];
            }
        }
    };
    for (int k = 0; k < 3; ++k) {
        pass(true);
        pass(false);
    }
}

// The line's glyphs as a blurred shadow of `color`, drawn at `offset`.
void drawShadow(QPainter *painter, const QRectF &box, const QString &line, const QFont &font, QColor color,
                const Shadow &shadow) {
    const qreal sigma = sigmaOf(shadow.blur);
    // Border in mask pixels that gives the blur room to spread: 13 for blur 6 and 6 for blur 2.
    const int margin = int(std::ceil(sigma * 3)) + 1;
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QSize size((box.size() * dpr).toSize() + QSize(2 * margin, 2 * margin));
    // Padding wider than the item can make the box width negative, and then there is no mask to
    // draw.
    if (size.isEmpty()) return;
    QImage mask(size, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::TextAntialiasing);
        // Translating before scaling keeps the margin in device pixels, while the font and box
        // stay in logical units.
        p.translate(margin, margin);
        p.scale(dpr, dpr);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(QRectF(QPointF(0, 0), box.size()), Qt::AlignHCenter | Qt::AlignVCenter, line);
    }
    blurAlpha(mask, sigma * dpr);
    QImage tinted(size, QImage::Format_ARGB32_Premultiplied);
    tinted.fill(color);
    {
        QPainter p(&tinted);
        // DestinationIn keeps the fill colour only in proportion to the mask's alpha, which leaves
        // a tinted, blurred copy of the glyphs.
        p.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        p.drawImage(0, 0, mask);
    }
    tinted.setDevicePixelRatio(dpr);
    // The image is larger than the box by the margin, so it starts that much further up and left,
    // converted to logical units, to bring the glyphs back over the box.
    painter->drawImage(box.topLeft() + shadow.offset - QPointF(margin / dpr, margin / dpr), tinted);
}
} // namespace

void SubtitleLayer::paint(QPainter *painter) {
    if (m_text.isEmpty()) return;
    QFont font(QStringLiteral("Bricolage"));
    font.setPixelSize(m_pixelSize);
    font.setWeight(QFont::Bold);
    painter->setFont(font);
    const QRectF area = boundingRect().marginsRemoved(m_padding);
    const QStringList lines = m_text.split(QLatin1Char('\n'));
    const qreal lineHeight = m_pixelSize * 1.35;
    // The block is anchored at the bottom: at pixel size 36 a line is 48.6 high, so two lines
    // start 97.2 above the lower edge and the last one ends on it.
    qreal y = area.bottom() - lineHeight * lines.size();
    painter->setRenderHint(QPainter::TextAntialiasing);
    for (const QString &line : lines) {
        const QRectF box(area.left(), y, area.width(), lineHeight);
        for (const Shadow &shadow : kShadows)
            drawShadow(painter, box, line, font, QColor::fromRgba(kShadowColor), shadow);
        painter->setPen(Qt::white);
        // No word wrap is requested, so a long line is not broken to fit the box.
        painter->drawText(box, Qt::AlignHCenter | Qt::AlignVCenter, line);
        y += lineHeight;
    }
}
