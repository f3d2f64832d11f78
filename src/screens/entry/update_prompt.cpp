/*
 * Drives one update from offer to installer and keeps the keyboard focus inside the prompt while
 * it does. Button ids arrive in press(), which starts a coroutine; start(), install() and
 * openSettings() pass through run(), so a second press during one of them does nothing. The stage
 * is the shared result: status text and buttons are derived from it and read again on changed().
 * The downloaded path stays in m_file, so later attempts go straight to installing. Coroutines
 * hold a QPointer to the state because it can be destroyed while they wait.
 */
#include "screens/entry/update_prompt.h"

#include "base/clock.h"
#include "base/tasks.h"
#include "ui/kit/focus_mover.h"
#include "ui/kit/ui_strings.h"

#include <QGuiApplication>
#include <QQuickWindow>

#include <cmath>

namespace {
// Indexed by Stage, so the order here must follow the enum.
const char *kStageNames[] = {"offer", "downloading", "failed", "permission", "permissionManual", "installing",
                             "installFailed"};

// The root itself counts as inside; a null item does not, so a window without a focus item also
// counts as focus lost.
bool inside(QQuickItem *item, QQuickItem *root) {
    for (QQuickItem *p = item; p; p = p->parentItem())
        if (p == root) return true;
    return false;
}
} // namespace

UpdatePromptState::UpdatePromptState(AppUpdate update, UpdateActions actions, QObject *parent)
    : QObject(parent), m_update(std::move(update)), m_actions(std::move(actions)) {
    // Filled in here so that later code can call the installer without a null check.
    if (!m_actions.installer) m_actions.installer = std::make_shared<NoUpdateInstaller>();
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
            if (s == Qt::ApplicationActive) appResumed();
        });
    // The texts are translated on each read, so a language change only has to announce changed().
    connect(&Strings::instance(), &Strings::langChanged, this, &UpdatePromptState::changed);
}

QString UpdatePromptState::stageName() const { return QString::fromLatin1(kStageNames[m_stage]); }

QString UpdatePromptState::title() const {
    return ::tr(QStringLiteral("fl_upd_title"), {{QStringLiteral("v"), m_update.version}});
}

QString UpdatePromptState::statusText() const {
    switch (m_stage) {
    case offer: return {};
    case downloading:
        // Rounded down, so 0.996 shows 99 and 100 appears only when the progress reaches 1.
        return ::tr(QStringLiteral("fl_upd_downloading"), {{QStringLiteral("p"), int(std::floor(m_progress * 100))}});
    case failed: return ::tr(QStringLiteral("fl_upd_failed"));
    case permission: return ::tr(QStringLiteral("fl_upd_permission"));
    case permissionManual: return ::tr(QStringLiteral("fl_upd_permission_manual"));
    case installing: return ::tr(QStringLiteral("fl_upd_installing"));
    case installFailed: return ::tr(QStringLiteral("fl_upd_install_failed"));
    }
    return {};
}

// An optional update can be put off in every stage. A required one offers Continue only from the
// second attempt on: go makes m_attempts 1 and a failure shows retry alone; retry makes it 2 and
// the next failure shows retry and continue.
QStringList UpdatePromptState::buttonIds() const {
    QStringList ids;
    switch (m_stage) {
    case offer: ids << QStringLiteral("go"); break;
    case downloading:
        if (!m_update.required) ids << QStringLiteral("later");
        // Returns before the Continue rule, so a required update has no buttons while it
        // downloads.
        return ids;
    case failed: ids << QStringLiteral("retry"); break;
    case permission: ids << QStringLiteral("settings") << QStringLiteral("install"); break;
    case permissionManual:
    case installing: ids << QStringLiteral("install"); break;
    case installFailed: ids << QStringLiteral("retry"); break;
    }
    if (!m_update.required) ids << QStringLiteral("later");
    else if (m_attempts >= 2) ids << QStringLiteral("continue");
    return ids;
}

QVariantList UpdatePromptState::buttons() const {
    QVariantList out;
    const QStringList ids = buttonIds();
    for (int i = 0; i < ids.size(); ++i) {
        const QString &id = ids[i];
        QString label;
        if (id == u"go") label = ::tr(m_update.required ? QStringLiteral("fl_upd_now_required") : QStringLiteral("fl_upd_now"));
        else if (id == u"later") label = ::tr(QStringLiteral("fl_upd_later"));
        else if (id == u"continue") label = ::tr(QStringLiteral("fl_upd_continue"));
        else if (id == u"retry") label = ::tr(QStringLiteral("fl_upd_retry"));
        else if (id == u"settings") label = ::tr(QStringLiteral("fl_upd_open_settings"));
        else if (id == u"install") label = ::tr(QStringLiteral("fl_upd_install"));
        // While downloading, later is the first button but still not the primary one.
        const bool primary = i == 0 && id != u"later";
        // The stage is part of the key, so retry is failed-retry after a download and
        // installFailed-retry after an install.
        out << QVariantMap{{"id", id}, {"key", stageName() + u'-' + id}, {"label", label}, {"primary", primary}};
    }
    return out;
}

void UpdatePromptState::set(Stage stage) {
    if (m_closed) return;
    m_stage = stage;
    emit changed();
}

// Lets one action through at a time and none once closing has begun; a refused action is dropped,
// not queued. The flag is released on failure too, otherwise every later press would be ignored.
QCoro::Task<> UpdatePromptState::run(std::function<QCoro::Task<>()> action) {
    if (m_running || m_closing) co_return;
    m_running = true;
    QPointer<UpdatePromptState> self(this);
    try {
        co_await action();
    } catch (...) {
        if (self) self->m_running = false;
        throw;
    }
    if (self) m_running = false;
}

QCoro::Task<> UpdatePromptState::start() {
    co_await run([this] { return startBody(); });
}

QCoro::Task<> UpdatePromptState::startBody() {
    // Counted inside the action, so a press that run() refuses is not an attempt.
    ++m_attempts;
    QPointer<UpdatePromptState> self(this);
    if (!m_file) {
        // Set directly, not through set(), so that stage and zero progress reach the view in one
        // signal.
        m_stage = downloading;
        m_progress = 0;
        emit changed();
        // Named values, no temporaries in the awaited expression (GCC 12).
        UpdateActions::Progress progress = [self](double f) {
            // The download holds this callback and may report after the prompt is gone.
            if (!self) return;
            self->m_progress = qBound(0.0, f, 1.0);
            emit self->changed();
        };
        std::optional<QString> file;
        try {
            auto download = m_actions.download(progress);
            file = co_await std::move(download);
        } catch (...) {
            file.reset();
        }
        if (!self || m_closed) co_return;
        // A download that throws and one that returns no path both end here, in the failed stage.
        if (!file) {
            set(failed);
            co_return;
        }
        // Kept for the life of the prompt: a retry or a return from the settings does not download
        // again.
        m_file = file;
    }
    co_await installFile();
}

QCoro::Task<> UpdatePromptState::install() {
    co_await run([this]() -> QCoro::Task<> {
        ++m_attempts;
        return installFile();
    });
}

// The shared last step, called from inside run(). It asks for the permission every time, since
// that can change between attempts, and leaves the stage at permission, permissionManual,
// installing or installFailed.
QCoro::Task<> UpdatePromptState::installFile() {
    if (!m_file) co_return;
    QPointer<UpdatePromptState> self(this);
    // A shared copy keeps the installer alive across the waits even if the state is destroyed.
    auto installer = m_actions.installer;
    const bool can = co_await installer->canInstall();
    if (!self) co_return;
    if (!can) {
        set(m_actions.manualInstall ? permissionManual : permission);
        co_return;
    }
    const QString path = *m_file;
    const bool opened = co_await installer->install(path);
    if (!self) co_return;
    set(opened ? installing : installFailed);
}

// When the settings open, the stage stays as it is and resumeInstall() takes over as the app
// becomes active again. When they cannot be opened, permissionManual drops the settings button and
// leaves install.
QCoro::Task<> UpdatePromptState::openSettings() {
    co_await run([this]() -> QCoro::Task<> {
        auto installer = m_actions.installer;
        QPointer<UpdatePromptState> self(this);
        const bool opened = co_await installer->openInstallSettings();
        if (self && !opened) set(permissionManual);
    });
}

// Goes on by itself after the user has granted the permission elsewhere. It does not count as an
// attempt, and without the permission the stage stays unchanged.
QCoro::Task<> UpdatePromptState::resumeInstall() {
    if (m_running || !m_file || (m_stage != permission && m_stage != permissionManual)) co_return;
    QPointer<UpdatePromptState> self(this);
    auto installer = m_actions.installer;
    const bool can = co_await installer->canInstall();
    if (!self || !can) co_return;
    // The first check ran outside run(), so a button may have started an action meanwhile; run()
    // then drops this one.
    co_await run([this] { return installFile(); });
}

QCoro::Task<> UpdatePromptState::later() {
    if (m_closing) co_return;
    // Set before the wait, so a second press is ignored and no new action starts while the snooze
    // is being stored.
    m_closing = true;
    QPointer<UpdatePromptState> self(this);
    if (m_actions.snooze) co_await m_actions.snooze();
    if (!self) co_return;
    m_snoozed = true;
    pop();
}

// Leaves without snoozing: m_snoozed stays false, and dismiss is called instead of snooze.
void UpdatePromptState::continueLater() {
    if (m_closing) return;
    m_closing = true;
    if (m_actions.dismiss) m_actions.dismiss();
    pop();
}

void UpdatePromptState::pop() {
    // Guards against closing twice; closedChanged is emitted before the dialog is told to close.
    if (m_closed) return;
    m_closed = true;
    emit closedChanged();
    if (m_dialog) m_dialog->close(true);
}

void UpdatePromptState::press(const QString &id) {
    // Retry depends on the stage: after a failed download it starts over, after a failed install
    // it only installs the file already there.
    if (id == u"go" || (id == u"retry" && m_stage == failed)) runDetached(start(), QStringLiteral("update"));
    else if (id == u"install" || id == u"retry") runDetached(install(), QStringLiteral("update install"));
    else if (id == u"settings") runDetached(openSettings(), QStringLiteral("update settings"));
    else if (id == u"later") runDetached(later(), QStringLiteral("update later"));
    else if (id == u"continue") continueLater();
}

void UpdatePromptState::back() {
    if (!m_update.required) {
        runDetached(later(), QStringLiteral("update later"));
        return;
    }
    // Back does not close a required update; it asks about leaving the app.
    if (!m_closing) runDetached(askExitApp(), QStringLiteral("update exit"));
}

void UpdatePromptState::appResumed() { runDetached(resumeInstall(), QStringLiteral("update resume")); }

void UpdatePromptState::setScope(QQuickItem *scope) {
    if (m_scope == scope) return;
    // The old window must stop reporting focus changes, or guard() would also run for a scope no
    // longer in use.
    disconnect(m_focusConn);
    m_scope = scope;
    if (m_scope && m_scope->window())
        m_focusConn = connect(m_scope->window(), &QQuickWindow::activeFocusItemChanged, this, &UpdatePromptState::guard);
    emit scopeChanged();
}

void UpdatePromptState::setDialog(DialogHandle *dialog) {
    if (m_dialog == dialog) return;
    // Back from a replaced dialog must no longer reach this prompt.
    if (m_dialog) disconnect(m_dialog, nullptr, this, nullptr);
    m_dialog = dialog;
    if (m_dialog) connect(m_dialog, &DialogHandle::backRequested, this, &UpdatePromptState::back);
    emit dialogChanged();
}

bool UpdatePromptState::onTop() const { return !m_dialog || m_dialog->onTop(); }

// Only while nothing is open over the prompt: a dialog above it keeps its focus.
void UpdatePromptState::guard() {
    if (!m_scope || m_refocusPending || m_closing || m_closed || !m_scope->window() || !onTop()) return;
    QQuickItem *focus = m_scope->window()->activeFocusItem();
    if (inside(focus, m_scope)) return;
    // Several focus changes within one frame lead to a single correction.
    m_refocusPending = true;
    QPointer<UpdatePromptState> self(this);
    Clock::get().afterNextFrame([self] {
        if (!self) return;
        self->m_refocusPending = false;
        // Everything is tested again because a frame has passed: the prompt may have closed,
        // another dialog may have opened above it, or the focus may have come back by itself.
        if (!self->m_scope || self->m_closing || self->m_closed || !self->onTop()) return;
        QQuickItem *focus = self->m_scope->window() ? self->m_scope->window()->activeFocusItem() : nullptr;
        if (inside(focus, self->m_scope)) return;
        // The first button of the current state, else the scope itself.
        if (!FocusMover::focusFirstIn(self->m_scope)) self->m_scope->forceActiveFocus(Qt::OtherFocusReason);
    }, this);
}

QCoro::Task<> showUpdatePrompt(AppUpdate update, UpdateActions actions) {
    // Has no parent, so this function owns it and releases it on both the normal and the failing
    // path.
    auto *state = new UpdatePromptState(std::move(update), std::move(actions));
    QPointer<UpdatePromptState> guardState(state);
    DialogRequest request;
    request.name = QStringLiteral("update");
    request.source = QUrl(QStringLiteral("qrc:/Quno/Screens/Entry/UpdatePrompt.qml"));
    request.properties = {{"prompt", QVariant::fromValue<QObject *>(state)}};
    request.width = 960;
    request.dismissible = false;
    // Back is handed to the state through the dialog handle, so back() decides what it does.
    request.interceptsBack = true;
    try {
        co_await showV2Dialog(request);
    } catch (...) {
        // Deferred, since the dialog may close from within the state's own pop().
        if (guardState) guardState->deleteLater();
        throw;
    }
    if (guardState) guardState->deleteLater();
}
