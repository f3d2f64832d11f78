#include "player/display_policy.h"

#include "base/latch.h"
#include "base/tasks.h"

#include <QSet>

#include <memory>

namespace {
DisplaySeam *g_seam = nullptr;
QSet<const QObject *> g_owners;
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
    auto before = std::exchange(g_tail, done);
    runDetached(change(std::move(before), done, tv || fullscreen), QStringLiteral("display"));
    return waitFor(done);
}

QCoro::Task<> setFullscreenPolicy(const QObject *owner, bool on, bool tv) {
    if (on)
        g_owners.insert(owner);
    else
        g_owners.remove(owner);
    return applyDisplayPolicy(tv, !g_owners.isEmpty());
}

int fullscreenOwners() { return int(g_owners.size()); }

void resetDisplayPolicyForTests() {
    g_owners.clear();
    g_tail.reset();
}
