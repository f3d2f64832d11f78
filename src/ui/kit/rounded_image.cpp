/*
 * Draws another item's texture as a rounded shape, cropped to fill the box or fitted inside it.
 * Property and size changes ask for an update; updatePaintNode then takes the source's texture
 * provider, has place work out the layout and fills the node's triangles. Before a frame is drawn,
 * preprocess compares the provider's texture with the one the geometry was built for and empties
 * the shape if they differ. Whether the last picture was opaque is reported back through
 * noteOpaque.
 */
#include "ui/kit/rounded_image.h"

#include <QImage>
#include <QQuickWindow>
#include <QSGGeometryNode>
#include <QSGTextureMaterial>
#include <QSGTextureProvider>

#include <cmath>
#include <memory>

namespace {

// The source Image replaces and frees its texture during its own sync, which
// can come after ours in the same frame: a texture kept from our last sync
// may be gone by the time the frame is drawn. So the texture is read from the
// provider again on the render thread just before each frame is drawn, and a
// blank one stands in while the provider has none.
class RoundedImageNode : public QSGGeometryNode {
public:
    explicit RoundedImageNode(QQuickWindow *window) {
        auto *geometry = new QSGGeometry(QSGGeometry::defaultAttributes_TexturedPoint2D(), 0);
        geometry->setDrawingMode(QSGGeometry::DrawTriangles);
        setGeometry(geometry);
        setFlag(QSGNode::OwnsGeometry);
        setMaterial(&m_material);
        setFlag(QSGNode::UsePreprocess);
        QImage blank(1, 1, QImage::Format_ARGB32_Premultiplied);
        blank.fill(Qt::transparent);
        m_blank.reset(window->createTextureFromImage(blank));
        m_material.setTexture(m_blank.get());
        m_material.setFiltering(QSGTexture::Linear);
        m_material.setHorizontalWrapMode(QSGTexture::ClampToEdge);
        m_material.setVerticalWrapMode(QSGTexture::ClampToEdge);
    }

    // Called at sync, with the texture the geometry below is laid out for.
    void setSource(QSGTextureProvider *provider, QSGTexture *texture) {
        m_provider = provider;
        m_builtFor = texture;
        m_material.setTexture(texture);
    }

    void preprocess() override {
        QSGTexture *now = m_provider ? m_provider->texture() : nullptr;
        // The pointers are compared without being followed, since the texture in m_builtFor may
        // already be freed.
        if (now == m_builtFor) return;
        // Drawn with nothing until the next sync lays the new picture out.
        m_material.setTexture(now ? now : m_blank.get());
        m_builtFor = now;
        // The vertices hold coordinates worked out for the old texture's size and sub-rectangle,
        // so they are dropped rather than drawn with the new one.
        if (geometry()->vertexCount() > 0) {
            geometry()->allocate(0);
            markDirty(QSGNode::DirtyGeometry);
        }
        markDirty(QSGNode::DirtyMaterial);
    }

private:
    QSGTextureMaterial m_material;
    std::unique_ptr<QSGTexture> m_blank;
    QPointer<QSGTextureProvider> m_provider;
    QSGTexture *m_builtFor = nullptr;
};

} // namespace

RoundedImage::RoundedImage(QQuickItem *parent) : QQuickItem(parent) {
    setFlag(ItemHasContents, true);
}

void RoundedImage::setSource(QQuickItem *source) {
    if (source == m_source) return;
    if (m_source) disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (source) {
        // The picture's size follows the decoded image.
        connect(source, &QQuickItem::implicitWidthChanged, this, &QQuickItem::update);
        connect(source, &QQuickItem::implicitHeightChanged, this, &QQuickItem::update);
    }
    m_provider = nullptr;
    update();
    emit sourceChanged();
}

void RoundedImage::setRadius(qreal radius) {
    if (qFuzzyCompare(radius, m_radius)) return;
    m_radius = radius;
    update();
    emit radiusChanged();
}

void RoundedImage::setCover(bool cover) {
    if (cover == m_cover) return;
    m_cover = cover;
    update();
    emit coverChanged();
}

void RoundedImage::setAlignment(int alignment) {
    if (alignment == m_alignment) return;
    m_alignment = alignment;
    update();
    emit alignmentChanged();
}

// Called during the sync, so the change is queued to the item's thread, where the property and its
// signal belong. m_drawnOpaque holds what was last queued and m_opaque what was last announced, so
// frames with the same result queue nothing.
void RoundedImage::noteOpaque(bool opaque) {
    if (opaque == m_drawnOpaque) return;
    m_drawnOpaque = opaque;
    QMetaObject::invokeMethod(this, [this, opaque] {
        if (opaque == m_opaque) return;
        m_opaque = opaque;
        emit opaqueChanged();
    }, Qt::QueuedConnection);
}

void RoundedImage::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    update();
}

// Cover scales by the larger ratio and crops the texture; fit takes the smaller and shrinks the
// target. For a 200 by 100 box and a 100 by 100 picture, centred, cover scales by 2 and shows the
// part from 0.25 to 0.75 of the height, while fit scales by 1 and draws 100 by 100 at x 50. An
// empty box or picture gives the whole box and the whole texture.
RoundedImage::Placement RoundedImage::place(QSizeF box, QSizeF picture, bool cover, Qt::Alignment alignment) {
    Placement p{QRectF(QPointF(0, 0), box), QRectF(0, 0, 1, 1)};
    if (box.isEmpty() || picture.isEmpty()) return p;
    const qreal sx = box.width() / picture.width(), sy = box.height() / picture.height();
    const qreal s = cover ? qMax(sx, sy) : qMin(sx, sy);
    const QSizeF shown(picture.width() * s, picture.height() * s);
    // 0 at the start, 0.5 centred, 1 at the end.
    const qreal ax = alignment & Qt::AlignLeft ? 0 : alignment & Qt::AlignRight ? 1 : 0.5;
    const qreal ay = alignment & Qt::AlignTop ? 0 : alignment & Qt::AlignBottom ? 1 : 0.5;
    if (cover) {
        const qreal pw = box.width() / shown.width(), ph = box.height() / shown.height();
        p.part = QRectF((1 - pw) * ax, (1 - ph) * ay, pw, ph);
    } else {
        p.target = QRectF((box.width() - shown.width()) * ax, (box.height() - shown.height()) * ay,
                          shown.width(), shown.height());
    }
    return p;
}

QSGNode *RoundedImage::updatePaintNode(QSGNode *old, UpdatePaintNodeData *) {
    auto *node = old;
    if (!m_source || !m_source->isTextureProvider()) {
        noteOpaque(false);
        delete node;
        return nullptr;
    }
    if (!m_provider) {
        // A texture provider has to be fetched on the render thread, so it is taken here rather
        // than in setSource.
        m_provider = m_source->textureProvider();
        // The signal comes from the render thread, so it is queued to reach update on the item's
        // own thread.
        if (m_provider)
            connect(m_provider, &QSGTextureProvider::textureChanged, this, &QQuickItem::update, Qt::QueuedConnection);
    }
    QSGTexture *texture = m_provider ? m_provider->texture() : nullptr;
    if (!texture || texture->textureSize().isEmpty() || width() <= 0 || height() <= 0) {
        noteOpaque(false);
        delete node;
        return nullptr;
    }
    // A fitted picture can leave part of the box bare, so only cover counts as opaque.
    noteOpaque(m_cover && !texture->hasAlphaChannel());

    auto *own = static_cast<RoundedImageNode *>(node);
    if (!own) node = own = new RoundedImageNode(window());
    own->setSource(m_provider, texture);

    const Placement p = place(size(), texture->textureSize(), m_cover, Qt::Alignment(m_alignment));
    const QRectF t = p.target;
    const QRectF sub = texture->normalizedTextureSubRect();
    // The radius is held to half the shorter side: 50 on a 100 by 40 target becomes 20, which
    // gives round ends.
    const qreal r = qBound<qreal>(0, m_radius, qMin(t.width(), t.height()) / 2);

    // The outline: four corner arcs, clockwise from the top left.
    constexpr int kSteps = 10;
    QList<QPointF> outline;
    const QPointF centres[4] = {{t.left() + r, t.top() + r}, {t.right() - r, t.top() + r},
                                {t.right() - r, t.bottom() - r}, {t.left() + r, t.bottom() - r}};
    for (int c = 0; c < 4; ++c) {
        // With y pointing down, the angle pi is the left side and growing angles turn clockwise.
        // Each arc has 11 points, so the outline has 44.
        const qreal start = M_PI + c * M_PI / 2;
        for (int i = 0; i <= kSteps; ++i) {
            const qreal a = start + (M_PI / 2) * i / kSteps;
            outline.append(centres[c] + QPointF(std::cos(a) * r, std::sin(a) * r));
        }
    }
    auto texAt = [&](QPointF pt) {
        // The point's position in the target is mapped into the visible part, then into the
        // texture's sub-rectangle, which is smaller than 0 to 1 when the texture sits in an atlas.
        const qreal u = p.part.left() + (pt.x() - t.left()) / t.width() * p.part.width();
        const qreal v = p.part.top() + (pt.y() - t.top()) / t.height() * p.part.height();
        return QPointF(sub.left() + u * sub.width(), sub.top() + v * sub.height());
    };

    QSGGeometry *g = own->geometry();
    const int n = int(outline.size());
    // Each outline point makes one triangle with the centre and the next point, so 44 points need
    // 132 vertices; the modulo below closes the shape.
    g->allocate(n * 3);
    auto *v = g->vertexDataAsTexturedPoint2D();
    const QPointF mid = t.center();
    for (int i = 0; i < n; ++i) {
        const QPointF pts[3] = {mid, outline[i], outline[(i + 1) % n]};
        for (const QPointF &pt : pts) {
            const QPointF tc = texAt(pt);
            (v++)->set(float(pt.x()), float(pt.y()), float(tc.x()), float(tc.y()));
        }
    }
    own->markDirty(QSGNode::DirtyGeometry | QSGNode::DirtyMaterial);
    return node;
}
