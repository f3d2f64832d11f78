/*
 * Keeps the viewer profiles as one JSON array in the preferences and the chosen profile's id under
 * a second key. Reads go through a cached list that starts with the main profile, and the stored
 * choice is resolved against that list. Changes copy the list, edit the copy and write the whole
 * array back. Removing a profile also deletes the preference keys that end in its suffix.
 */
#include "prefs/profiles.h"

#include "prefs/app_prefs.h"
#include "prefs/pref_json.h"

#include <QUuid>

#include <algorithm>
#include <limits>

namespace {
const QString kProfiles = QStringLiteral("profiles");
const QString kCurrent = QStringLiteral("profile_current");
const QString kMain = QStringLiteral("main");
} // namespace

nlohmann::ordered_json Profile::toJson() const {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    out["id"] = id.toStdString();
    out["name"] = name.toStdString();
    out["color"] = color;
    out["kids"] = kids;
    return out;
}

std::optional<Profile> Profile::fromJson(const nlohmann::ordered_json &value) {
    if (!value.is_object()) return std::nullopt;
    Profile p;
    auto member = [&](const char *name) -> const nlohmann::ordered_json * {
        auto it = value.find(name);
        return it == value.end() ? nullptr : &*it;
    };
    if (auto *v = member("id")) p.id = PrefJson::textOf(*v);
    if (auto *v = member("name")) p.name = PrefJson::textOf(*v);
    if (auto *v = member("color")) {
        const qint64 c = PrefJson::intOf(*v, 0);
        // Clamped before narrowing: 3000000000 becomes 2147483647 instead of wrapping to a
        // negative number.
        p.color = int(std::clamp<qint64>(c, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    }
    // The type check must come first, because get<bool> throws on other types; 1 and "true"
    // therefore read as false.
    if (auto *v = member("kids")) p.kids = v->is_boolean() && v->get<bool>();
    return p;
}

QList<Profile> AppPrefs::parseProfiles(const QString *text) const {
    QList<Profile> stored;
    if (text) {
        if (auto value = PrefJson::parse(*text); value && value->is_array()) {
            for (const auto &element : *value) {
                auto p = Profile::fromJson(element);
                // Elements that are not objects or have no id are dropped one by one; the rest of
                // the list survives.
                if (p && !p->id.isEmpty()) stored.append(*p);
            }
        }
    }
    QList<Profile> out;
    // The built-in main stands in unless one is stored. The first stored main wins and moves to
    // the front, so [a, main, b] gives [main, a, b], and missing or unreadable text gives just the
    // built-in one.
    Profile head = Profile::builtInMain();
    for (const Profile &p : stored) {
        if (p.isMain()) {
            head = p;
            break;
        }
    }
    out.append(head);
    for (const Profile &p : stored)
        if (!p.isMain()) out.append(p);
    return out;
}

QList<Profile> AppPrefs::profiles() const {
    if (!cacheCurrent(m_profilesCache, kProfiles)) {
        const auto text = m_store->text(kProfiles);
        m_profiles = parseProfiles(text ? &*text : nullptr);
        cacheNote(m_profilesCache, kProfiles);
    }
    return m_profiles;
}

QString AppPrefs::profileId() const {
    const auto stored = m_store->text(kCurrent);
    if (!stored || *stored == kMain) return kMain;
    // Asked on every per-list key: look in the cached list without copying it.
    profiles();
    // The call above is made for its effect on m_profiles. A stored choice that matches no profile
    // falls back to main.
    for (const Profile &p : m_profiles)
        if (p.id == *stored) return *stored;
    return kMain;
}

Profile AppPrefs::currentProfile() const {
    const QString id = profileId();
    for (const Profile &p : profiles())
        if (p.id == id) return p;
    return Profile::builtInMain();
}

QCoro::Task<> AppPrefs::setProfile(const QString &id) {
    // Main is stored as the absence of the key, which profileId reads back as main. Other ids are
    // not checked here, only when read.
    if (id == kMain) return removeKey(kCurrent);
    return writeText(kCurrent, id);
}

QCoro::Task<> AppPrefs::saveProfiles(const QList<Profile> &list) {
    auto array = nlohmann::ordered_json::array();
    for (const Profile &p : list) array.push_back(p.toJson());
    return writeText(kProfiles, PrefJson::dump(array));
}

QCoro::Task<Profile> AppPrefs::addProfile(const QString &name, int color, bool kids) {
    const Profile added{QStringLiteral("p") + QUuid::createUuid().toString(QUuid::WithoutBraces), name.trimmed(),
                        color, kids};
    QList<Profile> list = profiles();
    list.append(added);
    // The new profile is handed back only once the list is written. It does not become the current
    // one; that takes setProfile.
    co_await saveProfiles(list);
    co_return added;
}

QCoro::Task<> AppPrefs::updateProfile(const QString &id, int color, bool kids, const QString &name) {
    // The main profile can be edited too: its stored entry then replaces the built-in one on
    // reading. An unknown id leaves the list as it was.
    QList<Profile> list = profiles();
    for (Profile &p : list)
        if (p.id == id) p = Profile{id, name.trimmed(), color, kids};
    return saveProfiles(list);
}

namespace {
QList<Profile> without(QList<Profile> list, const QString &id) {
    list.removeIf([&id](const Profile &p) { return p.id == id; });
    return list;
}
} // namespace

QCoro::Task<> AppPrefs::removeProfile(const QString &id) {
    // Own copy, because the caller's string behind the reference may be gone once this coroutine
    // has been suspended.
    const QString pid = id;
    if (pid == kMain) co_return;
    co_await saveProfiles(without(profiles(), pid));
    // Every per-list record of the profile, in every list.
    const QString suffix = QLatin1Char('~') + pid;
    // The key names are collected before the loop, which removes keys from that same store and may
    // suspend between removals.
    const QStringList keys = m_store->keys();
    for (const QString &key : keys)
        if (key.endsWith(suffix)) co_await removeKey(key);
    // An absent choice compares unequal to the id, so only a choice of the removed profile is
    // cleared.
    if (m_store->text(kCurrent) == pid) co_await removeKey(kCurrent);
}
