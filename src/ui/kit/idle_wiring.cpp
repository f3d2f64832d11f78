/*
 * Lets the idle gate ask for the time since the last key and keeps its count of video screens
 * current.
 */
#include "ui/kit/idle_wiring.h"

#include "provider/idle_gate.h"
#include "ui/kit/tv_keys.h"
#include "ui/kit/video_screens.h"

void wireIdleGate(IdleGate &gate) {
    gate.setSinceLastKey([] { return TvKeys::sinceLastKey(); });
    // The present count is set by hand, since countChanged reports only later changes.
    gate.setVideoScreens(VideoScreens::count());
    QObject::connect(&VideoScreens::instance(), &VideoScreens::countChanged, &gate,
                     [g = &gate](int count) { g->setVideoScreens(count); });
}
