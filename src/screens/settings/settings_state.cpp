/*
 * Builds the settings menu and its panels from the session and carries the viewer's choices back
 * to it. rebuild refills three keyed lists: the menu, the categories of the selected kind and the
 * account's lists; other texts are worked out by getters when read. Changes run as detached
 * coroutines that hold the session by a guarded pointer, wait for the write and, for most
 * preferences, notify the session afterwards. Code that touches this object after a wait or a
 * frame first tests the shared alive flag, since the screen may have closed.
 */
#include "screens/settings/settings_state.h"

#include "base/app_version.h"
#include "base/clock.h"
#include "base/tasks.h"
#include "panel/device_identity.h"
#include "session/app_session.h"
#include "ui/kit/date_text.h"
#include "ui/kit/dialog_service.h"
#include "ui/kit/pin_pad.h"
#include "ui/kit/route_stack.h"
#include "ui/kit/tv_keys.h"
#include "ui/kit/ui_strings.h"
#include "ui/kit/vyt_env.h"
#include "ui/shell/navigation.h"
#include "ui/shell/profile_avatar.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickItem>
#include <QSet>

namespace {
// The menu shows its items in this order. Being in this table isn't enough to be shown:
// listedItems decides that.
constexpr SettingsState::Item kAll[] = {
    SettingsState::language, SettingsState::parental, SettingsState::hideLive, SettingsState::hideMovies,
    SettingsState::hideSeries, SettingsState::live, SettingsState::video, SettingsState::history,
    SettingsState::refresh, SettingsState::lists_, SettingsState::account, SettingsState::profiles};

// The screen's yes/no question, from text keys: Cancel first, the action's
// button with its icon; only yes goes on.
QCoro::Task<bool> confirmByKeys(QString name, QString title, QString text, QString yes, QString icon = {}) {
    Confirmation question;
    question.name = std::move(name);
    question.title = ::tr(title);
    question.text = ::tr(text);
    question.confirmLabel = ::tr(yes);
    question.confirmIcon = std::move(icon);
    // The question is moved into the call, and the texts are translated once, when it is raised.
    co_return co_await askConfirm(std::move(question));
}

QString orDash(const QString &text) { return text.isEmpty() ? QStringLiteral("—") : text; }

// The categories of a kind in catalogue order (none while that part is missing).
const std::vector<Category> &categoriesOf(const Catalog &c, const QString &kind) {
    // Static, because the function returns a reference and an empty local vector would be gone by
    // the time the caller reads it.
    static const std::vector<Category> none;
    // A kind other than live or movie gets the series categories, so callers rule out the empty
    // kind first.
    const CategoryList &list = kind == u"live" ? c.liveCats() : kind == u"movie" ? c.vodCats() : c.seriesCats();
    return list ? *list : none;
}
} // namespace

SettingsState::SettingsState(QObject *parent)
    : SessionView(parent), m_menu(this), m_categories(this), m_lists(this) {}

// Coroutines and frame callbacks keep their own share of the flag and learn from it that the
// object is gone.
SettingsState::~SettingsState() { *m_alive = false; }

// ---- the menu ----

QString SettingsState::itemName(Item item) {
    switch (item) {
    case language: return QStringLiteral("language");
    case parental: return QStringLiteral("parental");
    case hideLive: return QStringLiteral("hideLive");
    case hideMovies: return QStringLiteral("hideMovies");
    case hideSeries: return QStringLiteral("hideSeries");
    case live: return QStringLiteral("live");
    case video: return QStringLiteral("video");
    case history: return QStringLiteral("history");
    case refresh: return QStringLiteral("refresh");
    case lists_: return QStringLiteral("lists");
    case account: return QStringLiteral("account");
    case profiles: return QStringLiteral("profiles");
    }
    return {};
}

QList<SettingsState::Item> SettingsState::listedItems() const {
    const AppSession *s = session();
    // Switching needs at least two lists. Before the panel's data has arrived the answer is no,
    // and the item stays out.
    const bool severalLists = s && s->panelData() && s->panelData()->lists.size() >= 2;
    QList<Item> out;
    for (Item item : kAll) {
        if (item == video) continue;
        if (item == lists_ && !severalLists) continue;
        out.append(item);
    }
    return out;
}

SettingsState::Item SettingsState::listedOr(Item item) const {
    // Language is the fallback because no condition in listedItems can leave it out, so the
    // selection always names a listed item.
    return listedItems().contains(item) ? item : language;
}

void SettingsState::setPanelFocused(bool on) {
    if (m_panelFocused == on) return;
    m_panelFocused = on;
    emit changed();
}

void SettingsState::setWide(bool wide) {
    if (m_wide == wide) return;
    m_wide = wide;
    emit changed();
}

void SettingsState::setView(QQuickItem *view) {
    if (m_view == view) return;
    m_view = view;
    emit changed();
}

// Decides whether the focus has to be moved by hand after a panel opens or closes. Without a view
// only the first test counts.
bool SettingsState::keyMode() const { return TvKeys::modoControle() || (m_view && VytEnv::of(m_view)); }

QString SettingsState::kindOfSelected() const {
    switch (m_selected) {
    case hideLive: return QStringLiteral("live");
    case hideMovies: return QStringLiteral("movie");
    case hideSeries: return QStringLiteral("series");
    // An empty kind means the selected item has no category panel; rebuild then leaves the
    // category rows empty and toggleCategory does nothing.
    default: return {};
    }
}

void SettingsState::rebuild() {
    AppSession *s = session();
    // The lists item goes when the panel's answer no longer holds two lists.
    m_selected = listedOr(m_selected);

    QList<KeyedList::Row> rows;
    for (Item item : listedItems()) {
        QString icon, title, subtitle, value;
        switch (item) {
        case language:
            icon = QStringLiteral("globe");
            title = ::tr(QStringLiteral("language"));
            subtitle = ::tr(QStringLiteral("language_desc"));
            value = ::tr(lang() == u"en" ? QStringLiteral("lang_en_short") : QStringLiteral("lang_pt_short"));
            break;
        case parental:
            icon = QStringLiteral("lock");
            title = ::tr(QStringLiteral("parental"));
            subtitle = ::tr(QStringLiteral("parental_desc"));
            value = ::tr(QStringLiteral("pin_on"));
            break;
        case hideLive:
        case hideMovies:
        case hideSeries: {
            const QString kind = item == hideLive ? QStringLiteral("live") : item == hideMovies ? QStringLiteral("movie")
                                                                                               : QStringLiteral("series");
            icon = QStringLiteral("eye-off");
            title = ::tr(item == hideLive ? QStringLiteral("hide_live") : item == hideMovies ? QStringLiteral("hide_movies")
                                                                                            : QStringLiteral("hide_series"));
            subtitle = ::tr(QStringLiteral("hide_desc"));
            // Counts the stored hidden ids, not the catalogue's categories, so the number is there
            // even before the catalogue is loaded.
            value = hiddenLabel(s ? int(s->prefs().hiddenCategories(kind).size()) : 0);
            break;
        }
        case live:
            icon = QStringLiteral("broadcast");
            title = ::tr(QStringLiteral("live_settings"));
            subtitle = ::tr(QStringLiteral("live_settings_desc"));
            value = formatShort(StreamFormat(streamFormat()));
            break;
        // Present only to cover the enum: listedItems leaves this item out.
        case video: break;
        case history:
            icon = QStringLiteral("list");
            title = ::tr(QStringLiteral("fl_history"));
            subtitle = ::tr(QStringLiteral("fl_history_desc"));
            break;
        case refresh:
            icon = QStringLiteral("refresh");
            title = ::tr(QStringLiteral("refresh"));
            subtitle = ::tr(QStringLiteral("refresh_desc"));
            break;
        case lists_:
            icon = QStringLiteral("list");
            title = ::tr(QStringLiteral("fl_lists"));
            subtitle = s && s->currentList() ? s->currentList()->name : QString();
            break;
        case account:
            icon = QStringLiteral("user");
            title = ::tr(QStringLiteral("account"));
            subtitle = ::tr(QStringLiteral("account_desc"));
            break;
        case profiles:
            icon = QStringLiteral("user");
            title = ::tr(QStringLiteral("fl_quno_profiles"));
            subtitle = ::tr(QStringLiteral("fl_quno_profiles_desc"));
            value = profileName();
            break;
        }
        // The key depends on the item alone, so a row keeps its identity while its texts, value or
        // selection change.
        rows.append({menuKey(item),
                     {{"item", int(item)},
                      {"icon", icon},
                      {"title", title},
                      {"subtitle", subtitle},
                      {"value", value},
                      {"selected", item == m_selected}}});
    }
    m_menu.setRows(std::move(rows));

    // The hidden set is read once per build, not per row.
    QList<KeyedList::Row> cats;
    // With another item selected this is empty and the rows set below are none, which clears the
    // categories of the panel left behind.
    const QString kind = kindOfSelected();
    if (s && !kind.isEmpty() && s->catalog()) {
        const QStringList hiddenList = s->prefs().hiddenCategories(kind);
        const QSet<QString> hidden(hiddenList.begin(), hiddenList.end());
        QSet<QString> seen;
        for (const Category &c : categoriesOf(*s->catalog(), kind)) {
            // A provider may repeat a category id. The id is the row's key, so the first one
            // stands for all.
            if (seen.contains(c.id)) continue;
            seen.insert(c.id);
            cats.append({c.id, {{"label", c.name}, {"checked", hidden.contains(c.id)}}});
        }
    }
    m_categories.setRows(std::move(cats));

    QList<KeyedList::Row> lists;
    if (s && m_selected == lists_ && s->panelData()) {
        const QString open = s->currentList() ? s->currentList()->id : QString();
        int position = 0;
        QSet<QString> seen;
        for (const PanelList &l : s->panelData()->lists) {
            // Counted before duplicates are skipped, so an unnamed list is numbered by its place
            // in the panel's answer: with ids A, A, B and B unnamed, its label ends in 3, not 2.
            ++position;
            if (seen.contains(l.id)) continue;
            seen.insert(l.id);
            const QString label = l.name.isEmpty() ? ::tr(QStringLiteral("fl_lists")) + u' ' + QString::number(position)
                                                   : l.name;
            lists.append({l.id, {{"label", label}, {"selected", l.id == open}}});
        }
    }
    m_lists.setRows(std::move(lists));
    emit changed();
}

void SettingsState::focusItem(int item) {
    const Item it = Item(item);
    // Moving the focus only changes the selection; activateMenu is what opens the panel. Numbers
    // that name no listed item are ignored.
    if (it == m_selected || !listedItems().contains(it)) return;
    m_selected = it;
    rebuild();
}

void SettingsState::activateMenu(int item) {
    const Item it = Item(item);
    if (!listedItems().contains(it)) return;
    m_selected = it;
    // Set even when the item was already selected, since choosing it must still open its panel.
    m_panelOpen = true;
    rebuild();
    if (!keyMode()) return;
    auto alive = m_alive;
    // Waits a frame so that the view can show the new panel before the focus enters it. If another
    // item has been selected by then, the request is dropped.
    Clock::get().afterNextFrame([this, alive, it] {
        if (*alive && m_selected == it) emit enterPanel();
    }, this);
}

bool SettingsState::back() {
    // False leaves the key to the caller. That is the case in the wide layout with the focus in
    // the menu, and in the narrow one when neither a panel is open nor the focus is in one.
    if (!m_panelFocused && (m_wide || !m_panelOpen)) return false;
    if (!m_wide && m_panelOpen) {
        returnToMenu();
        return true;
    }
    // Reached mainly in the wide layout with the focus in the panel: the panel stays visible and
    // only the focus goes back to the menu row. Without key mode there is no focus to move, so the
    // key is not used.
    if (keyMode()) {
        emit showMenuRow(menuKey(m_selected), true, false);
        return true;
    }
    return false;
}

void SettingsState::returnToMenu() {
    const Item remembered = m_selected;
    m_panelOpen = false;
    rebuild();
    auto alive = m_alive;
    // The menu comes back into view through the rebuild, so its row is asked for a frame later. If
    // a panel has been opened again in between, the menu must not take the focus from it.
    Clock::get().afterNextFrame([this, alive, remembered] {
        if (*alive && !m_panelOpen) emit showMenuRow(menuKey(remembered), keyMode(), true);
    }, this);
}

// ---- texts ----

QString SettingsState::hiddenLabel(int count) {
    // None and one have texts of their own; from two on the number is put into the plural text.
    if (count == 0) return ::tr(QStringLiteral("hidden_none"));
    if (count == 1) return ::tr(QStringLiteral("hidden_count_1"));
    return ::tr(QStringLiteral("hidden_count"), {{QStringLiteral("n"), count}});
}

QString SettingsState::formatShort(StreamFormat format) {
    switch (format) {
    case StreamFormat::Hls: return ::tr(QStringLiteral("fmt_hls_short"));
    case StreamFormat::Ts: return ::tr(QStringLiteral("fmt_ts_short"));
    case StreamFormat::Auto: break;
    }
    // Outside the switch, so a value that matches no format also reads as automatic.
    return ::tr(QStringLiteral("fmt_auto_short"));
}

QString SettingsState::updateText(UpdateCheckResult result) {
    switch (result) {
    case UpdateCheckResult::channelNotConfigured: return ::tr(QStringLiteral("fl_upd_channel_missing"));
    case UpdateCheckResult::incompatible: return ::tr(QStringLiteral("fl_upd_incompatible"));
    case UpdateCheckResult::disabled: return ::tr(QStringLiteral("fl_upd_disabled"));
    case UpdateCheckResult::available: return ::tr(QStringLiteral("fl_upd_available"));
    case UpdateCheckResult::noOffer: return ::tr(QStringLiteral("fl_upd_none"));
    case UpdateCheckResult::busy:
    // Busy and deferred mean the same to the viewer, so they share one text.
    case UpdateCheckResult::deferred: return ::tr(QStringLiteral("fl_upd_deferred"));
    case UpdateCheckResult::unsupported:
    case UpdateCheckResult::failed: break;
    }
    // Unsupported and failed end here, as does a value the switch doesn't know.
    return ::tr(QStringLiteral("fl_upd_check_failed"));
}

// Without a session the language already in use stands in, so the texts and the menu value agree.
QString SettingsState::lang() const { return session() ? session()->prefs().lang() : Strings::lang(); }

int SettingsState::streamFormat() const {
    return int(session() ? session()->prefs().streamFormat() : StreamFormat::Auto);
}

// Counts as on while there is no session.
bool SettingsState::grouping() const { return !session() || session()->prefs().grouping(); }

QString SettingsState::updatedAt() const {
    const AppSession *s = session();
    // Needs a catalogue with a known save time; an empty text tells the view there is nothing to
    // show.
    if (!s || !s->catalog() || !s->catalog()->savedAt()) return {};
    return ::tr(QStringLiteral("list_updated_at"), {{QStringLiteral("t"), DateText::time(*s->catalog()->savedAt())}});
}

QString SettingsState::profileName() const {
    // The leading :: picks the free function; without it the name would be this method. The three
    // getters below work the same way, and all of them use the built-in main profile while there
    // is no session.
    return ::profileName(session() ? session()->prefs().currentProfile() : Profile::builtInMain());
}

QString SettingsState::profileInitial() const {
    return ::profileInitial(session() ? session()->prefs().currentProfile() : Profile::builtInMain());
}

QColor SettingsState::profileColor() const {
    return ::profileColor(session() ? session()->prefs().currentProfile() : Profile::builtInMain());
}

QColor SettingsState::profileInk() const {
    return ::profileInk(session() ? session()->prefs().currentProfile() : Profile::builtInMain());
}

QString SettingsState::partnerLine() const {
    const AppSession *s = session();
    if (!s || s->loginSource() != LoginSource::Partner || s->partnerName().isEmpty()) return {};
    return ::tr(QStringLiteral("account_partner")) + QStringLiteral(": ") + s->partnerName();
}

QString SettingsState::macText() const {
    return orDash(session() ? DeviceIdentity::display(session()->macAddress()) : QString());
}

QString SettingsState::keyText() const { return orDash(session() ? session()->deviceKey() : QString()); }

QString SettingsState::versionText() const {
    const AppSession *s = session();
    return appVersion() + QStringLiteral(" · ") +
           appPlatformName(s && s->platform().isSamsung, s && s->platform().hasAndroidHost);
}

QString SettingsState::accountCopyText() const {
    // Two lines of label and value, built from the same texts the panel shows, so a missing value
    // is copied as the dash.
    return ::tr(QStringLiteral("mac_address")) + QStringLiteral(": ") + macText() + u'\n' +
           ::tr(QStringLiteral("device_key")) + QStringLiteral(": ") + keyText();
}

bool SettingsState::showLogout() const { return session() && session()->loginSource() == LoginSource::Partner; }

// Signing out and removing the list exclude each other: a partner login gets only the former, and
// other logins get the latter if the session allows it.
bool SettingsState::showRemove() const { return !showLogout() && session() && session()->canRemoveList(); }

// ---- what the panels do ----

void SettingsState::chooseLanguage(const QString &code) { runDetached(setLanguage(code), QStringLiteral("language")); }

QCoro::Task<> SettingsState::setLanguage(QString code) {
    QPointer<AppSession> s = session();
    if (!s) co_return;
    co_await s->prefs().setLang(code);
    // The session may end while the preference is being written, so the guarded pointer is tested
    // again. The same holds for the setters below.
    if (!s) co_return;
    // Read back from the preferences instead of using `code`, so the texts follow what was stored.
    // It comes before notify, so that whoever rebuilds on it already gets the new language.
    Strings::setLang(s->prefs().lang());
    s->notify();
}

void SettingsState::toggleCategory(const QString &id) {
    // The kind is fixed at the moment of the choice and handed over by value, so moving to another
    // menu item can't redirect the change.
    const QString kind = kindOfSelected();
    if (!kind.isEmpty()) runDetached(flipCategory(kind, id), QStringLiteral("hidden categories"));
}

QCoro::Task<> SettingsState::flipCategory(QString kind, QString id) {
    QPointer<AppSession> s = session();
    if (!s) co_return;
    // From the list stored now, not the one the panel was built from: two
    // quick choices must both count.
    const QStringList stored = s->prefs().hiddenCategories(kind);
    QSet<QString> copy(stored.begin(), stored.end());
    // remove returns false when the id wasn't there, so this one line shows a hidden category or
    // hides a shown one.
    if (!copy.remove(id)) copy.insert(id);
    QStringList next;
    if (s->catalog()) {
        QSet<QString> seen;
        // Walking the catalogue gives the saved ids its order and holds each once: stored 3 and 1,
        // with 2 toggled on and a catalogue of 1, 2, 3, are saved as 1, 2, 3. Ids the catalogue
        // doesn't list drop out.
        for (const Category &c : categoriesOf(*s->catalog(), kind))
            if (copy.contains(c.id) && !seen.contains(c.id)) {
                seen.insert(c.id);
                next.append(c.id);
            }
    }
    co_await s->prefs().setHiddenCategories(kind, next);
    if (s) s->notify();
}

void SettingsState::chooseFormat(int format) {
    // Bounded before the cast, since the number comes from the view: 7 becomes 2 and -1 becomes 0.
    runDetached(setFormat(StreamFormat(qBound(0, format, 2))), QStringLiteral("stream format"));
}

QCoro::Task<> SettingsState::setFormat(StreamFormat format) {
    QPointer<AppSession> s = session();
    if (!s) co_return;
    co_await s->prefs().setStreamFormat(format);
    if (s) s->notify();
}

void SettingsState::toggleGrouping() { runDetached(flipGrouping(), QStringLiteral("grouping")); }

QCoro::Task<> SettingsState::flipGrouping() {
    QPointer<AppSession> s = session();
    if (!s) co_return;
    // Read when the change runs, not when the panel was drawn, so the flip starts from the stored
    // value.
    const bool now = s->prefs().grouping();
    co_await s->prefs().setGrouping(!now);
    if (s) s->notify();
}

void SettingsState::focusFormat() {
    // One flag tells which of the two controls of the live panel has the focus. This and
    // focusGrouping set it to opposite values and signal only a real change.
    if (!m_groupingFocused) return;
    m_groupingFocused = false;
    emit changed();
}

void SettingsState::focusGrouping() {
    if (m_groupingFocused) return;
    m_groupingFocused = true;
    emit changed();
}

void SettingsState::refreshList() {
    // The refresh takes the session away from home: the root closes this screen.
    auto run = [](QPointer<AppSession> s) -> QCoro::Task<> {
        if (s) co_await s->refreshList();
    };
    // The session is passed as an argument because a coroutine keeps its parameters but not its
    // lambda's captures, which would be gone when this function returns.
    runDetached(run(session()), QStringLiteral("refresh list"));
}

void SettingsState::openProfiles() { runDetached(::openProfiles(m_view), QStringLiteral("open profiles")); }

void SettingsState::changePin() { runDetached(runChangePin(), QStringLiteral("change pin")); }

QCoro::Task<> SettingsState::runChangePin() {
    auto alive = m_alive;
    QPointer<AppSession> s = session();
    if (!s) co_return;
    const QString title = ::tr(QStringLiteral("change_pin"));
    // A check returns nothing to accept the entry and a text to refuse it. The PIN is read at the
    // moment of the check, and a session that has ended counts as a wrong PIN.
    PinCheckFn current = [s](const QString &pin) -> std::optional<QString> {
        if (s && pin == s->prefs().parentalPin()) return std::nullopt;
        return ::tr(QStringLiteral("pin_wrong"));
    };
    const auto first = co_await askPinStep(
        title, ::tr(QStringLiteral("current_pin")) + QStringLiteral(" · ") + ::tr(QStringLiteral("change_pin_text")),
        current);
    // No value means the step was left without an entry. Each step ends the whole change in that
    // case, so nothing is written until all three have passed.
    if (!first || !*alive || !s) co_return;
    const auto chosen = co_await askPinStep(title, ::tr(QStringLiteral("new_pin")));
    if (!chosen || !*alive || !s) co_return;
    const QString pin = *chosen;
    // The check holds its own copy of the new PIN and compares the repeated entry with it.
    PinCheckFn same = [pin](const QString &entry) -> std::optional<QString> {
        if (entry == pin) return std::nullopt;
        return ::tr(QStringLiteral("pin_mismatch"));
    };
    const auto confirmed = co_await askPinStep(title, ::tr(QStringLiteral("confirm_pin")), same);
    if (!confirmed || !*alive || !s) co_return;
    co_await s->prefs().setParentalPin(pin);
    // The PIN is saved by now either way; only the notice depends on the screen still being there.
    if (*alive) showToast(::tr(QStringLiteral("pin_saved")));
}

void SettingsState::forgotPin() { runDetached(runForgotPin(), QStringLiteral("forgot pin")); }

QCoro::Task<> SettingsState::runForgotPin() {
    auto alive = m_alive;
    QPointer<AppSession> s = session();
    if (!s) co_return;
    const bool yes = co_await confirmByKeys(QStringLiteral("forgot_pin"), QStringLiteral("forgot_pin"),
                                            QStringLiteral("forgot_pin_ask"), QStringLiteral("forgot_pin_confirm"));
    // Once confirmed the reset happens even when the screen has gone meanwhile.
    if (!yes || !s) co_return;
    co_await s->prefs().setParentalPin(QString::fromLatin1(kDefaultPin));
    if (!s) co_return;
    // Locked only after the new PIN is stored, so the next request for an adult category is
    // answered with the default PIN.
    s->setAdultUnlocked(false);
    if (*alive) showToast(::tr(QStringLiteral("pin_reset_done")));
}

void SettingsState::copyAccount() {
    if (QClipboard *clipboard = QGuiApplication::clipboard()) clipboard->setText(accountCopyText());
}

void SettingsState::checkUpdate() { runDetached(runCheckUpdate(), QStringLiteral("update check")); }

QCoro::Task<> SettingsState::runCheckUpdate() {
    // Set before the wait and cleared after it, the flag allows one check at a time from this
    // screen.
    if (m_checkingUpdate) co_return;
    auto alive = m_alive;
    QPointer<AppSession> s = session();
    if (!s) co_return;
    m_checkingUpdate = true;
    // The previous result goes away at once, so it can't be taken for the answer of the running
    // check.
    m_updateNote.clear();
    emit changed();
    UpdateCheckResult result = UpdateCheckResult::failed;
    try {
        result = co_await s->checkUpdate(true);
    } catch (...) {
        // Every outcome is one of the texts; nothing reaches the screen.
        result = UpdateCheckResult::failed;
    }
    if (!*alive) co_return;
    m_checkingUpdate = false;
    m_updateNote = updateText(result);
    emit changed();
    // The note has only just been set, so the view gets a frame to lay it out before it is asked
    // to bring it into sight.
    Clock::get().afterNextFrame([this, alive] {
        if (*alive) emit revealUpdateNote();
    }, this);
}

void SettingsState::logout() { runDetached(runLogout(), QStringLiteral("sign out")); }

QCoro::Task<> SettingsState::runLogout() {
    if (m_loggingOut) co_return;
    auto alive = m_alive;
    QPointer<AppSession> s = session();
    if (!s) co_return;
    const bool yes = co_await confirmByKeys(QStringLiteral("logout"), QStringLiteral("logout_title"),
                                            QStringLiteral("logout_text"), QStringLiteral("logout"),
                                            QStringLiteral("logout"));
    // The flag is raised only after the question, so two calls could both be waiting for an
    // answer. Testing it again lets just one of them sign out.
    if (!yes || !*alive || !s || m_loggingOut) co_return;
    m_loggingOut = true;
    m_accountNote.clear();
    emit changed();
    const std::optional<QString> error = co_await s->logoutPartner();
    if (!*alive) co_return;
    m_loggingOut = false;
    // The session's own error text is replaced by one general message, and success leaves the note
    // empty.
    m_accountNote = error ? ::tr(QStringLiteral("logout_err")) : QString();
    emit changed();
}

void SettingsState::removeList() { runDetached(runRemoveList(), QStringLiteral("remove list")); }

QCoro::Task<> SettingsState::runRemoveList() {
    if (m_removing) co_return;
    auto alive = m_alive;
    QPointer<AppSession> s = session();
    if (!s) co_return;
    const bool yes = co_await confirmByKeys(QStringLiteral("remove_list"), QStringLiteral("remove_title"),
                                            QStringLiteral("remove_text"), QStringLiteral("remove_confirm"),
                                            QStringLiteral("trash"));
    // Tested again for the same reason as in runLogout: the flag isn't set yet while the question
    // is open.
    if (!yes || !*alive || !s || m_removing) co_return;
    m_removing = true;
    m_accountNote.clear();
    emit changed();
    const std::optional<QString> error = co_await s->removeList();
    if (!*alive) co_return;
    m_removing = false;
    // Unlike signing out, the error here is itself a text key, so it is translated and shown as it
    // is.
    m_accountNote = error ? ::tr(*error) : QString();
    emit changed();
    // After "Available soon." the remove button is gone: the focus goes back to the menu.
    if (error && s && !s->canRemoveList()) {
        // Takes the menu row of whatever is selected when the frame comes, so a selection changed
        // meanwhile is respected.
        Clock::get().afterNextFrame([this, alive] {
            if (*alive) emit showMenuRow(menuKey(m_selected), true, false);
        }, this);
    }
}

void SettingsState::chooseList(const QString &id) {
    AppSession *s = session();
    if (!s || !s->panelData()) return;
    // Choosing the open list again does nothing; the screen stays as it is.
    if (s->currentList() && s->currentList()->id == id) return;
    for (const PanelList &l : s->panelData()->lists) {
        if (l.id != id) continue;
        // A copy, because closing the screen may run code that replaces the panel's data, and the
        // reference would then point to freed memory.
        const PanelList chosen = l;
        // Held in a local because the member function of that name belongs to this screen, which
        // may be destroyed by the pop. Past that point only `session` and `chosen` are used.
        QPointer<AppSession> session(s);
        // This screen closes first; nothing of it is used afterwards.
        if (RouteStack *routes = navigatorOf(m_view)) routes->popToFirst();
        if (session) runDetached(session->changeList(chosen), QStringLiteral("change list"));
        return;
    }
}
