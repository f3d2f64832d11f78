/*
 * Arms one timer at a time, with waits that lengthen as the attempt count grows.
 */
#include "provider/transport_retry.h"

#include <algorithm>

qint64 TransportRetry::nextDelayMs() const { return kDelaysMs[std::clamp(m_attempt, 0, 2)]; }

void TransportRetry::schedule(std::function<void()> callback, QObject *context) {
    cancel();
    // Read before the count rises, so the first wait is 15 s and not 30 s.
    const qint64 delay = nextDelayMs();
    ++m_attempt;
    m_timer = Clock::get().singleShot(delay, std::move(callback), context);
}

void TransportRetry::reset() {
    cancel();
    m_attempt = 0;
}

void TransportRetry::cancel() { m_timer.reset(); }
