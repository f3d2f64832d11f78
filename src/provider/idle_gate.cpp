/*
 * Suspends coroutines until the count of open video screens is zero or below and the last input is
 * long enough ago. The video wait parks its caller on a latch, which is set when the count drops
 * to zero or the gate is destroyed; the key wait sleeps and measures again. The key wait and the
 * combined wait hold their own reference to the alive flag and test it after each suspension
 * before they touch the gate.
 */
#include "provider/idle_gate.h"

#include "base/clock.h"
#include "base/latch.h"

#include <QPointer>

#include <algorithm>
#include <limits>

IdleGate::IdleGate(QObject *parent) : QObject(parent) {}

IdleGate::~IdleGate() {
    *m_alive = false;
    // The flag is already false here, so a waiter resumed by these latches leaves without reading
    // a member.
    auto waits = std::move(m_videoWaits);
    for (auto &w : waits)
        if (auto latch = w.lock()) latch->set();
}

void IdleGate::noteKey() {
    m_lastKeyMono = Clock::get().monotonicMs();
    m_anyKey = true;
}

void IdleGate::setSinceLastKey(std::function<qint64()> source) { m_sinceLastKey = std::move(source); }

qint64 IdleGate::sinceLastKey() const {
    if (m_sinceLastKey) return m_sinceLastKey();
    if (!m_anyKey) return std::numeric_limits<qint64>::max() / 2;
    return Clock::get().monotonicMs() - m_lastKeyMono;
}

void IdleGate::setVideoScreens(int count) {
    if (count == m_videoScreens) return;
    m_videoScreens = count;
    if (count <= 0) {
        auto waits = std::move(m_videoWaits);
        m_videoWaits.clear();
        for (auto &w : waits)
            if (auto latch = w.lock()) latch->set();
    }
    emit videoScreensChanged(count);
}

QCoro::Task<> IdleGate::waitNoVideo() {
    if (m_videoScreens <= 0) co_return;
    auto closed = std::make_shared<Latch>();
    m_videoWaits.erase(std::remove_if(m_videoWaits.begin(), m_videoWaits.end(),
                                      [](const std::weak_ptr<Latch> &w) { return w.expired(); }),
                       m_videoWaits.end());
    m_videoWaits.push_back(closed);
    // No member may be used after this wait, because the destructor ends it too.
    co_await *closed;
}

QCoro::Task<> IdleGate::waitKeysIdle() {
    auto alive = m_alive;
    for (;;) {
        const qint64 since = sinceLastKey();
        if (since >= kKeysIdleMs) co_return;
        // With 500 ms since the last key this sleeps 1200 - 500 + 20 = 720 ms; a key pressed
        // meanwhile causes another round.
        co_await sleepMs(kKeysIdleMs - since + kSlackMs);
        if (!*alive) co_return;
    }
}

QCoro::Task<> IdleGate::waitNoVideoKeysIdle() {
    auto alive = m_alive;
    for (;;) {
        co_await waitNoVideo();
        if (!*alive) co_return;
        co_await waitKeysIdle();
        if (!*alive) co_return;
        // A video screen that opened meanwhile sends the wait back to the start.
        if (m_videoScreens <= 0) co_return;
    }
}

std::function<QCoro::Task<>()> IdleGate::asGate() {
    QPointer<IdleGate> weak(this);
    return [weak]() -> QCoro::Task<> {
        if (!weak) return []() -> QCoro::Task<> { co_return; }();
        return weak->waitNoVideoKeysIdle();
    };
}
