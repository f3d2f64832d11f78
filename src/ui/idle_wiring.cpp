/*
 * Gives the gate its key-idle source and the current video screen count, then forwards later
 * counts while the gate exists.
 */
#include "ui/idle_wiring.h"

#include "core/idle_gate.h"
#include "ui/tv_keys.h"
#include "ui/video_screens.h"

void wireIdleGate(IdleGate &gate) {
    gate.setSinceLastKey([] { return TvKeys::sinceLastKey(); });
    gate.setVideoScreens(VideoScreens::count());
    QObject::connect(&VideoScreens::instance(), &VideoScreens::countChanged, &gate,
                     [g = &gate](int count) { g->setVideoScreens(count); });
}
