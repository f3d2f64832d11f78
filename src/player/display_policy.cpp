/*
 * Picks screen orientations and system bars from two facts, whether this is a tv and whether some
 * object claims fullscreen, and applies them through the installed DisplaySeam.
 * setFullscreenPolicy() keeps the set of claiming owners and then calls applyDisplayPolicy(),
 * which queues a change() behind the previous one. The globals are shared without a lock, so calls
 * belong on one thread.
 */
#include "player/display_policy.h"

#include "base/latch.h"
#include "base/tasks.h"

#include <QHash>

#include <memory>

namespace {
DisplaySeam *g_seam = nullptr;
// Each owner with the watch that drops it when it is destroyed without
// having given its claim back, so no address outlives its owner.
QHash<const QObject *, QMetaObject::Connection> g_owners;
bool g_lastTv = false;
std::shared_ptr<Latch> g_tail;  // the last queued change; none: nothing queued

QList<DeviceOrientation> orientationsFor(bool landscape) {
    if (landscape) return {DeviceOrientation::LandscapeLeft, DeviceOrientation::LandscapeRight};
    return {DeviceOrientation::PortraitUp, DeviceOrientation::LandscapeLeft, DeviceOrientation::PortraitDown,
            DeviceOrientation::LandscapeRight};
}

QCoro::Task<> change(std::shared_ptr<Latch> before, std::shared_ptr<Latch> done, bool landscape) {
    if (before) co_await *before;
    if (DisplaySeam *seam = g_seam) {
        // A failing change does not stop the ones after it.
        try {
            const QList<DeviceOrientation> orientations = orientationsFor(landscape);
            co_await seam->setPreferredOrientations(orientations);
            const SystemBars bars = landscape ? SystemBars::ImmersiveSticky : SystemBars::EdgeToEdge;
            co_await seam->setSystemBars(bars);
        } catch (...) {
        }
    }
    done->set();
}

QCoro::Task<> waitFor(std::shared_ptr<Latch> done) { co_await *done; }
} // namespace

DisplaySeam *DisplaySeam::installed() { return g_seam; }
void DisplaySeam::install(DisplaySeam *seam) { g_seam = seam; }

QCoro::Task<> applyDisplayPolicy(bool tv, bool fullscreen) {
    auto done = std::make_shared<Latch>();
    // Each change waits on the latch of the one before it: of three quick calls, the third waits
    // for the second and the second for the first.
    auto before = std::exchange(g_tail, done);
    runDetached(change(std::move(before), done, tv || fullscreen), QStringLiteral("display"));
    return waitFor(done);
}

QCoro::Task<> setFullscreenPolicy(const QObject *owner, bool on, bool tv) {
    g_lastTv = tv;
    if (on && owner && !g_owners.contains(owner)) {
        // The handler uses the dying owner only as a key and never reads it. It has no tv
        // argument, hence g_lastTv.
        g_owners.insert(owner, QObject::connect(owner, &QObject::destroyed, [owner] {
            if (g_owners.remove(owner))
                runDetached(applyDisplayPolicy(g_lastTv, !g_owners.isEmpty()), QStringLiteral("display"));
        }));
    } else if (!on) {
        if (auto it = g_owners.find(owner); it != g_owners.end()) {
            QObject::disconnect(*it);
            g_owners.erase(it);
        }
    }
    // With two owners, one giving up its claim leaves the set non-empty, so fullscreen stays until
    // the second does too.
    return applyDisplayPolicy(tv, !g_owners.isEmpty());
}

bool isFullscreenOwner(const QObject *owner) { return g_owners.contains(owner); }

int fullscreenOwners() { return int(g_owners.size()); }

void resetDisplayPolicyForTests() {
    for (const auto &watch : std::as_const(g_owners)) QObject::disconnect(watch);
    g_owners.clear();
    g_tail.reset();
}
