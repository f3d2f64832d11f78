#pragma once
// Focus movement over the focusables of the top route of a window: arrows by
// geometry, Tab by reading order, and the first element when none has focus.

#include "ui/kit/focus_pick.h"

#include <QList>

class QQuickItem;
class QQuickWindow;

class FocusMover {
public:
    // The item whose focusables take part: the top route's, else the window's content.
    static QQuickItem *scope(QQuickWindow *window);
    // Visible, enabled Focusables under `root`, in reading order.
    static QList<QQuickItem *> focusables(QQuickItem *root);

    // Moves from the focused tile in `dir`; false when nothing lies that way.
    static bool move(QQuickWindow *window, FocusDir dir);
    // Next (or previous) focusable in reading order.
    static bool step(QQuickWindow *window, bool forward);
    // Focuses the first focusable of the scope; false when there is none.
    static bool focusFirst(QQuickWindow *window);
    static bool focusFirstIn(QQuickItem *root);
    // Focuses the focusable of `root` whose centre lies nearest to that of
    // `place` (scene coordinates); false when there is none.
    static bool focusNearestIn(QQuickItem *root, const QRectF &place);

    static FocusHistory &history();
};
