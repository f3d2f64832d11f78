#pragma once
// The display orientation policy: landscape with the system bars hidden while
// any full-screen owner exists or on a television, else every orientation
// with the bars drawn over the app. Changes run one after another, in order.
// What applies them is the display seam, installed by the platform layer.

#include <QList>
#include <QObject>
#include <QCoro/QCoroTask>

enum class DeviceOrientation { PortraitUp, LandscapeLeft, PortraitDown, LandscapeRight };
enum class SystemBars { ImmersiveSticky, EdgeToEdge };

class DisplaySeam {
public:
    virtual ~DisplaySeam() = default;
    virtual QCoro::Task<> setPreferredOrientations(QList<DeviceOrientation> orientations) = 0;
    virtual QCoro::Task<> setSystemBars(SystemBars bars) = 0;

    // The installed one; none (the desktop): changes only run through the queue.
    static DisplaySeam *installed();
    static void install(DisplaySeam *seam);
};

// Adds or removes the owner, then applies the policy (full screen while any
// owner remains). An owner destroyed while it still claims full screen is
// dropped then, and the policy applied again.
QCoro::Task<> setFullscreenPolicy(const QObject *owner, bool on, bool tv);
bool isFullscreenOwner(const QObject *owner);
// Queues one change after those already queued; callers may wait for it.
QCoro::Task<> applyDisplayPolicy(bool tv, bool fullscreen = false);
int fullscreenOwners();
// Tests: forget the owners and the queue.
void resetDisplayPolicyForTests();
