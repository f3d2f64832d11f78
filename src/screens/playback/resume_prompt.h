#pragma once
// The resume prompt the full-screen player shows before it opens a title
// the viewer stopped part way: its texts, and the wait for the answer.

#include "base/latch.h"
#include "prefs/watch_history.h"
#include "session/play_request.h"

#include <QVariantMap>

// {poster, title, line, progress, stoppedAt, resumeLabel, startOverLabel, heading}
QVariantMap resumePromptOf(const PlayRequest &req, const WatchEntry &entry);

// Whether a saved point is worth asking about: far enough in, not nearly seen.
bool worthAsking(const WatchEntry &entry);

// An open prompt; set once answered (or when the screen goes).
struct ResumeAsk {
    Latch latch;
    // 1 continue, 0 start over, -1 dismissed.
    int answer = -1;
};
