/*
 * Turns provider replies about series and movies into plain structs, and keeps recent movie
 * results per client. The parsers take loosely typed JSON: numbers are read from text, some
 * members have a second key to fall back on, and unusable rows are skipped. A preview load looks
 * up the client's cache, joins an entry already there or starts a detached fetch, then waits on
 * the entry's latch. The fetch fills in the result or the error before it opens that latch, so all
 * waiters on one entry share one request.
 */
#include "provider/details.h"

#include "base/latch.h"
#include "base/reply_fields.h"
#include "base/tasks.h"
#include "provider/xtream_client.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace {

using Json = nlohmann::ordered_json;

// ASCII digits only; QChar::isDigit would also accept digits of other scripts.
bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Text of the first element when the member is an array, else of the member itself.
QString firstText(const Json &object, const char *key) {
    const Json *m = jsonMember(object, key);
    if (!m) return {};
    if (m->is_array()) return m->empty() ? QString() : jsonTextForm(m->front()).trimmed();
    return jsonTextForm(*m).trimmed();
}

// The fallback is used when the first member's text is empty, not only when the member is absent.
QString textOr(const Json &object, const char *key, const char *fallback) {
    QString t = memberText(object, key);
    return t.isEmpty() ? memberText(object, fallback) : t;
}

// Saturates, so an oversized number from the reply becomes the nearest int limit instead of
// wrapping.
int clampInt(qint64 v) {
    return int(std::clamp<qint64>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

std::optional<int> memberInt(const Json &object, const char *key) {
    const auto v = parseIntText(memberText(object, key));
    if (!v) return std::nullopt;
    return clampInt(*v);
}

} // namespace

int detailMinutes(const Json &info) {
    // A year: anything longer is no running time.
    constexpr qint64 kMaxMinutes = 366 * 24 * 60;
    const QString duration = memberText(info, "duration");
    // h:mm or h:mm:ss; the seconds don't count. Two parts whose first is 24
    // or more can only be minutes and seconds.
    qsizetype colon = duration.indexOf(QLatin1Char(':'));
    // At least one character must precede the colon, since all_of is also true for an empty
    // string.
    if (colon > 0) {
        const QString hours = duration.left(colon);
        const QString rest = duration.mid(colon + 1);
        const bool hoursOk = std::all_of(hours.begin(), hours.end(), isDigit);
        const auto twoDigits = [](const QString &s, qsizetype at) { return isDigit(s[at]) && isDigit(s[at + 1]); };
        const bool restOk = (rest.size() == 2 && twoDigits(rest, 0)) ||
                            (rest.size() == 5 && twoDigits(rest, 0) && rest[2] == QLatin1Char(':') && twoDigits(rest, 3));
        // Nine digits at most keep h * 60 far inside qint64.
        if (hoursOk && restOk && hours.size() <= 9) {
            const qint64 h = hours.toLongLong();
            // "1:45" gives 105 and "01:30:00" gives 90, but "45:10" gives 45. With seconds present
            // the first part is always hours.
            const qint64 minutes = rest.size() == 2 && h >= 24 ? h : h * 60 + rest.left(2).toInt();
            if (minutes <= kMaxMinutes) return int(minutes);
        }
    }
    // Reached when the text has no usable form or exceeds the limit; 5400 seconds gives 90. A
    // result of 0 means the length is unknown.
    bool ok = false;
    const double secs = memberText(info, "duration_secs").toDouble(&ok);
    if (ok && std::isfinite(secs) && secs > 0 && secs / 60.0 <= double(kMaxMinutes))
        return int(std::round(secs / 60.0));
    return 0;
}

Episode Episode::fromJson(const Json &row, int season, int index) {
    Episode e;
    e.id = memberText(row, "id");
    // Without a readable number the position counts: the row at index 2 becomes episode 3.
    e.number = memberInt(row, "episode_num").value_or(index + 1);
    e.season = memberInt(row, "season").value_or(season);
    const QString title = memberText(row, "title");
    // Keeps what follows the last separator: "Show - S01E02 - Pilot" becomes "Pilot".
    const qsizetype cut = title.lastIndexOf(QLatin1String(" - "));
    e.title = cut < 0 ? title : title.mid(cut + 3).trimmed();
    e.containerExt = memberText(row, "container_extension");
    const Json &info = memberObject(row, "info");
    e.image = memberText(info, "movie_image");
    e.plot = memberText(info, "plot");
    e.minutes = detailMinutes(info);
    return e;
}

SeriesInfo SeriesInfo::fromJson(const Json &reply) {
    SeriesInfo s;
    const Json &info = memberObject(reply, "info");
    s.plot = memberText(info, "plot");
    s.backdrop = firstText(info, "backdrop_path");
    s.cast = textOr(info, "cast", "actors");
    s.director = memberText(info, "director");

    // An ordered map, so the seasons come out in ascending number whatever order the reply has.
    std::map<int, QList<Episode>> bySeason;
    const Json *episodes = jsonMember(reply, "episodes");
    if (episodes && episodes->is_object()) {
        for (auto it = episodes->begin(); it != episodes->end(); ++it) {
            // In the object form the key decides the group, even if a row names another season. A
            // key that is no number counts as 0.
            const int number = clampInt(parseIntText(QString::fromStdString(it.key())).value_or(0));
            if (!it.value().is_array()) continue;
            int index = 0;
            for (const Json &row : it.value()) {
                if (row.is_object()) bySeason[number].append(Episode::fromJson(row, number, index));
                // Skipped rows advance the index too, so fallback numbers match positions in the
                // reply.
                ++index;
            }
        }
    } else if (episodes && episodes->is_array()) {
        int index = 0;
        for (const Json &row : *episodes) {
            if (row.is_object()) {
                // The flat form has no keys, so each episode's own season decides its group, with
                // 1 as the default.
                Episode e = Episode::fromJson(row, 1, index);
                bySeason[e.season].append(std::move(e));
            }
            ++index;
        }
    }
    for (auto &[number, list] : bySeason) {
        if (list.isEmpty()) continue;
        // Equal numbers keep the reply's order.
        std::stable_sort(list.begin(), list.end(), [](const Episode &a, const Episode &b) { return a.number < b.number; });
        s.seasons.append(Season{number, std::move(list)});
    }
    return s;
}

// Returns positions in seasons and episodes, not the season and episode numbers; the first match
// wins.
std::optional<std::pair<int, int>> SeriesInfo::find(const QString &episodeId) const {
    for (int si = 0; si < seasons.size(); ++si) {
        const auto &eps = seasons[si].episodes;
        for (int ei = 0; ei < eps.size(); ++ei)
            if (eps[ei].id == episodeId) return std::make_pair(si, ei);
    }
    return std::nullopt;
}

MovieInfo MovieInfo::fromJson(const Json &reply) {
    MovieInfo m;
    const Json &info = memberObject(reply, "info");
    m.plot = textOr(info, "plot", "description");
    QStringList genres;
    // Empty pieces are dropped, so "Drama, , Crime" yields two genres.
    for (const QString &piece : memberText(info, "genre").split(QLatin1Char(','))) {
        const QString g = piece.trimmed();
        if (!g.isEmpty()) genres.append(g);
    }
    m.genres = genres.join(QStringLiteral(" · "));
    m.director = memberText(info, "director");
    m.cast = textOr(info, "cast", "actors");
    m.minutes = detailMinutes(info);
    const QString released = textOr(info, "releasedate", "release_date");
    // Only a date that starts with four digits gives a year: "2019-05-01" does, "01.05.2019"
    // leaves the field untouched.
    if (released.size() >= 4 && std::all_of(released.begin(), released.begin() + 4, isDigit)) m.year = released.left(4);
    m.age = memberText(info, "age");
    m.backdrop = firstText(info, "backdrop_path");
    m.containerExt = memberText(memberObject(reply, "movie_data"), "container_extension");
    return m;
}

// Seconds to show in the next-up prompt, or nullopt when it must not appear.
std::optional<int> nextUpSecondsLeft(bool hide, bool declined, qint64 durationMs, bool hasNext, qint64 positionMs) {
    if (!hasNext || declined || hide) return std::nullopt;
    if (durationMs <= 0) return std::nullopt;
    const qint64 leftMs = durationMs - positionMs;
    // Rounded up: half a second left still shows "1".
    const qint64 left = leftMs >= 0 ? (leftMs + 999) / 1000 : -((-leftMs) / 1000);
    // Five percent of the duration in seconds, at least 90: two hours give 360, while 20 minutes
    // would give 60 and so use 90. Negative values truncate toward zero above, so 0 still shows
    // until a full second past the end.
    const qint64 window = std::max<qint64>(durationMs * 5 / 100000, 90);
    if (left >= 0 && left <= window) return int(left);
    return std::nullopt;
}

namespace {

// One fetch and its outcome: once done is set, either info or error holds a value.
struct PreviewEntry {
    Latch done;
    std::optional<MovieInfo> info;
    std::exception_ptr error;
};

// Both members hold the same ids; whoever adds or removes one must update the other.
struct PreviewCache {
    QHash<QString, std::shared_ptr<PreviewEntry>> entries;
    QList<QString> insertion; // oldest first
};

struct PreviewSlot {
    std::weak_ptr<const XtreamClient> client;
    // Only compared, never dereferenced, so it doesn't matter that it can outlive the client.
    const XtreamClient *raw = nullptr;
    std::shared_ptr<PreviewCache> cache;
};

std::vector<PreviewSlot> &previewSlots() {
    static std::vector<PreviewSlot> registry;
    return registry;
}

// The cache of a live client; caches of clients that are gone are dropped here.
std::shared_ptr<PreviewCache> cacheOf(const std::shared_ptr<const XtreamClient> &client, bool create) {
    auto &registry = previewSlots();
    // Must come before the search: a new client could be allocated at a dead one's address and
    // would otherwise match its cache.
    std::erase_if(registry, [](const PreviewSlot &s) { return s.client.expired(); });
    for (const auto &s : registry)
        if (s.raw == client.get()) return s.cache;
    // Merely counting entries must not register a client.
    if (!create) return nullptr;
    registry.push_back(PreviewSlot{client, client.get(), std::make_shared<PreviewCache>()});
    return registry.back().cache;
}

// Parameters are taken by value because the detached coroutine outlives the call that started it.
// The weak cache pointer lets the cache go while a request is still running.
QCoro::Task<> fetchPreview(XtreamClient client, QString movieId, std::shared_ptr<PreviewEntry> entry,
                           std::weak_ptr<PreviewCache> cache) {
    try {
        Json reply = co_await client.vodInfo(movieId);
        entry->info = MovieInfo::fromJson(reply);
    } catch (...) {
        entry->error = std::current_exception();
        // A failed entry leaves the cache so that the next load tries again; those already waiting
        // still get the error.
        if (auto c = cache.lock()) {
            const auto it = c->entries.find(movieId);
            // The id may have been evicted and requested again meanwhile, so only this fetch's own
            // entry is removed.
            if (it != c->entries.end() && *it == entry) {
                c->entries.erase(it);
                c->insertion.removeOne(movieId);
            }
        }
    }
    // Comes last on both paths: without it waiters would hang after a failure, and any earlier
    // they could read an unfinished entry.
    entry->done.set();
}

QCoro::Task<MovieInfo> awaitPreview(std::shared_ptr<PreviewEntry> entry) {
    co_await entry->done;
    // Checked first, because info is empty after a failure.
    if (entry->error) std::rethrow_exception(entry->error);
    // A named copy: several awaiters read the same entry.
    MovieInfo info = *entry->info;
    co_return info;
}

} // namespace

QCoro::Task<MovieInfo> MoviePreview::load(std::shared_ptr<const XtreamClient> client, QString movieId) {
    const auto cache = cacheOf(client, true);
    if (const auto it = cache->entries.constFind(movieId); it != cache->entries.cend()) {
        // Copies the pointer, since the iterator may not survive the suspension and the entry may
        // be evicted during it.
        auto entry = *it;
        MovieInfo info = co_await awaitPreview(std::move(entry));
        co_return info;
    }
    // Evicts by age of insertion; a hit doesn't renew an entry. Loads waiting on an evicted entry
    // still finish, as they share its ownership.
    if (cache->insertion.size() >= kMaxEntries) cache->entries.remove(cache->insertion.takeFirst());
    auto entry = std::make_shared<PreviewEntry>();
    // Stored before the fetch starts, so parallel loads join it and an immediate failure finds the
    // entry to remove.
    cache->entries.insert(movieId, entry);
    cache->insertion.append(movieId);
    runDetached(fetchPreview(*client, movieId, entry, cache), QStringLiteral("movie_preview"));
    MovieInfo info = co_await awaitPreview(std::move(entry));
    co_return info;
}

// Includes entries whose fetch is still running.
int MoviePreview::cachedCount(const std::shared_ptr<const XtreamClient> &client) {
    const auto cache = cacheOf(client, false);
    return cache ? int(cache->entries.size()) : 0;
}
