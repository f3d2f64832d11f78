#include "player/mpv_lock.h"

MpvLock &MpvLock::instance() {
    static MpvLock lock;
    return lock;
}

void MpvLock::unlock() {
    if (m_waiters.empty()) {
        m_held = false;
        return;
    }
    // Ownership passes straight to the next waiter: nobody can slip in between.
    auto next = m_waiters.front();
    m_waiters.pop_front();
    next.resume();
}
