/*
 * Decides from rectangles alone which candidate an arrow leads to, and keeps a trail of moves so
 * that they can be retraced. Candidates not beyond the starting tile are dropped; the rest are
 * ranked by being in line, then by weighted distance, then by how well their centres line up. The
 * trail holds only connected moves: each starts where the one before it ended, and a break clears
 * it.
 */
#include "ui/kit/focus_pick.h"

#include <limits>

FocusDir opposite(FocusDir d) {
    switch (d) {
    case FocusDir::Left: return FocusDir::Right;
    case FocusDir::Right: return FocusDir::Left;
    case FocusDir::Up: return FocusDir::Down;
    case FocusDir::Down: return FocusDir::Up;
    }
    return d;
}

namespace {
// Differences up to half a unit count as equal, so fractional layout positions do not split a row.
constexpr qreal kTol = 0.5;

bool horizontal(FocusDir d) { return d == FocusDir::Left || d == FocusDir::Right; }

// Distance from `from` to `c` along the direction; negative when not beyond.
qreal ahead(const QRectF &from, const QRectF &c, FocusDir d) {
    switch (d) {
    case FocusDir::Right:
        // Both the centre and the edge must lie further on. From a tile spanning 0 to 100, one
        // spanning 0 to 300 has its centre further right but the same left edge, so Right does not
        // reach it.
        if (c.center().x() <= from.center().x() + kTol || c.left() <= from.left() + kTol) return -1;
        // Overlapping tiles count as distance 0, since a negative value would mean "not beyond".
        return qMax<qreal>(0, c.left() - from.right());
    case FocusDir::Left:
        if (c.center().x() >= from.center().x() - kTol || c.right() >= from.right() - kTol) return -1;
        return qMax<qreal>(0, from.left() - c.right());
    case FocusDir::Down:
        if (c.center().y() <= from.center().y() + kTol || c.top() <= from.top() + kTol) return -1;
        return qMax<qreal>(0, c.top() - from.bottom());
    case FocusDir::Up:
        if (c.center().y() >= from.center().y() - kTol || c.bottom() >= from.bottom() - kTol) return -1;
        return qMax<qreal>(0, from.top() - c.bottom());
    }
    return -1;
}

// Overlap across the direction (positive: in line) and the gap when apart.
qreal across(const QRectF &from, const QRectF &c, FocusDir d, qreal *gap) {
    // For Left and Right, tiles spanning 0 to 100 and 60 to 160 vertically overlap by 40 with no
    // gap; 0 to 100 and 130 to 230 give -30 and a gap of 30.
    const qreal lo = horizontal(d) ? qMax(from.top(), c.top()) : qMax(from.left(), c.left());
    const qreal hi = horizontal(d) ? qMin(from.bottom(), c.bottom()) : qMin(from.right(), c.right());
    *gap = qMax<qreal>(0, lo - hi);
    return hi - lo;
}

qreal centreOffset(const QRectF &from, const QRectF &c, FocusDir d) {
    return horizontal(d) ? qAbs(c.center().y() - from.center().y()) : qAbs(c.center().x() - from.center().x());
}
} // namespace

int pickFocus(const QRectF &from, const QList<QRectF> &candidates, FocusDir dir) {
    int best = -1;
    bool bestInLine = false;
    qreal bestScore = std::numeric_limits<qreal>::max();
    qreal bestCentre = std::numeric_limits<qreal>::max();
    for (int i = 0; i < candidates.size(); ++i) {
        const QRectF &c = candidates[i];
        const qreal dist = ahead(from, c, dir);
        if (dist < 0) continue;
        qreal gap = 0;
        const bool inLine = across(from, c, dir, &gap) > kTol;
        // Sideways gaps count double: 10 ahead with a gap of 30 scores 70.
        const qreal score = inLine ? dist : dist + 2 * gap;
        const qreal centre = centreOffset(from, c, dir);
        // Being in line outranks the score, so a tile in line at 300 beats one out of line at 70.
        // Scores within the tolerance are settled by the centre offset, and a remaining tie keeps
        // the earlier candidate.
        bool better;
        if (best < 0) better = true;
        else if (inLine != bestInLine) better = inLine;
        else if (qAbs(score - bestScore) > kTol) better = score < bestScore;
        else better = centre < bestCentre - kTol;
        if (better) {
            best = i;
            bestInLine = inLine;
            bestScore = score;
            bestCentre = centre;
        }
    }
    return best;
}

// Tests only the overlap across the direction, not whether the tile lies ahead.
bool inLine(const QRectF &from, const QRectF &c, FocusDir dir) {
    qreal gap = 0;
    return across(from, c, dir, &gap) > kTol;
}

bool readsBefore(const QRectF &a, const QRectF &b) {
    // Tops of 100 and 100.4 belong to one row, which is then read from the left.
    if (qAbs(a.top() - b.top()) > kTol) return a.top() < b.top();
    return a.left() < b.left() - kTol;
}

// After Right from A to B, Left from B answers A and removes that move, so repeated presses walk
// back along the trail.
QObject *FocusHistory::reverse(QObject *current, FocusDir dir) {
    while (!m_moves.isEmpty() && (!m_moves.last().from || !m_moves.last().to)) m_moves.removeLast();
    if (m_moves.isEmpty()) return nullptr;
    const Move &last = m_moves.last();
    if (last.to != current) {
        // The focus went elsewhere by other means: the memory no longer applies.
        m_moves.clear();
        return nullptr;
    }
    // A turn to another direction leaves the trail intact, and the next recorded move extends it.
    if (last.dir != opposite(dir)) return nullptr;
    QObject *back = last.from;
    m_moves.removeLast();
    return back;
}

void FocusHistory::record(QObject *from, QObject *to, FocusDir dir) {
    // A move that does not start at the last destination begins a new trail.
    if (!m_moves.isEmpty() && m_moves.last().to != from) m_moves.clear();
    m_moves.append({from, to, dir});
    // A long walk only ever needs to be undone a few steps at a time.
    if (m_moves.size() > 64) m_moves.removeFirst();
}
