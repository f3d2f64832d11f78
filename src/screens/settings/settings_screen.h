#pragma once
// Opening the settings: the section route that the side menu pushes.

class AppSession;

inline constexpr const char *kSettingsQml = "qrc:/Quno/Screens/Settings/SettingsScreen.qml";

// Makes the settings section push this screen and puts the session's
// parental lock behind the PIN questions (start-up calls it once).
void installSettingsScreen(AppSession &session);
