#pragma once
// The sports section's data: live, today's and upcoming matches, league
// fixtures, NBA games and UFC events with the channels that carry them, from
// the reseller panel's "/sports" call. One service per visit of the sports
// screen; it polls while active on a schedule set by the panel's time-to-live
// and by a back-off after failures. Main loop only.

#include "base/clock.h"
#include "base/tasks.h"
#include "panel/panel_client.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>

struct SportsTeam {
    QString name;
    QString logo;  // an https address with a host, or empty
};

struct SportsMatch {
    QString id;
    QString league;
    QString status;
    QString statusDetail;
    std::optional<QDateTime> date;  // local time
    SportsTeam home;
    SportsTeam away;
    std::optional<double> homeScore;
    std::optional<double> awayScore;
    QStringList broadcasts;  // channel names

    bool isLive() const;
    // "sports_status_live", "sports_status_scheduled", ... "sports_status_unknown".
    QString statusKey() const;

    // `base` is the panel base that answered; relative logos resolve against it.
    static SportsMatch fromJson(const nlohmann::ordered_json &object, const QString &base);
};

struct SportsUfcEvent {
    QString name;
    std::optional<QDateTime> date;
    QStringList fights;  // "A × B"

    static SportsUfcEvent fromJson(const nlohmann::ordered_json &object);
};

struct SportsHome {
    QList<SportsMatch> live;
    QList<SportsMatch> today;
    QList<SportsMatch> upcoming;
    std::optional<QDateTime> fetchedAt;
    qint64 ttl = 60;  // seconds
    bool stale = false;

    // A reply body of the "home" query. None when "meta"."ttl" is neither absent
    // nor a number, which makes the whole reply a failure.
    static std::optional<SportsHome> parse(const nlohmann::ordered_json &body, const QString &base);
    // A reply of any query: "home" as above, the others' list read as today's
    // matches ("ufc.events" gives none).
    static std::optional<SportsHome> parse(const nlohmann::ordered_json &body, const QString &base,
                                           const QString &op);
};

class SportsService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString lastError READ lastErrorText NOTIFY changed)
public:
    // A source of fractions from 0 up to 1, for the poll jitter.
    using Random = std::function<double()>;

    explicit SportsService(PanelClient *panel, Random random = {}, QObject *parent = nullptr);
    ~SportsService() override;

    // Requests the current query now if allowed, else re-arms the poll.
    QCoro::Task<> refresh();
    // Switches to another query (the same one only refreshes), then refreshes.
    QCoro::Task<> select(nlohmann::ordered_json query);
    // The league list {"football": [...], "nba": [...], "ufc": [...]}, or none.
    QCoro::Task<std::optional<nlohmann::ordered_json>> leagues();

    void resume();
    void suspend();
    // Ends all work and drops the listeners.
    void dispose();

    bool canRefresh() const;
    bool stale() const;
    qint64 nextDelayMs() const;

    const std::optional<SportsHome> &home() const { return m_home; }
    const QList<SportsUfcEvent> &ufcEvents() const { return m_ufcEvents; }
    const std::optional<QString> &lastError() const { return m_lastError; }
    QString lastErrorText() const { return m_lastError.value_or(QString()); }
    bool busy() const { return m_busy; }
    bool active() const { return m_active; }
    bool disposed() const { return m_disposed; }
    int failures() const { return m_failures; }
    const nlohmann::ordered_json &query() const { return m_query; }
    // Monotonic time (Clock::monotonicMs) before which the query is not requested again.
    std::optional<qint64> nextAt() const { return m_nextAt; }

    static constexpr qint64 kTimeoutMs = 20000;
    static constexpr qint64 kLeaguesFreshMs = 24LL * 3600 * 1000;

    // Same keys with equal values, in any order.
    static bool sameQuery(const nlohmann::ordered_json &a, const nlohmann::ordered_json &b);

signals:
    void changed();

private:
    QCoro::Task<std::optional<nlohmann::ordered_json>> loadLeagues();
    PanelPostOptions options(const nlohmann::ordered_json &query) const;
    void arm(qint64 ms);
    void fail(const nlohmann::ordered_json *body);

    QPointer<PanelClient> m_panel;
    Random m_random;
    std::optional<SportsHome> m_home;
    QList<SportsUfcEvent> m_ufcEvents;
    std::optional<QString> m_lastError;
    bool m_busy = false;
    bool m_disposed = false;
    bool m_active = false;
    int m_generation = 0;
    int m_failures = 0;
    Timer m_timer;
    int m_leagueFailures = 0;
    std::optional<qint64> m_nextAt;
    nlohmann::ordered_json m_query = {{"op", "home"}};
    std::optional<nlohmann::ordered_json> m_leagues;
    qint64 m_leaguesAt = 0;
    SharedFlight<std::optional<nlohmann::ordered_json>> m_leaguesLoad;
};
