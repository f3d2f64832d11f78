/*
 * Waits for a moment when an update is on offer and no video screen is open, then runs one prompt
 * and looks again once it closes. Offer changes and video screen count changes both lead into
 * check(), which claims m_showing and defers to show() after the next frame.
 */
#include "screens/entry/update_host.h"

#include "base/clock.h"
#include "base/tasks.h"
#include "screens/entry/update_prompt.h"
#include "session/app_session.h"
#include "ui/kit/video_screens.h"

UpdateHost::UpdateHost(UpdateOffer *offer, ActionsFor actionsFor, ShowPrompt show, QObject *parent)
    : QObject(parent), m_offer(offer), m_actionsFor(std::move(actionsFor)),
      m_show(show ? std::move(show) : ShowPrompt(&showUpdatePrompt)) {
    if (offer) connect(offer, &UpdateOffer::changed, this, &UpdateHost::check);
    connect(&VideoScreens::instance(), &VideoScreens::countChanged, this, &UpdateHost::check);
    check();
}

void UpdateHost::check() {
    if (m_showing) return;
    if (!m_offer || !m_offer->present() || VideoScreens::count() > 0) return;
    // Claimed before the frame is scheduled, so further signals in the meantime cannot schedule a
    // second prompt.
    m_showing = true;
    QPointer<UpdateHost> self(this);
    Clock::get().afterNextFrame([self] {
        if (self) runDetached(self->show(), QStringLiteral("update prompt"));
    }, this);
}

QCoro::Task<> UpdateHost::show() {
    QPointer<UpdateHost> self(this);
    // Looked at again just before it opens.
    if (!m_offer || !m_offer->present() || VideoScreens::count() > 0) {
        m_showing = false;
        co_return;
    }
    // A copy, since the offer may change while the prompt is open.
    const AppUpdate update = *m_offer->value();
    bool failed = false;
    try {
        ++m_shown;
        co_await m_show(update, m_actionsFor(update));
    } catch (...) {
        failed = true;
    }
    if (!self) co_return;
    m_showing = false;
    // A failing prompt ends the checks until the next change.
    if (!failed) check();
}
