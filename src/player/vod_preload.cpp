/*
 * Turns focus changes into delayed preload and drop calls. focus() arms a timer that records the
 * key and sends the address, blur() stops it and arms the linger timer if something was sent, and
 * cancel() drops at once. Coming back to the same item in time stops the linger timer and sends
 * nothing again.
 */
#include "player/vod_preload.h"

#include "base/tasks.h"
#include "player/player_log.h"
#include "player/vod_warm.h"

bool vodPreloadOn(VideoMode) { return true; }

VodPreloadGate &vodPreloadGate() {
    static VodPreloadGate gate = &vodPreloadOn;
    return gate;
}

VodPreload::VodPreload(Gate gate, ModeFn mode, Log log) : m_gate(std::move(gate)) {
    m_send = [mode = std::move(mode), log = std::move(log)](const QString &address, qint64 startMs) {
        if (vodPreloadGate() != &vodPreloadOn) return;  // no native preload path on this platform
        runDetached(VodWarm::preload(address, startMs, mode(), log), QStringLiteral("preload"));
    };
    m_drop = [] {
        if (vodPreloadGate() != &vodPreloadOn) return;
        VodWarm::drop();
    };
}

VodPreload::VodPreload(Gate gate, Send send, DropFn drop)
    : m_gate(std::move(gate)), m_send(std::move(send)), m_drop(std::move(drop)) {}

VodPreload::~VodPreload() = default;

void VodPreload::focus(const QString &address, qint64 startMs) {
    m_lingerTimer.reset();
    if (address.isEmpty() || !m_gate || !m_gate()) return;
    // The start position is part of the key: one address at 0 and at 60000 ms counts as two
    // preloads.
    const QString key = QString::number(startMs) + QLatin1Char('@') + address;
    if (m_current && *m_current == key) return;  // already preloaded
    m_focusTimer = Clock::get().singleShot(kFocusDelayMs, [this, key, address, startMs] {
        m_current = key;
        if (m_send) m_send(address, startMs);
    });
}

void VodPreload::blur() {
    m_focusTimer.reset();
    if (!m_current) return;
    m_lingerTimer = Clock::get().singleShot(kLingerMs, [this] { cancel(); });
}

void VodPreload::cancel() {
    m_focusTimer.reset();
    m_lingerTimer.reset();
    if (!m_current) return;
    m_current.reset();
    if (m_drop) m_drop();
}
