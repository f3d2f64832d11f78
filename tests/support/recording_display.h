#pragma once
// A display seam that writes down each change it is asked for: "landscape" or
// "any" for the orientations, "immersive" or "edge" for the system bars. It can
// hold the next orientation change open, or refuse it.

#include "base/latch.h"
#include "player/display_policy.h"

#include <QStringList>

#include <memory>
#include <stdexcept>

struct RecordingDisplay : DisplaySeam {
    QStringList log;
    bool failNext = false;
    std::shared_ptr<Latch> gate;  // holds the next orientation change open
    QCoro::Task<> setPreferredOrientations(QList<DeviceOrientation> o) override {
        if (gate) {
            auto g = std::exchange(gate, nullptr);
            co_await *g;
        }
        if (failNext) {
            failNext = false;
            throw std::runtime_error("refused");
        }
        log.append(o.size() == 2 ? QStringLiteral("landscape") : QStringLiteral("any"));
    }
    QCoro::Task<> setSystemBars(SystemBars bars) override {
        log.append(bars == SystemBars::ImmersiveSticky ? QStringLiteral("immersive") : QStringLiteral("edge"));
        co_return;
    }
};
