#pragma once
// AppSession: the one session of the app. It owns the panel client, the list
// loader, the open provider client and catalogue, the session timers and the
// update offer; its phase decides which screen the root view shows. Every
// change ends in changed(); QML binds to the properties, C++ screens connect
// to changed() (through SessionScope).
//
// Operations the viewer starts and that can fail in expected ways answer a text
// key (none on success) and never raise. Every opening of a list carries a
// generation; a flow whose generation is no longer current stops at its next
// step without touching the phase. Main loop only.
//
// Built without a window: tests give it the loopback panel's bases, an
// in-memory store and the fake clock.

#include "base/clock.h"
#include "base/platform_info.h"
#include "live/live_build.h"
#include "panel/brand.h"
#include "panel/device_identity.h"
#include "panel/panel_client.h"
#include "panel/panel_reply.h"
#include "panel/person_search.h"
#include "prefs/app_prefs.h"
#include "provider/catalog.h"
#include "provider/list_sync.h"
#include "provider/xtream_client.h"
#include "session/update_offer.h"

#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class AppLog;
class Latch;

// The update on offer, watched by the update host. Holds the offer or nothing.
class UpdateOffer : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool present READ present NOTIFY changed)
    Q_PROPERTY(QString version READ version NOTIFY changed)
    Q_PROPERTY(bool required READ required NOTIFY changed)
    Q_PROPERTY(QString notes READ notes NOTIFY changed)
public:
    using QObject::QObject;
    const std::optional<AppUpdate> &value() const { return m_value; }
    void set(std::optional<AppUpdate> value);
    // The prompt's dismiss action.
    Q_INVOKABLE void clear() { set(std::nullopt); }

    bool present() const { return m_value.has_value(); }
    QString version() const { return m_value ? m_value->version : QString(); }
    bool required() const { return m_value && m_value->required; }
    QString notes() const { return m_value ? m_value->notes : QString(); }

signals:
    void changed();

private:
    std::optional<AppUpdate> m_value;
};

// What differs between the app and a test. Not an aggregate: GCC 12 mishandles
// aggregate temporaries near coroutines.
struct AppSessionOptions {
    AppSessionOptions();
    QStringList panelBases;                  // defaultPanelBases()
    std::optional<QSslConfiguration> panelSsl;
    BrandSource brandSource;
    DeviceSources deviceSources;
    QString siteUrl;                         // panelWebSite()
};

class AppSession : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString phase READ phaseName NOTIFY changed)
    Q_PROPERTY(QString macAddress READ macAddress NOTIFY changed)
    Q_PROPERTY(QString deviceKey READ deviceKey NOTIFY changed)
    Q_PROPERTY(QString entryMode READ entryMode WRITE setEntryMode NOTIFY changed)
    Q_PROPERTY(QString issueCode READ issueCode NOTIFY changed)
    Q_PROPERTY(QString siteUrl READ siteUrl NOTIFY changed)
    Q_PROPERTY(QString partnerName READ partnerName NOTIFY changed)
    Q_PROPERTY(QString loginSource READ loginSourceName NOTIFY changed)
    Q_PROPERTY(bool loginMac READ loginMac NOTIFY changed)
    Q_PROPERTY(bool loginPartner READ loginPartner NOTIFY changed)
    Q_PROPERTY(bool loginDemo READ loginDemo NOTIFY changed)
    Q_PROPERTY(bool canDemo READ canDemo NOTIFY changed)
    Q_PROPERTY(bool canRemoveList READ canRemoveList NOTIFY changed)
    Q_PROPERTY(bool demo READ demo NOTIFY changed)
    Q_PROPERTY(bool adultUnlocked READ adultUnlocked WRITE setAdultUnlocked NOTIFY changed)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY changed)
    Q_PROPERTY(QString currentListId READ currentListId NOTIFY changed)
    Q_PROPERTY(QString currentListName READ currentListName NOTIFY changed)
    Q_PROPERTY(QVariantMap steps READ stepsMap NOTIFY changed)
    Q_PROPERTY(Catalog *catalog READ catalogObject NOTIFY changed)
    Q_PROPERTY(UpdateOffer *updateOffer READ updateOfferObject CONSTANT)
    Q_PROPERTY(QString lang READ lang NOTIFY changed)

public:
    enum class Phase { boot, entry, home, listIssue, network };
    Q_ENUM(Phase)

    static constexpr qint64 kPingMs = 900 * 1000;
    static constexpr qint64 kSignInBoundMs = 15000;
    static constexpr qint64 kRouteBoundMs = 10000;
    static constexpr qint64 kStaleRefreshCapMs = 60000;
    static constexpr qint64 kReadyPauseMs = 350;
    static constexpr qint64 kBrandWaitMs = 1500;
    static constexpr qint64 kUpdateEveryMs = 1800 * 1000;

    // The lists folder is the root of the catalogue disk cache (empty: none).
    AppSession(QString listsFolder, AppLog &log, PlatformInfo platform, std::unique_ptr<AppPrefs> prefs,
               AppSessionOptions options = AppSessionOptions(), QObject *parent = nullptr);
    ~AppSession() override;

    static QString phaseText(Phase phase);

    // ---- owned parts ----
    AppPrefs &prefs() { return *m_prefs; }
    const AppPrefs &prefs() const { return *m_prefs; }
    const PlatformInfo &platform() const { return m_platform; }
    PanelClient &panel() { return *m_panel; }
    // People search over the panel, made at first use.
    PersonSearch &people();
    ListSync &listSync() { return *m_listSync; }
    AppLog &log() { return m_log; }
    UpdateOffer &updateOffer() { return *m_offer; }

    // ---- state (written only through the operations below) ----
    Phase phase() const { return m_phase; }
    QString phaseName() const { return phaseText(m_phase); }
    QString macAddress() const { return m_macAddress; }
    QString deviceKey() const { return m_deviceKey; }
    const std::optional<PanelData> &panelData() const { return m_panelData; }
    LoginOptions loginOptions() const { return m_loginOptions; }
    QString activationUrl() const { return m_activationUrl; }
    // The panel's web site where viewers add lists.
    QString siteUrl() const { return m_activationUrl; }
    LoginSource loginSource() const { return m_loginSource; }
    QString partnerName() const { return m_partnerName; }
    QString entryMode() const { return m_entryMode; }
    QString issueCode() const { return m_issueCode; }
    const std::optional<PanelList> &currentList() const { return m_currentList; }
    int openGeneration() const { return m_openGeneration; }
    bool demo() const { return m_demo; }
    bool adultUnlocked() const { return m_adultUnlocked; }
    void setAdultUnlocked(bool on);
    const std::optional<XtreamClient> &client() const { return m_client; }
    const std::optional<XtreamAuth> &auth() const { return m_auth; }
    const std::shared_ptr<Catalog> &catalog() const { return m_catalog; }
    const std::optional<XtreamLogin> &login() const { return m_login; }
    const QMap<QString, QString> &steps() const { return m_steps; }
    bool asking() const { return m_asking; }
    const QList<PanelMessage> &messages() const { return m_messages; }
    std::optional<Phase> entryBackPhase() const { return m_entryBackPhase; }
    bool partnerLogoutSent() const { return m_partnerLogoutSent; }
    bool refreshing() const { return m_refreshing; }
    bool removalRequested() const { return m_removalRequested; }
    bool foreground() const { return m_foreground; }
    bool pingRunning() const { return bool(m_pingTimer); }
    QDateTime lastUpdateCheck() const { return m_lastUpdateCheck; }
    bool updateBusy() const { return m_updateBusy; }
    const std::optional<QString> &notice() const { return m_notice; }

    // ---- start, phases and sign-in ----
    QCoro::Task<> start();
    QCoro::Task<> retry();
    QCoro::Task<std::optional<QString>> macRetry();
    QCoro::Task<std::optional<QString>> partnerLogin(QString code, QString username, QString password);
    QCoro::Task<std::optional<QString>> logoutPartner();
    QCoro::Task<> startDemo();
    bool canDemo() const;
    void openEntry(Phase back, std::optional<QString> mode = std::nullopt);
    bool entryGoBack();
    Q_INVOKABLE void setEntryMode(const QString &mode);
    QCoro::Task<> previewBrand(QString code);
    QCoro::Task<> brandWait();
    QString activePlaylistId() const;
    QString lang() const { return m_prefs->lang(); }

    // ---- the open list ----
    QCoro::Task<> changeList(PanelList list);
    QCoro::Task<bool> refreshList();
    // part: "vod" or "series"
    QCoro::Task<bool> retryCatalogPart(QString part);
    QCoro::Task<std::optional<QString>> removeList();
    bool canRemoveList() const;
    LiveBuildPtr liveBuild();
    // Whether liveBuild() answers from the kept build, without grouping anything (exposed for tests).
    bool liveBuildReady() const { return m_liveBuild && sameLiveBuildKey(m_liveBuildKey, currentLiveBuildKey()); }
    QStringList qualityTags() const;
    static QStringList builtInQualityTags();

    // ---- timers, lifecycle, messages, featured titles, update offer ----
    QCoro::Task<> ping();
    Q_INVOKABLE void onForeground();
    Q_INVOKABLE void onBackground();
    QCoro::Task<> refreshFeatured();
    const TmdbFeatured &featured();
    QStringList homeLiveChannels() const { return m_prefs->homeLiveChannels(); }
    std::optional<PanelMessage> nextMessage() const;
    QCoro::Task<> closeMessage(PanelMessage message);
    std::optional<QString> takeNotice();
    QCoro::Task<UpdateCheckResult> checkUpdate(bool userInitiated = false);
    QCoro::Task<> snoozeUpdate(AppUpdate update);
    QStringList updateFallbackOrigins() const;

    // For screens that changed a preference or a favourite: every screen rebuilds.
    Q_INVOKABLE void notify() { emit changed(); }

    // Route helpers (exposed for tests).
    static QString cleanHost(const QString &text);
    static QString authorityOf(const QString &address);
    static QString withAuthority(const QString &server, const QString &authority);

signals:
    void changed();

private:
    struct RouteEntry {
        QString authority;
        qint64 expiresMs = 0;
    };
    struct LiveBuildKey {
        std::weak_ptr<Catalog> catalog;
        std::weak_ptr<const std::vector<LiveStream>> live;
        bool hadCatalog = false;
        QString tags;
        bool grouping = true;
    };
    using CountMap = std::shared_ptr<QHash<QString, qsizetype>>;
    LiveBuildKey currentLiveBuildKey() const;
    static bool sameLiveBuildKey(const LiveBuildKey &a, const LiveBuildKey &b);
    // Groups the live channels in slices unless the kept build still fits.
    QCoro::Task<> prepareLiveBuild();

    QCoro::Task<PanelResponse> post(QString path, PanelPostOptions options, qint64 boundMs = 0);
    QCoro::Task<std::optional<QString>> applyAnswer(nlohmann::ordered_json data, bool confirmed = false,
                                                    bool macRetry = false);
    void issue(const QString &code);
    void setPhase(Phase phase);
    QCoro::Task<> leaveList();
    QString demoUrl() const;

    QCoro::Task<> openList(PanelList list, bool demo = false);
    void stepArrived(const QString &part, qsizetype count, QHash<QString, qsizetype> &counts);
    void backgroundArrived(const QString &part);
    QCoro::Task<bool> refreshOnScreen(std::shared_ptr<Catalog> catalog, qint64 capMs,
                                      std::function<bool()> cancelled);
    bool canAskRoute(const PanelList &list, const XtreamLogin &login) const;
    QCoro::Task<std::optional<QString>> askRoute(PanelList list, XtreamLogin login);
    std::optional<QString> routeServer(const XtreamLogin &login) const;

    void startTimers();
    void stopTimers();
    void startPing();
    QCoro::Task<> runUpdateCheck();

    QCoro::Task<> loadBrand();
    QCoro::Task<> refetchBrand(QString code);
    QCoro::Task<> runPreview(QString code, int counter, std::shared_ptr<Latch> done);
    QCoro::Task<> commitBrand(QString code);
    QCoro::Task<> dropBrand();
    Brand storedOrStandard() const;

    QString loginSourceName() const;
    bool loginMac() const { return m_loginOptions.mac; }
    bool loginPartner() const { return m_loginOptions.partner; }
    bool loginDemo() const { return m_loginOptions.demo; }
    QString currentListId() const { return m_currentList ? m_currentList->id : QString(); }
    QString currentListName() const { return m_currentList ? m_currentList->name : QString(); }
    QVariantMap stepsMap() const;
    Catalog *catalogObject() const { return m_catalog.get(); }
    UpdateOffer *updateOfferObject() const { return m_offer; }

    AppLog &m_log;
    // Cleared first in the destructor: the log's hooks stop reaching into the session.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    PlatformInfo m_platform;
    std::unique_ptr<AppPrefs> m_prefs;
    AppSessionOptions m_options;
    ListSync *m_listSync = nullptr;   // child
    PanelClient *m_panel = nullptr;   // child
    UpdateOffer *m_offer = nullptr;   // child
    PersonSearch *m_people = nullptr; // child, made at first use

    Phase m_phase = Phase::boot;
    QString m_macAddress;
    QString m_deviceKey;
    std::optional<PanelData> m_panelData;
    LoginOptions m_loginOptions;
    QString m_activationUrl;
    LoginSource m_loginSource = LoginSource::Mac;
    QString m_partnerName;
    QString m_entryMode = QStringLiteral("mac");
    QString m_issueCode;
    std::optional<PanelList> m_currentList;
    int m_openGeneration = 0;
    bool m_demo = false;
    bool m_adultUnlocked = false;
    std::optional<XtreamClient> m_client;
    std::optional<XtreamAuth> m_auth;
    std::shared_ptr<Catalog> m_catalog;
    std::optional<XtreamLogin> m_login;
    QMap<QString, QString> m_steps;
    bool m_asking = false;
    QList<PanelMessage> m_messages;
    std::optional<Phase> m_entryBackPhase;
    bool m_partnerLogoutSent = false;

    // brand preview
    std::optional<BrandResult> m_pendingBrand;
    int m_brandCounter = 0;
    std::shared_ptr<Latch> m_brandPreview;

    // the open list
    QSet<QString> m_routeAsked;
    QHash<QString, RouteEntry> m_routes;
    bool m_refreshing = false;
    bool m_removalRequested = false;
    std::optional<QString> m_notice;
    LiveBuildPtr m_liveBuild;
    LiveBuildKey m_liveBuildKey;

    // timers and lifecycle
    Timer m_pingTimer;
    Timer m_updateTimer;
    bool m_foreground = true;
    QSet<QString> m_dismissed;
    std::optional<TmdbFeatured> m_featured;
    QDateTime m_lastFeaturedTry;
    QDateTime m_lastUpdateCheck;
    bool m_updateBusy = false;
};

using Phase = AppSession::Phase;
