#pragma once

namespace Orvane {

// What a key or a game controller's button asks of the screens, whatever
// device it came from: the platform layer maps its keys and buttons once,
// and each screen says what a command means for it (mostly by pressing one
// of its own buttons). One key may give several commands (a controller's A
// confirms on a card and drives in a level).
enum class GameCommand : int {
    Back = 0,       // the screen's back, close or "No"; a level pauses
    Confirm = 1,    // the screen's main button; on a question, the answer that changes nothing
    Pause = 2,      // a level pauses; the pause card resumes
    Left = 3,       // a menu's previous column
    Right = 4,      // a menu's next column
    Up = 5,         // a menu's choice above
    Down = 6,       // a menu's choice below
    Forward = 7,    // drive forward while held
    Reverse = 8,    // drive backward while held
    Transform = 9,  // the car changes its shape
    Balloon = 10,   // the balloon, while held
    Sticky = 11,    // the sticky tyres, while held
    Other = 12,     // any other key: what a countdown skips on
};

constexpr int kGameCommandCount = 13;

} // namespace Orvane
