/*
 * Counts the leases held across the program and calls the installed object only when that count
 * leaves or reaches zero, or when the object is replaced.
 */
#include "player/screen_awake.h"

namespace {
ScreenAwake *g_awake = nullptr;
int g_holders = 0;
} // namespace

ScreenAwake *ScreenAwake::installed() { return g_awake; }

void ScreenAwake::install(ScreenAwake *awake) {
    // The old object is let go before the new one takes over, so a swap during playback leaves no
    // hold behind.
    if (g_awake && g_holders > 0) g_awake->setAwake(false);
    g_awake = awake;
    if (g_awake && g_holders > 0) g_awake->setAwake(true);
}

int ScreenAwake::holders() { return g_holders; }

void ScreenAwake::add(int delta) {
    const bool before = g_holders > 0;
    g_holders += delta;
    const bool after = g_holders > 0;
    if (before != after && g_awake) g_awake->setAwake(after);
}

void ScreenAwakeLease::set(bool hold) {
    // Repeating a value changes nothing, so one lease adds at most one to the count.
    if (hold == m_held) return;
    m_held = hold;
    ScreenAwake::add(hold ? 1 : -1);
}
