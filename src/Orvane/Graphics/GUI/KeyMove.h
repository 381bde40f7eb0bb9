#pragma once

namespace Orvane {

// An arrow key or a d-pad's direction, as the widgets and their manager take
// it: on the screen, y down.
enum class KeyMove : int {
    Left = 0,
    Right = 1,
    Up = 2,
    Down = 3,
};

} // namespace Orvane
