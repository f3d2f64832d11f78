/*
 * Backs the sign-in form: it reads mode, device data and permitted ways from the session, and
 * keeps only the error and busy flags itself. A submission runs as a coroutine that sets busy,
 * awaits the session's partner or device sign-in, and then emits either succeeded() or a focus
 * request chosen from the error key. The static helpers work on their arguments alone, cutting
 * translated texts into pieces and mapping error keys to fields.
 */
#include "screens/entry/entry_state.h"

#include "base/tasks.h"
#include "panel/brand.h"
#include "panel/device_identity.h"
#include "session/app_session.h"
#include "ui/kit/dialog_service.h"
#include "ui/kit/theme.h"
#include "ui/kit/ui_strings.h"

#include <QRegularExpression>

EntryState::EntryState(QObject *parent) : SessionView(parent) {
    // The tagline comes from the brand and not from the session, so a brand change has to trigger
    // changed() as well.
    connect(&currentBrand(), &CurrentBrand::changed, this, &EntryState::changed);
}

QString EntryState::mode() const { return session() ? session()->entryMode() : QStringLiteral("mac"); }

// Tabs make sense only when there is a choice, so both ways have to be allowed.
bool EntryState::showTabs() const {
    if (!session()) return false;
    const LoginOptions o = session()->loginOptions();
    return o.mac && o.partner;
}

bool EntryState::canDemo() const { return session() && session()->canDemo(); }

QString EntryState::subtitle() const {
    return ::tr(partner() ? QStringLiteral("login_sub_partner") : QStringLiteral("login_sub_mac"));
}

QString EntryState::submitLabel() const {
    return ::tr(partner() ? QStringLiteral("login_enter") : QStringLiteral("login_mac_enter"));
}

QString EntryState::mac() const { return session() ? DeviceIdentity::display(session()->macAddress()) : QString(); }

QString EntryState::deviceKey() const {
    const QString key = session() ? session()->deviceKey() : QString();
    return key.isEmpty() ? QStringLiteral("—") : key;
}

// Walks the matches and emits the text between them as plain pieces. "Open {url} now" gives "Open
// ", the value of url, and " now", with only the middle one flagged as a value. A name missing
// from the values keeps its braces but is still flagged.
QVariantList EntryState::rich(const QString &text, const QVariantMap &values) {
    static const QRegularExpression pattern(QStringLiteral("\\{(\\w+)\\}"));
    QVariantList out;
    qsizetype at = 0;
    for (auto it = pattern.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        if (m.capturedStart() > at) out << QVariantMap{{"text", text.mid(at, m.capturedStart() - at)}, {"value", false}};
        const QString name = m.captured(1);
        out << QVariantMap{{"text", values.contains(name) ? values.value(name).toString() : m.captured(0)},
                           {"value", true}};
        at = m.capturedEnd();
    }
    if (at < text.size()) out << QVariantMap{{"text", text.mid(at)}, {"value", false}};
    return out;
}

QString EntryState::richLine(const QVariantList &pieces) const {
    QString out;
    for (const QVariant &v : pieces) {
        const QVariantMap p = v.toMap();
        const QString text = p.value(QStringLiteral("text")).toString().toHtmlEscaped();
        // The text is already escaped here, so only this font tag acts as markup. Both arguments
        // go to one arg() call, which fills the places in a single pass and leaves a "%1" inside
        // the text alone.
        if (p.value(QStringLiteral("value")).toBool())
            out += QStringLiteral("<font color=\"#FFE000\" face=\"%1\">%2</font>")
                       .arg(Theme::monoFont(24).family(), text);
        else
            out += text;
    }
    return out;
}

QVariantList EntryState::macSteps() const {
    const QVariantMap values{{"url", session() ? session()->siteUrl() : QString()},
                             {"btn", ::tr(QStringLiteral("login_mac_enter"))}};
    QVariantList out;
    for (const char *key : {"login_mac_step1", "login_mac_step2", "login_mac_step3"})
        out << QVariant(rich(::tr(QString::fromLatin1(key)), values));
    return out;
}

QString EntryState::tagline() const {
    const QString t = currentBrand().tagline();
    return t.isEmpty() ? ::tr(QStringLiteral("login_claim")) : t;
}

// The "empty" key does not say which field is blank, so the code field takes the blame only when
// it is blank after trimming.
bool EntryState::codeErrorFor(const QString &key, const QString &code) {
    return key == u"login_err_code_format" || key == u"login_err_partner_not_found" ||
           (key == u"login_err_empty" && code.trimmed().isEmpty());
}

// The order of tests follows code, user, password. For "login_err_empty" with a code given and a
// user of spaces only, the focus goes to "user"; with both filled it goes to "pass". Keys not tied
// to a field lead to "submit".
QString EntryState::focusFor(const QString &key, const QString &code, const QString &user) {
    if (codeErrorFor(key, code)) return QStringLiteral("code");
    if (key == u"login_err_empty" && user.trimmed().isEmpty()) return QStringLiteral("user");
    if (key == u"login_err_invalid_credentials" || key == u"login_err_empty") return QStringLiteral("pass");
    return QStringLiteral("submit");
}

void EntryState::chooseTab(const QString &mode) {
    if (!session()) return;
    session()->setEntryMode(mode);
    m_error.clear();
    emit changed();
}

void EntryState::previewBrand(const QString &code) {
    if (session()) runDetached(session()->previewBrand(code), QStringLiteral("brand preview"));
}

void EntryState::startDemo() {
    if (session()) runDetached(session()->startDemo(), QStringLiteral("demo"));
}

void EntryState::submit(const QString &code, const QString &user, const QString &password) {
    runDetached(submitTask(code, user, password), QStringLiteral("sign-in"));
}

// The texts are taken by value because the coroutine outlives the references that submit()
// receives.
QCoro::Task<> EntryState::submitTask(QString code, QString user, QString password) {
    // A second submission during a pending one ends here, so two sign-ins from this screen do not
    // overlap.
    if (m_busy || !session()) co_return;
    m_busy = true;
    m_error.clear();
    m_codeError = false;
    emit changed();
    // The screen or the session may be destroyed while the coroutine is suspended. These guarded
    // pointers turn null then, and self is tested after a wait before any member is touched.
    QPointer<EntryState> self(this);
    QPointer<AppSession> s = session();
    const bool partnerWay = partner();
    std::optional<QString> key;
    if (partnerWay) {
        runDetached(s->previewBrand(code), QStringLiteral("brand preview"));
        // The sign-in starts only after this wait, and since it calls the session again, both
        // pointers are tested first.
        co_await s->brandWait();
        if (!self || !s) co_return;
        key = co_await s->partnerLogin(code, user, password);
    } else {
        key = co_await s->macRetry();
    }
    // The session may have moved on and the screen gone with it.
    if (!self) co_return;
    // An empty key means success. The flags are set and changed() is emitted before the focus
    // request, so the view already shows the error when the focus moves.
    m_busy = false;
    m_error = key ? ::tr(*key) : QString();
    m_codeError = key && codeErrorFor(*key, code);
    emit changed();
    if (!key) {
        emit succeeded();
        co_return;
    }
    emit focusRequested(focusFor(*key, code, user));
}

bool EntryState::back() {
    // The session gets the first chance to go back; the exit question follows only when it
    // declines or there is no session.
    if (session() && session()->entryGoBack()) return true;
    runDetached(askExitApp(), QStringLiteral("entry back"));
    return true;
}
