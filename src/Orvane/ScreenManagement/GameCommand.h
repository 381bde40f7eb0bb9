#pragma once

namespace Orvane {

// What a key or a game controller's button asks of the screens, whatever
// device it came from: the platform layer maps its keys and buttons once.
// The arrows, Tab and Confirm choose and press a screen's controls (the
// widget toolkit's keyboard focus); a screen says what the other commands
// mean for it (mostly by pressing one of its own buttons). One key may give
// several commands (a controller's A confirms on a card and drives in a level).
enum class GameCommand : int {
    Back = 0,       // the screen's back, close or "No"; a level pauses
    Confirm = 1,    // the screen's main button; on a question, the answer that changes nothing
    Pause = 2,      // a level pauses; the pause card resumes
    Left = 3,       // the control to the left
    Right = 4,      // the control to the right
    Up = 5,         // the control above
    Down = 6,       // the control below
    Forward = 7,    // drive forward while held
    Reverse = 8,    // drive backward while held
    Transform = 9,  // the car changes its shape
    Balloon = 10,   // the balloon, while held
    Sticky = 11,    // the sticky tyres, while held
    Other = 12,     // any other key: what a countdown skips on
    NextControl = 13,      // the next control in reading order (Tab)
    PreviousControl = 14,  // the control before in reading order (Shift+Tab)
    PreviousItem = 15,     // a screen's step back through what it shows: the replay played back, the car before
    NextItem = 16,         // and on: the replay played on, the next car
};

constexpr int kGameCommandCount = 17;

} // namespace Orvane
