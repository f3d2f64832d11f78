import QtQuick
import Quno.Kit
import Quno.Shell

// The frame every section screen and detail page wraps its content in: the
// shell with the current profile's avatar, its choices going to the
// navigation routines.
QunoScaffold {
    id: scaffold

    ProfileBadge { id: badge }

    initial: badge.initial
    avatarColor: badge.color
    ink: badge.ink
    onSelect: (s) => Nav.goSection(scaffold, scaffold.section, s)
    onProfile: Nav.openProfiles(scaffold)
}
