#pragma once
// How a profile is drawn on its avatar: the name shown, the avatar colour,
// the colour of text on it, and the initial.

#include "prefs/profiles.h"

#include <QColor>
#include <QString>

// The name, or the main profile's default name when it is empty; never empty.
QString profileName(const Profile &p);
// One of six colours, the index clamped to 0..5.
QColor profileColor(const Profile &p);
QColor profileInk(const Profile &p);
// The first user-perceived character of the shown name, in upper case.
QString profileInitial(const Profile &p);
