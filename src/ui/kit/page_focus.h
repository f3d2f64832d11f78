#pragma once
// Paging through long lists with the channel and page keys: the step a key
// asks for, and moving the focus up to three rows in that direction.

#include <QCoro/QCoroTask>

class QKeyEvent;
class QQuickItem;

// -1 for channel or page up, +1 for channel or page down (press and repeat
// only), 0 for anything else.
int pageKeyStep(const QKeyEvent *event);

// Moves the focus within `node` one row at a time, a frame apart, at most
// three rows, while a focusable lies wholly beyond the focused one.
QCoro::Task<> pageFocus(QQuickItem *node, bool down);
