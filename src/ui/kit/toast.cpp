/*
 * Holds the state of a single toast and hides it when its timer fires; show() and clear() both
 * cancel a timer still running.
 */
#include "ui/kit/toast.h"

#include <QQmlEngine>

Toasts &Toasts::instance() {
    static Toasts *t = new Toasts;
    return *t;
}

Toasts *Toasts::create(QQmlEngine *, QJSEngine *) {
    Toasts *t = &instance();
    QJSEngine::setObjectOwnership(t, QJSEngine::CppOwnership);
    return t;
}

void Toasts::show(const QString &title, const QString &text) {
    Toasts &t = instance();
    t.m_timer.reset();
    t.m_shown = true;
    t.m_title = title;
    t.m_text = text;
    const int serial = ++t.m_serial;
    emit t.changed();
    t.m_timer = Clock::get().singleShot(kShownMs, [serial] {
        Toasts &now = instance();
        // A newer toast has raised the serial, so a callback left from an older one changes
        // nothing.
        if (now.m_serial != serial || !now.m_shown) return;
        now.m_shown = false;
        emit now.changed();
    }, &t);
}

void Toasts::clear() {
    Toasts &t = instance();
    t.m_timer.reset();
    if (!t.m_shown) return;
    t.m_shown = false;
    emit t.changed();
}
