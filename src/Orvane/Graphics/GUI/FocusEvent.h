#pragma once

namespace Orvane {

// A change of the widget that holds a finger, reported to the handler's
// handleFocus together with the widget concerned.
enum FocusEvent : int {
    FE_FINGER_DOWN = 0,            // the widget accepted a new finger
    FE_FINGER_ENTERED = 1,         // it accepted a moving finger, or took one over
    FE_FINGER_LEFT = 2,            // the finger left its hit box and it let go
    FE_FINGER_MOVED_RELEASED = 3,  // it let go of a finger moving inside it
    FE_FINGER_STAYED_RELEASED = 4, // it let go of a resting finger
    FE_FINGER_UP = 5,              // the finger was lifted while it held it
    FE_FINGER_LOST = 6,            // another widget took the finger over
};

} // namespace Orvane
