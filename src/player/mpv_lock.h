#pragma once
// The one lock of all libmpv players in the process: their engine operations
// run one at a time, in the order they were asked for (first come, first served).

#include <QCoro/QCoroTask>

#include <coroutine>
#include <deque>

class MpvLock {
public:
    class Guard {
    public:
        Guard() = default;
        explicit Guard(MpvLock *lock) : m_lock(lock) {}
        Guard(Guard &&o) noexcept : m_lock(o.m_lock) { o.m_lock = nullptr; }
        Guard &operator=(Guard &&o) noexcept {
            if (this != &o) {
                release();
                m_lock = o.m_lock;
                o.m_lock = nullptr;
            }
            return *this;
        }
        ~Guard() { release(); }
        void release() {
            if (auto *l = m_lock) {
                m_lock = nullptr;
                l->unlock();
            }
        }

    private:
        MpvLock *m_lock = nullptr;
    };

    static MpvLock &instance();

    struct Awaiter {
        MpvLock *lock;
        bool await_ready() noexcept {
            if (!lock->m_held) {
                lock->m_held = true;
                return true;
            }
            return false;
        }
        void await_suspend(std::coroutine_handle<> h) { lock->m_waiters.push_back(h); }
        Guard await_resume() noexcept { return Guard(lock); }
    };
    // co_await MpvLock::instance().acquire() gives a Guard; dropping it lets the next one in.
    Awaiter acquire() { return Awaiter{this}; }

    bool held() const { return m_held; }
    int waiting() const { return int(m_waiters.size()); }

private:
    void unlock();
    bool m_held = false;
    std::deque<std::coroutine_handle<>> m_waiters;
};
