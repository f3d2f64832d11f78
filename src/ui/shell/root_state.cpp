/*
 * Maps the session's phase to a screen key and from there to a view and its properties. Each
 * change of the session runs rebuild(), which emits screenChanged() when the key differs and
 * closes the pages above the first route when the home phase ends. It also assembles the callbacks
 * for an offered update, which watch the session and this object through QPointers because they
 * may be called after either is gone.
 */
#include "ui/shell/root_state.h"

#include "base/clock.h"
#include "base/tasks.h"
#include "session/app_session.h"
#include "session/lifecycle_watch.h"
#include "session/update_download.h"
#include "ui/kit/route_stack.h"
#include "ui/kit/ui_strings.h"
#include "ui/shell/section.h"

namespace {
const QUrl kPlaceholder(QStringLiteral("qrc:/Quno/Shell/PlaceholderPage.qml"));

QString screenNameOf(const QString &key) {
    if (key == u"boot") return QStringLiteral("BootScreen");
    if (key == u"entry") return QStringLiteral("EntryScreen");
    if (key.startsWith(u"issue-")) return QStringLiteral("IssueScreen");
    if (key == u"profiles") return QStringLiteral("ProfilesScreen");
    return QStringLiteral("HomeScreen");
}
// Coroutines take their values as parameters: the lambdas that call them may
// be gone before they end.
QCoro::Task<std::optional<QString>> downloadFor(QPointer<RootState> self, QPointer<AppSession> session,
                                                AppUpdate update, UpdateActions::Progress progress) {
    // Either object may be gone by the time the download is requested; the result is then nullopt.
    if (!self || !session) co_return std::nullopt;
    const QStringList origins = session->updateFallbackOrigins();
    co_return co_await self->downloader().download(update, origins, std::move(progress));
}

QCoro::Task<> snoozeFor(QPointer<AppSession> session, AppUpdate update) {
    if (session) co_await session->snoozeUpdate(update);
}
} // namespace

RootScreens &rootScreens() {
    static RootScreens screens;
    return screens;
}

RootState::RootState(AppSession *session, RouteStack *routes, QWindow *window, QObject *parent)
    : QObject(parent), m_session(session), m_routes(routes) {
    connect(session, &AppSession::changed, this, &RootState::rebuild);
    // On the desktop a minimised window is in the background while the
    // application itself stays merely inactive: the window says which.
    if (window) m_lifecycle = new LifecycleWatch(session, window, this);
    // Sets the first key. No one can be connected to screenChanged() yet, so views read the key
    // when they bind.
    rebuild();
}

// Defined here, where UpdateDownloader is complete, as the unique_ptr member needs that to delete
// it.
RootState::~RootState() = default;

// Boot, entry and issue phases win over the profile choice. In the home phase, two profiles and no
// choice give "profiles", while a single profile goes straight to "home".
QString RootState::keyFor(const QString &phase, bool profileChosen, int profileCount) {
    if (phase == u"boot") return QStringLiteral("boot");
    if (phase == u"entry") return QStringLiteral("entry");
    if (phase == u"network" || phase == u"listIssue") return QStringLiteral("issue-") + phase;
    if (!profileChosen && profileCount >= 2) return QStringLiteral("profiles");
    return QStringLiteral("home");
}

void RootState::rebuild() {
    if (!m_session) return;
    const QString phase = m_session->phaseName();
    // m_lastPhase is empty on the first run, so starting in another phase pops nothing.
    if (m_lastPhase && *m_lastPhase == u"home" && phase != u"home") {
        // Every screen opened over home closes, once this frame is drawn.
        QPointer<RouteStack> routes = m_routes;
        // The stack is held by a QPointer because it may be destroyed before the next frame.
        Clock::get().afterNextFrame([routes] {
            if (routes) routes->popToFirst();
        }, this);
    }
    m_lastPhase = phase;
    const QString key = keyFor(phase, m_profileChosen, int(m_session->prefs().profiles().size()));
    // The session can change without affecting the screen; stopping here keeps the view from being
    // reloaded.
    if (key == m_key) return;
    m_key = key;
    emit screenChanged();
}

QUrl RootState::screenSource() const {
    const RootScreens &s = rootScreens();
    QUrl url;
    if (m_key == u"boot") url = s.boot;
    else if (m_key == u"entry") url = s.entry;
    else if (m_key.startsWith(u"issue-")) url = s.issue;
    else if (m_key == u"profiles") url = s.profiles;
    else url = s.home;
    return url.isEmpty() ? kPlaceholder : url;
}

QVariantMap RootState::screenProperties() const {
    if (screenSource() != kPlaceholder) {
        // The chooser hands its choice back here.
        if (m_key == u"profiles") return {{"rootState", QVariant::fromValue(const_cast<RootState *>(this))}};
        return {};
    }
    QVariantMap fields;
    // Drops the six characters of "issue-": "issue-network" gives "network".
    if (m_key.startsWith(u"issue-")) fields.insert(QStringLiteral("phase"), m_key.mid(6));
    return {{"screenName", screenNameOf(m_key)},
            {"fields", fields},
            {"section", m_key == u"home" ? int(Section::home) : -1}};
}

// Counts once; later calls return early. Clearing the key makes rebuild() see a difference and
// emit even when the screen stays "home", which profileChosen needs since it shares that signal.
void RootState::chooseProfile() {
    if (m_profileChosen) return;
    m_profileChosen = true;
    m_key.clear();
    rebuild();
}

UpdateDownloader &RootState::downloader() {
    if (!m_downloader) m_downloader = std::make_unique<UpdateDownloader>(UpdateDownloader::defaultFolder());
    return *m_downloader;
}

// Each callback copes with a vanished session: the download yields nullopt, snooze and dismiss do
// nothing.
UpdateActions RootState::updateActions(const AppUpdate &update) {
    // Files of every other version go; a failing cleanup changes nothing.
    runDetached(downloader().cleanup(update.version), QStringLiteral("update cleanup"));
    QPointer<RootState> self(this);
    QPointer<AppSession> session = m_session;
    UpdateActions a;
    a.download = [self, session, update](UpdateActions::Progress progress) {
        return downloadFor(self, session, update, std::move(progress));
    };
    // The installer in force now; a later setInstaller() does not reach actions already handed
    // out.
    a.installer = m_installer;
    a.snooze = [session, update] { return snoozeFor(session, update); };
    a.dismiss = [session] {
        if (session) session->updateOffer().clear();
    };
    a.manualInstall = m_session && m_session->platform().isFireTv;
    return a;
}
