/*
 * Maps a key code and a snapshot of the screen to one action, keeping no state of its own. The
 * tests run in order of precedence: media keys, next episode, shown controls, hidden controls, so
 * an earlier match hides the later ones.
 */
#include "screens/playback/player_keys.h"

#include <Qt>

#include <utility>

namespace {
bool isSelectKey(int key) {
    return key == Qt::Key_Select || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
}
bool isArrowKey(int key) {
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
}
} // namespace

PlayerKeyAction playerKeyAction(int key, const PlayerKeyScene &scene) {
    // The media keys act whatever shows.
    static constexpr std::pair<int, PlayerKeyAction> kMediaKeys[] = {
        {Qt::Key_MediaStop, PlayerKeyAction::Leave},
        {Qt::Key_MediaPlay, PlayerKeyAction::Play},
        {Qt::Key_MediaPause, PlayerKeyAction::Pause},
        {Qt::Key_MediaTogglePlayPause, PlayerKeyAction::TogglePlay},
        {Qt::Key_AudioForward, PlayerKeyAction::Forward30},
        {Qt::Key_AudioRewind, PlayerKeyAction::Back30},
    };
    for (const auto &[k, action] : kMediaKeys)
        if (k == key) return action;
    if (key == Qt::Key_MediaNext && scene.hasNext) return PlayerKeyAction::NextEpisode;
    // With the controls shown nothing falls through to the seek keys below. Left with a sheet
    // open, for instance, gives KeepControls and not Back10, and onKey() then reports the press as
    // not handled.
    if (scene.controls) {
        if (!scene.sheetOpen && !scene.error && scene.onScreenNode && (isArrowKey(key) || isSelectKey(key)))
            return PlayerKeyAction::FocusPlay;
        return PlayerKeyAction::KeepControls;
    }
    if (key == Qt::Key_Left) return PlayerKeyAction::Back10;
    if (key == Qt::Key_Right) return PlayerKeyAction::Forward10;
    if (key == Qt::Key_Up || key == Qt::Key_Down || isSelectKey(key)) return PlayerKeyAction::ShowControls;
    return PlayerKeyAction::None;
}
