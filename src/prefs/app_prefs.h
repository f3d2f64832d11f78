#pragma once
// AppPrefs: the one owner of everything the app persists in the key-value store.
// A typed view: every record is a text (JSON text for lists and objects), a
// boolean or an integer under a fixed key. Getters are synchronous and answered
// from memory; setters write through at once and return the store's completion
// (already complete; it fails with KvStoreError when the write was refused).
//
// Keys are global, or per list: key + "@" + list key, and + "~" + profile id when
// the current profile is not "main". Readers never fail on stored content: a
// missing key gives the default, text that does not decode counts as absent, a
// value of the wrong shape gives the empty value.

#include "base/kv_store.h"
#include "prefs/profiles.h"
#include "prefs/watch_history.h"
#include "live/live_url.h"
#include "provider/titles.h"
#include "player/video_mode.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QCoro/QCoroTask>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class AppLog;
class Latch;

class AppPrefs {
public:
    // Opens the store at `path` (KvStore::defaultPath() when empty) and builds the
    // one instance. A store file that cannot be read is replaced by an empty one;
    // that is recorded in `log` when given.
    static QCoro::Task<std::unique_ptr<AppPrefs>> load(AppLog *log = nullptr, QString path = {});
    static std::unique_ptr<AppPrefs> open(AppLog *log = nullptr, const QString &path = {});

    // Runs the install resolution on the given store.
    explicit AppPrefs(std::unique_ptr<KvStore> store);
    ~AppPrefs();
    AppPrefs(const AppPrefs &) = delete;
    AppPrefs &operator=(const AppPrefs &) = delete;

    // The store itself (the device identity keeps "device_mac" and "device_uuid" here).
    KvStore &store() { return *m_store; }
    const KvStore &store() const { return *m_store; }

    // First run after installation, until the session confirms it.
    bool freshInstall() const { return m_freshInstall; }
    QCoro::Task<> confirmSession();

    // The open list's key (ListSync::listKey); empty until a list opens.
    QString listKey() const { return m_listKey; }
    void setListKey(const QString &key) { m_listKey = key; }
    // The per-list form of a key for the current list and profile.
    QString scoped(const QString &key) const;

    // ---- settings ----
    QString lang() const;  // "pt" or "en"
    QCoro::Task<> setLang(const QString &lang);
    // Replaceable source of the device language; platformLang() by default.
    void setDeviceLang(std::function<QString()> fn) { m_deviceLang = std::move(fn); }
    static QString platformLang();

    QString parentalPin() const;  // "5831" when never set
    QCoro::Task<> setParentalPin(const QString &pin);

    VideoMode videoMode() const;
    QCoro::Task<> setVideoMode(VideoMode mode);
    VideoFit videoFit() const;
    QCoro::Task<> setVideoFit(VideoFit fit);

    bool grouping() const;  // live grouping, on by default
    QCoro::Task<> setGrouping(bool on);

    StreamFormat streamFormat() const;
    QCoro::Task<> setStreamFormat(StreamFormat format);
    // The stored memory read under the current format (empty when absent or unusable).
    LiveUrlMemory liveForm() const;
    QCoro::Task<> saveLiveForm(const LiveUrlMemory &memory);

    // Remembered quality choice per channel group, in stored order.
    QList<std::pair<QString, QString>> qualityChoices() const;
    QCoro::Task<> rememberQuality(const QString &key, const QString &choice);

    // The grids' order for a section ("movie" or "series"); newest by default.
    CatalogOrder catalogOrder(const QString &section) const;
    QCoro::Task<> setCatalogOrder(const QString &section, CatalogOrder order);

    // kind: "live", "movie" or "series"; newest first.
    QStringList favorites(const QString &kind) const;
    bool isFavorite(const QString &kind, const QString &id) const;
    // True when the id is a favourite afterwards.
    QCoro::Task<bool> toggleFavorite(const QString &kind, const QString &id);

    QStringList hiddenCategories(const QString &kind) const;
    QCoro::Task<> setHiddenCategories(const QString &kind, const QStringList &ids);

    QStringList recentsLive() const;  // newest first, at most 30
    QCoro::Task<> addRecentLive(const QString &id);
    QCoro::Task<> removeRecentLive(const QString &id);

    // ---- what the panel answer leaves behind ----
    QString deviceKey() const;
    QCoro::Task<> setDeviceKey(const QString &key);
    QString playlistId() const;
    QCoro::Task<> setPlaylistId(const QString &id);
    QString loginMode() const;  // "mac", "partner" or empty
    QCoro::Task<> setLoginMode(const QString &mode);
    QString demoUrl() const;
    QCoro::Task<> setDemoUrl(const QString &address);
    QStringList qualityTags() const;
    QCoro::Task<> setQualityTags(const QStringList &tags);
    QStringList homeLiveChannels() const;
    QCoro::Task<> setHomeLiveChannels(const QStringList &names);

    std::optional<nlohmann::ordered_json> homeFeatured() const;
    QString homeFeaturedLang() const;
    QDateTime homeFeaturedAt() const;  // local time; 1970-01-01 when never stored
    QCoro::Task<> setHomeFeatured(const nlohmann::ordered_json &featured, const QString &lang,
                                  const QDateTime &time);

    QString updateSnoozedVersion() const;
    QDateTime updateSnoozedAt() const;
    QCoro::Task<> setUpdateSnooze(const QString &version, const QDateTime &time);

    QString brandCode() const;
    QString brandJson() const;
    QString brandSig() const;
    // Three empty texts remove the brand.
    QCoro::Task<> setBrand(const QString &code, const QString &json, const QString &sig);

    QStringList msgSeen() const;  // oldest first, at most 50
    QCoro::Task<> markSeen(const QString &id);

    // The app log's stored queue; an empty text removes it.
    QString appLogQueue() const;
    QCoro::Task<> setAppLogQueue(const QString &text);
    // setAppLogQueue as the app log's queue writer (failures are the log's to ignore).
    std::function<void(const QString &)> appLogWriter();

    // ---- profiles ----
    QList<Profile> profiles() const;  // "main" first, always
    QString profileId() const;        // the current profile, "main" when the stored one is gone
    Profile currentProfile() const;
    QCoro::Task<> setProfile(const QString &id);
    QCoro::Task<Profile> addProfile(const QString &name, int color, bool kids);
    QCoro::Task<> updateProfile(const QString &id, int color, bool kids, const QString &name);
    // Deletes the profile and every per-list record of it; "main" is refused.
    QCoro::Task<> removeProfile(const QString &id);

    // ---- watch history, episode marks, measured durations ----
    QList<WatchEntry> history() const;  // newest first
    QCoro::Task<> saveHistory(const WatchEntry &entry);
    std::optional<WatchEntry> findHistory(const QString &kind, const QString &id) const;
    std::optional<WatchEntry> findSeries(const QString &seriesId) const;
    QCoro::Task<> removeHistory(const WatchEntry &entry);
    // Removes the history, the recent live channels and the episode marks of the
    // current list and profile; durations, favourites and hidden categories stay.
    QCoro::Task<> clearPlaybackHistory();
    std::optional<EpisodeMark> episodeMark(const QString &seriesId, const QString &episodeId) const;
    QCoro::Task<> saveEpisodeMark(const QString &seriesId, const QString &episodeId, bool done,
                                  qint64 durMs, qint64 posMs);
    qint64 realDurationMs(const QString &movieId) const;  // 0 when none is kept
    // True when the value was written (new, or 1 s or more away from the stored one).
    QCoro::Task<bool> rememberDuration(const QString &movieId, qint64 ms);

    // ---- raw conventions (also for other owners of keys) ----
    // The stored text, else the fallback; a stored empty text is returned as it is.
    QString s(const QString &key, const QString &fallback = {}) const;
    // Stores the text; an empty text removes the key.
    QCoro::Task<> setS(const QString &key, const QString &text);
    std::optional<nlohmann::ordered_json> json(const QString &key) const;
    // A JSON list of texts; non-text elements in their text form; else empty.
    QStringList list(const QString &key) const;

private:
    QCoro::Task<> writeText(const QString &key, const QString &text);
    QCoro::Task<> writeList(const QString &key, const QStringList &items);
    QCoro::Task<> removeKey(const QString &key);
    void resolveInstall();

    QList<Profile> parseProfiles(const QString *text) const;
    QCoro::Task<> saveProfiles(const QList<Profile> &list);

    using Job = std::function<QCoro::Task<>()>;
    QCoro::Task<> inHistoryQueue(Job job);
    QCoro::Task<> writeHistory(WatchEntry entry);
    QCoro::Task<> writeEpisodeMark(QString seriesId, QString episodeId, bool done, qint64 durMs,
                                   qint64 posMs);
    QCoro::Task<> doRemoveHistory(WatchEntry entry);
    QCoro::Task<> doClearPlaybackHistory();
    const nlohmann::ordered_json &readMarks() const;
    const nlohmann::ordered_json &readDurs() const;

    struct Cache {
        QString key;            // the store key the cache was filled from
        quint64 revision = 0;   // that key's revision then (0: absent)
        bool filled = false;
    };
    bool cacheCurrent(const Cache &cache, const QString &key) const;
    void cacheNote(Cache &cache, const QString &key) const;

    bool m_freshInstall = false;
    std::unique_ptr<KvStore> m_store;
    QString m_listKey;
    mutable Cache m_profilesCache;
    mutable QList<Profile> m_profiles;
    std::shared_ptr<Latch> m_historyTail;
    mutable Cache m_dursCache;
    mutable nlohmann::ordered_json m_durs;
    mutable Cache m_marksCache;
    mutable nlohmann::ordered_json m_marks;
    std::function<QString()> m_deviceLang;
};
