/*
 * Paints a text around a circle, grapheme by grapheme. paint() builds the ring string, measures
 * its pieces through a glyph cache shared by all instances, lets orbitLayout() choose turns and
 * extra spacing, then draws each piece rotated to the tangent. The setters just store a changed
 * value and schedule a repaint.
 */
#include "ui/shell/orbit_text.h"

#include "ui/kit/theme.h"
#include "ui/shell/hero_text.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QStaticText>
#include <QTextBoundaryFinder>

#include <cmath>

namespace {
struct Glyph {
    QStaticText text;
    QSizeF size;
};
// Shared by every lens; emptied when it grows past its bound.
QHash<QPair<QString, int>, Glyph> &cache() {
    static QHash<QPair<QString, int>, Glyph> c;
    return c;
}

// Letter spacing grows with the font: 6 at size 19, 3 at size 9.5.
QFont ringFont(qreal f) {
    QFont font = Theme::monoFont(f, {{"w", 500}});
    font.setLetterSpacing(QFont::AbsoluteSpacing, f * 6.0 / 19.0);
    return font;
}

// The returned reference holds until the next call, which may clear or rehash the cache. Sizes are
// keyed in hundredths, so 19.0 becomes 1900.
const Glyph &glyphFor(const QString &ch, qreal f, const QFont &font) {
    auto &c = cache();
    const QPair<QString, int> key{ch, int(std::lround(f * 100))};
    // Checked before the lookup, so the cache can reach 601 entries, and the next call empties it
    // even for a glyph it holds.
    if (c.size() > OrbitText::kCacheBound) c.clear();
    auto it = c.find(key);
    if (it == c.end()) {
        Glyph g;
        g.text = QStaticText(ch);
        g.text.setTextFormat(Qt::PlainText);
        g.text.prepare(QTransform(), font);
        QFontMetricsF m(font);
        g.size = QSizeF(m.horizontalAdvance(ch), m.height());
        it = c.insert(key, g);
    }
    return *it;
}
} // namespace

OrbitText::OrbitText(QQuickItem *parent) : QQuickPaintedItem(parent) { setAntialiasing(true); }

void OrbitText::setText(const QString &text) {
    if (m_text == text) return;
    m_text = text;
    update();
    emit textChanged();
}

void OrbitText::setSize(qreal size) {
    if (qFuzzyCompare(m_size, size)) return;
    m_size = size;
    update();
    emit sizeChanged();
}

QString OrbitText::ringString(const QString &text) {
    return text.toUpper() + QStringLiteral("  \u2726  ");
}

int OrbitText::cachedGlyphs() { return int(cache().size()); }

void OrbitText::paint(QPainter *painter) {
    if (m_size <= 0) return;
    const qreal f = 19.0 / 680.0 * m_size;
    const QFont font = ringFont(f);
    const QString s = ringString(m_text);
    QList<Glyph> glyphs; // copies: a lookup may empty the cache
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
    qsizetype start = 0;
    // Grapheme boundaries keep a letter and its combining marks together; the finder returns -1
    // past the end.
    for (qsizetype end = finder.toNextBoundary(); end > 0; end = finder.toNextBoundary()) {
        glyphs << glyphFor(s.mid(start, end - start), f, font);
        start = end;
    }
    qreal total = 0;
    for (const Glyph &g : glyphs) total += g.size.width();
    const OrbitLayout l = orbitLayout(m_size, total, int(glyphs.size()));
    if (l.turns <= 0) return;
    QColor ink = Theme::accent();
    ink.setAlphaF(0.85);
    painter->setPen(ink);
    painter->setFont(font);
    const qreal cx = width() / 2, cy = height() / 2;
    // Arc length covered so far; it runs on across turns, so each copy starts where the last one
    // ended.
    qreal a = 0;
    for (int n = 0; n < l.turns; ++n) {
        for (const Glyph &g : glyphs) {
            const qreal adv = g.size.width() + l.extra;
            // Arc length to the glyph's middle over the radius is the angle, and minus pi starts
            // it at the left. With radius 100 and advances of 20, the first two angles are 0.1 -
            // pi and 0.3 - pi. Since y points down, growing angles run clockwise.
            const qreal phi = (adv / 2 + a) / l.radius - M_PI;
            painter->save();
            painter->translate(cx + l.radius * std::cos(phi), cy + l.radius * std::sin(phi));
            painter->rotate((phi + M_PI / 2) * 180.0 / M_PI);
            painter->drawStaticText(QPointF(-g.size.width() / 2, -g.size.height() / 2), g.text);
            painter->restore();
            a += adv;
        }
    }
}
