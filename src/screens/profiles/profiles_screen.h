#pragma once
// Where the profiles screen is shown: by the root before home, and pushed by
// the header's profile button and the settings (openProfiles).

inline constexpr const char *kProfilesQml = "qrc:/Quno/Screens/Profiles/ProfilesScreen.qml";

// Puts the screen in the root's choice and behind openProfiles (start-up calls it once).
void installProfilesScreen();
