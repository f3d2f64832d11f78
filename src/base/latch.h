#pragma once
// A one-shot event that any number of coroutines can await. Waiters resume
// directly inside set(), so a fake-clock advance runs the flows it unblocks
// without a turn of the event loop.

#include <QObject>
#include <QCoro/QCoroTask>

#include <coroutine>
#include <vector>

class Latch : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool isSet() const { return m_set; }

    void set() {
        if (m_set) return;
        m_set = true;
        auto waiters = std::move(m_waiters);
        m_waiters.clear();
        emit fired();
        // Resuming may destroy this latch: touch no member from here on.
        for (auto h : waiters) h.resume();
    }

    struct Awaiter {
        Latch *latch;
        bool await_ready() const noexcept { return latch->m_set; }
        void await_suspend(std::coroutine_handle<> h) { latch->m_waiters.push_back(h); }
        void await_resume() const noexcept {}
    };
    Awaiter operator co_await() { return Awaiter{this}; }

    QCoro::Task<> wait() { co_await *this; }

signals:
    void fired();

private:
    bool m_set = false;
    std::vector<std::coroutine_handle<>> m_waiters;
};
