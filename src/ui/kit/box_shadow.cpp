#include "ui/kit/box_shadow.h"

#include "ui/kit/theme.h"

#include <QCache>
#include <QPainter>
#include <QPainterPath>
#include <QHash>
#include <QMutex>
#include <QQuickWindow>
#include <QSGGeometryNode>
#include <QSGTextureMaterial>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {
struct Look {
    QColor color;
    QPointF offset;
    qreal blur;
};

Look lookOf(BoxShadow::Kind kind) {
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

// Images are made at sync (render threads of several windows) and by callers
// on the main thread.
QMutex &cacheLock() {
    static QMutex m;
    return m;
}

QCache<QString, QImage> &cache() {
    static QCache<QString, QImage> c(24 * 1024 * 1024); // cost in bytes
    return c;
}

// One texture per window and image, alive while a shadow draws it. Nodes die
// on their window's render thread, which frees the texture there.
using TexturePtr = std::shared_ptr<QSGTexture>;
TexturePtr sharedTexture(QQuickWindow *window, const QString &key, const QImage &image) {
    static QMutex lock;
    static QHash<QPair<quintptr, QString>, std::weak_ptr<QSGTexture>> textures;
    QMutexLocker hold(&lock);
    const QPair<quintptr, QString> at(quintptr(window), key);
    if (TexturePtr t = textures.value(at).lock()) return t;
    for (auto it = textures.begin(); it != textures.end();)
        it = it->expired() ? textures.erase(it) : std::next(it);
    TexturePtr t(window->createTextureFromImage(image));
    if (t) {
        t->setFiltering(QSGTexture::Linear);
        t->setHorizontalWrapMode(QSGTexture::ClampToEdge);
        t->setVerticalWrapMode(QSGTexture::ClampToEdge);
        textures.insert(at, t);
    }
    return t;
}

// One axis of the drawn shadow: up to three spans of pixels and the texels
// each shows; the stretched span shows the middle of one texel throughout.
struct Span {
    qreal from, to, texFrom, texTo;
};
QList<Span> spansOf(int size, int stretch, int texels) {
    if (stretch < 0 || size <= texels) return {{0, qreal(size), 0, qreal(texels)}};
    const int tail = texels - stretch - 1;
    return {{0, qreal(stretch), 0, qreal(stretch)},
            {qreal(stretch), qreal(size - tail), stretch + 0.5, stretch + 0.5},
            {qreal(size - tail), qreal(size), qreal(stretch + 1), qreal(texels)}};
}

class ShadowNode : public QSGGeometryNode {
public:
    ShadowNode() : m_geometry(QSGGeometry::defaultAttributes_TexturedPoint2D(), 0) {
        m_geometry.setDrawingMode(QSGGeometry::DrawTriangles);
        setGeometry(&m_geometry);
        setMaterial(&m_material);
        m_material.setFiltering(QSGTexture::Linear);
        m_material.setHorizontalWrapMode(QSGTexture::ClampToEdge);
        m_material.setVerticalWrapMode(QSGTexture::ClampToEdge);
    }

    void set(const QString &key, const TexturePtr &texture, const BoxShadow::Patch &patch, QPointF at) {
        if (key != m_key || texture != m_texture) {
            m_key = key;
            m_texture = texture;
            m_material.setTexture(texture.get());
            markDirty(QSGNode::DirtyMaterial);
        }
        const QSize texels = patch.image.size();
        const QRectF sub = texture->normalizedTextureSubRect();
        const QList<Span> xs = spansOf(patch.size.width(), patch.column, texels.width());
        const QList<Span> ys = spansOf(patch.size.height(), patch.row, texels.height());
        m_geometry.allocate(int(xs.size() * ys.size()) * 6);
        auto *v = m_geometry.vertexDataAsTexturedPoint2D();
        const auto u = [&](qreal t) { return float(sub.left() + t / texels.width() * sub.width()); };
        const auto w = [&](qreal t) { return float(sub.top() + t / texels.height() * sub.height()); };
        for (const Span &y : ys)
            for (const Span &x : xs) {
                const float x0 = float(at.x() + x.from), x1 = float(at.x() + x.to);
                const float y0 = float(at.y() + y.from), y1 = float(at.y() + y.to);
                (v++)->set(x0, y0, u(x.texFrom), w(y.texFrom));
                (v++)->set(x1, y0, u(x.texTo), w(y.texFrom));
                (v++)->set(x0, y1, u(x.texFrom), w(y.texTo));
                (v++)->set(x1, y0, u(x.texTo), w(y.texFrom));
                (v++)->set(x1, y1, u(x.texTo), w(y.texTo));
                (v++)->set(x0, y1, u(x.texFrom), w(y.texTo));
            }
        markDirty(QSGNode::DirtyGeometry);
    }

private:
    QSGGeometry m_geometry;
    QSGTextureMaterial m_material;
    QString m_key;
    TexturePtr m_texture;
};
} // namespace

BoxShadow::BoxShadow(QQuickItem *parent) : QQuickItem(parent) { setFlag(ItemHasContents, true); }

void BoxShadow::setKind(Kind kind) {
    if (kind == m_kind) return;
    m_kind = kind;
    update();
    emit kindChanged();
}

void BoxShadow::setRadius(qreal radius) {
    if (qFuzzyCompare(radius, m_radius)) return;
    m_radius = radius;
    update();
    emit radiusChanged();
}

// The blur spreads about three deviations, which is 1.5 times the blur radius; one more pixel
// leaves room for the antialiased edge. A blur of 20 gives 31, more than the 28 pixels its three
// boxes reach (9 + 9 + 10).
int BoxShadow::padFor(qreal blur) { return int(std::ceil(blur * 1.5)) + 1; }

QImage BoxShadow::render(QSizeF box, qreal r, qreal blur, QColor color) {
    const QSize size(qRound(box.width()), qRound(box.height()));
    if (size.isEmpty()) return {};
    const QString key = keyOf(size, r, blur, color);
    QMutexLocker hold(&cacheLock());
    if (const QImage *hit = cache().object(key)) return *hit;

    const int pad = padFor(blur);
    const int w = size.width() + 2 * pad, h = size.height() + 2 * pad;
    QImage mask(w, h, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRoundedRect(QRectF(pad, pad, size.width(), size.height()), r, r);
    }
    std::vector<float> plane(size_t(w) * h);
    for (int y = 0; y < h; ++y) {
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
            const int alpha = int(std::lround(qBound(0.f, plane[size_t(y) * w + x], 1.f) * a * 255));
            line[x] = qPremultiply(qRgba(color.red(), color.green(), color.blue(), alpha));
        }
    }
    cache().insert(key, new QImage(out), int(qMin<qsizetype>(out.sizeInBytes(), INT_MAX)));
    return out;
}

BoxShadow::Patch BoxShadow::patch(QSizeF box, qreal r, qreal blur, QColor color) {
    const QSize size(qRound(box.width()), qRound(box.height()));
    if (size.isEmpty()) return {};
    const int pad = padFor(blur);
    // The blur reaches less than `pad` (three box passes of about 3σ in all),
    // so a line of the image further than that from the mask's corners, on
    // both sides, is the same all along the straight edge.
    const int corner = int(std::ceil(qMax<qreal>(0, r))) + 1;
    const int plain = 2 * (pad + corner) + 1;  // the smallest box with one such line
    const QSize made(qMin(size.width(), plain), qMin(size.height(), plain));
    Patch p;
    p.image = render(made, r, blur, color);
    p.size = QSize(size.width() + 2 * pad, size.height() + 2 * pad);
    if (size.width() > plain) p.column = pad + pad + corner;
    if (size.height() > plain) p.row = pad + pad + corner;
    return p;
}

void BoxShadow::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) update();
}

QSGNode *BoxShadow::updatePaintNode(QSGNode *old, UpdatePaintNodeData *) {
    const Look s = lookOf(m_kind);
    const Patch p = patch(size(), m_radius, s.blur, s.color);
    if (p.image.isNull() || !window()) {
        delete old;
        return nullptr;
    }
    const QString key = keyOf(p.image.size(), m_radius, s.blur, s.color);
    const TexturePtr texture = sharedTexture(window(), key, p.image);
    if (!texture) {
        delete old;
        return nullptr;
    }
    auto *node = old ? static_cast<ShadowNode *>(old) : new ShadowNode;
    const int pad = padFor(s.blur);
    node->set(key, texture, p, QPointF(s.offset.x() - pad, s.offset.y() - pad));
    return node;
}
