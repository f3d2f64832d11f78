/*
 * Reads the panel's sports replies into matches and events, and runs the polling that keeps them
 * current. A refresh posts the selected query, stores the parsed reply and sets the next permitted
 * time from the reply's time-to-live or a back-off; while the service is active, a timer then
 * refreshes again. The league list is loaded separately, but its failures feed the same error,
 * failure count and back-off. Suspending and each refresh request raise a generation number, and a
 * coroutine that finds it changed after a wait drops its result.
 */
#include "panel/sports_service.h"

#include "base/reply_fields.h"

#include <QRandomGenerator>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <limits>

using nlohmann::ordered_json;

namespace {

// Static, so that objectOf() can return a reference even when the member is absent.
const ordered_json &emptyObject() {
    static const ordered_json empty = ordered_json::object();
    return empty;
}

const ordered_json &emptyArray() {
    static const ordered_json empty = ordered_json::array();
    return empty;
}

// Gives null for a missing key and for a value that is not an object, so callers can chain
// readers. A member that is JSON null still gives a pointer.
const ordered_json *member(const ordered_json &object, const char *key) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// The value must be a JSON text, since get() throws for other types; callers check first.
QString fromJsonText(const ordered_json &value) { return QString::fromStdString(value.get<std::string>()); }

// A text member that is a JSON text with something in it, trimmed; else empty.
QString textOf(const ordered_json &object, const char *key) {
    const ordered_json *m = member(object, key);
    if (!m || !m->is_string()) return {};
    return fromJsonText(*m).trimmed();
}

// The reference may point into the argument, so the reply must outlive it. The same holds for
// listOf().
const ordered_json &objectOf(const ordered_json &object, const char *key) {
    const ordered_json *m = member(object, key);
    return m && m->is_object() ? *m : emptyObject();
}

const ordered_json &listOf(const ordered_json &object, const char *key) {
    const ordered_json *m = member(object, key);
    return m && m->is_array() ? *m : emptyArray();
}

// A time with a zone is converted: 18:00Z becomes 20:00 at UTC+2. A time without one is taken as
// local already.
std::optional<QDateTime> dateOf(const ordered_json &object, const char *key) {
    const QString text = textOf(object, key);
    if (text.isEmpty()) return std::nullopt;
    QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!t.isValid()) t = QDateTime::fromString(text, Qt::ISODate);
    if (!t.isValid()) return std::nullopt;
    return t.toLocalTime();
}

// Integers and fractions both count, but a number written as text does not. None keeps an unknown
// score apart from a score of 0.
std::optional<double> numberOf(const ordered_json &object, const char *key) {
    const ordered_json *m = member(object, key);
    if (!m || !m->is_number()) return std::nullopt;
    return m->get<double>();
}

QString logoOf(const ordered_json &team, const QString &base) {
    const QString text = textOf(team, "logo");
    if (text.isEmpty()) return {};
    const QUrl ref(text, QUrl::StrictMode);
    if (!ref.isValid()) return {};
    // The scheme is checked after resolving, so a relative logo takes that of the base and is
    // dropped when the base is http. With a base ending in "/api", "img/a.png" replaces "api" and
    // does not go beneath it.
    const QUrl resolved = QUrl(base, QUrl::StrictMode).resolved(ref);
    if (!resolved.isValid() || resolved.scheme() != u"https" || resolved.host().isEmpty()) return {};
    return resolved.toString(QUrl::FullyEncoded);
}

SportsTeam teamOf(const ordered_json &match, const char *key, const QString &base) {
    const ordered_json &team = objectOf(match, key);
    SportsTeam t;
    t.name = textOf(team, "name");
    t.logo = logoOf(team, base);
    return t;
}

QStringList broadcastsOf(const ordered_json &match) {
    QStringList out;
    for (const ordered_json &b : listOf(match, "broadcasts"))
        if (b.is_string() && !fromJsonText(b).trimmed().isEmpty()) out.append(fromJsonText(b));
    return out;
}

// Reads one list of matches and adds to each the channels whose "matchIds" contain its id. For
// match 7 with broadcasts ["A"], and channels B for [7, 9] and A for [7], the names are A, B.
QList<SportsMatch> matchesOf(const ordered_json &data, const char *key, const ordered_json &channels,
                             const QString &base) {
    QList<SportsMatch> out;
    for (const ordered_json &m : listOf(data, key)) {
        if (!m.is_object()) continue;
        const ordered_json *id = member(m, "id");
        QStringList names = broadcastsOf(m);
        if (id) {
            for (const ordered_json &c : channels) {
                if (!c.is_object()) continue;
                const ordered_json &ids = listOf(c, "matchIds");
                // Ids are compared as JSON values, so a number 7 does not match the text "7".
                if (std::find(ids.begin(), ids.end(), *id) == ids.end()) continue;
                const ordered_json *channel = member(c, "channel");
                if (channel && channel->is_string()) names.append(fromJsonText(*channel).trimmed());
            }
        }
        // Repeated names are dropped in order of first appearance, which puts the match's own
        // broadcasts before names from the channel list.
        QStringList unique;
        QSet<QString> seen;
        for (const QString &n : std::as_const(names)) {
            if (n.isEmpty() || seen.contains(n)) continue;
            seen.insert(n);
            unique.append(n);
        }
        SportsMatch match = SportsMatch::fromJson(m, base);
        match.broadcasts = unique;
        out.append(std::move(match));
    }
    return out;
}

bool isHomeQuery(const ordered_json &query) {
    const ordered_json *op = member(query, "op");
    return op && op->is_string() && op->get<std::string>() == "home";
}

QString opOf(const ordered_json &query) {
    const ordered_json *op = member(query, "op");
    return op && op->is_string() ? fromJsonText(*op) : QString();
}

bool statusOk(const ordered_json &body) {
    const ordered_json *status = member(body, "status");
    return status && status->is_string() && status->get<std::string>() == "ok";
}

} // namespace

// ---- reading ----

bool SportsMatch::isLive() const {
    // Letter case is ignored, but the rest must match exactly: "In_Progress" is live, while "in
    // progress" with a space is not.
    const QString s = status.toLower();
    return s == u"live" || s == u"in_progress" || s == u"inprogress" || s == u"halftime";
}

QString SportsMatch::statusKey() const {
    const QString s = status.toLower();
    if (isLive()) return QStringLiteral("sports_status_live");
    if (s == u"scheduled" || s == u"not_started") return QStringLiteral("sports_status_scheduled");
    if (s == u"finished" || s == u"final") return QStringLiteral("sports_status_finished");
    if (s == u"postponed") return QStringLiteral("sports_status_postponed");
    if (s == u"cancelled" || s == u"canceled") return QStringLiteral("sports_status_cancelled");
    // An unlisted or empty status still gets a text key, so the result is never empty.
    return QStringLiteral("sports_status_unknown");
}

SportsMatch SportsMatch::fromJson(const ordered_json &object, const QString &base) {
    SportsMatch m;
    // Only a text id is kept here. A numeric one leaves this field empty, although matchesOf() can
    // still use it to find channels.
    m.id = textOf(object, "id");
    m.league = textOf(object, "league");
    m.status = textOf(object, "status");
    m.statusDetail = textOf(object, "statusDetail");
    m.date = dateOf(object, "date");
    m.home = teamOf(object, "home", base);
    m.away = teamOf(object, "away", base);
    const ordered_json &score = objectOf(object, "score");
    m.homeScore = numberOf(score, "home");
    m.awayScore = numberOf(score, "away");
    m.broadcasts = broadcastsOf(object);
    return m;
}

SportsUfcEvent SportsUfcEvent::fromJson(const ordered_json &object) {
    SportsUfcEvent e;
    e.name = textOf(object, "name");
    if (e.name.isEmpty()) e.name = QStringLiteral("UFC");
    e.date = dateOf(object, "date");
    for (const ordered_json &fight : listOf(object, "fights")) {
        if (!fight.is_object()) continue;
        QStringList names;
        for (const ordered_json &fighter : listOf(fight, "fighters")) {
            if (!fighter.is_object()) continue;
            const QString name = textOf(fighter, "name");
            // A dash stands in for a missing name, so the pairing stays visible: "A" and a
            // nameless fighter give "A × –".
            names.append(name.isEmpty() ? QStringLiteral("–") : name);
        }
        const QString text = names.join(QStringLiteral(" × "));
        // A fight without readable fighters joins to an empty text and is left out.
        if (!text.isEmpty()) e.fights.append(text);
    }
    return e;
}

std::optional<SportsHome> SportsHome::parse(const ordered_json &body, const QString &base) {
    SportsHome home;
    const ordered_json &meta = objectOf(body, "meta");
    // An absent or null ttl keeps the default of 60 seconds.
    if (const ordered_json *ttl = member(meta, "ttl"); ttl && !ttl->is_null()) {
        if (!ttl->is_number()) return std::nullopt;
        // Kept within what a timer can hold; a panel will not mean more.
        const double secs = std::trunc(ttl->get<double>());
        // Clamping comes before the cast because converting a double outside the integer's range
        // is undefined. 90.7 becomes 90 and 1e12 becomes 2147483647. Negative values pass here;
        // nextDelayMs() raises them to 60.
        home.ttl = qint64(std::clamp(secs, -2147483648.0, 2147483647.0));
    }
    home.fetchedAt = dateOf(meta, "fetchedAt");
    const ordered_json *stale = member(meta, "stale");
    home.stale = stale && stale->is_boolean() && stale->get<bool>();

    const ordered_json &data = objectOf(body, "data");
    const ordered_json &channels = listOf(data, "channels");
    home.live = matchesOf(data, "live", channels, base);
    home.today = matchesOf(data, "today", channels, base);
    home.upcoming = matchesOf(data, "upcoming", channels, base);
    return home;
}

std::optional<SportsHome> SportsHome::parse(const ordered_json &body, const QString &base, const QString &op) {
    if (op == u"home") return parse(body, base);
    // Other queries answer with a bare list under "data", so it is wrapped in the shape of a home
    // reply and the same ttl and staleness rules apply. The wrapper carries no "channels", so
    // channel names come from each match's broadcasts.
    ordered_json wrapped = ordered_json::object();
    if (const ordered_json *meta = member(body, "meta")) wrapped["meta"] = *meta;
    wrapped["data"] = ordered_json::object();
    // UFC events are not matches; refresh() reads them from the reply into m_ufcEvents itself.
    wrapped["data"]["today"] = op == u"ufc.events" ? ordered_json::array() : listOf(body, "data");
    return parse(wrapped, base);
}

// ---- the service ----

SportsService::SportsService(PanelClient *panel, Random random, QObject *parent)
    : QObject(parent), m_panel(panel), m_random(std::move(random)) {
    // Calling an empty std::function throws, and nextDelayMs() calls this one without a check.
    if (!m_random) m_random = [] { return QRandomGenerator::global()->generateDouble(); };
}

SportsService::~SportsService() = default;

// ordered_json compares objects in key order, so members are looked up by key instead. With equal
// sizes, finding each key of one in the other is enough. Nested objects still compare in order.
bool SportsService::sameQuery(const ordered_json &a, const ordered_json &b) {
    if (!a.is_object() || !b.is_object()) return a == b;
    if (a.size() != b.size()) return false;
    for (const auto &[k, v] : a.items()) {
        const auto it = b.find(k);
        if (it == b.end() || !(*it == v)) return false;
    }
    return true;
}

PanelPostOptions SportsService::options(const ordered_json &query) const {
    PanelPostOptions o;
    o.extra = query.is_object() ? query : ordered_json::object();
    o.v2only = true;
    o.requireHttps = true;
    o.timeoutMs = kTimeoutMs;
    return o;
}

// No m_nextAt means that no waiting time applies. The exact moment it names is already allowed.
bool SportsService::canRefresh() const {
    return !m_busy && (!m_nextAt || *m_nextAt <= Clock::get().monotonicMs());
}

// Without data there is nothing to call stale. The age uses the calendar clock because fetchedAt
// is a calendar time, unlike the poll's monotonic times. With a ttl of 60, data is stale after
// more than 60000 ms, not at exactly that age.
bool SportsService::stale() const {
    if (!m_home) return false;
    if (m_lastError || m_home->stale || !m_home->fetchedAt) return true;
    return Clock::get().nowMs() - m_home->fetchedAt->toMSecsSinceEpoch() > m_home->ttl * 1000;
}

// The wait is 900 s when the panel reports "disabled", and the ttl but at least 60 s after a
// success. Other failures double it: 60, 120, 240, 480, then 900, where 960 is cut off.
qint64 SportsService::nextDelayMs() const {
    qint64 base = 0;
    if (m_lastError && *m_lastError == u"disabled") {
        base = 900;
    } else if (!m_lastError) {
        base = std::max<qint64>(m_home ? m_home->ttl : 60, 60);
    } else {
        const int exponent = std::clamp(m_failures - 1, -1, 10);
        base = exponent < 0 ? 30 : 60LL << exponent;
        base = std::clamp<qint64>(base, 60, 900);
    }
    const double fraction = std::clamp(m_random(), 0.0, 1.0);
    // Adds 0 to 15 whole seconds so that polls spread out. After a first failure a fraction of 0.5
    // gives 7.5, rounded to 8, and so 68000 ms.
    return (base + qint64(std::llround(fraction * 15))) * 1000;
}

void SportsService::arm(qint64 ms) {
    m_timer = Clock::get().singleShot(
        std::max<qint64>(ms, 0), [this] { runDetached(refresh(), QStringLiteral("sports")); }, this);
}

// Keeps m_home, so the last good data stays available while stale() reports it as old. A code from
// the panel is stored as it is, because nextDelayMs() treats "disabled" apart.
void SportsService::fail(const ordered_json *body) {
    const QString code = body ? textOf(*body, "code") : QString();
    m_lastError = code.isEmpty() ? QStringLiteral("unavailable") : code;
    ++m_failures;
}

QCoro::Task<> SportsService::refresh() {
    QPointer<SportsService> self(this);
    if (m_disposed || m_busy) co_return;
    // A league load under way is awaited first, because its failure sets the back-off that
    // canRefresh() must then respect.
    if (m_leaguesLoad.active()) {
        const int generation = m_generation;
        std::function<QCoro::Task<std::optional<ordered_json>>()> join = [this] { return loadLeagues(); };
        co_await m_leaguesLoad.run(std::move(join));
        // During the wait the service may have been deleted, suspended or made busy by another
        // refresh, so all of it is checked again.
        if (!self || m_disposed || generation != m_generation || m_busy) co_return;
    }
    if (!canRefresh()) {
        m_timer.reset();
        // m_busy is false here, so the refusal means that m_nextAt is set and lies ahead, and it
        // can be read without a check.
        if (m_active) arm(*m_nextAt - Clock::get().monotonicMs());
        co_return;
    }
    m_timer.reset();
    const int generation = ++m_generation;
    // Remembered so that a league load failing during this request can be noticed. Its error and
    // back-off then stand, and this reply must not overwrite them.
    const int leagueFailures = m_leagueFailures;
    m_busy = true;
    emit changed();

    const ordered_json query = m_query;
    const QString op = opOf(query);
    bool dropped = false;
    try {
        QPointer<PanelClient> panel = m_panel;
        if (!panel) throw std::runtime_error("no panel client");
        const PanelPostOptions o = options(query);
        const PanelResponse reply = co_await panel->post(QStringLiteral("/sports"), o);
        // m_busy is left alone: suspend() has already cleared it, and by now it may belong to a
        // newer request.
        if (!self || m_disposed || generation != m_generation) co_return;
        if (leagueFailures != m_leagueFailures) {
            dropped = true;
        } else if (reply.body && statusOk(*reply.body)) {
            const ordered_json *data = member(*reply.body, "data");
            // The home query answers with an object of lists, the others with a list; another
            // shape counts as a failure.
            const bool shaped = data && (isHomeQuery(query) ? data->is_object() : data->is_array());
            const std::optional<SportsHome> home =
                shaped ? SportsHome::parse(*reply.body, reply.base.value_or(QString()), op) : std::nullopt;
            if (!home) {
                fail(nullptr);
            } else {
                // Cleared on every good reply, so the events belong to the same reply as m_home.
                m_ufcEvents.clear();
                if (op == u"ufc.events")
                    for (const ordered_json &e : *data)
                        if (e.is_object()) m_ufcEvents.append(SportsUfcEvent::fromJson(e));
                m_home = home;
                m_lastError.reset();
                m_failures = 0;
            }
        } else {
            fail(reply.body ? &*reply.body : nullptr);
        }
    } catch (...) {
        if (!self) co_return;
        // An error of an outdated request, or one after a league failure, must not count a second
        // time.
        if (generation == m_generation && leagueFailures == m_leagueFailures) {
            m_lastError = QStringLiteral("unavailable");
            ++m_failures;
        }
    }
    // The catch block also leads here, possibly with an outdated generation, so the check is
    // repeated before m_busy is touched.
    if (m_disposed || generation != m_generation) co_return;
    m_busy = false;
    // loadLeagues() has already set m_nextAt and the timer, so only the end of the busy state is
    // announced.
    if (dropped || leagueFailures != m_leagueFailures) {
        emit changed();
        co_return;
    }
    // Computed after the error, failure count and m_home are updated, since all three decide the
    // delay.
    const qint64 delay = nextDelayMs();
    m_nextAt = Clock::get().monotonicMs() + delay;
    emit changed();
    // m_active is read after the signal, because a listener may have called suspend().
    if (m_active) arm(delay);
}

QCoro::Task<> SportsService::select(ordered_json query) {
    if (m_disposed) co_return;
    if (sameQuery(query, m_query)) {
        co_await refresh();
        co_return;
    }
    // Discards a reply still under way for the old query and clears m_busy, which would otherwise
    // block the new request.
    suspend();
    // After a success the waiting time belonged to the old query and is dropped. After an error it
    // stays, so switching queries does not bypass the back-off.
    if (!m_lastError) m_nextAt.reset();
    m_query = std::move(query);
    m_home.reset();
    m_ufcEvents.clear();
    // Once the back-off is over, the new query starts without the old error. Otherwise the error
    // stays to explain the missing data.
    if (canRefresh()) {
        m_lastError.reset();
        m_failures = 0;
    }
    emit changed();
    m_active = true;
    // During a back-off this only sets the timer: with 60 s to wait and a switch after 20 s, the
    // request follows in 40 s.
    co_await refresh();
}

QCoro::Task<std::optional<ordered_json>> SportsService::leagues() {
    if (m_disposed) co_return std::nullopt;
    if (m_leagues && Clock::get().monotonicMs() - m_leaguesAt < kLeaguesFreshMs) {
        // A copy: GCC 12 moves out of a member named in co_return.
        std::optional<ordered_json> kept = m_leagues;
        co_return kept;
    }
    // With an error standing, leagues wait for the same back-off and the caller gets none, even if
    // an expired list is held. Without an error, the poll's schedule does not delay them.
    if (!m_lastError || canRefresh()) {
        std::function<QCoro::Task<std::optional<ordered_json>>()> start = [this] { return loadLeagues(); };
        std::optional<ordered_json> list = co_await m_leaguesLoad.run(std::move(start));
        co_return list;
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<ordered_json>> SportsService::loadLeagues() {
    QPointer<SportsService> self(this);
    // Read but not raised, so a league load does not invalidate a refresh already under way. A
    // suspend during the wait discards the answer without recording an error.
    const int generation = m_generation;
    std::optional<PanelResponse> reply;
    try {
        QPointer<PanelClient> panel = m_panel;
        if (!panel) throw std::runtime_error("no panel client");
        const PanelPostOptions o = options(ordered_json{{"op", "sports"}});
        reply = co_await panel->post(QStringLiteral("/sports"), o);
    } catch (...) {
        reply.reset();
    }
    if (!self || m_disposed || generation != m_generation) co_return std::nullopt;
    const ordered_json *body = reply && reply->body ? &*reply->body : nullptr;
    if (body && statusOk(*body)) {
        const ordered_json *data = member(*body, "data");
        if (data && data->is_object()) {
            // A good league list leaves m_lastError and m_failures as they are, since they may
            // describe the match query.
            m_leagues = *data;
            m_leaguesAt = Clock::get().monotonicMs();
            std::optional<ordered_json> kept = m_leagues;
            co_return kept;
        }
        body = nullptr;  // no code to read: "unavailable"
    }
    const QString code = body ? textOf(*body, "code") : QString();
    m_lastError = code.isEmpty() ? QStringLiteral("unavailable") : code;
    // This count tells a refresh still waiting to drop its reply, while m_failures lengthens the
    // shared back-off.
    ++m_leagueFailures;
    ++m_failures;
    const qint64 delay = nextDelayMs();
    m_nextAt = Clock::get().monotonicMs() + delay;
    // The pending poll is replaced by one at the end of the back-off.
    m_timer.reset();
    if (m_active) arm(delay);
    emit changed();
    co_return std::nullopt;
}

// Does nothing when already active, so a second call starts no second poll. m_nextAt survives a
// suspend, so a quick return sets the timer without asking again.
void SportsService::resume() {
    if (m_disposed || m_active) return;
    m_active = true;
    runDetached(refresh(), QStringLiteral("sports"));
}

void SportsService::suspend() {
    m_active = false;
    // Coroutines still waiting see the new number and end without changing state. They will not
    // clear m_busy, so it is cleared here.
    ++m_generation;
    m_timer.reset();
    m_busy = false;
}

// Final, as m_disposed is not set back: refresh(), select(), leagues() and resume() return at once
// from then on.
void SportsService::dispose() {
    m_disposed = true;
    suspend();
    disconnect(this, nullptr, nullptr, nullptr);
}
