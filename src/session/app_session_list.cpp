// AppSession: opening a list, its routes, refreshes, changes and removal.

#include "session/app_session.h"

#include "base/app_log.h"
#include "base/reply_fields.h"
#include "base/tasks.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

using nlohmann::ordered_json;

namespace {

// Lifetime in seconds for a route whose answer gives no usable ttl: absent, not a number, zero or
// negative.
constexpr qint64 kRouteTtlDefaultSecs = 3600;
// Ceiling for a lifetime the panel names: a ttl of 100000 is cut to 86400, so the stored entry
// runs out after a day at the latest.
constexpr qint64 kRouteTtlMaxSecs = 86400;

// Works on its own copy and cuts every slash at the end: "a//" becomes "a", and text made only of
// slashes ends empty.
QString withoutTrailingSlash(QString text) {
    while (text.endsWith(QLatin1Char('/'))) text.chop(1);
    return text;
}

// The refresh as a bounded flow: it abandons once its bound has passed or the
// opening it belongs to is no longer current. Built outside the coroutine.
std::function<QCoro::Task<bool>(StopToken)> refreshFlow(ListSync *sync, XtreamClient client,
                                                        std::function<bool()> cancelled, ListSync::CountFn onPart) {
    return [sync, client, cancelled, onPart](StopToken stop) {
        // Either ground is enough to abandon. An empty cancelled function counts as not cancelled,
        // which is how refreshList passes it.
        ListSync::AbandonFn abandon = [stop, cancelled] { return stop.stopped() || (cancelled && cancelled()); };
        return sync->refresh(client, abandon, onPart);
    };
}

} // namespace

// ---- routes ----

QString AppSession::cleanHost(const QString &text) {
    // Accepts a plain name or dotted address, or an IPv6 address in brackets, each with an
    // optional port of up to five digits. A scheme, a path or user-info makes the match fail.
    static const QRegularExpression form(
        QStringLiteral("^([a-z0-9.\\-]+|\\[[0-9a-f:.]+\\])(:[0-9]{1,5})?$"));
    // Trimming and lowering come first because the pattern knows only lower-case letters: "
    // Host:80 " gives "host:80". Callers read an empty result as rejected.
    const QString t = text.trimmed().toLower();
    return form.match(t).hasMatch() ? t : QString();
}

// Cuts the host and port out of a full http or https address, stopping at the first slash,
// question mark or hash. Another scheme gives an empty string.
QString AppSession::authorityOf(const QString &address) {
    static const QRegularExpression form(QStringLiteral("^https?://([^/?#]+)"),
                                         QRegularExpression::CaseInsensitiveOption);
    const auto m = form.match(address);
    if (!m.hasMatch()) return {};
    const QString authority = m.captured(1);
    // User-info before the host would name another host than the one it seems to.
    if (authority.contains(QLatin1Char('@'))) return {};
    return authority.toLower();
}

// Puts another authority into server and keeps the scheme and all that follows the host. The old
// port carries over only when the new authority names none: for a server on port 8080, "b" becomes
// "b:8080" while "b:80" stays. A server that is no http or https address comes back unchanged.
QString AppSession::withAuthority(const QString &server, const QString &authority) {
    static const QRegularExpression form(QStringLiteral("^(https?://)([^/?#]+)(.*)$"),
                                         QRegularExpression::CaseInsensitiveOption);
    // Anchored at the end, so the colons inside a bracketed IPv6 address are not taken for a port.
    static const QRegularExpression port(QStringLiteral(":([0-9]+)$"));
    const auto m = form.match(server);
    if (!m.hasMatch()) return server;
    QString next = authority;
    if (!port.match(next).hasMatch()) {
        const auto old = port.match(m.captured(2));
        if (old.hasMatch()) next += QLatin1Char(':') + old.captured(1);
    }
    return m.captured(1) + next + m.captured(3);
}

// The gate in front of askRoute: the list must not be a demo, must have an id that the panel's own
// data lists, and its login must not have been asked about already.
bool AppSession::canAskRoute(const PanelList &list, const XtreamLogin &login) const {
    if (m_demo || list.id.isEmpty() || !m_panelData) return false;
    const bool known = std::any_of(m_panelData->lists.begin(), m_panelData->lists.end(),
                                   [&](const PanelList &l) { return l.id == list.id; });
    return known && !m_routeAsked.contains(ListSync::listKey(login));
}

// Asks the panel for another host for this login and returns login.server with that host put in,
// or nullopt without a usable answer. The result also goes into m_routes, where routeServer finds
// it at later openings. The arguments come by value, so they stay alive while the coroutine waits.
QCoro::Task<std::optional<QString>> AppSession::askRoute(PanelList list, XtreamLogin login) {
    QPointer<AppSession> self(this);
    const QString key = ListSync::listKey(login);
    // Marked before the request goes out, so an ask that fails or is still waiting counts too, and
    // canAskRoute turns down another for the same login.
    m_routeAsked.insert(key);
    PanelPostOptions options;
    options.extra = {{"device_key", m_deviceKey.toStdString()}, {"playlist_id", list.id.toStdString()}};
    options.timeoutMs = 8000;
    options.stop5xx = true;
    const PanelResponse r = co_await post(QStringLiteral("/playlist_route"), options, kRouteBoundMs);
    if (!self || !r.body || !r.body->is_object()) co_return std::nullopt;
    const ordered_json &body = *r.body;
    if (memberText(body, "status") != QLatin1String("success")) co_return std::nullopt;

    const QString hostText = jsonTextForm(body.value("host", ordered_json()));
    // The host field wins if cleanHost accepts it; otherwise the authority is cut from the url
    // field. Both then pass through cleanHost, so text taken from the url is held to the same
    // form.
    QString authority = cleanHost(hostText).isEmpty() ? authorityOf(jsonTextForm(body.value("url", ordered_json())))
                                                      : hostText;
    authority = cleanHost(authority);
    if (authority.isEmpty()) co_return std::nullopt;

    qint64 lifetime = kRouteTtlDefaultSecs;
    bool isNumber = false;
    const double ttl = jsonTextForm(body.value("ttl", ordered_json())).trimmed().toDouble(&isNumber);
    // The cap is applied to the double, before the cast, so a huge number cannot overflow qint64:
    // 90.7 gives 90 and 1e30 gives 86400.
    if (isNumber && std::isfinite(ttl) && ttl > 0) lifetime = qint64(std::min(std::floor(ttl), double(kRouteTtlMaxSecs)));

    RouteEntry entry;
    entry.authority = authority;
    // Stored in milliseconds of the same clock that routeServer reads: a lifetime of 60 seconds
    // ends at now plus 60000.
    entry.expiresMs = Clock::get().nowMs() + lifetime * 1000;
    m_routes.insert(key, entry);
    co_return withAuthority(login.server, authority);
}

// Gives the cached route for this login, or nullopt when there is none or it has run out; the
// expiry instant itself counts as past. Only the authority is cached, so the scheme, path and any
// missing port are taken from the login at each read.
std::optional<QString> AppSession::routeServer(const XtreamLogin &login) const {
    const auto it = m_routes.constFind(ListSync::listKey(login));
    if (it == m_routes.constEnd() || it->expiresMs <= Clock::get().nowMs()) return std::nullopt;
    return withAuthority(login.server, it->authority);
}

// ---- opening ----

QCoro::Task<> AppSession::openList(PanelList list, bool demo) {
    // The session can be destroyed during a wait, so after each co_await it is checked through
    // this guarded pointer before its members are used.
    QPointer<AppSession> self(this);
    // Each opening takes a new number. current() compares it after every wait, so an older opening
    // that resumes late stops there instead of writing over the newer one's state.
    const int g = ++m_openGeneration;
    auto current = [self, g] { return self && self->m_openGeneration == g; };
    m_currentList = list;
    m_demo = demo;
    m_steps.clear();
    // The client of the list open before is not this list's: a sign-out or
    // removal after a failed opening must not delete that list's cache.
    m_client.reset();
    m_auth.reset();
    setPhase(Phase::boot);

    const auto login = XtreamLogin::fromUrl(list.url);
    if (!login) {
        issue(QStringLiteral("invalid"));
        co_return;
    }
    m_login = login;
    // Done before the first wait, so the preferences already belong to this login when
    // authentication starts.
    m_prefs->setListKey(ListSync::listKey(*login));

    // A cached route that has not run out is used from the first try, without asking the panel.
    XtreamClient client(*login, routeServer(*login));
    XtreamAuth auth = co_await client.authenticate();
    if (!current()) co_return;

    // Only a down verdict marked retryable earns a route request; the others go straight to the
    // switch. There is one further try, and its verdict replaces the first.
    if (auth.status == XtreamAuthStatus::down && auth.retryable && canAskRoute(list, *login)) {
        const std::optional<QString> route = co_await askRoute(list, *login);
        if (!current()) co_return;
        if (route) {
            client = XtreamClient(*login, withoutTrailingSlash(*route));
            auth = co_await client.authenticate();
            if (!current()) co_return;
        }
    }

    // Every verdict but ok ends the opening here. m_client and m_auth are still empty then, since
    // they are set only below.
    switch (auth.status) {
    case XtreamAuthStatus::down: issue(QStringLiteral("down")); co_return;
    case XtreamAuthStatus::invalid: issue(QStringLiteral("invalid")); co_return;
    case XtreamAuthStatus::expired: issue(QStringLiteral("expired")); co_return;
    case XtreamAuthStatus::refused: issue(QStringLiteral("refused")); co_return;
    case XtreamAuthStatus::ok: break;
    }

    m_client = client;
    m_auth = auth;
    m_steps.insert(QStringLiteral("server"), QStringLiteral("connected"));
    emit changed();

    // Shared with the callback so that the tally lives as long as any copy of it, across the
    // suspensions of the download.
    auto counts = std::make_shared<QHash<QString, qsizetype>>();
    ListSync::ArrivedFn arrived = [self, current](const QString &part) {
        if (current()) self->backgroundArrived(part);
    };
    ListSync::CountFn counted = [self, current, counts](const QString &part, qsizetype n) {
        if (current()) self->stepArrived(part, n, *counts);
    };
    std::shared_ptr<Catalog> catalog;
    bool failed = false;
    QString failure;
    try {
        catalog = co_await m_listSync->open(client, arrived, counted);
    } catch (const ListLoadError &e) {
        // The failure is only noted here. The check for a current opening comes first, so an
        // outdated one neither logs nor raises an issue.
        failed = true;
        failure = e.toString();
    }
    if (!current()) co_return;
    if (failed) {
        m_log.add(AppLogKind::Load, failure + (demo ? QStringLiteral(" demo") : QString()), std::nullopt,
                  QStringLiteral("list_open"));
        issue(QStringLiteral("down"));
        co_return;
    }
    m_catalog = catalog;

    // A stale catalogue gets a refresh with a time limit before home is shown. If that fails, the
    // opening goes on with the catalogue it has and only leaves a log entry.
    if (m_listSync->stale()) {
        std::function<bool()> cancelled = [current] { return !current(); };
        const bool ok = co_await refreshOnScreen(catalog, kStaleRefreshCapMs, cancelled);
        // The catalogue is compared as well, because it can be replaced or dropped without a new
        // opening number.
        if (!current() || m_catalog != catalog) co_return;
        if (!ok)
            m_log.add(AppLogKind::Load,
                      QStringLiteral("refresh on open failed: cache") + (demo ? QStringLiteral(" demo") : QString()),
                      std::nullopt, QStringLiteral("list_open"));
    }

    const std::pair<const char *, const char *> parts[] = {{"vod", "movies"}, {"series", "series"}};
    for (const auto &[part, step] : parts) {
        const QString name = QString::fromLatin1(part);
        const QString key = QString::fromLatin1(step);
        // A step that already holds a count is left alone. Pending is tested before failed, so a
        // part found in both shows as bg.
        if (catalog->pending().contains(name) && !m_steps.contains(key)) m_steps.insert(key, QStringLiteral("bg"));
        if (catalog->failed().contains(name) && !m_steps.contains(key)) m_steps.insert(key, QStringLiteral("fail"));
    }
    m_steps.insert(QStringLiteral("ready"), QStringLiteral("1"));
    emit changed();

    // The live channels are grouped in slices during the pause, so the first
    // home or live screen finds them ready instead of grouping them at once.
    const qint64 readyAt = Clock::get().monotonicMs();
    co_await prepareLiveBuild();
    if (!current() || m_catalog != catalog) co_return;
    // The time spent on grouping counts towards the pause: if the pause were 1000 ms and grouping
    // took 300, 700 would remain. Longer grouping gives a wait of zero, not a negative one.
    co_await sleepMs(std::max<qint64>(0, kReadyPauseMs - (Clock::get().monotonicMs() - readyAt)));
    if (!current() || m_catalog != catalog) co_return;
    setPhase(Phase::home);
    startTimers();
}

// Turns the count of a part into a step. live, vod and series have steps of their own; other names
// are tallied in counts, and cats appears once three are in, as their sum: 10, 20 and 5 give 35.
// Callers use a fresh tally for each run, so that sums of two runs do not mix.
void AppSession::stepArrived(const QString &part, qsizetype count, QHash<QString, qsizetype> &counts) {
    const QString n = QString::number(count);
    if (part == QLatin1String("live")) {
        m_steps.insert(QStringLiteral("live"), n);
    } else if (part == QLatin1String("vod")) {
        m_steps.insert(QStringLiteral("movies"), n);
    } else if (part == QLatin1String("series")) {
        m_steps.insert(QStringLiteral("series"), n);
    } else {
        // Keyed by name, so a part reported again replaces its number instead of counting as
        // another towards the three.
        counts.insert(part, count);
        if (counts.size() == 3) {
            qsizetype sum = 0;
            for (qsizetype c : std::as_const(counts)) sum += c;
            m_steps.insert(QStringLiteral("cats"), QString::number(sum));
        }
    }
    // Outside the boot phase the step is stored without a signal.
    if (m_phase == Phase::boot) emit changed();
}

// Reached through the arrived callback of openList, while that opening is current. A part the
// catalogue lists as failed is logged, and changed is emitted either way so that readers look
// again.
void AppSession::backgroundArrived(const QString &part) {
    const auto catalog = m_listSync->catalog();
    if (catalog && catalog->failed().contains(part))
        m_log.add(AppLogKind::Load, part + QStringLiteral(": background download failed"), std::nullopt,
                  QStringLiteral("list_bg"));
    emit changed();
}

QCoro::Task<bool> AppSession::refreshOnScreen(std::shared_ptr<Catalog> catalog, qint64 capMs,
                                              std::function<bool()> cancelled) {
    // Without a client it returns before touching any step or flag. A positive capMs sets a time
    // limit, zero means none. The phase is left to the callers, openList and refreshList.
    if (!m_client) co_return false;
    QPointer<AppSession> self(this);
    m_refreshing = true;
    for (const char *step : {"live", "cats", "movies", "series"}) m_steps.remove(QString::fromLatin1(step));
    emit changed();

    // Its destructor runs on every way out, an exception from the refresh included. Otherwise
    // m_refreshing could stay set and refreshList would turn down every later call. The stale mark
    // is cleared after a failure as well.
    struct Finish {
        QPointer<AppSession> session;
        ~Finish() {
            if (!session) return;
            session->m_listSync->clearStale();
            session->m_refreshing = false;
        }
    } finish{self};

    auto counts = std::make_shared<QHash<QString, qsizetype>>();
    ListSync::CountFn onPart = [self, counts](const QString &part, qsizetype n) {
        if (self) self->stepArrived(part, n, *counts);
    };
    // The client is copied into the flow, so a reset of m_client during the wait does not pull it
    // away from the running refresh.
    auto flow = refreshFlow(m_listSync, *m_client, std::move(cancelled), std::move(onPart));
    bool ok = false;
    if (capMs > 0) {
        auto bounded = firstOrDeadline(capMs, std::move(flow));
        const std::optional<bool> r = co_await std::move(bounded);
        // An empty result, as when the time limit comes first, counts as failure.
        ok = r.value_or(false);
    } else {
        const StopToken never;
        auto run = flow(never);
        ok = co_await std::move(run);
    }
    if (!self) co_return ok;

    // The steps removed at the start are filled again from the catalogue that is still open, with
    // 0 for a part it lacks. If another catalogue has taken its place, its steps are not touched.
    if (!ok && m_catalog == catalog && catalog) {
        QHash<QString, qsizetype> present;
        const std::pair<const char *, qsizetype> known[] = {
            {"live", catalog->live() ? qsizetype(catalog->live()->size()) : 0},
            {"live_cats", catalog->liveCats() ? qsizetype(catalog->liveCats()->size()) : 0},
            {"vod_cats", catalog->vodCats() ? qsizetype(catalog->vodCats()->size()) : 0},
            {"series_cats", catalog->seriesCats() ? qsizetype(catalog->seriesCats()->size()) : 0},
            {"vod", catalog->vod() ? qsizetype(catalog->vod()->size()) : 0},
            {"series", catalog->series() ? qsizetype(catalog->series()->size()) : 0},
        };
        // The fresh tally receives all three category lists from the table, so the cats sum is
        // complete even if the failed run had delivered only some of them.
        for (const auto &[part, n] : known) stepArrived(QString::fromLatin1(part), n, present);
    }
    co_return ok;
}

// ---- the viewer's actions on the open list ----

QCoro::Task<bool> AppSession::refreshList() {
    // Only from home, and one at a time: the change to the boot phase below turns away a second
    // call while this one waits.
    if (!m_client || !m_catalog || m_phase != Phase::home || m_refreshing) co_return false;
    QPointer<AppSession> self(this);
    stopTimers();
    m_steps.clear();
    m_steps.insert(QStringLiteral("server"), QStringLiteral("connected"));
    setPhase(Phase::boot);

    const auto catalog = m_catalog;
    const int g = m_openGeneration;
    // True while this refresh still owns the screen: same opening, same catalogue, still booting.
    // Once it is false, the coroutine returns its result and leaves phase, notice and timers to
    // whoever took over.
    auto unchanged = [self, catalog, g] {
        return self && self->m_phase == Phase::boot && self->m_openGeneration == g && self->m_catalog == catalog;
    };
    const bool ok = co_await refreshOnScreen(catalog, 0, {});
    if (!unchanged()) co_return ok;
    // Set after a failure too, since the old catalogue is still open and its counts are back. The
    // notice tells the two outcomes apart.
    m_steps.insert(QStringLiteral("ready"), QStringLiteral("1"));
    emit changed();
    const qint64 readyAt = Clock::get().monotonicMs();
    co_await prepareLiveBuild();
    if (!unchanged()) co_return ok;
    co_await sleepMs(std::max<qint64>(0, kReadyPauseMs - (Clock::get().monotonicMs() - readyAt)));
    if (!unchanged()) co_return ok;
    if (!ok) m_log.add(AppLogKind::Load, QStringLiteral("refresh failed"), std::nullopt, QStringLiteral("list_refresh"));
    // Set before the phase changes, so that a home screen reacting to the change can already fetch
    // it with takeNotice.
    m_notice = ok ? QStringLiteral("list_updated") : QStringLiteral("list_update_failed");
    setPhase(Phase::home);
    startTimers();
    co_return ok;
}

QCoro::Task<bool> AppSession::retryCatalogPart(QString part) {
    if (!m_client || !m_catalog) co_return false;
    QPointer<AppSession> self(this);
    const auto catalog = m_catalog;
    // The retry is started before changed is emitted and awaited after it, so listeners see the
    // part as the started retry has left it.
    auto run = m_listSync->retryPart(*m_client, catalog, part);
    emit changed();
    const bool ok = co_await std::move(run);
    if (!self) co_return ok;
    // Logged only while the same catalogue is open; a retry for one since replaced no longer
    // matters.
    if (!ok && m_catalog == catalog)
        m_log.add(AppLogKind::Load, part + QStringLiteral(": retry failed"), std::nullopt,
                  QStringLiteral("list_retry"));
    emit changed();
    co_return ok;
}

QCoro::Task<> AppSession::changeList(PanelList list) {
    QPointer<AppSession> self(this);
    // Takes a number before saving, so an opening in progress is outdated at once, and of two
    // quick changes only the later goes on. openList then takes the next number itself.
    const int g = ++m_openGeneration;
    co_await m_prefs->setPlaylistId(list.id);
    if (!self || m_openGeneration != g) co_return;
    // Comes after the check, so that a change already overtaken does not stop the sync the newer
    // one is using.
    m_listSync->stop();
    co_await openList(list);
}

// Asks the panel to remove the active list. Returns a message key for the viewer, or nullopt when
// the removal went through or the session is gone. On success leaveList finishes before
// applyAnswer takes in the panel's data.
QCoro::Task<std::optional<QString>> AppSession::removeList() {
    QPointer<AppSession> self(this);
    try {
        PanelPostOptions options;
        options.extra = {{"device_key", m_deviceKey.toStdString()},
                         {"playlist_id", activePlaylistId().toStdString()}};
        options.answer4xx = true;
        const PanelResponse r = co_await post(QStringLiteral("/playlist_remove"), options, kSignInBoundMs);
        if (!self) co_return std::nullopt;
        // Treated as a removal that was requested and is still to come, not as an error. The flag
        // makes canRemoveList refuse a repeat.
        if (r.notFound) {
            m_removalRequested = true;
            emit changed();
            co_return QStringLiteral("remove_soon");
        }
        if (r.body) {
            // A code named by the panel is looked at before the general failure test, so the
            // viewer gets the specific message.
            if (const auto code = PanelData::errorCode(*r.body)) co_return PanelData::removeErrKey(*code);
        }
        const auto data = r.data();
        if (r.failed || !data) co_return QStringLiteral("remove_err");
        co_await leaveList();
        if (!self) co_return std::nullopt;
        co_await applyAnswer(*data);
        co_return std::nullopt;
    } catch (...) {
        if (self) m_log.addError(std::current_exception());
    }
    // Reached only through the handler, as every path inside the try returns.
    co_return QStringLiteral("remove_err");
}

bool AppSession::canRemoveList() const {
    return m_loginSource == LoginSource::Mac && !activePlaylistId().isEmpty() && !m_removalRequested;
}

// ---- grouped live catalogue ----

QStringList AppSession::builtInQualityTags() {
    // Some tags are contained in others, such as HD in FHD, so this order is not meant for
    // matching; qualityTags sorts them by length.
    return {QStringLiteral("FHD"),       QStringLiteral("HD"),        QStringLiteral("SD"),
            QStringLiteral("4K"),        QStringLiteral("UHD"),       QStringLiteral("FHD ALT"),
            QStringLiteral("HD ALT"),    QStringLiteral("UHD ALT"),   QStringLiteral("SD ALT"),
            QStringLiteral("HD ALT 01"), QStringLiteral("HD ALT 02"), QStringLiteral("FHD H265"),
            QString::fromUtf8("FHD\u00b2"), QString::fromUtf8("HD\u00b2"), QString::fromUtf8("SD\u00b2"),
            QString::fromUtf8("4K\u00b2"),  QString::fromUtf8("FHD\u00b3"), QString::fromUtf8("HD\u00b3"),
            QString::fromUtf8("SD\u00b3"),  QString::fromUtf8("FHD H265\u00b2"), QStringLiteral("FULL HD"),
            QStringLiteral("FHD2"),      QStringLiteral("HD2"),       QStringLiteral("SD2")};
}

// An empty choice in the preferences means the built-in tags, not no tags. Sorting here gives the
// cache key and the grouping the same order.
QStringList AppSession::qualityTags() const {
    QStringList tags = m_prefs->qualityTags();
    if (tags.isEmpty()) tags = builtInQualityTags();
    LiveGroups::sortByLength(tags);
    return tags;
}

// Gathers everything a grouping depends on. The catalogue and the live list are held weakly, so a
// kept key does not hold a closed list in memory.
AppSession::LiveBuildKey AppSession::currentLiveBuildKey() const {
    LiveBuildKey key;
    key.catalog = m_catalog;
    key.live = m_catalog ? m_catalog->live() : LiveList();
    // Kept apart because a weak pointer that has expired and one that was never set both lock to
    // null.
    key.hadCatalog = bool(m_catalog);
    key.tags = qualityTags().join(QLatin1Char('|'));
    key.grouping = m_prefs->grouping();
    return key;
}

// Compares the catalogue and live list by identity, not by content, so a newly loaded list with
// equal channels is still grouped again. Callers pass the fresh key as b.
bool AppSession::sameLiveBuildKey(const LiveBuildKey &a, const LiveBuildKey &b) {
    const bool sameCatalog = b.hadCatalog ? (a.catalog.lock() == b.catalog.lock() && a.live.lock() == b.live.lock())
                                          : !a.hadCatalog;
    return sameCatalog && a.tags == b.tags && a.grouping == b.grouping;
}

// Returns the kept grouping while its key still matches; otherwise it groups at once, before
// returning, and keeps the result. Those holding an older build keep it intact, as it is shared
// and const.
LiveBuildPtr AppSession::liveBuild() {
    const LiveBuildKey key = currentLiveBuildKey();
    if (m_liveBuild && sameLiveBuildKey(m_liveBuildKey, key)) return m_liveBuild;
    // Stands in for a missing live list, so a build is made, and a valid pointer returned, even
    // with no catalogue open.
    static const std::vector<LiveStream> none;
    const LiveList live = key.live.lock();
    m_liveBuild = std::make_shared<const LiveBuild>(LiveGroups::build(live ? *live : none, qualityTags(), key.grouping));
    m_liveBuildKey = key;
    return m_liveBuild;
}

// Fills the same cache as liveBuild, but in slices with waits between them. A later liveBuild then
// only has to compare keys.
QCoro::Task<> AppSession::prepareLiveBuild() {
    const LiveBuildKey key = currentLiveBuildKey();
    if (m_liveBuild && sameLiveBuildKey(m_liveBuildKey, key)) co_return;
    QPointer<AppSession> self(this);
    // The strong pointer from lock() lives until the awaited expression ends, so the live list
    // survives even if the catalogue is dropped between slices.
    LiveBuildPtr build = co_await LiveGroups::buildSliced(key.live.lock(), qualityTags(), key.grouping);
    // Something of the key changed meanwhile: the next reader builds for the new one.
    if (!self || !sameLiveBuildKey(key, currentLiveBuildKey())) co_return;
    m_liveBuild = std::move(build);
    m_liveBuildKey = key;
}
