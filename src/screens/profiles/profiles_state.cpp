/*
 * Turns the session's profiles into keyed tiles and runs the choose, edit and delete flows as
 * coroutines. A tile press goes through select, which starts a detached flow; the flow writes to
 * the preferences, notifies the session and then leaves the screen or asks for focus on a tile.
 * The edit dialog changes a separate draft, so the preferences stay untouched until it answers.
 * Flows can outlive this object, so after a suspension they check the shared alive flag and a
 * guarded session pointer before using either.
 */
#include "screens/profiles/profiles_state.h"

#include "base/clock.h"
#include "base/tasks.h"
#include "session/app_session.h"
#include "ui/kit/dialog_service.h"
#include "ui/kit/route_stack.h"
#include "ui/kit/ui_strings.h"
#include "ui/shell/navigation.h"
#include "ui/shell/profile_avatar.h"
#include "ui/shell/root_state.h"

#include <QQuickItem>

namespace {
const QUrl kEditDialog(QStringLiteral("qrc:/Quno/Screens/Profiles/ProfileEditDialog.qml"));
} // namespace

ProfileDraft::ProfileDraft(QString name, int color, bool kids, bool isNew, bool canDelete, QObject *parent)
    : QObject(parent), m_name(std::move(name)), m_color(color), m_kids(kids), m_isNew(isNew), m_canDelete(canDelete) {}

// Writing back the value already held emits nothing, so a two-way binding with the dialog settles
// instead of looping.
void ProfileDraft::setName(const QString &name) {
    if (m_name == name) return;
    m_name = name;
    emit changed();
}

void ProfileDraft::setColor(int color) {
    if (m_color == color) return;
    m_color = color;
    emit changed();
}

void ProfileDraft::setKids(bool kids) {
    if (m_kids == kids) return;
    m_kids = kids;
    emit changed();
}

// Builds throwaway profiles that carry just a colour index, 0 to 5, so the swatches come from the
// same function that colours the tiles.
QVariantList ProfileDraft::swatches() {
    QVariantList out;
    for (int i = 0; i < ProfilesState::kMaxProfiles; ++i) out.append(profileColor(Profile{{}, {}, i, false}));
    return out;
}

ProfilesState::ProfilesState(QObject *parent) : SessionView(parent), m_tiles(this) {}

// Suspended flows hold their own reference to this flag, so they can still read it after the
// object is gone.
ProfilesState::~ProfilesState() { *m_alive = false; }

// Having a root is what makes this a chooser: it installs the callback that chooser() tests, and a
// null root removes it. The callback holds a guarded pointer, so a choice made after the root is
// destroyed does nothing.
void ProfilesState::setRoot(RootState *root) {
    if (m_root == root) return;
    m_root = root;
    QPointer<RootState> r(root);
    setOnChosen(root ? std::function<void()>([r] {
        if (r) r->chooseProfile();
    })
                     : std::function<void()>());
}

void ProfilesState::setView(QQuickItem *view) {
    if (m_view == view) return;
    m_view = view;
    emit changed();
}

void ProfilesState::setOnChosen(std::function<void()> onChosen) {
    m_onChosen = std::move(onChosen);
    emit changed();
}

QString ProfilesState::title() const {
    return ::tr(m_manage ? QStringLiteral("fl_quno_profiles_manage") : QStringLiteral("fl_quno_who"));
}

QString ProfilesState::manageLabel() const {
    return ::tr(m_manage ? QStringLiteral("fl_quno_done") : QStringLiteral("fl_quno_profiles_manage"));
}

QString ProfilesState::manageIcon() const { return m_manage ? QStringLiteral("check") : QStringLiteral("edit"); }

// Without a session the list becomes empty. With five profiles the add tile follows as the sixth
// row; with six it is left out. The final signal also makes the view read the title and the manage
// label again, which toggleManage relies on.
void ProfilesState::rebuild() {
    QList<KeyedList::Row> rows;
    if (AppSession *s = session()) {
        const QList<Profile> profiles = s->prefs().profiles();
        const QString current = s->prefs().profileId();
        for (const Profile &p : profiles) {
            rows.append({keyOf(p.id),
                         {{"id", p.id},
                          {"initial", profileInitial(p)},
                          {"label", profileName(p)},
                          {"color", profileColor(p)},
                          {"ink", profileInk(p)},
                          {"kids", p.kids},
                          {"isAdd", false},
                          {"current", p.id == current}}});
        }
        if (profiles.size() < kMaxProfiles)
            rows.append({QString::fromLatin1(kAddKey),
                         {{"id", QString()},
                          {"initial", QString()},
                          {"label", ::tr(QStringLiteral("fl_quno_add"))},
                          {"color", QColor(Qt::transparent)},
                          {"ink", QColor::fromRgba(0xFFF5F5F5)},
                          {"kids", false},
                          {"isAdd", true},
                          {"current", false}}});
    }
    m_tiles.setRows(std::move(rows));
    emit changed();
}

void ProfilesState::select(const QString &key) {
    AppSession *s = session();
    if (!s) return;
    if (key == QLatin1String(kAddKey)) {
        runDetached(edit(std::nullopt), QStringLiteral("profile edit"));
        return;
    }
    // The flow takes its profile by value, so it keeps its own copy after this loop's list is
    // gone. An unknown key starts nothing.
    for (const Profile &p : s->prefs().profiles())
        if (keyOf(p.id) == key) {
            runDetached(choose(p), QStringLiteral("profile choice"));
            return;
        }
}

void ProfilesState::toggleManage() {
    m_manage = !m_manage;
    rebuild();
}

// As a chooser, Back first ends manage mode and is used up either way. On a pushed screen it
// returns false even in manage mode, so the route closes.
bool ProfilesState::back() {
    if (!chooser()) return false;
    if (m_manage) toggleManage();
    return true;
}

QCoro::Task<> ProfilesState::choose(Profile profile) {
    if (m_manage) {
        co_await edit(profile);
        co_return;
    }
    // Copied before the first suspension, because reading m_alive afterwards would touch a
    // destroyed object.
    auto alive = m_alive;
    QPointer<AppSession> s = session();
    if (!s) co_return;
    co_await s->prefs().setProfile(profile.id);
    // The profile has already changed here, so listeners are told even if this screen went away
    // meanwhile. The alive check comes after it because a listener may close the screen.
    if (s) s->notify();
    if (!*alive) co_return;
    if (m_onChosen) {
        m_onChosen();
    } else if (RouteStack *routes = navigatorOf(m_view)) {
        routes->popToFirst();
    }
}

QCoro::Task<> ProfilesState::edit(std::optional<Profile> profile) {
    auto alive = m_alive;
    QPointer<AppSession> s = session();
    // An open draft means a dialog is already up, so a second press is ignored.
    if (!s || m_draft) co_return;
    const bool isNew = !profile;
    // A new profile starts with the next colour in turn: with three profiles, 3 % 6 gives index 3.
    // The remainder keeps the index within 0 to 5.
    const int color = profile ? profile->color : int(s->prefs().profiles().size() % kMaxProfiles);
    auto *draft = new ProfileDraft(profile ? profile->name : QString(), color, profile && profile->kids, isNew,
                                   profile && !profile->isMain(), this);
    m_draft = draft;
    DialogRequest request;
    request.name = QStringLiteral("profile_edit");
    request.source = kEditDialog;
    request.width = 900;
    request.properties = {{QStringLiteral("draft"), QVariant::fromValue<QObject *>(draft)}};
    const QVariant answer = co_await showV2Dialog(std::move(request));
    if (!*alive || !s) co_return;
    // The edits are copied out before the draft is released; clearing m_draft lets another edit
    // begin.
    const QString name = draft->name();
    const int chosenColor = draft->color();
    const bool kids = draft->kids();
    m_draft = nullptr;
    draft->deleteLater();

    // An answer that is not a string becomes empty and falls through to the last branch, which
    // changes nothing.
    const QString result = answer.typeId() == QMetaType::QString ? answer.toString() : QString();
    QString target;
    if (result == u"delete" && profile && !profile->isMain()) {
        const bool confirmed = co_await confirmDelete(*profile);
        if (!*alive || !s) co_return;
        // Declining returns the focus to the same avatar without notifying the session.
        if (!confirmed) {
            focusProfile(profile->id);
            co_return;
        }
        co_await s->prefs().removeProfile(profile->id);
        if (!s) co_return;
        // The deleted tile can't take the focus, so it goes to the profile that is current after
        // the removal.
        target = s->prefs().profileId();
    } else if (result == u"save") {
        if (isNew) {
            // A blank name cancels a new profile, while for an existing one it is passed on to
            // updateProfile.
            if (name.trimmed().isEmpty()) co_return;
            const Profile added = co_await s->prefs().addProfile(name, chosenColor, kids);
            if (!s) co_return;
            target = added.id;
        } else {
            co_await s->prefs().updateProfile(profile->id, chosenColor, kids, name);
            if (!s) co_return;
            target = profile->id;
        }
    } else {
        co_return;
    }
    s->notify();
    if (*alive) focusProfile(target);
}

QCoro::Task<bool> ProfilesState::confirmDelete(Profile profile) {
    Confirmation question;
    question.name = QStringLiteral("profile_delete");
    question.title = ::tr(QStringLiteral("fl_quno_profile_delete_ask"), {{QStringLiteral("name"), profileName(profile)}});
    question.text = ::tr(QStringLiteral("fl_quno_profile_delete_text"));
    question.confirmLabel = ::tr(QStringLiteral("fl_quno_profile_delete"));
    question.confirmIcon = QStringLiteral("trash");
    co_return co_await askConfirm(std::move(question));
}

// Waits a frame so the view can build tiles for changed rows, then looks the key up again, since
// the tile may have gone by then.
void ProfilesState::focusProfile(const QString &id) {
    auto alive = m_alive;
    const QString key = keyOf(id);
    Clock::get().afterNextFrame([this, alive, key] {
        if (*alive && m_tiles.indexOf(key) >= 0) emit focusRequested(key);
    }, this);
}
