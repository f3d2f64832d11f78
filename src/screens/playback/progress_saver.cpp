/*
 * Turns a play request and a position into watch entries and hands them to AppPrefs in detached
 * tasks, so callers never wait for a write. saveNow stores the history entry, then an episode's
 * mark, and near the end passes the following episode to writeUpNext. resumePoint reads the same
 * marks and entries back. The tasks hold raw pointers to the preferences and the log, which must
 * therefore outlive them.
 */
#include "screens/playback/progress_saver.h"

#include "base/app_log.h"
#include "base/tasks.h"
#include "prefs/app_prefs.h"

#include <cstdlib>

namespace {
const QString kPlace = QStringLiteral("player");

WatchEntry entryOf(const PlayRequest &req, qint64 posMs, qint64 durMs) {
    WatchEntry e;
    e.kind = req.kind();
    e.id = req.id();
    e.seriesId = req.seriesId();
    e.title = req.title();
    e.subtitle = req.subtitle();
    e.img = req.image();
    e.posMs = posMs;
    e.durMs = durMs;
    return e;
}
} // namespace

std::optional<WatchEntry> ProgressSaver::resumePoint(const PlayRequest &req) const {
    if (!m_prefs) return std::nullopt;
    if (req.isEpisode()) {
        // A mark settles the question alone: one that is not resumable means starting over, even
        // if a history entry exists. Only an episode without a mark falls through to the history.
        if (const auto mark = m_prefs->episodeMark(req.seriesId(), req.id())) {
            if (!mark->resumable()) return std::nullopt;
            return entryOf(req, mark->posMs, mark->durMs);
        }
    }
    return m_prefs->findHistory(req.kind(), req.id());
}

bool ProgressSaver::saveNow(const PlayRequest &req, qint64 posMs, qint64 durMs, bool done,
                            const std::optional<PlayRequest> &next) {
    // The one-second minimum also keeps the division by durMs below from ever seeing zero.
    if (!m_prefs || durMs < 1000 || req.id().isEmpty()) return false;
    const qint64 pos = done ? durMs : posMs;
    // 4999 ms into an unfinished title writes nothing. A finished one skips this test, since its
    // position is the full duration.
    if (!done && pos < 5000) return false;
    AppPrefs *prefs = m_prefs;
    const WatchEntry e = entryOf(req, pos, durMs);
    write([prefs, e] { return prefs->saveHistory(e); });
    if (req.isEpisode()) {
        const QString seriesId = req.seriesId(), id = req.id();
        write([prefs, seriesId, id, done, durMs, pos] { return prefs->saveEpisodeMark(seriesId, id, done, durMs, pos); });
        // At 54 of 60 minutes the ratio is 0.9 and the next episode is written; done gives 1.0 and
        // always qualifies.
        if (next && double(pos) / double(durMs) >= 0.9) writeUpNext(*next);
    }
    return true;
}

void ProgressSaver::writeUpNext(const PlayRequest &next) {
    if (!m_prefs || next.id().isEmpty()) return;
    AppPrefs *prefs = m_prefs;
    const auto mark = prefs->episodeMark(next.seriesId(), next.id());
    const auto entry = prefs->findHistory(next.kind(), next.id());
    qint64 pos = 0, dur = 0;
    // Without a resumable mark, a started and not nearly seen history entry is saved again as it
    // stands. Returning there keeps the zero position below from replacing it; zeros are stored
    // only when neither source has a usable point.
    if (!mark || !mark->resumable()) {
        if (entry && entry->posMs >= 1 && entry->progress() < 0.9) {
            const WatchEntry again = *entry;
            write([prefs, again] { return prefs->saveHistory(again); });
            return;
        }
    } else {
        pos = mark->posMs;
        dur = mark->durMs;
    }
    const WatchEntry e = entryOf(next, pos, dur);
    write([prefs, e] { return prefs->saveHistory(e); });
}

void ProgressSaver::noteDuration(const PlayRequest &req, qint64 ms) {
    // Estimates move by fractions of a second: only a whole second's change is written.
    if (!m_prefs || ms < 1000 || !req.isMovie() || req.id().isEmpty() || std::abs(ms - m_durWritten) < 1000) return;
    // Recorded before the write runs: after 5400000 ms, 5400999 is skipped and 5401000 is written.
    m_durWritten = ms;
    runDetached([](AppPrefs *prefs, QString id, qint64 ms) -> QCoro::Task<> {
        try {
            const bool wrote = co_await prefs->rememberDuration(id, ms);
            Q_UNUSED(wrote);
        } catch (...) {
        }
    }(m_prefs, req.id(), ms), kPlace);
}

void ProgressSaver::write(std::function<QCoro::Task<>()> write) {
    AppLog *appLog = m_log;
    // The callable is a parameter, not a capture, so it lives in the coroutine frame until the
    // awaited write ends, along with the entry it captured. Captures would die with the temporary
    // lambda.
    runDetached([](std::function<QCoro::Task<>()> write, AppLog *appLog) -> QCoro::Task<> {
        try {
            co_await write();
        } catch (const std::exception &e) {
            if (appLog)
                appLog->add(AppLogKind::Player, QStringLiteral("history_save: ") + QString::fromUtf8(e.what()),
                            std::nullopt, kPlace);
        }
    }(std::move(write), appLog), kPlace);
}
