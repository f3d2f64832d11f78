/*
 * Keeps the watch history, episode marks and measured movie durations as JSON text under scoped
 * keys. Changes to history and marks run one at a time through a queue, because each reads the
 * whole record, edits it and writes it all back; durations are written outside that queue. Marks
 * and durations are read through caches tied to their key. In those two objects position stands
 * for age: a changed entry moves to the end, and entries over the limit are dropped from the
 * front. The history array runs the other way, newest first.
 */
#include "prefs/watch_history.h"

#include "prefs/app_prefs.h"
#include "prefs/pref_json.h"
#include "base/clock.h"
#include "base/latch.h"

#include <algorithm>
#include <cmath>

namespace {
const QString kHistory = QStringLiteral("watch_history");
const QString kMarks = QStringLiteral("episode_marks");
const QString kDurations = QStringLiteral("real_durations");
const QString kRecentLive = QStringLiteral("recent_live");

// Finished tasks for functions that are not coroutines themselves and have nothing to write.
QCoro::Task<> readyTask() { co_return; }
QCoro::Task<bool> readyBool(bool value) { co_return value; }
// Takes the write by value so that this coroutine's frame owns it while waiting. An exception from
// the write reaches the caller in place of true.
QCoro::Task<bool> trueAfter(QCoro::Task<> write) {
    co_await std::move(write);
    co_return true;
}

double ratio(qint64 pos, qint64 dur) {
    // Catches unknown durations, kept as 0, before the division.
    if (dur <= 0) return 0.0;
    return std::clamp(double(pos) / double(dur), 0.0, 1.0);
}

// The result points into the object, so it must not be used after that object changes or goes
// away.
const nlohmann::ordered_json *member(const nlohmann::ordered_json &object, const char *name) {
    auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}
} // namespace

double WatchEntry::progress() const { return ratio(posMs, durMs); }
double EpisodeMark::progress() const { return ratio(posMs, durMs); }

nlohmann::ordered_json WatchEntry::toJson() const {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["kind"] = kind.toStdString();
    out["id"] = id.toStdString();
    out["series_id"] = seriesId.toStdString();
    out["title"] = title.toStdString();
    out["subtitle"] = subtitle.toStdString();
    out["img"] = img.toStdString();
    out["pos_ms"] = posMs;
    out["dur_ms"] = durMs;
    out["ts"] = ts;
    return out;
}

std::optional<WatchEntry> WatchEntry::fromJson(const nlohmann::ordered_json &value) {
    if (!value.is_object()) return std::nullopt;
    WatchEntry e;
    // Values of other types are turned into text, so an id stored as the number 123 reads as
    // "123".
    auto text = [&](const char *name) {
        const auto *v = member(value, name);
        return v ? PrefJson::textOf(*v) : QString();
    };
    auto number = [&](const char *name) {
        const auto *v = member(value, name);
        return v ? PrefJson::intOf(*v, 0) : 0;
    };
    e.kind = text("kind");
    e.id = text("id");
    e.seriesId = text("series_id");
    e.title = text("title");
    e.subtitle = text("subtitle");
    e.img = text("img");
    e.posMs = number("pos_ms");
    e.durMs = number("dur_ms");
    e.ts = number("ts");
    return e;
}

// ---- the queue ----

QCoro::Task<> AppPrefs::inHistoryQueue(Job job) {
    // Jobs form a chain of latches: with A, B and C queued, B waits for A's latch and C for B's.
    // Holding the shared pointer keeps the earlier latch alive during the wait.
    auto previous = m_historyTail;
    auto mine = std::make_shared<Latch>();
    // Has to happen before the first suspension; otherwise two later callers would wait on the
    // same latch and run together.
    m_historyTail = mine;
    if (previous && !previous->isSet()) co_await *previous;
    std::exception_ptr error;
    try {
        co_await job();
    } catch (...) {
        // Kept for later instead of leaving at once, since the latch must be set even when the job
        // fails or the next job would wait forever.
        error = std::current_exception();
    }
    // Cleared only if nobody queued behind this job. Dropping a later job's latch would let a
    // newcomer overtake it.
    if (m_historyTail == mine) m_historyTail.reset();
    mine->set();  // runs the next job, if any
    // The error goes to this job's own caller; jobs behind it have already been released.
    if (error) std::rethrow_exception(error);
}

// ---- history ----

QList<WatchEntry> AppPrefs::history() const {
    QList<WatchEntry> out;
    const auto value = json(scoped(kHistory));
    // A missing or unreadable record reads as an empty history, and elements that are not objects
    // are skipped.
    if (!value || !value->is_array()) return out;
    for (const auto &element : *value)
        if (auto e = WatchEntry::fromJson(element)) out.append(std::move(*e));
    return out;
}

std::optional<WatchEntry> AppPrefs::findHistory(const QString &kind, const QString &id) const {
    // Entries are stored newest first, so the first match is the latest one.
    for (const WatchEntry &e : history())
        if (e.kind == kind && e.id == id) return e;
    return std::nullopt;
}

std::optional<WatchEntry> AppPrefs::findSeries(const QString &seriesId) const {
    // Finds the last episode saved for the series; writeHistory keeps one entry per series.
    for (const WatchEntry &e : history())
        if (e.isEpisode() && e.seriesId == seriesId) return e;
    return std::nullopt;
}

// The public entry points build their job outside any coroutine frame (the GCC 12
// rule in base/tasks.h).
QCoro::Task<> AppPrefs::saveHistory(const WatchEntry &entry) {
    if (entry.id.isEmpty()) return readyTask();
    // The entry is captured by value because the job may run long after the caller's reference has
    // ended.
    return inHistoryQueue([this, entry] { return writeHistory(entry); });
}

QCoro::Task<> AppPrefs::writeHistory(WatchEntry entry) {  // not a coroutine: the write is done on return
    // Read inside the job, so the result of the jobs queued before it is included.
    QList<WatchEntry> list = history();
    list.removeIf([&](const WatchEntry &old) {
        // A new episode replaces whichever episode of the same series was there; a movie replaces
        // only itself.
        if (entry.isEpisode() && old.isEpisode()) return old.seriesId == entry.seriesId;
        return old.kind == entry.kind && old.id == entry.id;
    });
    // Watched to the end: the title leaves the history.
    if (entry.durMs <= 0 || double(entry.posMs) / double(entry.durMs) < 0.9) {
        // The time of saving replaces whatever ts the caller passed.
        entry.ts = Clock::get().nowMs();
        list.prepend(entry);
    }
    auto array = nlohmann::ordered_json::array();
    // With 20 entries stored and a new one in front, the 21st and oldest is not written.
    for (qsizetype i = 0; i < list.size() && i < kHistoryMax; ++i) array.push_back(list[i].toJson());
    return writeText(scoped(kHistory), PrefJson::dump(array));
}

QCoro::Task<> AppPrefs::removeHistory(const WatchEntry &entry) {
    return inHistoryQueue([this, entry] { return doRemoveHistory(entry); });
}

QCoro::Task<> AppPrefs::doRemoveHistory(WatchEntry entry) {
    QList<WatchEntry> list = history();
    // Without a series id, matching by series would hit every episode that lacks one, so kind and
    // id decide instead.
    const bool wholeSeries = entry.isEpisode() && !entry.seriesId.isEmpty();
    list.removeIf([&](const WatchEntry &old) {
        if (wholeSeries) return old.isEpisode() && old.seriesId == entry.seriesId;
        return old.kind == entry.kind && old.id == entry.id;
    });
    auto array = nlohmann::ordered_json::array();
    for (const WatchEntry &e : list) array.push_back(e.toJson());
    return writeText(scoped(kHistory), PrefJson::dump(array));
}

QCoro::Task<> AppPrefs::clearPlaybackHistory() {
    return inHistoryQueue([this] { return doClearPlaybackHistory(); });
}

QCoro::Task<> AppPrefs::doClearPlaybackHistory() {
    // Measured durations are left in place: they describe the movies, not what was watched.
    co_await removeKey(scoped(kHistory));
    co_await removeKey(scoped(kRecentLive));
    co_await removeKey(scoped(kMarks));
}

// ---- episode marks ----

const nlohmann::ordered_json &AppPrefs::readMarks() const {
    const QString key = scoped(kMarks);
    if (cacheCurrent(m_marksCache, key)) return m_marks;
    // Emptied first, so that missing or unreadable text leaves an empty object and not the marks
    // of the previous key.
    m_marks = nlohmann::ordered_json::object();
    if (const auto text = m_store->text(key)) {
        if (auto value = PrefJson::parse(*text); value && value->is_object()) {
            // Appended in place: growing an ordered object would deep-copy the series held so far.
            auto &items = static_cast<nlohmann::ordered_json::object_t::Container &>(
                m_marks.get_ref<nlohmann::ordered_json::object_t &>());
            items.reserve(value->size());
            // Values that are not objects are left out. The others are moved, as the parsed tree
            // is dropped right after.
            for (auto it = value->begin(); it != value->end(); ++it)
                if (it.value().is_object()) items.emplace_back(it.key(), std::move(it.value()));
        }
    }
    cacheNote(m_marksCache, key);
    return m_marks;
}

std::optional<EpisodeMark> AppPrefs::episodeMark(const QString &seriesId, const QString &episodeId) const {
    if (seriesId.isEmpty() || episodeId.isEmpty()) return std::nullopt;
    // The record is nested as series id, then "e", then episode id, ending in an array [position,
    // duration, watched]. A level that is missing or has the wrong type means there is no mark.
    const auto &marks = readMarks();
    const auto *series = member(marks, seriesId.toStdString().c_str());
    if (!series || !series->is_object()) return std::nullopt;
    const auto *episodes = member(*series, "e");
    if (!episodes || !episodes->is_object()) return std::nullopt;
    const auto *value = member(*episodes, episodeId.toStdString().c_str());
    if (!value || !value->is_array() || value->size() < 3) return std::nullopt;
    EpisodeMark mark;
    mark.posMs = PrefJson::intOf((*value)[0], 0);
    mark.durMs = PrefJson::intOf((*value)[1], 0);
    // Only a number equal to 1 counts as watched; true or "1" does not.
    mark.watched = (*value)[2].is_number() && (*value)[2] == 1;
    return mark;
}

QCoro::Task<> AppPrefs::saveEpisodeMark(const QString &seriesId, const QString &episodeId, bool done, qint64 durMs,
                                        qint64 posMs) {
    if (seriesId.isEmpty() || episodeId.isEmpty()) return readyTask();
    return inHistoryQueue([this, seriesId, episodeId, done, durMs, posMs] {
        return writeEpisodeMark(seriesId, episodeId, done, durMs, posMs);
    });
}

QCoro::Task<> AppPrefs::writeEpisodeMark(QString seriesId, QString episodeId, bool done, qint64 durMs, qint64 posMs) {
    const QString key = scoped(kMarks);
    // Must be read before the series is moved out of the cache below, after which the old mark
    // could not be found.
    const auto current = episodeMark(seriesId, episodeId);
    // The cache becomes the map written below, so the next read needs no parse.
    auto &marks = const_cast<nlohmann::ordered_json &>(readMarks());
    const std::string sid = seriesId.toStdString();
    const std::string eid = episodeId.toStdString();

    nlohmann::ordered_json series = nlohmann::ordered_json::object();
    if (auto it = marks.find(sid); it != marks.end()) {
        // Taken out and added again at the end further down, so the front of the map holds the
        // series marked longest ago.
        series = std::move(*it);
        marks.erase(it);
    }
    nlohmann::ordered_json episodes = nlohmann::ordered_json::object();
    if (auto it = series.find("e"); it != series.end() && it->is_object()) episodes = std::move(*it);

    // Either the caller says so or 90 % has been reached, the same limit at which writeHistory
    // drops an entry.
    const bool finished = done || (durMs > 0 && double(posMs) / double(durMs) >= 0.9);
    // Once watched, an episode stays watched when played again and stopped early.
    const bool watched = finished || (current && current->watched);
    // Assigning to an existing key would keep its old place; erasing first moves the episode to
    // the end, away from the trimming at the front.
    episodes.erase(eid);
    // A finished episode is stored at position 0, so it starts over next time. One watched before
    // and now stopped at 5 of 40 minutes becomes [300000, 2400000, 1].
    episodes[eid] = nlohmann::ordered_json::array({finished ? 0 : posMs, durMs, watched ? 1 : 0});
    while (episodes.size() > size_t(kMarkEpisodesMax)) episodes.erase(episodes.begin());

    series["e"] = std::move(episodes);
    series["ts"] = Clock::get().nowMs();
    marks[sid] = std::move(series);
    while (marks.size() > size_t(kMarkSeriesMax)) marks.erase(marks.begin());

    auto write = writeText(key, PrefJson::dump(marks));
    cacheNote(m_marksCache, key);
    return write;
}

// ---- measured durations ----

const nlohmann::ordered_json &AppPrefs::readDurs() const {
    const QString key = scoped(kDurations);
    if (cacheCurrent(m_dursCache, key)) return m_durs;
    m_durs = nlohmann::ordered_json::object();
    if (const auto text = m_store->text(key)) {
        if (auto value = PrefJson::parse(*text); value && value->is_object()) {
            for (auto it = value->begin(); it != value->end(); ++it) {
                const auto &v = it.value();
                if (!v.is_number()) continue;
                const double d = v.get<double>();
                // Written as a negation so that NaN is refused along with zero and negatives. The
                // upper bound keeps llround within qint64.
                if (!(d > 0) || d > 9.0e18) continue;
                // emplace leaves an existing key alone, so the first of two equal keys counts.
                m_durs.emplace(it.key(), qint64(std::llround(d)));
            }
        }
    }
    cacheNote(m_dursCache, key);
    return m_durs;
}

qint64 AppPrefs::realDurationMs(const QString &movieId) const {
    const auto &durs = readDurs();
    // Movie 42 is kept under "movie:42". A result of 0 means that no duration has been measured.
    const auto *v = member(durs, ("movie:" + movieId.toStdString()).c_str());
    return v ? PrefJson::intOf(*v, 0) : 0;
}

QCoro::Task<bool> AppPrefs::rememberDuration(const QString &movieId, qint64 ms) {
    if (ms < 1000 || movieId.isEmpty()) return readyBool(false);
    const QString key = scoped(kDurations);
    // Works on a copy, so the cached object is not changed by a write that may still fail.
    nlohmann::ordered_json durs = readDurs();
    const std::string name = "movie:" + movieId.toStdString();
    qint64 old = 0;
    if (auto it = durs.find(name); it != durs.end()) old = PrefJson::intOf(*it, 0);
    // Saves a write when the measurement barely moved: 5400600 against a stored 5400000 is
    // ignored. A first measurement always passes, since old is 0 and ms is at least 1000.
    if (std::llabs(old - ms) < 1000) return readyBool(false);
    // Erased first so that the renewed entry moves to the end and is trimmed last.
    durs.erase(name);
    durs[name] = ms;
    while (durs.size() > size_t(kDurationsMax)) durs.erase(durs.begin());
    return trueAfter(writeText(key, PrefJson::dump(durs)));
}
