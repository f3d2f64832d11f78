#pragma once
// Offers an update over whatever the root view shows: once there is an offer
// and no video screen is open, the prompt opens after the next frame; when it
// closes normally the check runs again. At most one prompt is scheduled or
// open.

#include "session/update_offer.h"
#include "ui/shell/update_actions.h"

#include <QObject>
#include <QPointer>
#include <QCoro/QCoroTask>

#include <functional>

class UpdateOffer;

class UpdateHost : public QObject {
    Q_OBJECT
public:
    using ActionsFor = std::function<UpdateActions(const AppUpdate &)>;
    using ShowPrompt = std::function<QCoro::Task<>(AppUpdate, UpdateActions)>;

    // `show` opens the prompt (showUpdatePrompt unless a test gives another).
    UpdateHost(UpdateOffer *offer, ActionsFor actionsFor, ShowPrompt show = {}, QObject *parent = nullptr);

    bool showing() const { return m_showing; }
    // Prompts opened so far.
    int shown() const { return m_shown; }
    void check();

private:
    QCoro::Task<> show();

    QPointer<UpdateOffer> m_offer;
    ActionsFor m_actionsFor;
    ShowPrompt m_show;
    bool m_showing = false;
    int m_shown = 0;
};
