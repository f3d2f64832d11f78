// AppSession over time: the panel ping, lifecycle, featured titles, panel
// messages, the one-shot notice and the update check.

#include "session/app_session.h"

#include "base/app_log.h"
#include "base/reply_fields.h"
#include "base/tasks.h"
#include "session/update_settings.h"

#include <QUrl>

using nlohmann::ordered_json;

namespace {
// Stored picks in the current language are fetched again only from this age on.
constexpr qint64 kFeaturedMaxAgeMs = 6 * 3600 * 1000LL;
// Shortest gap between two tries, so a request that keeps failing is not repeated each time the
// timers start.
constexpr qint64 kFeaturedRetryMs = 30 * 60 * 1000LL;
} // namespace

// ---- timers ----

void AppSession::startTimers() {
    // Dropped first, so that in the background no ping is left running; onForeground starts it
    // later if the phase is home.
    stopTimers();
    runDetached(refreshFeatured(), QStringLiteral("home_featured"));
    // The ping runs only while the app is in the foreground.
    if (m_foreground) startPing();
}

void AppSession::stopTimers() { m_pingTimer.reset(); }

void AppSession::startPing() {
    // The handle also serves as the running mark that onForeground tests, and resetting it is how
    // the ping is stopped.
    m_pingTimer = Clock::get().repeating(
        kPingMs, [this] { runDetached(ping(), QStringLiteral("ping")); }, this);
}

QCoro::Task<> AppSession::ping() {
    PanelPostOptions options;
    options.single = true;
    options.pin = m_panel->lastGoodBase();
    options.timeoutMs = 10000;
    // The answer is dropped: nothing here depends on how the ping ends.
    co_await post(QStringLiteral("/ping"), options);
}

// ---- lifecycle ----

void AppSession::onForeground() {
    // Must be set before the check starts, since checkUpdate returns deferred while this is false.
    m_foreground = true;
    runDetached(runUpdateCheck(), QStringLiteral("update_check"));
    // Before home is reached the ping is left to startTimers. A timer already running is kept, so
    // its interval is not started over.
    if (m_phase == Phase::home && !m_pingTimer) startPing();
}

void AppSession::onBackground() {
    m_foreground = false;
    m_pingTimer.reset();
    // Written out now because a system may end a background process without further notice.
    m_log.persist();
}

// ---- featured titles ----

QCoro::Task<> AppSession::refreshFeatured() {
    QPointer<AppSession> self(this);
    const QString lang = m_prefs->lang();
    const qint64 now = Clock::get().nowMs();
    // A change of language makes the picks outdated whatever their age.
    const bool outdated = m_prefs->homeFeaturedLang() != lang ||
                          now - m_prefs->homeFeaturedAt().toMSecsSinceEpoch() >= kFeaturedMaxAgeMs;
    // The retry gap holds for a language change too: after a try 10 minutes ago, nothing is asked
    // for another 20.
    if (!outdated || now - m_lastFeaturedTry.toMSecsSinceEpoch() < kFeaturedRetryMs) co_return;
    // Noted before the request, so a failed try starts the gap as well.
    m_lastFeaturedTry = QDateTime::fromMSecsSinceEpoch(now);

    PanelPostOptions options;
    options.extra = {{"lang", lang.toStdString()}};
    options.v2only = true;
    options.timeoutMs = 10000;
    const PanelResponse r = co_await post(QStringLiteral("/home_featured"), options);
    if (!self) co_return;
    const TmdbFeatured picks = TmdbFeatured::fromJson(r.data().value_or(ordered_json()));
    // A missing or empty answer leaves the stored picks and their age as they were.
    if (picks.isEmpty()) co_return;
    // Stored under the language that was asked for. If the viewer switched during the request, the
    // picks count as outdated at the next call.
    co_await m_prefs->setHomeFeatured(picks.toJson(), lang, Clock::get().now());
    if (!self) co_return;
    m_featured = picks;
    emit changed();
}

// Read from the preferences on first use, then kept. The reference points into m_featured, which
// refreshFeatured assigns anew, so it should not be held across a wait.
const TmdbFeatured &AppSession::featured() {
    if (!m_featured) m_featured = TmdbFeatured::fromJson(m_prefs->homeFeatured().value_or(ordered_json()));
    return *m_featured;
}

// ---- messages and the notice ----

std::optional<PanelMessage> AppSession::nextMessage() const {
    const QDateTime now = Clock::get().now();
    const QStringList seen = m_prefs->msgSeen();
    for (const PanelMessage &m : m_messages) {
        // A message whose end equals the present moment is already over.
        if (m.until && *m.until <= now) continue;
        // Messages shown once are remembered in the preferences, the others only in this session's
        // m_dismissed. The first that fits, in list order, is returned.
        if (m.once ? !seen.contains(m.id) : !m_dismissed.contains(m.id)) return m;
    }
    return std::nullopt;
}

QCoro::Task<> AppSession::closeMessage(PanelMessage message) {
    QPointer<AppSession> self(this);
    if (message.once)
        co_await m_prefs->markSeen(message.id);
    else
        m_dismissed.insert(message.id);
    // Emitted after the mark is made, so that nextMessage, asked in response, already passes this
    // message over.
    if (self) emit changed();
}

std::optional<QString> AppSession::takeNotice() {
    std::optional<QString> out = std::move(m_notice);
    // Needed because a moved-from optional still holds a value: without the reset a second call
    // would return a leftover string instead of nothing.
    m_notice.reset();
    return out;
}

// ---- update offer ----

QCoro::Task<> AppSession::runUpdateCheck() { co_await checkUpdate(false); }

// Asks the panel for an update, leaves the result in m_offer and returns the verdict. A check
// started by the user skips the waiting interval and the snooze, but not the foreground and busy
// tests.
QCoro::Task<UpdateCheckResult> AppSession::checkUpdate(bool userInitiated) {
    const QString channel = updateChannel().trimmed();
    if (channel.isEmpty()) co_return UpdateCheckResult::channelNotConfigured;
    if (!updatesEnabled()) co_return UpdateCheckResult::disabled;
    if (m_updateBusy) co_return UpdateCheckResult::busy;
    if (!m_foreground) co_return UpdateCheckResult::deferred;
    const QDateTime now = Clock::get().now();
    if (!userInitiated && !dueCheck(now, m_lastUpdateCheck)) co_return UpdateCheckResult::deferred;

    QPointer<AppSession> self(this);
    m_updateBusy = true;
    // Clears the flag on every way out, exceptions included; otherwise each later check would
    // return busy.
    struct Busy {
        QPointer<AppSession> session;
        ~Busy() {
            if (session) session->m_updateBusy = false;
        }
    } busy{self};

    try {
        PanelPostOptions options;
        if (!m_platform.abi.isEmpty()) options.extra["abi"] = m_platform.abi.toStdString();
        options.extra["lang"] = m_prefs->lang().toStdString();
        options.extra["channel"] = channel.toStdString();
        options.extra["product"] = updateProduct().toStdString();
        options.v2only = true;
        options.requireHttps = true;
        options.timeoutMs = 10000;
        const PanelResponse r = co_await post(QStringLiteral("/app_update"), options);
        if (!self) co_return UpdateCheckResult::failed;
        if (r.notFound) co_return UpdateCheckResult::unsupported;
        if (r.failed || !r.body || !r.body->is_object() || memberText(*r.body, "status") != QLatin1String("ok") ||
            !r.body->contains("update"))
            co_return UpdateCheckResult::failed;

        const ordered_json &value = (*r.body)["update"];
        const std::optional<AppUpdate> update = AppUpdate::fromJson(value);
        // A null update is a valid answer meaning there is none. One that is present but
        // unreadable is a failure and leaves the earlier offer in place.
        if (!value.is_null() && !update) co_return UpdateCheckResult::failed;
        if (update && !update->belongsTo()) {
            m_offer->set(std::nullopt);
            co_return UpdateCheckResult::incompatible;
        }
        // Moved on only by a readable answer that fits this app, so a failed check does not use up
        // the interval.
        m_lastUpdateCheck = now;

        const std::optional<AppUpdate> candidate = offerFrom(*r.body);
        std::optional<AppUpdate> offer = candidate;
        // A snooze holds back only an optional update found by an automatic check. The verdict is
        // then deferred, not noOffer.
        if (candidate && !userInitiated && !candidate->required &&
            snoozed(candidate->version, m_prefs->updateSnoozedVersion(), m_prefs->updateSnoozedAt(), now))
            offer.reset();
        m_offer->set(offer);
        if (offer) co_return UpdateCheckResult::available;
        co_return candidate ? UpdateCheckResult::deferred : UpdateCheckResult::noOffer;
    } catch (...) {
        // Still a verdict, but the error is the app's own: it is kept.
        if (self) m_log.addError(std::current_exception());
    }
    co_return UpdateCheckResult::failed;
}

QCoro::Task<> AppSession::snoozeUpdate(AppUpdate update) {
    // Withdraws the offer only if it is for this version; another one that came in meanwhile
    // stays.
    if (m_offer->value() && m_offer->value()->version == update.version) m_offer->set(std::nullopt);
    co_await m_prefs->setUpdateSnooze(update.version, Clock::get().now());
}

QStringList AppSession::updateFallbackOrigins() const {
    const QStringList &bases = m_panel->bases();
    QStringList out;
    if (bases.isEmpty()) return out;
    const int n = int(bases.size());
    // The clamp needs n to be at least 1, which the early return for an empty list ensures.
    const int start = std::clamp(m_panel->lastGoodBase().value_or(0), 0, n - 1);
    for (int i = 0; i < n; ++i) {
        // Visits each base once, beginning with the last good one and wrapping round: with three
        // bases and start 1 the order is 1, 2, 0.
        const QUrl url(bases[(start + i) % n], QUrl::StrictMode);
        if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) continue;
        const QString origin =
            url.adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
                .toString(QUrl::FullyEncoded);
        // Bases that differ only in their path reduce to the same origin, which keeps its first
        // place.
        if (!out.contains(origin)) out << origin;
    }
    return out;
}
