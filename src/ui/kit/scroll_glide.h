#pragma once
// Scrolling that follows the focus: the two reveal rules as plain arithmetic
// on one axis, and the glide that animates a scroll position on the clock.

#include <QByteArray>
#include <QObject>

#include <optional>

// One axis of a scrollable list. Offsets are the list's scroll positions:
// `leading` is the offset at which the tile's leading edge meets the start of
// the viewport, `trailing` the one at which its trailing edge meets the end.
struct RevealAxis {
    qreal offset = 0;
    qreal leading = 0;
    qreal trailing = 0;
    qreal min = 0;
    qreal max = 0;
};

namespace reveal {
// Reveal only a tile that is not wholly visible (half a pixel of slack),
// placing it at `alignment` (0 start, 0.5 centre, 1 end).
std::optional<qreal> ifHidden(const RevealAxis &a, qreal alignment);
// Keep `margin` clear: with alignLeading the leading edge always goes to
// `margin` from the start; otherwise scroll only as far as needed.
std::optional<qreal> withMargin(const RevealAxis &a, qreal margin, bool alignLeading);
} // namespace reveal

class ScrollGlide {
public:
    static constexpr int kRevealMs = 160;
    // Animates `property` of `target` to `to` over `ms` with an ease-out cubic
    // curve; 0 ms jumps. A new glide on the same property replaces the old one.
    static void glide(QObject *target, const QByteArray &property, qreal to, int ms);
    static bool gliding(QObject *target, const QByteArray &property);
    static qreal easeOutCubic(qreal t);
};
