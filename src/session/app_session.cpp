/*
 * Takes a device from start to an open list by asking the panel what it may show and turning the
 * answer into a phase. start() loads the MAC address, device key and brand, then hands over to
 * retry(). retry(), macRetry(), partnerLogin() and logoutPartner() pass usable answers to
 * applyAnswer(), which picks the entry form, the issue screen or openList(). These flows are
 * coroutines that can outlive the session, so they hold a QPointer to notice its end. Partner
 * brands run alongside: a preview is displayed at once but stored only by commitBrand(), and
 * m_brandCounter discards overtaken answers.
 */
#include "session/app_session.h"

#include "base/app_log.h"
#include "base/latch.h"
#include "base/reply_fields.h"
#include "base/tasks.h"
#include "panel/panel_settings.h"
#include "session/update_settings.h"

#include <QRegularExpression>
#include <QUrl>

#include <cmath>

using nlohmann::ordered_json;

namespace {

const QString kPlaylistInformation = QStringLiteral("/playlist_information");

// Built outside the coroutine that bounds it (see base/tasks.h).
std::function<QCoro::Task<PanelResponse>(StopToken)> boundedPost(PanelClient *panel, QString path,
                                                                 PanelPostOptions options) {
    // Path and options are captured by value because the function runs later than this call. The
    // panel is a plain pointer and has to outlive the request.
    return [panel, path, options](StopToken stop) {
        PanelPostOptions bounded = options;
        bounded.stop = std::move(stop);
        return panel->post(path, bounded);
    };
}

bool hasListWithId(const std::optional<PanelData> &data, const QString &id) {
    // An empty id means no list is chosen, so it must not match even a panel list whose own id is
    // empty.
    if (!data || id.isEmpty()) return false;
    for (const PanelList &l : data->lists)
        if (l.id == id) return true;
    return false;
}


} // namespace

void UpdateOffer::set(std::optional<AppUpdate> value) {
    const bool was = m_value.has_value();
    m_value = std::move(value);
    // Silent only when there was no offer and there still is none. Replacing one offer with
    // another emits even if both are equal.
    if (was || m_value) emit changed();
}

AppSessionOptions::AppSessionOptions() : panelBases(defaultPanelBases()), siteUrl(panelWebSite()) {}

// Members initialise in declaration order, so m_activationUrl reads the address from m_options,
// declared before it; the options parameter has already been moved from by then.
AppSession::AppSession(QString listsFolder, AppLog &log, PlatformInfo platform, std::unique_ptr<AppPrefs> prefs,
                       AppSessionOptions options, QObject *parent)
    : QObject(parent), m_log(log), m_platform(std::move(platform)), m_prefs(std::move(prefs)),
      m_options(std::move(options)), m_activationUrl(m_options.siteUrl),
      m_lastFeaturedTry(QDateTime::fromMSecsSinceEpoch(0)), m_lastUpdateCheck(QDateTime::fromMSecsSinceEpoch(0)) {
    m_offer = new UpdateOffer(this);
    m_listSync = new ListSync(std::move(listsFolder), this);

    // The log and the panel identity may call these after the session is gone.
    std::weak_ptr<bool> alive = m_alive;
    // Two tests are needed: lock() fails once the session's memory is released, and the flag is
    // already false while the destructor is still running.
    auto live = [alive] {
        const auto flag = alive.lock();
        return flag && *flag;
    };
    // The identity calls back for each value instead of taking a copy, since the MAC address is
    // still empty here and the language and playlist can change later.
    auto identity = std::make_shared<CallbackPanelIdentity>(
        [this, live] { return live() ? m_macAddress : QString(); }, m_platform,
        [this, live] { return live() ? lang() : QString(); },
        [this, live] { return live() ? activePlaylistId() : QString(); });
    m_panel = new PanelClient(m_options.panelBases, std::make_unique<PanelEnvelope>(), identity, this);
    if (m_options.panelSsl) m_panel->setSslConfiguration(*m_options.panelSsl);

    // The login is read at the moment of asking, so secrets of a list opened later are included.
    // After the session ends the answer is an empty set.
    m_log.setSecretsProvider([this, live] {
        AppLogSecrets s;
        if (!live()) return s;
        s.mac = m_macAddress;
        if (m_login) {
            s.username = m_login->username;
            s.password = m_login->password;
        }
        return s;
    });
    m_log.attach(
        [this, live](const QString &text) {
            if (live()) m_prefs->appLogWriter()(text);
        },
        m_prefs->appLogQueue());
}

// QObject would delete the children only after this class's members are gone, so those that might
// still reach them are deleted by hand. The person search goes before the panel client it was
// built on.
AppSession::~AppSession() {
    *m_alive = false;
    m_pingTimer.reset();
    m_updateTimer.reset();
    // Before the members they might reach go.
    delete m_people;
    delete m_listSync;
    delete m_panel;
}

PersonSearch &AppSession::people() {
    if (!m_people) m_people = new PersonSearch(m_panel, this);
    return *m_people;
}

QString AppSession::phaseText(Phase phase) {
    switch (phase) {
    case Phase::boot: return QStringLiteral("boot");
    case Phase::entry: return QStringLiteral("entry");
    case Phase::home: return QStringLiteral("home");
    case Phase::listIssue: return QStringLiteral("listIssue");
    case Phase::network: return QStringLiteral("network");
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
    // when a new phase lacks its text.
    return QStringLiteral("boot");
}

QString AppSession::loginSourceName() const {
    switch (m_loginSource) {
    case LoginSource::Partner: return QStringLiteral("partner");
    case LoginSource::Demo: return QStringLiteral("demo");
    case LoginSource::Mac: break;
    }
    return QStringLiteral("mac");
}

QVariantMap AppSession::stepsMap() const {
    QVariantMap out;
    for (auto it = m_steps.begin(); it != m_steps.end(); ++it) out.insert(it.key(), it.value());
    return out;
}

void AppSession::setAdultUnlocked(bool on) {
    if (m_adultUnlocked == on) return;
    m_adultUnlocked = on;
    emit changed();
}

// Emits even when the phase stays the same: retry() and issue() change other members first and
// rely on this one signal to announce them.
void AppSession::setPhase(Phase phase) {
    m_phase = phase;
    emit changed();
}

// ---- panel calls ----

QCoro::Task<PanelResponse> AppSession::post(QString path, PanelPostOptions options, qint64 boundMs) {
    // Zero, the default, means no deadline of the session's own; retry() asks that way, while the
    // sign-in calls pass 15 seconds.
    if (boundMs <= 0) {
        auto call = m_panel->post(path, options);
        PanelResponse r = co_await std::move(call);
        co_return r;
    }
    auto bounded = firstOrDeadline(boundMs, boundedPost(m_panel, path, options));
    std::optional<PanelResponse> r = co_await std::move(bounded);
    // A passed deadline becomes an ordinary failed response, so callers need no separate timeout
    // branch.
    if (!r) co_return PanelResponse::makeFailed();
    co_return *r;
}

// ---- start and the panel's answer ----

QCoro::Task<> AppSession::start() {
    QPointer<AppSession> self(this);
    DeviceSources sources = m_options.deviceSources;
    const QString mac = co_await DeviceIdentity::loadMac(m_prefs->store(), sources);
    if (!self) co_return;
    // Must be set before retry(), because the panel identity reads it when a request is made.
    m_macAddress = mac;
    // The key from the last run serves until applyAnswer() replaces it with the panel's.
    m_deviceKey = m_prefs->deviceKey();
    emit changed();
    co_await loadBrand();
    if (!self) co_return;
    // The timer test keeps a second start() from replacing a running timer. The period is 1800 *
    // 1000 ms, or 30 minutes.
    if (periodicUpdates() && !m_updateTimer) {
        m_updateTimer = Clock::get().repeating(
            kUpdateEveryMs, [this] { runDetached(runUpdateCheck(), QStringLiteral("update_check")); }, this);
    }
    co_await retry();
}

QCoro::Task<> AppSession::retry() {
    // One question at a time: a call made while another is running returns without waiting for it.
    // The flag stays set through applyAnswer() too, so it also covers the opening of a list.
    if (m_asking) co_return;
    m_asking = true;
    QPointer<AppSession> self(this);
    // Cleared however the question ends, so a later retry can run.
    struct Asking {
        // The guard may be destroyed after the session, hence a QPointer here and not a plain
        // pointer.
        QPointer<AppSession> session;
        ~Asking() {
            if (session) session->m_asking = false;
        }
    } asking{self};

    m_demo = false;
    m_steps.clear();
    setPhase(Phase::boot);

    PanelPostOptions options;
    const PanelResponse r = co_await post(kPlaylistInformation, options);
    if (!self) co_return;
    // No answer leads to the network phase, whereas an answer without usable data becomes the
    // "invalid" issue below.
    if (r.failed) {
        setPhase(Phase::network);
        co_return;
    }
    // Runs detached and before the data is judged, so an update can be offered even when the
    // answer is unusable.
    if (r.body) runDetached(runUpdateCheck(), QStringLiteral("update_check"));
    const auto data = r.data();
    if (!data) {
        issue(QStringLiteral("invalid"));
        co_return;
    }
    co_await applyAnswer(*data);
}

// Stores what the panel said, then acts on its decision. Set confirmed when the viewer has just
// signed in, which skips the first-run confirmation. With macRetry a pending answer yields a text
// key; every other path returns none, so partnerLogin() and logoutPartner() can ignore the result.
QCoro::Task<std::optional<QString>> AppSession::applyAnswer(ordered_json data, bool confirmed, bool macRetry) {
    QPointer<AppSession> self(this);
    PanelData panel = PanelData::fromJson(data);
    m_panelData = panel;
    m_deviceKey = panel.deviceKey;
    co_await m_prefs->setDeviceKey(panel.deviceKey);
    co_await m_prefs->setQualityTags(panel.qualityTags);
    co_await m_prefs->setHomeLiveChannels(panel.homeLiveChannels);
    // An empty address leaves the stored one in place, and demoUrl() falls back on it.
    if (!panel.demoUrl.isEmpty()) co_await m_prefs->setDemoUrl(panel.demoUrl);
    if (!self) co_return std::nullopt;

    m_messages = panel.messages;
    m_loginOptions = panel.loginOptions;
    m_activationUrl = panel.activationUrl.isEmpty() ? m_options.siteUrl : panel.activationUrl;
    m_loginSource = panel.loginSource;
    m_partnerName = panel.partnerName;

    const PanelDecision decision = panel.decide(m_prefs->playlistId());
    switch (decision.outcome) {
    case PanelOutcome::Pending: {
        // A MAC retry stays on the MAC form whatever the panel offers. Otherwise, with both logins
        // on offer, the stored mode decides and anything but "mac" gives partner; with neither on
        // offer the form is MAC.
        if (macRetry) {
            m_entryMode = QStringLiteral("mac");
        } else if (m_loginOptions.mac && m_loginOptions.partner) {
            m_entryMode = m_prefs->loginMode() == QLatin1String("mac") ? QStringLiteral("mac")
                                                                       : QStringLiteral("partner");
        } else {
            m_entryMode = m_loginOptions.partner ? QStringLiteral("partner") : QStringLiteral("mac");
        }
        setPhase(Phase::entry);
        if (macRetry) co_return QStringLiteral("login_mac_not_found");
        co_return std::nullopt;
    }
    case PanelOutcome::NoList:
        issue(QStringLiteral("expired"));
        co_return std::nullopt;
    case PanelOutcome::Approved:
        break;
    }

    // Read without a test, so decide() has to supply a list whenever it answers Approved.
    const PanelList list = *decision.list;
    // Confirming comes first and the id is stored before opening. On later runs freshInstall() is
    // false and the list opens without a question.
    if (!m_prefs->freshInstall() || confirmed) {
        if (m_prefs->freshInstall()) co_await m_prefs->confirmSession();
        co_await m_prefs->setPlaylistId(list.id);
        if (!self) co_return std::nullopt;
        co_await openList(list);
        co_return std::nullopt;
    }

    // First run after installation: the viewer confirms before a list opens.
    if (m_loginSource == LoginSource::Partner && !m_partnerLogoutSent) {
        // Set before the call is made, so repeated answers send at most one such logout per
        // session object. It runs detached and its result is ignored, so the entry form does not
        // wait for it.
        m_partnerLogoutSent = true;
        PanelPostOptions options;
        options.extra = {{"device_key", m_deviceKey.toStdString()}};
        options.answer4xx = true;
        // The task is a parameter, not a capture: parameters live in the coroutine's frame, while
        // captures would die with this lambda object.
        auto logout = [](QCoro::Task<PanelResponse> call) -> QCoro::Task<> { co_await std::move(call); };
        runDetached(logout(post(QStringLiteral("/partner_logout"), options, kSignInBoundMs)),
                    QStringLiteral("partner_logout"));
    }
    // Partner is chosen when the list came from a partner and that login is on offer, or when MAC
    // login is off. A MAC list with MAC login off therefore still gets the partner form.
    m_entryMode = ((m_loginSource == LoginSource::Partner && m_loginOptions.partner) || !m_loginOptions.mac)
                      ? QStringLiteral("partner")
                      : QStringLiteral("mac");
    stopTimers();
    setPhase(Phase::entry);
    co_return std::nullopt;
}

// Ends loading and the timers before the phase changes, so the issue screen appears with no
// catalogue behind it. Unlike leaveList(), it keeps m_client and the brand.
void AppSession::issue(const QString &code) {
    m_issueCode = code;
    m_listSync->stop();
    m_catalog.reset();
    stopTimers();
    setPhase(Phase::listIssue);
}

// ---- sign-in ----

QCoro::Task<std::optional<QString>> AppSession::macRetry() {
    QPointer<AppSession> self(this);
    try {
        co_await m_prefs->setLoginMode(QStringLiteral("mac"));
        PanelPostOptions options;
        const PanelResponse r = co_await post(kPlaylistInformation, options, kSignInBoundMs);
        if (!self) co_return std::nullopt;
        const auto data = r.data();
        // The phase is left alone, so the viewer stays on the form and sees the message.
        if (!data) co_return QStringLiteral("login_err_generic");
        auto key = co_await applyAnswer(*data, true, true);
        co_return key;
    } catch (...) {
        // The exception may arrive after the session is gone, and m_log is reached through it.
        if (self) m_log.addError(std::current_exception());
    }
    co_return QStringLiteral("login_err_generic");
}

QCoro::Task<std::optional<QString>> AppSession::partnerLogin(QString code, QString username, QString password) {
    QPointer<AppSession> self(this);
    code = code.trimmed();
    username = username.trimmed();
    static const QRegularExpression codeForm(QStringLiteral("^[A-Za-z0-9]{1,20}$"));
    // The form is checked before emptiness, so "ab-1" with no password reports the format. Code
    // and username are trimmed, but the password is passed on exactly as typed.
    if (!code.isEmpty() && !codeForm.match(code).hasMatch()) co_return QStringLiteral("login_err_code_format");
    if (code.isEmpty() || username.isEmpty() || password.isEmpty()) co_return QStringLiteral("login_err_empty");
    try {
        co_await m_prefs->setLoginMode(QStringLiteral("partner"));
        PanelPostOptions options;
        options.extra = {{"partner_code", code.toStdString()},
                         {"username", username.toStdString()},
                         {"password", password.toStdString()},
                         {"device_key", m_deviceKey.toStdString()}};
        options.answer4xx = true;
        const PanelResponse r = co_await post(QStringLiteral("/partner_login"), options, kSignInBoundMs);
        if (!self) co_return std::nullopt;
        if (r.failed || !r.body) co_return QStringLiteral("login_err_generic");
        const auto data = r.data();
        // An error code at the top level wins over one inside the data. The object test is needed
        // because value() throws on any other JSON type.
        QString errorCode = r.body->is_object() ? jsonTextForm(r.body->value("code", ordered_json())) : QString();
        if (errorCode.isEmpty() && data) errorCode = jsonTextForm(data->value("code", ordered_json()));
        if (errorCode.isEmpty() && data) {
            const PanelData read = PanelData::fromJson(*data);
            // An answer without an error code is not enough: it must also carry the viewer's own
            // playlist and at least one list. Otherwise the empty code goes on to loginErrKey()
            // below.
            if (read.hasOwnPlaylist && !read.lists.isEmpty()) {
                // The brand is stored before the answer is applied, since applying it may go
                // straight on to opening the list.
                co_await commitBrand(code);
                if (!self) co_return std::nullopt;
                co_await applyAnswer(*data, true);
                co_return std::nullopt;
            }
        }
        if (errorCode == QLatin1String("login_disabled")) {
            // The panel has switched partner login off, so the form moves to MAC now without
            // waiting for a new answer.
            m_loginOptions.mac = true;
            m_loginOptions.partner = false;
            m_entryMode = QStringLiteral("mac");
            emit changed();
            co_return QStringLiteral("login_err_login_disabled");
        }
        co_return PanelData::loginErrKey(errorCode);
    } catch (...) {
        if (self) m_log.addError(std::current_exception());
    }
    co_return QStringLiteral("login_err_generic");
}

QCoro::Task<std::optional<QString>> AppSession::logoutPartner() {
    QPointer<AppSession> self(this);
    try {
        PanelPostOptions options;
        options.extra = {{"device_key", m_deviceKey.toStdString()}};
        options.answer4xx = true;
        const PanelResponse r = co_await post(QStringLiteral("/partner_logout"), options, kSignInBoundMs);
        if (!self) co_return std::nullopt;
        const auto data = r.data();
        // The open list is left only after the panel has clearly agreed; on any other result
        // everything stays as it was and the viewer gets an error key.
        if (!r.failed && r.body && !PanelData::errorCode(*r.body) && data) {
            co_await leaveList();
            if (!self) co_return std::nullopt;
            co_await applyAnswer(*data);
            co_return std::nullopt;
        }
    } catch (...) {
        if (self) m_log.addError(std::current_exception());
    }
    co_return QStringLiteral("logout_err");
}

QCoro::Task<> AppSession::leaveList() {
    // Flows that remember an older generation see that theirs is out of date and stop.
    ++m_openGeneration;
    stopTimers();
    m_listSync->stop();
    // Needs the login held by m_client, so it has to come before the client is reset.
    if (m_client) m_listSync->drop(m_client->login());
    m_catalog.reset();
    m_client.reset();
    co_await dropBrand();
}

QString AppSession::demoUrl() const {
    if (m_panelData && !m_panelData->demoUrl.isEmpty()) return m_panelData->demoUrl;
    return m_prefs->demoUrl();
}

bool AppSession::canDemo() const { return m_loginOptions.demo && !demoUrl().isEmpty(); }

QCoro::Task<> AppSession::startDemo() {
    const QString address = demoUrl();
    if (address.isEmpty()) co_return;
    QPointer<AppSession> self(this);
    if (m_prefs->freshInstall()) co_await m_prefs->confirmSession();
    if (!self) co_return;
    PanelList list;
    // A list made up here, not one from the panel. Its id is not stored at this point, unlike in
    // applyAnswer().
    list.id = QStringLiteral("demo");
    list.url = address;
    co_await openList(list, true);
}

void AppSession::openEntry(Phase back, std::optional<QString> mode) {
    if (mode) m_entryMode = *mode;
    // Remembers where entryGoBack() should return to. Without a mode the form keeps its last one.
    m_entryBackPhase = back;
    setPhase(Phase::entry);
}

bool AppSession::entryGoBack() {
    if (!m_entryBackPhase) return false;
    const Phase back = *m_entryBackPhase;
    // Good for one return only: a second call finds nothing and answers false.
    m_entryBackPhase.reset();
    setPhase(back);
    return true;
}

void AppSession::setEntryMode(const QString &mode) {
    m_entryMode = mode;
    emit changed();
}

// Answers an id only if the panel's latest answer contains it. With "7" stored and lists "3" and
// "5" received, the result is empty, as it is during a demo.
QString AppSession::activePlaylistId() const {
    if (m_demo) return {};
    const QString id = m_currentList ? m_currentList->id : m_prefs->playlistId();
    return hasListWithId(m_panelData, id) ? id : QString();
}

// ---- partner brand ----

Brand AppSession::storedOrStandard() const {
    if (auto b = brandFromStored(m_prefs->brandCode(), m_prefs->brandJson(), m_prefs->brandSig(),
                                 m_options.brandSource.key))
        return *b;
    return Brand::standard();
}

QCoro::Task<> AppSession::loadBrand() {
    const QString code = m_prefs->brandCode();
    const auto stored = brandFromStored(code, m_prefs->brandJson(), m_prefs->brandSig(), m_options.brandSource.key);
    if (stored) {
        // The stored brand is displayed at once, and the newer copy is fetched detached so that
        // start() does not wait for the network.
        currentBrand().set(*stored);
        runDetached(refetchBrand(code), QStringLiteral("brand"));
    } else if (!code.isEmpty()) {
        // A code whose stored brand cannot be used is wiped, so the next start does not try it
        // again.
        co_await m_prefs->setBrand({}, {}, {});
    }
}

QCoro::Task<> AppSession::refetchBrand(QString code) {
    QPointer<AppSession> self(this);
    BrandSource source = m_options.brandSource;
    const BrandResult r = co_await fetchBrand(code, source);
    // The stored code may have changed during the fetch, and a late answer must not overwrite the
    // newer brand. The same test is repeated after the write, which also suspends. A failed fetch
    // leaves the stored brand alone.
    if (!self || !r.brand || !r.json || m_prefs->brandCode() != code) co_return;
    co_await m_prefs->setBrand(code, QString::fromUtf8(*r.json), r.sig.value_or(QString()));
    if (self && m_prefs->brandCode() == code) currentBrand().set(*r.brand);
}

QCoro::Task<> AppSession::previewBrand(QString code) {
    code = code.trimmed();
    // Case is ignored, so "abc1" counts as already displayed when the current code is "ABC1".
    if (code.isEmpty() || code.compare(currentBrand().brand().code, Qt::CaseInsensitive) == 0) {
        ++m_brandCounter;  // an earlier preview's answer is dropped
        co_return;
    }
    const int mine = ++m_brandCounter;
    auto done = std::make_shared<Latch>();
    m_brandPreview = done;
    runDetached(runPreview(code, mine, done), QStringLiteral("brand_preview"));
    // Returns when this preview has finished, even if a later one has overtaken it.
    co_await *done;
}

QCoro::Task<> AppSession::runPreview(QString code, int counter, std::shared_ptr<Latch> done) {
    QPointer<AppSession> self(this);
    // Sets the latch on every way out, including the early return and an exception; otherwise
    // previewBrand() and brandWait() would keep waiting.
    struct Done {
        std::shared_ptr<Latch> latch;
        ~Done() { latch->set(); }
    } release{done};
    BrandSource source = m_options.brandSource;
    const BrandResult r = co_await fetchBrand(code, source);
    // If preview 4 answers after preview 5 has begun, the counter reads 5 and the answer is
    // dropped.
    if (!self || m_brandCounter != counter) co_return;
    if (r.brand) {
        m_pendingBrand = r;
        currentBrand().set(*r.brand);
    } else {
        // An unknown code also takes back the look of an earlier preview, returning to the stored
        // or standard brand.
        m_pendingBrand.reset();
        currentBrand().set(storedOrStandard());
    }
}

QCoro::Task<> AppSession::brandWait() {
    // Its own reference keeps this latch alive if a new preview replaces the member meanwhile. The
    // wait ends after 1.5 seconds at the latest.
    std::shared_ptr<Latch> pending = m_brandPreview;
    if (!pending || pending->isSet()) co_return;
    auto wait = [](std::shared_ptr<Latch> latch) -> QCoro::Task<> { co_await *latch; };
    co_await firstOrDeadline(wait(pending), kBrandWaitMs);
}

QCoro::Task<> AppSession::commitBrand(QString code) {
    // Only a preview of the same code is stored, ignoring case. If the viewer previewed one code
    // and signed in with another, nothing is written.
    if (!m_pendingBrand || !m_pendingBrand->brand ||
        m_pendingBrand->brand->code.compare(code, Qt::CaseInsensitive) != 0)
        co_return;
    // Copied because the member is cleared next and the write suspends; the lines after it use
    // only this copy.
    const BrandResult pending = *m_pendingBrand;
    m_pendingBrand.reset();
    co_await m_prefs->setBrand(pending.brand->code, QString::fromUtf8(pending.json.value_or(QByteArray())),
                               pending.sig.value_or(QString()));
    currentBrand().set(*pending.brand);
}

QCoro::Task<> AppSession::dropBrand() {
    // Makes a preview still in flight stale, so it cannot bring the dropped brand back.
    ++m_brandCounter;
    m_pendingBrand.reset();
    if (!m_prefs->brandCode().isEmpty()) co_await m_prefs->setBrand({}, {}, {});
    currentBrand().reset();
}
