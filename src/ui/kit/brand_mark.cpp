/*
 * Keeps a decoded copy of the current brand's logo and paints it. Both a brand change and a new
 * decode height go through redecode, which replaces the picture and reports a change only if its
 * presence or proportions differ. Until a height above 0 is set there is no picture.
 */
#include "ui/kit/brand_mark.h"

#include "panel/brand.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>

BrandMark::BrandMark(QQuickItem *parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(&currentBrand(), &CurrentBrand::changed, this, [this] {
        // Decoded before the signal, so that whoever handles brandChanged already sees the new
        // picture.
        redecode();
        emit brandChanged();
    });
}

QString BrandMark::name() const { return currentBrand().name(); }

QColor BrandMark::dotColor() const {
    return currentBrand().hasDot() ? QColor::fromRgba(currentBrand().dot()) : QColor::fromRgba(0xFFFFE000);
}

void BrandMark::setDecodeHeight(int h) {
    if (h == m_decodeHeight) return;
    m_decodeHeight = h;
    redecode();
    emit decodeHeightChanged();
}

qreal BrandMark::pictureAspect() const {
    return m_picture.isNull() ? 0 : qreal(m_picture.width()) / m_picture.height();
}

QImage BrandMark::decode(const QByteArray &bytes, int h) {
    if (bytes.isEmpty() || h <= 0) return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize full = reader.size();
    // When the size is known up front the reader scales while decoding: 400 × 100 at height 50
    // becomes 200 × 50. The width stays at least 1 for very narrow logos. Otherwise the image is
    // scaled after reading, below.
    if (full.isValid() && !full.isEmpty())
        reader.setScaledSize(QSize(qMax(1, qRound(qreal(full.width()) * h / full.height())), h));
    QImage image = reader.read();
    if (image.isNull()) return {};
    if (image.height() != h) image = image.scaledToHeight(h, Qt::SmoothTransformation);
    return image;
}

void BrandMark::redecode() {
    // The old state is taken before the picture is replaced, for the comparison at the end. The
    // repaint is asked for regardless, as a new logo may have the same proportions.
    const bool had = hasPicture();
    const qreal aspect = pictureAspect();
    m_picture = currentBrand().hasLogo() ? decode(currentBrand().logo(), m_decodeHeight) : QImage();
    update();
    if (had != hasPicture() || aspect != pictureAspect()) emit pictureChanged();
}

void BrandMark::paint(QPainter *painter) {
    if (m_picture.isNull()) return;
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // Stretches to the item, so the view must size it by pictureAspect to avoid distortion.
    painter->drawImage(boundingRect(), m_picture);
}
