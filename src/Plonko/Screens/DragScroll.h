#pragma once

namespace Plonko {

// A list or text that one finger drags up and down: it follows the finger (at
// half the speed beyond either end), keeps the speed of a flick, and springs
// back from the top end. What lies past the far end (spring back or wrap
// around) and any drift of its own are the screen's.
class DragScroll {
public:
    static constexpr float kFlickFactor = 30.0f; // flick speed per pixel moved
    static constexpr float kFlickDecay = 0.9f;   // per frame
    static constexpr float kSpringBack = 0.25f;  // share of the distance per frame

    // The first finger down drags; the others pass by.
    void press(int finger);
    void drag(int finger, float dy);
    void release(int finger);
    bool isHeld() const { return mFinger >= 0; }
    // A frame without a finger: back from above the top by a spring step.
    // Returns false when the offset is above the top, true when the screen
    // may go on (coasting, or its own rule for the far end).
    bool springBackFromTop(float top);
    // A frame of coasting after a flick.
    void coast(float dt);
    // A frame of a list of rows without a finger: back from past either end
    // by a spring step, else coasting.
    void settleRows(float dt);
    // Scrolls, within the ends and at once, just as far as it takes to show
    // a row lying from top to bottom (unscrolled) between viewTop and
    // viewBottom: a row keys chose comes into view.
    void reveal(float top, float bottom, float viewTop, float viewBottom);

    float mOffset = 0.0f;   // pixels moved up
    float mMax = 0.0f;      // offset of the far end
    int mFinger = -1;
    float mVelocity = 0.0f; // pixels per second after a flick
};

} // namespace Plonko
