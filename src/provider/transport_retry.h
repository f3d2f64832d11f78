#pragma once
// The schedule with which players try a failed stream again: 15 s, 30 s, then
// every 60 s until reset. One per player screen; fires on the clock seam.

#include "base/clock.h"

#include <QObject>
#include <QPointer>

#include <functional>

class TransportRetry {
public:
    // Arms the next retry (cancelling a pending one); `callback` runs once.
    // With a context, the callback is skipped once the context is gone.
    void schedule(std::function<void()> callback, QObject *context = nullptr);
    // Cancels and starts the schedule over.
    void reset();
    // Cancels the pending retry and keeps the count.
    void cancel();

    int attempt() const { return m_attempt; }
    bool pending() const { return m_timer && m_timer->active(); }
    // The delay the next schedule() would use.
    qint64 nextDelayMs() const;

    static constexpr qint64 kDelaysMs[3] = {15000, 30000, 60000};

private:
    Timer m_timer;
    int m_attempt = 0;
};
