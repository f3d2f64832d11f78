/*
 * Describes a failed start to the view and carries out the button pressed there. The session's
 * phase splits the network case from the list case; within the list case, the issue code and the
 * login source pick the help text and the buttons. Button ids tie the parts together: buttonsFor()
 * chooses them, labelOf() and iconOf() dress them, and press() acts on them. Apart from the static
 * helper, values are read from the session on each call, with fallbacks when there is none.
 */
#include "screens/entry/issue_state.h"

#include "base/tasks.h"
#include "panel/device_identity.h"
#include "panel/panel_settings.h"
#include "session/app_session.h"
#include "ui/kit/dialog_service.h"
#include "ui/kit/dialog_texts.h"
#include "ui/kit/ui_strings.h"

#include <QPointer>

namespace {
// An id not listed here gets the exit label, so a new button needs its own line.
QString labelOf(const QString &id) {
    if (id == u"retry") return ::tr(QStringLiteral("retry"));
    if (id == u"other") return ::tr(QStringLiteral("login_other_list"));
    if (id == u"logout") return ::tr(QStringLiteral("logout"));
    if (id == u"partner") return ::tr(QStringLiteral("login_with_partner"));
    if (id == u"demo") return ::tr(QStringLiteral("see_demo"));
    return ::tr(QStringLiteral("exit"));
}

QString iconOf(const QString &id) {
    if (id == u"retry") return QStringLiteral("refresh");
    if (id == u"demo") return QStringLiteral("play");
    return {};
}

// Both pointers are guarded because the session may be gone before the start and the view before
// the sign-out ends. A returned key is an error text to show, and the toast appears only while the
// view still exists.
QCoro::Task<> signOut(QPointer<AppSession> session, QPointer<IssueState> view) {
    if (!session) co_return;
    const std::optional<QString> key = co_await session->logoutPartner();
    if (key && view) showToast(::tr(QStringLiteral("sorry")), ::tr(*key));
}
} // namespace

// Retry comes first and exit last in every case; a network failure offers just these two. An
// expired list from a partner, with partner sign-in allowed and no demo, gives retry, partner,
// exit. A list that is not expired and not from a partner gives retry, other, exit, with demo
// before exit when permitted.
QStringList IssueState::buttonsFor(bool network, const QString &issueCode, bool partnerSource, bool partnerAllowed,
                                   bool canDemo) {
    QStringList out{QStringLiteral("retry")};
    if (!network) {
        const bool expired = issueCode == u"expired";
        if (!expired && !partnerSource) out << QStringLiteral("other");
        if (!expired && partnerSource) out << QStringLiteral("logout");
        if (expired && partnerAllowed) out << QStringLiteral("partner");
        if (canDemo) out << QStringLiteral("demo");
    }
    out << QStringLiteral("exit");
    return out;
}

bool IssueState::network() const { return session() && session()->phase() == Phase::network; }

// A missing issue code counts as "invalid", so the texts and buttons take the branch for lists
// that have not expired.
QString IssueState::code() const {
    const QString c = session() ? session()->issueCode() : QString();
    return c.isEmpty() ? QStringLiteral("invalid") : c;
}

bool IssueState::partnerSource() const { return session() && session()->loginSource() == LoginSource::Partner; }

QString IssueState::title() const {
    return ::tr(network() ? QStringLiteral("network_title") : QStringLiteral("list_error_title"));
}

QString IssueState::status() const {
    return ::tr(network() ? QStringLiteral("offline_status") : QStringLiteral("list_error_status"));
}

QStringList IssueState::paragraphs() const {
    if (network()) return {::tr(QStringLiteral("network_text"))};
    // The reason comes first, followed by exactly one help text. Expiry is tested before the
    // source, so an expired partner list gets the general help and not the partner's.
    QStringList out{listIssueReasonText(code())};
    if (code() == u"expired") {
        out << ::tr(QStringLiteral("list_error_help"));
    } else if (partnerSource()) {
        // partnerSource() is true only with a session, so the pointer is not null here.
        const QString name = session()->partnerName();
        out << (name.isEmpty() ? ::tr(QStringLiteral("list_help_partner_noname"))
                               : ::tr(QStringLiteral("list_help_partner"), {{QStringLiteral("name"), name}}));
    } else {
        out << ::tr(QStringLiteral("list_help_mac"), {{QStringLiteral("url"), session() ? session()->siteUrl() : QString()}});
    }
    return out;
}

QStringList IssueState::steps() const {
    if (!network()) return {};
    return {::tr(QStringLiteral("network_step1")), ::tr(QStringLiteral("network_step2"))};
}

QVariantList IssueState::buttons() const {
    if (!session()) return {};
    // The same code() feeds the paragraphs and the buttons, which keeps the help text and the
    // offered actions on the same case.
    const QStringList ids = buttonsFor(network(), code(), partnerSource(), session()->loginOptions().partner,
                                       session()->canDemo());
    QVariantList out;
    for (const QString &id : ids) out << QVariantMap{{"id", id}, {"label", labelOf(id)}, {"icon", iconOf(id)}};
    return out;
}

QString IssueState::mac() const { return session() ? DeviceIdentity::display(session()->macAddress()) : QString(); }

QString IssueState::deviceKey() const {
    const QString key = session() ? session()->deviceKey() : QString();
    return key.isEmpty() ? QStringLiteral("—") : key;
}

QString IssueState::panelHint() const {
    QString hint = ::tr(QStringLiteral("panel_hint"), {{QStringLiteral("panel_site"), panelWebSite()}});
    const QString site = session() ? session()->siteUrl() : QString();
    // The hint is built with the panel's own site first; each occurrence of it is then swapped for
    // the session's site, if that is set.
    if (!site.isEmpty()) hint.replace(panelWebSite(), site);
    return hint;
}

// Ids match those of buttonsFor(); an unknown one does nothing. Retry, sign-out and demo are tasks
// and run detached, while the entry screen and closing the app are direct calls.
void IssueState::press(const QString &id) {
    AppSession *s = session();
    if (!s) return;
    if (id == u"retry") runDetached(s->retry(), QStringLiteral("issue retry"));
    else if (id == u"other") s->openEntry(Phase::listIssue);
    else if (id == u"logout") runDetached(signOut(s, this), QStringLiteral("issue sign-out"));
    else if (id == u"partner") s->openEntry(Phase::listIssue, QStringLiteral("partner"));
    else if (id == u"demo") runDetached(s->startDemo(), QStringLiteral("issue demo"));
    else if (id == u"exit") DialogService::get().closeApp();
}

bool IssueState::back() {
    // Nothing is popped here: the result is true at once, and leaving depends on the answer to the
    // question.
    runDetached(askExitApp(), QStringLiteral("issue back"));
    return true;
}
