/*
 * Keeps a flag in step with the layout around one item. The nearest canvas at or above the item is
 * watched, or the window's width if there is none, and rewire chooses again when the item's parent
 * or window changes. Each route ends in recheck, which signals only when the result flips.
 */
#include "ui/kit/phone_portrait.h"

#include "ui/kit/vyt_canvas.h"
#include "ui/kit/vyt_env.h"

#include <QQuickWindow>

// An owner that is not a QQuickItem leaves m_item null, and active then stays false.
PhonePortraitAttached::PhonePortraitAttached(QObject *owner)
    : QObject(owner), m_item(qobject_cast<QQuickItem *>(owner)) {
    connect(VytEnv::notifier(), &VytEnvNotifier::changed, this, &PhonePortraitAttached::recheck);
    if (m_item) {
        connect(m_item, &QQuickItem::parentChanged, this, &PhonePortraitAttached::rewire);
        connect(m_item, &QQuickItem::windowChanged, this, &PhonePortraitAttached::rewire);
    }
    rewire();
}

void PhonePortraitAttached::rewire() {
    if (m_canvas) disconnect(m_canvas, nullptr, this, nullptr);
    m_canvas = nullptr;
    for (QQuickItem *p = m_item; p; p = p->parentItem()) {
        if (auto canvas = qobject_cast<VytCanvas *>(p)) {
            m_canvas = canvas;
            connect(canvas, &VytCanvas::layoutChanged, this, &PhonePortraitAttached::recheck);
            break;
        }
    }
    // Without a canvas the window's width decides.
    if (!m_canvas && m_item && m_item->window()) {
        m_canvas = m_item->window();
        connect(m_item->window(), &QWindow::widthChanged, this, &PhonePortraitAttached::recheck);
    }
    recheck();
}

void PhonePortraitAttached::recheck() {
    const bool on = m_item && VytCanvas::phonePortrait(m_item);
    if (on == m_active) return;
    m_active = on;
    emit activeChanged();
}
