#pragma once
// The full-screen player's writes to the preferences: the watch history entry
// and the episode mark of what plays, the next episode's entry, the measured
// duration of a movie, and where a request resumes. Every write is queued and
// a failed one only logged; without preferences nothing is read or written.

#include "prefs/watch_history.h"
#include "session/play_request.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class AppLog;
class AppPrefs;

class ProgressSaver {
public:
    ProgressSaver(AppPrefs *prefs, AppLog *log) : m_prefs(prefs), m_log(log) {}

    bool enabled() const { return m_prefs != nullptr; }
    // The saved point `req` may resume from: its episode mark, else its history entry.
    std::optional<WatchEntry> resumePoint(const PlayRequest &req) const;
    // Writes the entry (and an episode's mark) at `posMs` of `durMs`, or at
    // the end when done; true when it wrote. `next` is the following episode,
    // whose entry is written once this one is nearly seen.
    bool saveNow(const PlayRequest &req, qint64 posMs, qint64 durMs, bool done, const std::optional<PlayRequest> &next);
    // The next episode's entry, where it resumes from.
    void writeUpNext(const PlayRequest &next);
    // A movie's measured duration, when it moved by a whole second since the
    // last one written for this stream.
    void noteDuration(const PlayRequest &req, qint64 ms);
    // A new stream: its first duration is written.
    void resetDuration() { m_durWritten = 0; }
    // Runs a write, logging its failure.
    void write(std::function<QCoro::Task<>()> write);

private:
    AppPrefs *m_prefs;
    AppLog *m_log;
    // The last measured duration handed to the preferences.
    qint64 m_durWritten = 0;
};
