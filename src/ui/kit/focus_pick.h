#pragma once
// Directional focus movement: which focusable is next in a direction, and the
// memory that makes Up then Down return to where it started.

#include <QList>
#include <QPointer>
#include <QRectF>

enum class FocusDir { Left, Right, Up, Down };

FocusDir opposite(FocusDir d);

// The index of the candidate to move to from `from`, or -1. Only candidates
// that lie beyond `from` in the direction count; those in line with it (they
// overlap it across the direction) come first, nearest first; otherwise the
// nearest by edge distance, weighing the sideways gap double.
int pickFocus(const QRectF &from, const QList<QRectF> &candidates, FocusDir dir);

// Whether `c` overlaps `from` across the direction.
bool inLine(const QRectF &from, const QRectF &c, FocusDir dir);

// Reading order: top to bottom, then left to right, rows by their top edge.
bool readsBefore(const QRectF &a, const QRectF &b);

// Moves remembered so that reversing a move returns to its start.
class FocusHistory {
public:
    // The element to return to when moving `dir` from `current`, if the last
    // move went the opposite way and ended on `current`; pops that move.
    QObject *reverse(QObject *current, FocusDir dir);
    void record(QObject *from, QObject *to, FocusDir dir);
    void clear() { m_moves.clear(); }
    int size() const { return int(m_moves.size()); }

private:
    struct Move {
        QPointer<QObject> from, to;
        FocusDir dir;
    };
    QList<Move> m_moves;
};
