#pragma once
// The three stages every key goes through in the window: the safety net
// before dispatch, normal delivery to the focused item and its parents, then
// the shortcut table for keys nobody took.

class QKeyEvent;
class QQuickItem;
class QQuickWindow;

class KeyRouter {
public:
    // Before dispatch: true when the key is consumed here.
    static bool safetyNet(QQuickWindow *window, QKeyEvent *event);
    // After dispatch, for a key nobody accepted: true when the table used it.
    static bool fallback(QQuickWindow *window, QKeyEvent *event);
    // Back: the 350 ms rule, then the navigator around the focus pops.
    static void back(QQuickWindow *window);

    // Whether `item` is (inside) an editable text field.
    static bool inEditableText(QQuickItem *item);
};
