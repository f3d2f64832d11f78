/*
 * Each shadow is a picture made on the CPU: a rounded box is drawn as an alpha mask, blurred in a
 * float plane, then tinted with the shadow colour. The finished image goes into a cache shared by
 * all BoxShadow items, so boxes of the same rounded size, radius, blur and colour are blurred once
 * while the entry stays there. A change of kind, radius or size runs relayout, which fetches the
 * image and hands it to a child item that only draws it. The child is placed up and left by the
 * padding, so that the box inside the image falls on the item itself.
 */
#include "ui/kit/box_shadow.h"

#include "ui/kit/theme.h"

#include <QCache>
#include <QPainter>
#include <QPainterPath>
#include <QQuickPaintedItem>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
struct Spec {
    QColor color;
    QPointF offset;
    qreal blur;
};

Spec specOf(BoxShadow::Kind kind) {
    const ShadowStyle s = kind == BoxShadow::Card  ? Theme::cardShadow()
                            : kind == BoxShadow::Art ? Theme::artShadow()
                                                     : Theme::focusShadow();
    return {s.color, s.offset, s.blur};
}

// One box blur of radius r along rows or columns, zero outside the plane, by
// a running sum: its cost does not grow with the radius.
void boxPass(std::vector<float> &plane, std::vector<float> &line, int w, int h, int r, bool rows) {
    // `step` is the distance between neighbours in the plane: 1 along a row, a whole row width
    // along a column. One loop thus serves both directions.
    const int n = rows ? w : h, lines = rows ? h : w;
    const std::size_t step = rows ? 1 : std::size_t(w);
    const float scale = 1.f / float(2 * r + 1);
    line.resize(std::size_t(n));
    for (int l = 0; l < lines; ++l) {
        float *p = plane.data() + (rows ? std::size_t(l) * w : std::size_t(l));
        // The sums need the unblurred values, yet results overwrite the plane in place, so each
        // line is copied out first.
        for (int i = 0; i < n; ++i) line[std::size_t(i)] = p[i * step];
        double sum = 0;
        for (int i = 0; i < std::min(r, n); ++i) sum += line[std::size_t(i)];
        for (int i = 0; i < n; ++i) {
            if (i + r < n) sum += line[std::size_t(i + r)];
            if (i - r - 1 >= 0) sum -= line[std::size_t(i - r - 1)];
            p[i * step] = float(sum) * scale;
        }
    }
}

// A Gaussian of deviation `sigma` as three box blurs along each axis, as
// browsers draw box shadows: the sizes whose sum of variances is closest.
void gaussian(std::vector<float> &plane, int w, int h, qreal sigma) {
    constexpr int kPasses = 3;
    // Box widths must be odd to have a centre pixel, so the passes mix the odd width at or below
    // the ideal with the next odd one. For sigma 10 the ideal is about 20.02, `lower` drops from
    // 20 to 19, and m is 1.5, rounded to 2: widths 19, 19 and 21, radii 9, 9 and 10.
    const qreal ideal = std::sqrt(12 * sigma * sigma / kPasses + 1);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0) --lower;
    const qreal m = (12 * sigma * sigma - kPasses * lower * lower - 4 * kPasses * lower - 3 * kPasses) / (-4 * lower - 4);
    const int smaller = int(std::lround(m));
    std::vector<float> line;
    for (int pass = 0; pass < kPasses; ++pass) {
        const int size = pass < smaller ? lower : lower + 2;
        const int r = std::max(0, (size - 1) / 2);
        // A box one pixel wide changes nothing.
        if (r == 0) continue;
        boxPass(plane, line, w, h, r, true);
        boxPass(plane, line, w, h, r, false);
    }
}

// Holds every input of the picture. The offset is left out because it only moves the item;
// anything new that alters the pixels has to join the key.
QString keyOf(QSize box, qreal r, qreal blur, QColor color) {
    return QStringLiteral("%1x%2:%3:%4:%5")
        .arg(box.width()).arg(box.height()).arg(r).arg(blur).arg(color.rgba(), 0, 16);
}

// Paints one shadow image; placed so that it spills around the box.
class ShadowPainter : public QQuickPaintedItem {
public:
    using QQuickPaintedItem::QQuickPaintedItem;
    void setImage(const QImage &image) {
        m_image = image;
        update();
    }
    void paint(QPainter *painter) override {
        if (!m_image.isNull()) painter->drawImage(QPointF(0, 0), m_image);
    }

private:
    QImage m_image;
};

QCache<QString, QImage> &cache() {
    // QCache owns its images and drops the least recently used ones once the total cost passes the
    // limit.
    static QCache<QString, QImage> c(24 * 1024 * 1024); // cost in bytes
    return c;
}
} // namespace

// The child is owned by this item, and its negative z puts it behind whatever else the item
// contains. No image is made yet: the first real size brings one through geometryChange.
BoxShadow::BoxShadow(QQuickItem *parent) : QQuickItem(parent), m_painter(new ShadowPainter(this)) {
    m_painter->setZ(-1);
}

void BoxShadow::setKind(Kind kind) {
    if (kind == m_kind) return;
    m_kind = kind;
    relayout();
    emit kindChanged();
}

void BoxShadow::setRadius(qreal radius) {
    if (qFuzzyCompare(radius, m_radius)) return;
    m_radius = radius;
    relayout();
    emit radiusChanged();
}

// The blur spreads about three deviations, which is 1.5 times the blur radius; one more pixel
// leaves room for the antialiased edge. A blur of 20 gives 31, more than the 28 pixels its three
// boxes reach (9 + 9 + 10).
int BoxShadow::padFor(qreal blur) { return int(std::ceil(blur * 1.5)) + 1; }

QImage BoxShadow::render(QSizeF box, qreal r, qreal blur, QColor color) {
    // Whole pixels keep the edges sharp and let sizes that differ by a fraction share a cache
    // entry. An empty box gives a null image.
    const QSize size(qRound(box.width()), qRound(box.height()));
    if (size.isEmpty()) return {};
    const QString key = keyOf(size, r, blur, color);
    if (const QImage *hit = cache().object(key)) return *hit;

    const int pad = padFor(blur);
    const int w = size.width() + 2 * pad, h = size.height() + 2 * pad;
    QImage mask(w, h, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // Only the alpha of the brush counts in an Alpha8 image: opaque black writes full
        // coverage.
        p.setBrush(Qt::black);
        p.drawRoundedRect(QRectF(pad, pad, size.width(), size.height()), r, r);
    }
    std::vector<float> plane(size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        // Read line by line because QImage pads its rows to four bytes, while the plane has no
        // gaps.
        const uchar *line = mask.constScanLine(y);
        for (int x = 0; x < w; ++x) plane[size_t(y) * w + x] = line[x] / 255.f;
    }
    const qreal sigma = blur / 2;
    if (sigma > 0.1) gaussian(plane, w, h, sigma);
    QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
    const float a = float(color.alphaF());
    for (int y = 0; y < h; ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // The bound catches rounding drift from the running sums. Half coverage with a colour
            // alpha of 0.4 gives 0.5 × 0.4 × 255 = 51.
            const int alpha = int(std::lround(qBound(0.f, plane[size_t(y) * w + x], 1.f) * a * 255));
            line[x] = qPremultiply(qRgba(color.red(), color.green(), color.blue(), alpha));
        }
    }
    // The cache takes the new copy and may delete it at once if it costs too much, so the caller
    // gets `out`; both share the same pixels.
    cache().insert(key, new QImage(out), int(qMin<qsizetype>(out.sizeInBytes(), INT_MAX)));
    return out;
}

void BoxShadow::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // A mere move needs no new image, since the child moves along with its parent.
    if (newGeometry.size() != oldGeometry.size()) relayout();
}

void BoxShadow::relayout() {
    const Spec s = specOf(m_kind);
    const int pad = padFor(s.blur);
    const QImage image = render(size(), m_radius, s.blur, s.color);
    // With an offset of (0, 8) and a pad of 31 the image starts at (-31, -23). Its size must be
    // the image's, as the painted item has no surface outside its bounds.
    m_painter->setPosition(QPointF(s.offset.x() - pad, s.offset.y() - pad));
    m_painter->setSize(image.size());
    static_cast<ShadowPainter *>(m_painter)->setImage(image);
}
