#pragma once
// The full-screen player's keys: what a key press (or repeat) the focused
// control declined does, by what the screen shows. The media keys act
// always; with the controls shown the arrows and Select only bring the focus
// to play/pause; with them hidden Left and Right seek by 10 s and the other
// arrows and Select show them.

enum class PlayerKeyAction {
    // Not handled.
    None,
    // Not handled, but the controls' hide timer restarts.
    KeepControls,
    Leave,
    Play,
    Pause,
    TogglePlay,
    Forward30,
    Back30,
    NextEpisode,
    FocusPlay,
    Back10,
    Forward10,
    ShowControls,
};

struct PlayerKeyScene {
    bool controls = false;
    bool sheetOpen = false;
    bool error = false;
    // The screen's own node holds the focus.
    bool onScreenNode = false;
    // The request has a next-episode lookup.
    bool hasNext = false;
};

PlayerKeyAction playerKeyAction(int key, const PlayerKeyScene &scene);
