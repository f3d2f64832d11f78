/*
 * Asks the panel which titles a person took part in and indexes the answer as credits that
 * catalogue titles are matched against. A search normalises the query, looks in the cache, then
 * shares one request per language and query. When the request ends it leaves the in-flight table,
 * and its credits are cached only if the panel marked them as available. Failures become empty
 * credits that are not cached, so the next search asks again.
 */
#include "panel/person_search.h"

#include "base/clock.h"
#include "base/tasks.h"
#include "provider/related_titles.h"
#include "provider/titles.h"

#include <cstdlib>
#include <functional>

using nlohmann::ordered_json;

namespace {
const QString kMovie = QStringLiteral("movie");
const QString kSeries = QStringLiteral("series");

// Files each pick under its id and under the keys of both its titles. When both titles give the
// same key the year is entered once.
void addPicks(PersonCredits &credits, const QString &kind, const QList<TmdbPick> &picks) {
    QSet<QString> &ids = credits.idsByKind[kind];
    QHash<QString, QList<int>> &years = credits.yearsByKindAndKey[kind];
    for (const TmdbPick &pick : picks) {
        ids.insert(QString::number(pick.id));
        const QString a = titleKey(pick.title);
        const QString b = titleKey(pick.originalTitle);
        if (!a.isEmpty()) years[a].append(pick.year);
        if (!b.isEmpty() && b != a) years[b].append(pick.year);
    }
}
} // namespace

PersonCredits::PersonCredits() {
    for (const QString &kind : {kMovie, kSeries}) {
        // The subscript operator inserts an empty entry, so both kinds exist even without picks.
        idsByKind[kind];
        yearsByKindAndKey[kind];
    }
}

PersonCredits::PersonCredits(const std::optional<TmdbFeatured> &featured) : PersonCredits() {
    if (!featured) return;
    addPicks(*this, kMovie, featured->movies);
    addPicks(*this, kSeries, featured->series);
}

// An id decides alone: a title whose id is not among the credits is refused without trying its
// name. Without an id, a credit of 1999 matches the years 1998 to 2000, and 2001 fails.
bool PersonCredits::matches(const QString &kind, const QString &tmdbId, const QString &name, int year,
                            const QString &key) const {
    const auto ids = idsByKind.constFind(kind);
    if (ids == idsByKind.constEnd() || ids->isEmpty()) return false;
    if (!tmdbId.isEmpty()) return ids->contains(tmdbId);
    if (year <= 0) return false;
    // A caller that already has the title key passes it in; it must come from titleKey(), as the
    // stored keys do.
    const QString k = key.isEmpty() ? titleKey(name) : key;
    const QList<int> years = yearsByKindAndKey.value(kind).value(k);
    for (int y : years)
        if (y > 0 && std::abs(y - year) <= 1) return true;
    return false;
}

bool PersonCredits::isEmpty() const {
    for (const auto &ids : idsByKind)
        if (!ids.isEmpty()) return false;
    return true;
}

struct PersonSearch::Flight {
    SharedFlight<PersonCredits> flight;
};

PersonSearch::PersonSearch(PanelClient *panel, QObject *parent) : QObject(parent), m_panel(panel) {}

PersonSearch::~PersonSearch() = default;

QCoro::Task<PersonCredits> PersonSearch::search(QString query, QString lang) {
    const QString q = personQuery(query);
    // The length is checked after normalising, so a query that shrinks below 3 code units sends no
    // request.
    if (q.size() < 3 || q.size() > 80) co_return PersonCredits();
    const QString key = lang + u':' + q;
    const qint64 now = Clock::get().monotonicMs();
    for (const Cached &c : m_cache) {
        // Expired entries are skipped, not removed; a later answer for the same key overwrites
        // them.
        if (c.key != key || now - c.at >= kFreshMs) continue;
        // A copy: GCC 12 moves out of what co_return names.
        PersonCredits kept = c.credits;
        co_return kept;
    }

    // The local pointer keeps the flight alive during the wait, because request() takes it out of
    // the table before it ends.
    std::shared_ptr<Flight> flight = m_inFlight.value(key);
    if (!flight) {
        flight = std::make_shared<Flight>();
        m_inFlight.insert(key, flight);
    }
    std::function<QCoro::Task<PersonCredits>()> start = [this, key, q, lang] { return request(key, q, lang); };
    PersonCredits credits = co_await flight->flight.run(std::move(start));
    co_return credits;
}

QCoro::Task<PersonCredits> PersonSearch::request(QString key, QString q, QString lang) {
    QPointer<PersonSearch> self(this);
    QPointer<PanelClient> panel = m_panel;
    std::optional<ordered_json> data;
    try {
        if (panel) {
            PanelPostOptions options;
            options.extra = ordered_json::object();
            options.extra["query"] = q.toStdString();
            options.extra["lang"] = lang.toStdString();
            options.v2only = true;
            options.timeoutMs = kTimeoutMs;
            const PanelResponse reply = co_await panel->post(QStringLiteral("/person_search"), options);
            data = reply.data();
        }
    } catch (...) {
        data.reset();  // never fails: no answer is empty credits
    }
    // The search object may be gone after the wait. The answer is still returned, but no member
    // may be touched.
    if (!self) co_return data ? PersonCredits(TmdbFeatured::fromJson(*data)) : PersonCredits();
    m_inFlight.remove(key);
    if (!data) co_return PersonCredits();

    PersonCredits credits(TmdbFeatured::fromJson(*data));
    const auto available = data->find("available");
    if (available != data->end() && available->is_boolean() && available->get<bool>()) {
        // The entry inserted first goes when the cache is full. Replacing an entry below keeps its
        // place, so an update does not make it last longer.
        if (m_cache.size() >= kCacheSize) m_cache.removeFirst();
        const qint64 now = Clock::get().monotonicMs();
        bool replaced = false;
        for (Cached &c : m_cache) {
            if (c.key != key) continue;
            c.at = now;
            c.credits = credits;
            replaced = true;
        }
        if (!replaced) m_cache.append(Cached{key, now, credits});
    }
    co_return credits;
}
