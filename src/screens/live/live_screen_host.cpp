// What the live screen shows on a phone held upright and hands to the host:
// the phone page's chips and programme lines, and the hand-over of the
// playing address to another player app.

#include "screens/live/live_screen_state.h"

#include "base/tasks.h"
#include "live/epg.h"
#include "provider/adult_filter.h"
#include "provider/titles.h"
#include "ui/kit/date_text.h"
#include "ui/kit/external_player_pick.h"
#include "ui/kit/ui_strings.h"

namespace {
const QString kRecentKey = QStringLiteral("#recent");
const QString kFavKey = QStringLiteral("#fav");
constexpr int kUpcoming = 3;

QVariantMap chip(const QString &key, const QString &label, bool adult, const QString &icon = {}) {
    QVariantMap m;
    m.insert(QStringLiteral("key"), key);
    m.insert(QStringLiteral("label"), label);
    m.insert(QStringLiteral("adult"), adult);
    m.insert(QStringLiteral("icon"), icon);
    return m;
}
} // namespace

QVariantList LiveScreenState::phoneChips() const {
    const QString f = foldText(catFilter());
    QVariantList first, rest;
    for (const Category &c : cats()) {
        if (!f.isEmpty() && !foldText(c.name).contains(f)) continue;
        const QVariantMap m = chip(c.id, c.name, isAdultName(c.name));
        if (m_catKey && *m_catKey == c.id) first << m;
        else rest << m;
    }
    first << chip(kRecentKey, ::tr(QStringLiteral("recent")), false, QStringLiteral("recent"))
          << chip(kFavKey, ::tr(QStringLiteral("favourites")), false, QStringLiteral("star"));
    return first + rest;
}

QStringList LiveScreenState::upcoming(const LiveGroup &group) const {
    // A row that shows its programmes is told when its guide arrives.
    const QString id = group.best().streamId;
    m_guide->watchRow(id);
    QStringList out;
    const QDateTime now = Clock::get().now().toLocalTime();
    for (const EpgItem &e : guide(&group)) {
        if (e.end() <= now) continue;
        out << DateText::time(e.start()) + QStringLiteral(" · ") + e.title();
        if (out.size() == kUpcoming) break;
    }
    return out;
}

void LiveScreenState::openExternal() {
    if (m_gone || !m_group || m_candidates.isEmpty()) return;
    const int at = qBound(0, m_candidateIndex, int(m_candidates.size()) - 1);
    runDetached(pickExternalPlayer(this, m_group->name, m_candidates.at(at).url), QStringLiteral("live"));
}
