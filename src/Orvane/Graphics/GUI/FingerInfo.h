#pragma once

#include "Orvane/Math/Vector2.h"

namespace Orvane {

class Widget;

// One touch tracked by a WidgetManager, which owns the record. A widget that
// holds the finger may keep the pointer until it lets go or loses the finger.
struct FingerInfo {
    enum State : int {
        FS_NEW = 0,     // not yet seen by an update
        FS_MOVED = 1,   // moved since the last update
        FS_RESTING = 3, // seen by an update and not moved since
    };

    int mState = FS_NEW;
    Vector2 mPosition;     // latest position, screen units
    Vector2 mLastPosition; // position at the end of the last update in which it had moved
    Widget* mOwner = nullptr;
};

} // namespace Orvane
