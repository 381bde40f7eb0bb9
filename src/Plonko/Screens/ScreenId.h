#pragma once

namespace Plonko {

// The id of every game screen: each screen carries its own, the screen
// manager finds screens by it and the suspend file stores it. The values are
// fixed by saved files; a new screen takes the next free number.
enum ScreenId : unsigned int {
    SID_MAIN_MENU = 0,
    SID_LEVEL_LIST = 1,
    SID_REPLAY_LIST = 2,
    SID_GAME = 3,
    SID_CAR_CHOOSER = 4,
    SID_CAR_CUSTOMIZE = 5,
    SID_OPTIONS = 6,
    SID_OPTIONS_SHARING = 7,
    SID_PAUSE_GAME_OVER = 8,
    SID_REPLAY_CONTROLLER = 9,
    SID_REWIND_POINT_CHOOSER = 10,
    SID_MY_SOUNDS = 11,
    SID_RECORD_SOUND = 12,
    SID_COUNTDOWN = 13,
    SID_DIALOGUE_BOX = 14,
    SID_STAR_REWARDS = 15,
    SID_SPLASH = 16,
    SID_CUSTOMIZE_UI = 17,
    SID_LOADING = 18,
    SID_ACHIEVEMENTS = 19,
    SID_CREDITS = 20,
    SID_LEVEL_LEADERBOARDS = 21,
    SID_SHOWROOM = 22,
    // The shell's overlays over any screen; the shell makes them itself.
    SID_TEXT_INPUT = 23,
    SID_CAR_POST_PREVIEW = 24,
    SID_MORE_GAMES = 25,
};

// One past the highest id.
constexpr unsigned int kScreenIdCount = SID_MORE_GAMES + 1;

} // namespace Plonko
