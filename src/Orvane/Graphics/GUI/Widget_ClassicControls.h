#pragma once

#include "Orvane/Graphics/GUI/Widget.h"

namespace Orvane {

// The invisible touch area of the classic driving controls. It holds up to
// two fingers and reports every frame: first float the side of its centre
// the main finger is on, along the axis of its orientation (-1 or +1; 0
// without a finger); second float how much the distance between the two
// fingers changed since their last motion (0 without two fingers). Never
// dragged in customize mode. A key held for one side drives as a finger held
// there does, while no finger is on the area.
class Widget_ClassicControls : public Widget {
public:
    Widget_ClassicControls(int id, Vector2 centre, Vector2 size);

    // The main finger's position, or (0, 0) without one.
    Vector2 getMainFingerPos() const;
    // The side a key holds, as the first float reports it (-1, +1; 0 for none).
    void setHeldSide(float side) { mHeldSide = side > 0.0f ? 1.0f : side < 0.0f ? -1.0f : 0.0f; }
    float getHeldSide() const { return mHeldSide; }
    // Where the drive is held: the main finger, else for a held key the
    // point a quarter of the area's length in from its end on that side;
    // false with neither.
    bool getHoldPosition(Vector2& position) const;

    // Forgets both fingers.
    void reset() override;
    bool update(float dt, WidgetActionRet& ret) override;
    // Fingers that land on it and fingers that slide onto it are taken alike
    // while it has a hand free; they stay held until lifted, lost or gone
    // out of the area.
    bool acceptNewFingerDown(int fingerId, FingerInfo* finger) override;
    bool acceptNewFingerEntered(int fingerId, FingerInfo* finger) override;
    bool releaseFingerMoved(int fingerId, FingerInfo* finger) override;
    bool releaseFingerStayed(int fingerId, FingerInfo* finger) override;
    void releaseFingerUp(int fingerId, FingerInfo* finger) override;
    bool releaseFingerLeft(int fingerId, FingerInfo* finger) override;
    void notifyFingerLost(int fingerId, FingerInfo* finger) override;

    const FingerInfo* getMainFinger() const { return mMainFinger; }
    const FingerInfo* getSecondFinger() const { return mSecondFinger; }

protected:
    bool _acceptFinger(int fingerId, FingerInfo* finger);
    // By record, not by id: the second finger moves up when the main one goes.
    void _releaseFinger(int fingerId, FingerInfo* finger);

private:
    FingerInfo* mMainFinger = nullptr;   // not owned
    FingerInfo* mSecondFinger = nullptr; // not owned
    float mHeldSide = 0.0f;
};

} // namespace Orvane
