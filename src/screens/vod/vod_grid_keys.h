#pragma once
// The remote keys of a poster grid that need its geometry: the page keys,
// Right at the end of a row, Up on the top row, and the top-left poster.

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <QQuickItem>
class QQmlEngine;
class QJSEngine;

namespace vodkeys {
enum Outcome { pass = 0, handled = 1, toChips = 2 };
// What a key press inside `grid` does: left to normal traversal, handled
// here, or to be answered by focusing the selected chip. `scrolled`: the
// grid is more than 1 pixel away from its start.
Outcome gridKey(QQuickItem *grid, int key, bool scrolled);
// The focusable poster of `grid` whose top-left corner is highest (corners
// within 1 pixel count as one row), the leftmost of that row; none when empty.
QQuickItem *firstIn(QQuickItem *grid);
} // namespace vodkeys

class VodGridKeys : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static VodGridKeys *create(QQmlEngine *, QJSEngine *);
    Q_INVOKABLE int gridKey(QQuickItem *grid, int key, bool scrolled) const {
        return int(vodkeys::gridKey(grid, key, scrolled));
    }
    // After the next frame (once a new list is laid out): the focus to the
    // top-left poster, or to `item`.
    Q_INVOKABLE void focusFirstAfterFrame(QQuickItem *grid) const;
    Q_INVOKABLE void focusAfterFrame(QQuickItem *item) const;

private:
    VodGridKeys() = default;
};
