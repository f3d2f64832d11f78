#pragma once
// The sports screen's state: its one feed service (polling only while the
// screen is seen), the match rows built from the feed (live now, the day's
// schedule, upcoming games), the hero match that follows the focus, the
// events of a fight card, the row of the playlist's sports channels with what
// is on them now (their guides asked for a few at a time), the leagues
// dialog and the "Where to watch" dialog of a match.
//
// SportsScreen.qml draws it. Without a window it runs on the fake clock with
// hooks in place of the session.

#include "base/clock.h"
#include "live/epg.h"
#include "panel/sports_service.h"
#include "screens/sports/sports_channels.h"
#include "ui/kit/keyed_rows.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QSet>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>

class PanelClient;

// What the screen needs of the session, read at the moment of use.
struct SportsScreenEnv {
    QPointer<PanelClient> panel;
    std::function<std::shared_ptr<Catalog>()> catalog;
    std::function<LiveBuildPtr()> build;
    std::function<SportsFilters()> filters;
    std::function<QString()> profileId;
    std::function<QStringList()> qualityTags;
    // The provider's short guide of a stream (throws on failure); unset or
    // `hasClient` false: no provider client.
    std::function<bool()> hasClient;
    std::function<QCoro::Task<std::vector<nlohmann::ordered_json>>(QString streamId, int limit)> shortEpg;
    std::function<int()> clockOffset;
    // Opens the live screen on a channel (the navigation when unset).
    std::function<void(const QString &groupKey, QQuickItem *context)> openLive;
    // Switches to the Live section (the navigation when unset).
    std::function<void(QQuickItem *context)> goLive;
    // The jitter of the feed's polls (the service's own when unset).
    SportsService::Random random;
    bool followApplication = true;
};

// One card of a row: a key and what the view draws of it.
struct SportsCard {
    QString key;
    QVariantMap data;
    bool operator==(const SportsCard &) const = default;
};

class SportsCardModel : public KeyedRows<SportsCard> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the sports screen")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { KeyRole = Qt::UserRole + 1, CardRole };
    explicit SportsCardModel(QObject *parent = nullptr) : KeyedRows<SportsCard>(parent) {}
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void setCards(QList<SportsCard> cards) { applyRows(std::move(cards)); }

signals:
    void countChanged();

private:
    void countWasChanged() override { emit countChanged(); }
};

class SportsScreenState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the Sports section")
    Q_PROPERTY(SportsCardModel *liveMatches READ liveMatches CONSTANT)
    Q_PROPERTY(SportsCardModel *dayMatches READ dayMatches CONSTANT)
    Q_PROPERTY(SportsCardModel *upcomingMatches READ upcomingMatches CONSTANT)
    Q_PROPERTY(SportsCardModel *channels READ channelCards CONSTANT)
    Q_PROPERTY(QString liveTitle READ liveTitle NOTIFY changed)
    Q_PROPERTY(QString dayTitle READ dayTitle NOTIFY changed)
    Q_PROPERTY(bool showEmpty READ showEmpty NOTIFY changed)
    Q_PROPERTY(QVariantList fightCards READ fightCards NOTIFY changed)
    Q_PROPERTY(QString kicker READ kicker NOTIFY changed)
    Q_PROPERTY(bool hasLeague READ hasLeague NOTIFY changed)
    Q_PROPERTY(QString statusLine READ statusLine NOTIFY changed)
    Q_PROPERTY(bool stale READ stale NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool canRefresh READ canRefresh NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QVariantMap hero READ hero NOTIFY heroChanged)
    Q_PROPERTY(bool leaguesPending READ leaguesPending NOTIFY leaguesChanged)
    Q_PROPERTY(QVariantList leagueEntries READ leagueEntries NOTIFY leaguesChanged)
    Q_PROPERTY(QString leaguesError READ leaguesError NOTIFY leaguesChanged)

public:
    static constexpr int kGuideChannels = 20;
    static constexpr int kGuideLimit = 8;
    static constexpr int kInFlightMax = 3;

    explicit SportsScreenState(SportsScreenEnv env, QObject *parent = nullptr);
    ~SportsScreenState() override;

    // The screen is shown: the service, and its first poll after the next frame.
    Q_INVOKABLE void setUp();
    Q_INVOKABLE void dispose();
    // The session notified: build again.
    Q_INVOKABLE void rebuild();

    void coverPushed();
    void coverPopped();
    void appPaused();
    void appResumed();

    SportsCardModel *liveMatches() { return &m_live; }
    SportsCardModel *dayMatches() { return &m_day; }
    SportsCardModel *upcomingMatches() { return &m_upcoming; }
    SportsCardModel *channelCards() { return &m_channelCards; }
    QString liveTitle() const;
    QString dayTitle() const;
    bool showEmpty() const;
    QVariantList fightCards() const;
    QString kicker() const;
    bool hasLeague() const { return !m_league.isEmpty(); }
    QString statusLine() const;
    bool stale() const { return m_service && m_service->stale(); }
    bool busy() const { return m_service && m_service->busy(); }
    bool canRefresh() const { return m_service && m_service->canRefresh(); }
    QString errorText() const;
    QVariantMap hero() const;
    bool leaguesPending() const { return m_leaguesPending; }
    QVariantList leagueEntries() const { return m_leagueEntries; }
    QString leaguesError() const { return m_leaguesError; }

    SportsService *service() const { return m_service; }
    bool covered() const { return m_covered; }
    const QString &league() const { return m_league; }
    std::optional<QString> selected() const { return m_selected; }
    const QSet<QString> &requested() const { return m_requested; }
    int inFlight() const { return m_inFlight; }
    const QHash<QString, QList<EpgItem>> &guide() const { return m_guide; }
    // The sports channel list (memoised).
    const QList<LiveGroupPtr> &sportsChannelList();
    const SportsChannelList &channelMemo() const { return m_channels; }
    // The day, upcoming and hero lists of the feed.
    QList<SportsMatch> dayList() const;
    QList<SportsMatch> upcomingList() const;
    std::optional<SportsMatch> heroMatch() const;
    // The channels that carry the named broadcasters, with the session's filters.
    QList<LiveGroupPtr> matches(const QStringList &broadcasts) const;

    // A match card took the focus.
    Q_INVOKABLE void focusMatch(const QString &id);
    // A match card was activated: it becomes the hero and its dialog opens.
    Q_INVOKABLE void selectMatch(const QString &id, QQuickItem *context = nullptr);
    Q_INVOKABLE void watchHero(QQuickItem *context = nullptr);
    Q_INVOKABLE void openLeagues(QQuickItem *context = nullptr);
    Q_INVOKABLE void openPlaylist(QQuickItem *context = nullptr);
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void showAll();
    Q_INVOKABLE void openChannel(const QString &key, QQuickItem *context = nullptr);

    // The dialogs, awaited to their end.
    QCoro::Task<> matchAction(SportsMatch match, QQuickItem *context);
    QCoro::Task<> competitions(QQuickItem *context);
    // A league of the leagues dialog: its list ("football", "nba", "ufc"), slug and name.
    void pickLeague(const QString &list, const QString &slug, const QString &name);

    // Texts of the Part's routines.
    static QString teamName(const SportsTeam &team);
    static QString matchDate(const SportsMatch &match);
    static QString leagueName(const QString &slug);
    static QString sportsError(const QString &code);

signals:
    void changed();
    void heroChanged();
    void leaguesChanged();

private:
    void build();
    void want(const LiveGroupPtr &group);
    void pump();
    QCoro::Task<> fetchGuide(LiveGroupPtr group);
    QVariantMap matchCard(const SportsMatch &m, bool stale) const;
    QVariantMap channelCard(const LiveGroupPtr &g, const QDateTime &now) const;
    QString detailText(const SportsMatch &m, bool stale) const;
    void openLiveKey(const QString &key, QQuickItem *context);

    SportsScreenEnv m_env;
    SportsService *m_service = nullptr;
    bool m_covered = false;
    bool m_paused = false;
    QString m_league;
    std::optional<QString> m_selected;
    SportsChannelList m_channels;
    QHash<QString, QList<EpgItem>> m_guide;
    QSet<QString> m_requested;
    int m_inFlight = 0;
    QList<LiveGroupPtr> m_queue;
    SportsCardModel m_live, m_day, m_upcoming, m_channelCards;
    bool m_leaguesPending = false;
    QVariantList m_leagueEntries;
    QString m_leaguesError;
    bool m_setUp = false;
    bool m_gone = false;
};
