/*
 * Queues the callback before requesting a repaint, which needs a view with a window.
 */
#include "ui/kit/after_frame.h"

#include "base/clock.h"

#include <QQuickItem>
#include <QQuickWindow>

void afterFrame(QQuickItem *view, std::function<void()> fn) {
    Clock::get().afterNextFrame(std::move(fn), view);
    if (view && view->window()) view->window()->update();
}
