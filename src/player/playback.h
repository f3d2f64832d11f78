#pragma once
// Applying the tuning to a player, building its video output, and the
// slow-decoding check that runs 30 s after the picture started.

#include "player/playback_tuning.h"
#include "player/player.h"
#include "player/video_output.h"

#include <memory>
#include <optional>

// The desktop set: PlaybackTuning::of(false, live, mode).
PlaybackTuning tuningFor(VideoMode mode, bool live);

// Sets the tuning's properties in order on a libmpv back end, each awaited, a
// refused one skipped; does nothing for any other back end. Never fails.
QCoro::Task<> applyMpv(std::shared_ptr<Player> player, PlaybackTuning tuning);

// The video output of a libmpv player, with the tuning's vo and hwdec ("libmpv"
// and "auto" when absent), its render context made in the app's window when one
// shows. Fails for another back end or an engine without H.264.
QCoro::Task<std::shared_ptr<VideoOutput>> tunedController(std::shared_ptr<Player> player, PlaybackTuning tuning);

// A report line when decoding is slow, or none.
QCoro::Task<std::optional<QString>> slowCheck(std::shared_ptr<Player> player);
