/*
 * Copies the current profile's look from the session; without one the old values stay, yet
 * changed() is still emitted.
 */
#include "ui/shell/profile_badge.h"

#include "session/app_session.h"
#include "ui/shell/profile_avatar.h"

void ProfileBadge::rebuild() {
    if (AppSession *s = session()) {
        const Profile p = s->prefs().currentProfile();
        m_initial = profileInitial(p);
        m_color = profileColor(p);
        m_ink = profileInk(p);
    }
    emit changed();
}
