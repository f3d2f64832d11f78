#pragma once
// The live TV screen: the state object behind LiveScreen.qml. It owns the
// screen's one live player (reopened on every channel change) and makes every
// decision: the category and channel lists, focus rules, tuning through the
// candidate addresses with reconnects, the cap and the background retry,
// quality families, fit and resolution. The guide cache with its bounded queue
// (LiveGuideCache) and full screen with its on-screen display, zapping and
// number entry (LiveFullscreen) are parts it owns.
//
// The view draws it and hands it input. What only a window can do is asked
// through signals (focus a row or chip, toast, leave); the resolution choice
// is a dialog of the kit's dialog service.
// Without a window it runs on the fake engine and the fake clock.

#include "base/clock.h"
#include "base/latch.h"
#include "live/epg.h"
#include "live/live_build.h"
#include "live/live_url.h"
#include "player/player.h"
#include "player/playback_diag.h"
#include "player/playback_tuning.h"
#include "player/stream_keeper.h"
#include "player/video_mode.h"
#include "player/video_output.h"
#include "provider/catalog.h"
#include "provider/transport_retry.h"
#include "screens/live/live_channel_model.h"
#include "screens/live/live_chip_model.h"
#include "screens/live/live_fullscreen.h"
#include "screens/live/live_guide_cache.h"
#include "ui/kit/video_screens.h"

#include <QAbstractListModel>
#include <QHash>
#include <QMarginsF>
#include <QObject>
#include <QQuickItem>
#include <QPointer>
#include <QSet>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>

class AppLog;
class AppPrefs;

// What the screen needs of the session, as hooks (the route fills them from
// the session; tests from fakes).
struct LiveScreenEnv {
    AppPrefs *prefs = nullptr;
    AppLog *log = nullptr;
    std::function<std::shared_ptr<Catalog>()> catalog;
    std::function<LiveBuildPtr()> build;
    // The open list's addresses; none while no provider client exists.
    std::function<std::optional<LiveUrlAccount>()> account;
    // The provider's short guide; throws on failure.
    std::function<QCoro::Task<std::vector<nlohmann::ordered_json>>(QString streamId, int limit)> shortEpg;
    std::function<int()> clockOffset;
    std::function<bool()> adultUnlocked;
    // The parental PIN (true at once while unlocked).
    std::function<QCoro::Task<bool>()> askPin;
    // The connectivity probe: true online, false offline, none when not known.
    std::function<QCoro::Task<std::optional<bool>>()> online;
    std::function<void()> notify;
    bool tv = false;
    bool followApplication = true;
};

class LiveScreenState : public QObject, private LiveRowSource, private LiveFullscreenHost {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by openLive")
    Q_PROPERTY(LiveChannelModel *channels READ channelModel CONSTANT)
    Q_PROPERTY(QString listKey READ listKey NOTIFY changed)
    Q_PROPERTY(QString catKey READ catKeyText NOTIFY changed)
    Q_PROPERTY(QVariantList chips READ shownChips NOTIFY chipsChanged)
    // The same chips as rows, for the chip row's view.
    Q_PROPERTY(LiveChipModel *chipModel READ chipModel CONSTANT)
    Q_PROPERTY(QVariantList phoneChips READ phoneChips NOTIFY changed)
    Q_PROPERTY(QString listTitle READ listTitle NOTIFY changed)
    Q_PROPERTY(QString header READ header NOTIFY headerChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    Q_PROPERTY(int listCount READ listCount NOTIFY changed)
    Q_PROPERTY(bool hasCatalog READ hasCatalog NOTIFY changed)
    Q_PROPERTY(bool autofocusChip READ autofocusChip NOTIFY changed)
    Q_PROPERTY(QVariantMap info READ info NOTIFY changed)
    Q_PROPERTY(QVariantMap stage READ stage NOTIFY changed)
    Q_PROPERTY(QVariantMap osd READ osd NOTIFY changed)
    Q_PROPERTY(QVariantList ruler READ ruler NOTIFY changed)
    Q_PROPERTY(double pxPerMinute READ pxPerMinute NOTIFY changed)
    Q_PROPERTY(double areaWidth READ areaWidth WRITE setAreaWidth NOTIFY changed)
    Q_PROPERTY(bool fullscreen READ fullscreen NOTIFY changed)
    Q_PROPERTY(bool osdShown READ osdShown NOTIFY changed)
    Q_PROPERTY(QString digits READ digits NOTIFY changed)
    Q_PROPERTY(bool rowFocused READ rowFocused NOTIFY rowFocusChanged)
    Q_PROPERTY(int focusedIndex READ focusedIndex NOTIFY rowFocusChanged)
    Q_PROPERTY(int fit READ fitValue NOTIFY changed)
    Q_PROPERTY(bool tv READ tv CONSTANT)
    Q_PROPERTY(VideoOutput *videoOutput READ videoOutput NOTIFY changed)
    Q_PROPERTY(StreamKeeper *keeper READ keeper CONSTANT)
    Q_PROPERTY(QString query READ query NOTIFY changed)
    Q_PROPERTY(QString catFilter READ catFilter NOTIFY changed)

public:
    static constexpr qint64 kSearchDebounceMs = 400;
    static constexpr qint64 kHeroDebounceMs = 220;
    static constexpr qint64 kCatFocusDebounceMs = 350;
    static constexpr qint64 kPreviewDebounceMs = 450;
    static constexpr qint64 kZapDelayMs = LiveFullscreen::kZapDelayMs;
    static constexpr qint64 kOpenTimeoutMs = 12000;
    static constexpr qint64 kOsdHideMs = LiveFullscreen::kOsdHideMs;
    static constexpr qint64 kDigitCommitMs = LiveFullscreen::kDigitCommitMs;
    static constexpr qint64 kStallMs = 20000;
    static constexpr qint64 kErrorGraceMs = 4000;
    static constexpr qint64 kSlowCheckMs = 30000;
    static constexpr qint64 kStableMs = 60000;
    static constexpr qint64 kCapMs = 60000;
    static constexpr qint64 kNetPollMs = 3000;
    static constexpr int kSearchMax = 300;
    static constexpr int kRowExtent = 72;

    LiveScreenState(std::optional<QString> groupKey, LiveScreenEnv env, QObject *parent = nullptr);
    ~LiveScreenState() override;

    // The screen is shown: player, subscriptions, and the initial channel after the next frame.
    Q_INVOKABLE void setUp();
    Q_INVOKABLE void dispose();
    // The session notified: rebuild from it.
    Q_INVOKABLE void rebuild();

    // ---- lifecycle ----
    void appPaused();
    void appResumed();
    void coverPushed();
    void coverPopped();

    // ---- lists (what the view reads) ----
    LiveChannelModel *channelModel() const { return m_model; }
    LiveChipModel *chipModel() const { return m_chipModel; }
    const QList<LiveGroupPtr> &list() const { return m_list; }
    std::optional<QString> catKey() const { return m_catKey; }
    QString catKeyText() const { return m_catKey.value_or(QString()); }
    QString listKey() const { return m_shownCat.value_or(QString()); }
    QVariantList chips() const;
    // The phone page's chips: the chosen category first (when it passes the
    // filter), then recent and favourites whatever the filter, then the rest.
    QVariantList phoneChips() const;
    // Up to three programmes of the channel's guide that end after now, as "start · title".
    QStringList upcoming(const LiveGroup &group) const;
    // Hands the playing address to another player app on the device.
    Q_INVOKABLE void openExternal();
    // The chips as last built: a new list only when they changed, so the view keeps its chips (and their focus).
    QVariantList shownChips() const { return m_chips; }
    QStringList chipKeys() const;
    QString listTitle() const { return m_title; }
    QString header() const;
    QString emptyText() const;
    int listCount() const { return int(m_list.size()); }
    bool hasCatalog() const { return m_hasCatalog; }
    bool autofocusChip() const { return !m_groupKey && !m_catChosen; }
    QVariantMap info() const;
    QVariantMap stage() const;
    QVariantMap osd() const;
    QVariantList ruler() const;
    double pxPerMinute() const { return (m_areaWidth - 96 - 456) / 180.0; }
    double areaWidth() const { return m_areaWidth; }
    void setAreaWidth(double w);
    bool fullscreen() const { return m_full->fullscreen(); }
    bool osdShown() const { return m_full->osdShown(); }
    int osdSel() const { return m_full->osdSel(); }
    QString digits() const { return m_full->digits(); }
    bool rowFocused() const { return m_rowFocused; }
    int focusedIndex() const { return m_focusedIndex; }
    VideoFit fit() const { return m_fit; }
    int fitValue() const { return int(m_fit); }
    bool tv() const { return m_env.tv; }
    VideoOutput *videoOutput() const { return m_keeper->videoOutput(); }
    StreamKeeper *keeper() const { return m_keeper; }
    QString query() const { return m_query; }
    QString catFilter() const { return m_catFilter; }

    // Row data for the model.
    QVariantMap rowData(const LiveGroupPtr &group) const;

    // ---- list operations ----
    std::vector<Category> cats() const;
    QString initialCat() const;
    QList<LiveGroupPtr> channels(const QString &key) const;
    bool allowed(const LiveGroup &group) const;
    void markRecent(const LiveGroup &group);
    Q_INVOKABLE void runSearch(const QString &text);
    Q_INVOKABLE void searchEdited(const QString &text);
    Q_INVOKABLE void setCategoryFilter(const QString &text);
    Q_INVOKABLE void focusCat(const QString &key, bool adult);
    Q_INVOKABLE void selectCat(const QString &key, bool adult = false);
    QCoro::Task<> selectCatTask(QString key, bool adult);
    Q_INVOKABLE void rowGainedFocus(int index);
    Q_INVOKABLE void activateRow(int index);
    void previewOnStop(const LiveGroupPtr &group);
    void activateChannel(const LiveGroupPtr &group);
    Q_INVOKABLE void toggleFavourite(bool phone = false);
    Q_INVOKABLE void watchLive();
    // The programme guide of the info panel's channel, pushed over this screen.
    Q_INVOKABLE void openGuide(QQuickItem *context);
    // The view's focus changed: the index of the focused row, or -1.
    Q_INVOKABLE void focusChanged(int rowIndex, bool nothingUseful = false);
    // Chip row and channel list keys; true when handled.
    Q_INVOKABLE bool catsKey(int key);
    Q_INVOKABLE bool channelsKey(int key, int focusedIndex, double viewportHeight);
    Q_INVOKABLE void backToCategories() override;
    void focusRow(const LiveGroupPtr &group) override;
    void focusChipLater(const QString &key);
    Q_INVOKABLE int indexOfKey(const QString &key) const;

    // ---- guide ----
    void wantEpg(const LiveGroup &group);
    QList<EpgItem> guide(const LiveGroup *group) const;
    bool epgBusy(const LiveGroup &group) const;
    bool guideFailed(const LiveGroup &group) const;
    const QStringList &guideQueue() const { return m_guide->queue(); }
    const QSet<QString> &guideInFlight() const { return m_guide->inFlight(); }
    int rowTick(const QString &streamId) const { return m_guide->rowTick(streamId); }
    std::optional<QString> focusedStreamId() const { return m_guide->focused(); }
    // Blocks of a row's time line for the view.
    QVariantList guideBlocks(const LiveGroup &group) const;
    QString guidePlaceholder(const LiveGroup &group) const;

    // ---- tuning ----
    void play(const LiveGroupPtr &group, bool recent = true, LiveVariantPtr v = nullptr);
    const LiveGroupPtr &group() const { return m_group; }
    const LiveVariantPtr &variant() const { return m_variant; }
    const QList<LiveCandidate> &candidates() const { return m_candidates; }
    int candidateIndex() const { return m_candidateIndex; }
    int workingIndex() const { return m_workingIndex; }
    int attempts() const { return m_attempts; }
    bool playing() const { return m_playing; }
    bool buffering() const { return m_buffering; }
    bool error() const { return m_error; }
    bool failedTune() const { return m_failed; }
    bool streak() const { return m_streak; }
    bool capExpired() const { return m_capExpired; }
    bool transportReopen() const { return m_transportReopen; }
    QString notice() const { return m_notice; }
    std::optional<bool> onlineAnswer() const { return m_online; }
    int generation() const { return m_gen; }
    const TransportRetry &retry() const { return m_retry; }
    const std::shared_ptr<Player> &player() const { return m_p; }
    bool disposed() const { return m_gone; }
    LiveGroupPtr zapTarget() const { return m_full->zapTarget(); }
    LiveGroupPtr focusedGroup() const { return m_focusedGroup; }

    // ---- full screen ----
    Q_INVOKABLE void enterFull();
    Q_INVOKABLE void exitFull();
    // The screen-wide key handler; true when handled.
    Q_INVOKABLE bool onKey(int key, bool inTextField = false);
    // Back: true when the route may close.
    Q_INVOKABLE bool handleBack();
    Q_INVOKABLE void tapStage();
    Q_INVOKABLE void pickFamily(int index) override;
    Q_INVOKABLE void runBarAction(const QString &name) override;
    Q_INVOKABLE void tapBarButton(int index);
    // The resolution dialog's answer: a row index (0 auto), or -1 dismissed.
    void answerResolution(int row);
    void zap(int step);
    void cancelZap();
    void typeDigit(int digit);
    QList<LiveFamily> families() const;
    QStringList barActions() const;
    void cycleFit();
    // Where the subtitles sit inside the stage: clear of the on-screen display
    // in full screen, near the edges of the preview.
    Q_INVOKABLE QMarginsF subtitlePadding(bool fullscreen, bool phone, bool osdShown) const;
    void openResolution();
    static std::optional<int> digitOf(int key) { return LiveFullscreen::digitOf(key); }

signals:
    void changed();
    void chipsChanged();
    void rowFocusChanged();
    // The header's "n / total" follows the focused row without the rest of
    // the screen; it also follows every other change.
    void headerChanged();
    // Focus a row by index, a chip by key, or whatever comes next.
    void focusRowRequested(int index, int scrollTo);
    void focusChipRequested(const QString &key);
    void focusSomethingRequested();
    void focusKeyNodeRequested();
    void scrollListRequested(int y);
    void toastRequested(const QString &title, const QString &text);
    void popRequested();

private:
    // The rows of the channel list.
    bool rowFavourite(const LiveGroup &group) const override;
    bool rowPlaying(const LiveGroup &group) const override;
    QVariantList rowBlocks(const LiveGroup &group) override;
    QString rowPlaceholder(const LiveGroup &group) const override;
    QStringList rowUpcoming(const LiveGroup &group) override;
    // What full screen asks of the screen.
    const QList<LiveGroupPtr> &keyList() const override { return m_list; }
    LiveGroupPtr playingGroup() const override { return m_group; }
    bool rowHasFocus() const override { return m_rowFocused; }
    LiveOsdRow osdRow() const override;
    void fullscreenSwitched(bool on) override;
    void tune(const LiveGroupPtr &group) override { play(group); }
    void retryChannel() override;
    void wantGuide(const LiveGroup &group) override { wantEpg(group); }
    bool here() const { return !m_gone; }
    void log(const QString &text);
    void toast(const QString &title, const QString &text = {});
    void later(std::function<void()> fn);
    void emitChanged() { emit changed(); }
    void build();
    void makePlayer();
    void playInitial();
    void syncCatalog(const LiveBuildPtr &build);
    static QList<LiveGroupPtr> byIds(const QStringList &ids, const LiveBuild &build,
                                     const std::function<bool(const LiveGroup &)> &filter);
    QStringList recentIds();
    LiveGroupPtr infoGroup() const;
    QString catTitle() const;

    void openCandidate();
    QCoro::Task<> openFlow(int g, int index);
    void nextCandidate();
    QCoro::Task<> nextFlow(int g, bool probeRefusal, int token, QString address, bool stepOn);
    void recover(const QString &why);
    void fail(const QString &kind);
    QCoro::Task<> failFlow(int g, QString kind, bool refused);
    void reopen();
    void resumeChannel();
    void restartTries();
    void armCap();
    void armStable();
    void onStarted();
    void onBuffering(bool b);
    void onError(const QString &text, bool final);
    void onHealing();
    void armStallPoll();
    void onCompleted(bool done);
    QCoro::Task<> askRefusal(int token, QString address);
    void waitForTransport();
    QCoro::Task<> transportFlow(int g);
    void waitForNetwork();
    QCoro::Task<> networkFlow(int g);
    LiveVariantPtr catalogVariant(int i) const;
    void stopPlayer();
    void stopTimers();

    void epgArrived(const QString &id);
    void tickRows(const QString &id);

    QCoro::Task<> resolutionFlow(QVariantList rows, int current);

    std::optional<QString> m_groupKey;
    LiveScreenEnv m_env;
    LiveChannelModel *m_model;
    LiveChipModel *m_chipModel;

    std::optional<QString> m_catKey;
    bool m_catChosen = false;
    QString m_catFilter;
    QString m_query;
    QString m_searchText;
    Timer m_searchDebounce, m_heroDebounce, m_catFocusDebounce, m_previewDebounce;
    std::optional<QString> m_pendingCat;
    LiveGroupPtr m_focusedGroup;
    QList<LiveGroupPtr> m_list;
    std::optional<QStringList> m_recentIds;
    QStringList m_visitRecent;
    bool m_rowFocused = false;
    std::optional<QString> m_shownCat;
    int m_focusedIndex = -1;
    QString m_title;
    QVariantList m_chips;
    bool m_hasCatalog = false;
    double m_areaWidth = 1920;
    qint64 m_builtAtMs = 0;

    StreamKeeper *m_keeper;
    // The keeper's player, while the screen lives.
    std::shared_ptr<Player> m_p;
    LiveStallReport m_stallReport;
    int m_gen = 0;
    QList<QMetaObject::Connection> m_subs;
    LiveGroupPtr m_group;
    LiveBuildPtr m_seenBuild;
    LiveVariantPtr m_variant;
    QList<LiveCandidate> m_candidates;
    QList<LiveVariantPtr> m_candidateVariants;
    int m_candidateIndex = 0;
    bool m_playing = false;
    bool m_error = false;
    bool m_buffering = false;
    bool m_sawPicture = false;
    std::optional<bool> m_online;
    QString m_lastError;
    bool m_covered = false;
    bool m_paused = false;
    bool m_streak = false;
    bool m_failed = false;
    int m_attempts = 0;
    qint64 m_tunedAtMs = 0;
    VideoFit m_fit = VideoFit::Original;
    Timer m_openTimer, m_stallTimer, m_errorGrace, m_slowTimer, m_stableTimer, m_capTimer, m_netPoll;
    TransportRetry m_retry;
    int m_workingIndex = 0;
    bool m_transportReopen = false;
    bool m_capExpired = false;
    QString m_notice;
    bool m_refusalAsked = false;
    int m_refusalToken = 0;

    LiveGuideCache *m_guide;
    LiveFullscreen *m_full;

    bool m_setUp = false;
    bool m_gone = false;
    std::optional<VideoScreenLease> m_videoScreen;
    QList<VideoTrack> m_resolutions;
};
