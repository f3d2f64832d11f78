/*
 * Counts open video screens through leases: building one adds 1, releasing it takes 1 off, and
 * each step emits the new count. The held flag travels with a move, so one lease at a time answers
 * for each 1 added.
 */
#include "ui/kit/video_screens.h"

#include <QQmlEngine>

namespace {
int g_count = 0;
}

VideoScreens &VideoScreens::instance() {
    static VideoScreens *v = new VideoScreens;
    return *v;
}

VideoScreens *VideoScreens::create(QQmlEngine *, QJSEngine *) {
    VideoScreens *v = &instance();
    QJSEngine::setObjectOwnership(v, QJSEngine::CppOwnership);
    return v;
}

int VideoScreens::count() { return g_count; }

void VideoScreens::add(int delta) {
    g_count += delta;
    emit instance().countChanged(g_count);
}

VideoScreenLease::VideoScreenLease() { VideoScreens::add(1); }

VideoScreenLease::~VideoScreenLease() { release(); }

VideoScreenLease::VideoScreenLease(VideoScreenLease &&other) noexcept : m_held(other.m_held) {
    other.m_held = false;
}

VideoScreenLease &VideoScreenLease::operator=(VideoScreenLease &&other) noexcept {
    if (this != &other) {
        // The lease being overwritten gives up its own 1 first; otherwise that 1 would never be
        // taken off.
        release();
        m_held = other.m_held;
        other.m_held = false;
    }
    return *this;
}

void VideoScreenLease::release() {
    if (!m_held) return;
    m_held = false;
    VideoScreens::add(-1);
}
