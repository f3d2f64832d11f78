/*
 * Maps typed settings, lists and cached answers to keys of the key-value store. open() builds the
 * store and the constructor settles whether the installation is fresh before anything else is
 * written. Getters go through s(), json() or list(), or read a boolean or integer directly, while
 * setters end in a store write whose task the caller gets. Per-list records take their key from
 * scoped(), so the list key has to be set before they are read or written.
 */
#include "prefs/app_prefs.h"

#include "prefs/pref_json.h"
#include "base/app_log.h"
#include "base/latch.h"

#include <QLocale>

namespace {
const QString kSessionOk = QStringLiteral("session_ok");
const QString kFreshInstall = QStringLiteral("fresh_install");
constexpr int kRecentLiveMax = 30;
constexpr int kMsgSeenMax = 50;

nlohmann::ordered_json jsonList(const QStringList &items) {
    auto array = nlohmann::ordered_json::array();
    for (const QString &item : items) array.push_back(item.toStdString());
    return array;
}
} // namespace

// A replaced or memory-only store still gives a working instance, so the log entry is what tells
// the user's settings were lost or will not last. A null log only leaves out that entry.
std::unique_ptr<AppPrefs> AppPrefs::open(AppLog *log, const QString &path) {
    auto store = KvStore::open(path.isEmpty() ? KvStore::defaultPath() : path);
    if (log) {
        if (store->opened() == KvStore::Opened::Replaced)
            log->add(AppLogKind::App, QStringLiteral("preferences store unreadable: moved aside, starting empty"),
                     std::nullopt, QStringLiteral("prefs"));
        else if (store->opened() == KvStore::Opened::MemoryOnly)
            log->add(AppLogKind::App, QStringLiteral("preferences store cannot be opened: nothing will be kept"),
                     std::nullopt, QStringLiteral("prefs"));
    }
    return std::make_unique<AppPrefs>(std::move(store));
}

// There is no suspension point here: the store is opened during the call, and the log pointer is
// not kept afterwards.
QCoro::Task<std::unique_ptr<AppPrefs>> AppPrefs::load(AppLog *log, QString path) {
    co_return open(log, path);
}

AppPrefs::AppPrefs(std::unique_ptr<KvStore> store) : m_store(std::move(store)) {
    m_profiles = {Profile::builtInMain()};
    resolveInstall();
}

AppPrefs::~AppPrefs() = default;

// The order of the tests matters. session_ok wins over fresh_install, so a store holding both
// counts as confirmed. The size test has to run before anything is written: a store with only
// "lang" in it is taken for an existing installation, while an empty one is marked fresh and stays
// so across restarts until confirmSession().
void AppPrefs::resolveInstall() {
    if (m_store->text(kSessionOk) == QLatin1String("1")) {
        m_freshInstall = false;
    } else if (m_store->text(kFreshInstall) == QLatin1String("1")) {
        m_freshInstall = true;
    } else if (m_store->size() > 0) {
        // An installation older than both markers.
        m_store->put(kSessionOk, QStringLiteral("1"));
        m_freshInstall = false;
    } else {
        m_store->put(kFreshInstall, QStringLiteral("1"));
        m_freshInstall = true;
    }
}

QCoro::Task<> AppPrefs::confirmSession() {
    // Cleared before the first await, so freshInstall() answers false even while the writes are
    // pending.
    m_freshInstall = false;
    // The new marker is written before the old one goes. A stop between the two leaves both, which
    // resolveInstall() reads as confirmed; the other way round could leave neither.
    co_await writeText(kSessionOk, QStringLiteral("1"));
    co_await removeKey(kFreshInstall);
}

// With key "fav_movie" and list key "abc", the main profile gets "fav_movie@abc" and a profile
// "p2" gets "fav_movie@abc~p2". Before a list opens the part after "@" is empty, so records would
// land under a key that belongs to no list.
QString AppPrefs::scoped(const QString &key) const {
    const QString profile = profileId();
    QString out = key + QLatin1Char('@') + m_listKey;
    if (profile != QLatin1String("main")) out += QLatin1Char('~') + profile;
    return out;
}

// ---- conventions ----

QString AppPrefs::s(const QString &key, const QString &fallback) const {
    if (auto text = m_store->text(key)) return *text;
    return fallback;
}

QCoro::Task<> AppPrefs::setS(const QString &key, const QString &text) {
    if (text.isEmpty()) return m_store->remove(key);
    return m_store->setText(key, text);
}

// Unlike setS(), this keeps an empty text as a record, and s() then returns it instead of the
// fallback.
QCoro::Task<> AppPrefs::writeText(const QString &key, const QString &text) { return m_store->setText(key, text); }

// An empty list is stored as an empty JSON array; setters that want the key gone call removeKey()
// themselves.
QCoro::Task<> AppPrefs::writeList(const QString &key, const QStringList &items) {
    return m_store->setText(key, PrefJson::dump(jsonList(items)));
}

QCoro::Task<> AppPrefs::removeKey(const QString &key) { return m_store->remove(key); }

std::optional<nlohmann::ordered_json> AppPrefs::json(const QString &key) const {
    auto text = m_store->text(key);
    if (!text) return std::nullopt;
    return PrefJson::parse(*text);
}

// Missing key, undecodable text and a value that is not an array all end in the same empty list,
// so callers cannot tell them apart.
QStringList AppPrefs::list(const QString &key) const {
    QStringList out;
    auto value = json(key);
    if (!value || !value->is_array()) return out;
    out.reserve(qsizetype(value->size()));
    for (const auto &element : *value) out << PrefJson::textOf(element);
    return out;
}

// ---- settings ----

QString AppPrefs::lang() const {
    const QString stored = s(QStringLiteral("lang"));
    // Any other stored text is ignored and the device language decides, through the installed
    // source if there is one.
    if (stored == QLatin1String("en") || stored == QLatin1String("pt")) return stored;
    return m_deviceLang ? m_deviceLang() : platformLang();
}

QString AppPrefs::platformLang() {
    const QLocale locale = QLocale::system();
    // No language to go by (the "C" locale): the app's home language.
    if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage) return QStringLiteral("pt");
    const QString code = QLocale::languageToCode(locale.language()).toLower();
    // Only two languages exist here: a Portuguese system gives "pt", a German one gives "en".
    return code == QLatin1String("pt") ? QStringLiteral("pt") : QStringLiteral("en");
}

QCoro::Task<> AppPrefs::setLang(const QString &lang) {
    // Anything but "en" is stored as "pt", so lang() finds one of the two values it accepts.
    return writeText(QStringLiteral("lang"), lang == QLatin1String("en") ? QStringLiteral("en") : QStringLiteral("pt"));
}

QString AppPrefs::parentalPin() const { return s(QStringLiteral("parental_pin"), QStringLiteral("5831")); }
QCoro::Task<> AppPrefs::setParentalPin(const QString &pin) { return writeText(QStringLiteral("parental_pin"), pin); }

// For an unset key parse() receives an empty text and picks the mode. What name() writes has to
// stay readable by parse(), or a saved choice is lost on the next read.
VideoMode AppPrefs::videoMode() const { return VideoModeX::parse(s(QStringLiteral("video_decoder"))); }
QCoro::Task<> AppPrefs::setVideoMode(VideoMode mode) {
    return writeText(QStringLiteral("video_decoder"), VideoModeX::name(mode));
}
VideoFit AppPrefs::videoFit() const { return VideoFitX::parse(s(QStringLiteral("video_fit"))); }
QCoro::Task<> AppPrefs::setVideoFit(VideoFit fit) { return writeText(QStringLiteral("video_fit"), VideoFitX::name(fit)); }

bool AppPrefs::grouping() const { return m_store->boolean(QStringLiteral("live_grouping")).value_or(true); }
QCoro::Task<> AppPrefs::setGrouping(bool on) { return m_store->setBool(QStringLiteral("live_grouping"), on); }

StreamFormat AppPrefs::streamFormat() const { return StreamFormatX::parse(s(QStringLiteral("stream_format"))); }
QCoro::Task<> AppPrefs::setStreamFormat(StreamFormat format) {
    return writeText(QStringLiteral("stream_format"), StreamFormatX::name(format));
}

LiveUrlMemory AppPrefs::liveForm() const {
    const auto value = json(QStringLiteral("live_form"));
    // A missing or undecodable record is passed on as a null JSON value. The current stream format
    // goes in on each read, so a change of format affects how the same record is understood.
    return LiveUrlMemory::fromJson(value ? *value : nlohmann::ordered_json(), streamFormat());
}
QCoro::Task<> AppPrefs::saveLiveForm(const LiveUrlMemory &memory) {
    return writeText(QStringLiteral("live_form"), PrefJson::dump(memory.toJson()));
}

QList<std::pair<QString, QString>> AppPrefs::qualityChoices() const {
    QList<std::pair<QString, QString>> out;
    const auto value = json(QStringLiteral("quality_choices"));
    if (!value || !value->is_object()) return out;
    for (auto it = value->begin(); it != value->end(); ++it)
        out.append({QString::fromStdString(it.key()), PrefJson::textOf(it.value())});
    return out;
}

// Rewrites the whole object. A known key keeps its place and a new one goes to the end: a=x, b=y
// with a=z remembered becomes a=z, b=y. The ordered JSON type keeps that order in the stored text.
QCoro::Task<> AppPrefs::rememberQuality(const QString &key, const QString &choice) {
    auto choices = qualityChoices();
    bool found = false;
    for (auto &[k, v] : choices) {
        if (k == key) {
            v = choice;
            found = true;
            break;
        }
    }
    if (!found) choices.append({key, choice});
    auto object = nlohmann::ordered_json::object();
    for (const auto &[k, v] : choices) object[k.toStdString()] = v.toStdString();
    return writeText(QStringLiteral("quality_choices"), PrefJson::dump(object));
}

CatalogOrder AppPrefs::catalogOrder(const QString &section) const {
    // The section is part of the key, as in "catalog_order_movie", but the key is not scoped: all
    // lists and profiles share the order.
    return CatalogOrder::parse(s(QStringLiteral("catalog_order_") + section));
}
QCoro::Task<> AppPrefs::setCatalogOrder(const QString &section, CatalogOrder order) {
    return writeText(QStringLiteral("catalog_order_") + section, order.name());
}

QStringList AppPrefs::favorites(const QString &kind) const { return list(scoped(QStringLiteral("fav_") + kind)); }
// Decodes the whole stored list on each call; to test many ids, fetch favorites() once.
bool AppPrefs::isFavorite(const QString &kind, const QString &id) const { return favorites(kind).contains(id); }

// Reads, changes and writes back the list without suspending before the write starts. From 7, 9,
// toggling 9 leaves 7 and returns false; toggling it again gives 9, 7 and returns true, since
// additions go to the front.
QCoro::Task<bool> AppPrefs::toggleFavorite(const QString &kind, const QString &id) {
    const QString key = scoped(QStringLiteral("fav_") + kind);
    QStringList ids = list(key);
    const qsizetype at = ids.indexOf(id);
    const bool now = at < 0;
    if (now)
        ids.prepend(id);
    else
        ids.removeAt(at);
    co_await writeList(key, ids);
    co_return now;
}

QStringList AppPrefs::hiddenCategories(const QString &kind) const { return list(scoped(QStringLiteral("hidden_") + kind)); }
QCoro::Task<> AppPrefs::setHiddenCategories(const QString &kind, const QStringList &ids) {
    const QString key = scoped(QStringLiteral("hidden_") + kind);
    // Nothing hidden is the same as no record, so the key is removed rather than kept with an
    // empty array.
    if (ids.isEmpty()) return removeKey(key);
    return writeList(key, ids);
}

QStringList AppPrefs::recentsLive() const { return list(scoped(QStringLiteral("recent_live"))); }

QCoro::Task<> AppPrefs::addRecentLive(const QString &id) {
    const QString key = scoped(QStringLiteral("recent_live"));
    QStringList ids = list(key);
    // Taking the id out before putting it in front moves a known channel instead of listing it
    // twice. With 30 other ids stored, a new one makes 31 and the resize drops the last, the
    // oldest.
    ids.removeOne(id);
    ids.prepend(id);
    if (ids.size() > kRecentLiveMax) ids.resize(kRecentLiveMax);
    return writeList(key, ids);
}

// Writes the list back even when the id was not in it.
QCoro::Task<> AppPrefs::removeRecentLive(const QString &id) {
    const QString key = scoped(QStringLiteral("recent_live"));
    QStringList ids = list(key);
    ids.removeAll(id);
    return writeList(key, ids);
}

// ---- panel answer ----

QString AppPrefs::deviceKey() const { return s(QStringLiteral("device_key")); }
// This setter and the three below go through setS(), so an empty answer removes the record.
QCoro::Task<> AppPrefs::setDeviceKey(const QString &key) { return setS(QStringLiteral("device_key"), key); }
QString AppPrefs::playlistId() const { return s(QStringLiteral("playlist_id")); }
QCoro::Task<> AppPrefs::setPlaylistId(const QString &id) { return setS(QStringLiteral("playlist_id"), id); }
QString AppPrefs::loginMode() const { return s(QStringLiteral("login_mode")); }
QCoro::Task<> AppPrefs::setLoginMode(const QString &mode) { return setS(QStringLiteral("login_mode"), mode); }
QString AppPrefs::demoUrl() const { return s(QStringLiteral("demo_url")); }
QCoro::Task<> AppPrefs::setDemoUrl(const QString &address) { return setS(QStringLiteral("demo_url"), address); }

QStringList AppPrefs::qualityTags() const { return list(QStringLiteral("quality_tags")); }
QCoro::Task<> AppPrefs::setQualityTags(const QStringList &tags) {
    if (tags.isEmpty()) return removeKey(QStringLiteral("quality_tags"));
    return writeList(QStringLiteral("quality_tags"), tags);
}
QStringList AppPrefs::homeLiveChannels() const { return list(QStringLiteral("home_live_channels")); }
QCoro::Task<> AppPrefs::setHomeLiveChannels(const QStringList &names) {
    if (names.isEmpty()) return removeKey(QStringLiteral("home_live_channels"));
    return writeList(QStringLiteral("home_live_channels"), names);
}

std::optional<nlohmann::ordered_json> AppPrefs::homeFeatured() const {
    auto value = json(QStringLiteral("home_featured"));
    // Only an object is passed on; an array or a plain value counts as absent.
    if (!value || !value->is_object()) return std::nullopt;
    return value;
}
QString AppPrefs::homeFeaturedLang() const { return s(QStringLiteral("home_featured_lang")); }
QDateTime AppPrefs::homeFeaturedAt() const {
    return QDateTime::fromMSecsSinceEpoch(m_store->integer(QStringLiteral("home_featured_at")).value_or(0));
}
QCoro::Task<> AppPrefs::setHomeFeatured(const nlohmann::ordered_json &featured, const QString &lang,
                                        const QDateTime &time) {
    // Everything needed is taken from the reference parameters before the first await, since the
    // caller's objects may be gone when the coroutine resumes.
    const QString text = PrefJson::dump(featured);
    const QString language = lang;
    const qint64 ms = time.toMSecsSinceEpoch();
    co_await writeText(QStringLiteral("home_featured"), text);
    co_await writeText(QStringLiteral("home_featured_lang"), language);
    // The time goes last: if an earlier write fails, the exception ends the coroutine and the old
    // time stays.
    co_await m_store->setInteger(QStringLiteral("home_featured_at"), ms);
}

QString AppPrefs::updateSnoozedVersion() const { return s(QStringLiteral("update_snoozed_version")); }
QDateTime AppPrefs::updateSnoozedAt() const {
    return QDateTime::fromMSecsSinceEpoch(m_store->integer(QStringLiteral("update_snoozed_at")).value_or(0));
}
QCoro::Task<> AppPrefs::setUpdateSnooze(const QString &version, const QDateTime &time) {
    // Copied because the reference may not outlive the first await.
    const QString v = version;
    const qint64 ms = time.toMSecsSinceEpoch();
    // An empty version removes its key, but the time is still written.
    co_await setS(QStringLiteral("update_snoozed_version"), v);
    co_await m_store->setInteger(QStringLiteral("update_snoozed_at"), ms);
}

QString AppPrefs::brandCode() const { return s(QStringLiteral("brand_code")); }
QString AppPrefs::brandJson() const { return s(QStringLiteral("brand_json")); }
QString AppPrefs::brandSig() const { return s(QStringLiteral("brand_sig")); }
QCoro::Task<> AppPrefs::setBrand(const QString &code, const QString &json, const QString &sig) {
    // Copies for the same reason as in setUpdateSnooze(). The three writes are separate steps, so
    // a failure in one leaves the later keys with their earlier values.
    const QString c = code, j = json, g = sig;
    co_await setS(QStringLiteral("brand_code"), c);
    co_await setS(QStringLiteral("brand_json"), j);
    co_await setS(QStringLiteral("brand_sig"), g);
}

QStringList AppPrefs::msgSeen() const { return list(QStringLiteral("msg_seen")); }
QCoro::Task<> AppPrefs::markSeen(const QString &id) {
    QStringList ids = msgSeen();
    // A known id writes nothing and keeps its place, so seeing it again does not protect it from
    // being pushed out.
    if (ids.contains(id)) co_return;
    ids.append(id);
    // Drops from the front, the oldest: 51 ids lose one. An id pushed out counts as unseen again.
    if (ids.size() > kMsgSeenMax) ids.remove(0, ids.size() - kMsgSeenMax);
    co_await writeList(QStringLiteral("msg_seen"), ids);
}

QString AppPrefs::appLogQueue() const { return s(QStringLiteral("app_log_queue")); }
QCoro::Task<> AppPrefs::setAppLogQueue(const QString &text) { return setS(QStringLiteral("app_log_queue"), text); }
std::function<void(const QString &)> AppPrefs::appLogWriter() {
    // The returned function holds this, so it must not be called after the AppPrefs is destroyed.
    return [this](const QString &text) {
        // The write is done when this returns; a failure stays in the dropped task.
        auto done = setAppLogQueue(text);
        Q_UNUSED(done);
    };
}

// ---- caches ----

bool AppPrefs::cacheCurrent(const Cache &cache, const QString &key) const {
    // The key comparison catches a change of list or profile, the revision catches a write to the
    // same key. The filled flag is needed because an absent key has revision 0, which an unused
    // cache also has.
    return cache.filled && cache.key == key && cache.revision == m_store->revision(key);
}

// Call it with the key the content was just read from and with no write in between; otherwise the
// newer revision would make old content look current.
void AppPrefs::cacheNote(Cache &cache, const QString &key) const {
    cache.key = key;
    cache.revision = m_store->revision(key);
    cache.filled = true;
}
