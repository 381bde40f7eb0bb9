/*
 * Turns up to two fingers, or a held key, into a side and a pinch amount that update reports. The
 * accept calls fill the main slot first and then the second, and the lift, leave and lost calls
 * empty them through _releaseFinger. The slots point at finger records owned elsewhere, and update
 * reads positions straight from them, so a record must be released here before it goes away. A
 * finger always takes precedence over a held key.
 */
#include "Orvane/Graphics/GUI/Widget_ClassicControls.h"

#include "Orvane/Graphics/GUI/FingerInfo.h"

namespace Orvane {

Widget_ClassicControls::Widget_ClassicControls(int id, Vector2 centre, Vector2 size)
    : Widget(id, WT_CLASSIC_CONTROLS, centre, size, WO_PORTRAIT_UP, 1)
{
    mCustomizable = false;
}

Vector2 Widget_ClassicControls::getMainFingerPos() const
{
    // The zero vector looks the same as a finger at the origin; getHoldPosition tells the two
    // apart by its result.
    return mMainFinger != nullptr ? mMainFinger->mPosition : Vector2::Zero;
}

// Leaves position untouched when it returns false.
bool Widget_ClassicControls::getHoldPosition(Vector2& position) const
{
    if (mMainFinger != nullptr) {
        position = mMainFinger->mPosition;
        return true;
    }
    // The exact comparison works because setHeldSide stores nothing but -1, 0 or 1.
    if (mHeldSide == 0.0f) return false;
    const bool landscape = mOrientation == WO_LANDSCAPE_DOWN || mOrientation == WO_LANDSCAPE_UP;
    const bool flipped = mOrientation == WO_PORTRAIT_DOWN || mOrientation == WO_LANDSCAPE_DOWN;
    // The box is the size with width and height swapped in landscape.
    const float length = landscape ? mAABB.Max.Y - mAABB.Min.Y : mAABB.Max.X - mAABB.Min.X;
    // The sign is turned for the flipped orientations just as update turns it, so a finger at this
    // point would report the same side. With length 400 and side +1, unflipped, the point lies 150
    // from the centre and 50 from the end.
    const float along = (flipped ? -mHeldSide : mHeldSide) * length * 0.375f;
    position = mPosition + (landscape ? Vector2(0.0f, along) : Vector2(along, 0.0f));
    return true;
}

void Widget_ClassicControls::reset()
{
    mMainFinger = nullptr;
    mSecondFinger = nullptr;
    // The held key is forgotten too, so a key still down counts again only after another
    // setHeldSide.
    mHeldSide = 0.0f;
}

bool Widget_ClassicControls::update(float /*dt*/, WidgetActionRet& ret)
{
    if (mMainFinger == nullptr) {
        ret.mFloat1 = mHeldSide; // 0 without a key: both floats stay 0
        // Reporting even at rest lets the handler hear that the side has gone back to 0.
        return true;
    }

    const bool landscape = mOrientation == WO_LANDSCAPE_DOWN || mOrientation == WO_LANDSCAPE_UP;
    const float d = landscape ? mMainFinger->mPosition.Y - mPosition.Y : mMainFinger->mPosition.X - mPosition.X;
    // Exactly on the centre line counts as the negative side.
    float side = d > 0.0f ? 1.0f : -1.0f;
    // These two orientations are half a turn from their counterparts, so the positive side lies
    // the other way along the same axis.
    if (mOrientation == WO_PORTRAIT_DOWN || mOrientation == WO_LANDSCAPE_DOWN) side = -side;
    ret.mFloat1 = side;

    if (mSecondFinger != nullptr) {
        // Fingers 100 apart before and 130 now give 30; closing from 100 to 90 gives -10.
        const float now = (mMainFinger->mPosition - mSecondFinger->mPosition).length();
        const float before = (mMainFinger->mLastPosition - mSecondFinger->mLastPosition).length();
        ret.mFloat2 = now - before; // a spreading pinch is positive in the frame of its motion
    }
    return true;
}

bool Widget_ClassicControls::_acceptFinger(int /*fingerId*/, FingerInfo* finger)
{
    // The second slot is filled only while the main one is taken, which lets update test the main
    // finger alone before it reads either. A third finger is refused.
    if (mMainFinger == nullptr) {
        mMainFinger = finger;
        return true;
    }
    if (mSecondFinger == nullptr) {
        mSecondFinger = finger;
        return true;
    }
    return false;
}

void Widget_ClassicControls::_releaseFinger(int /*fingerId*/, FingerInfo* finger)
{
    if (finger == mMainFinger) {
        // The remaining finger takes over the drive, so the reported side can change at once if it
        // rests on the other half. Without a second finger this empties the main slot.
        mMainFinger = mSecondFinger;
        mSecondFinger = nullptr;
    } else if (finger == mSecondFinger) {
        mSecondFinger = nullptr;
    }
}

bool Widget_ClassicControls::acceptNewFingerDown(int fingerId, FingerInfo* finger)
{
    return _acceptFinger(fingerId, finger);
}

bool Widget_ClassicControls::acceptNewFingerEntered(int fingerId, FingerInfo* finger)
{
    return _acceptFinger(fingerId, finger);
}

bool Widget_ClassicControls::releaseFingerMoved(int /*fingerId*/, FingerInfo* /*finger*/)
{
    // False keeps the finger: moving within the area changes only what update reads from the
    // record.
    return false;
}

bool Widget_ClassicControls::releaseFingerStayed(int /*fingerId*/, FingerInfo* /*finger*/)
{
    return false;
}

void Widget_ClassicControls::releaseFingerUp(int fingerId, FingerInfo* finger)
{
    _releaseFinger(fingerId, finger);
}

bool Widget_ClassicControls::releaseFingerLeft(int fingerId, FingerInfo* finger)
{
    _releaseFinger(fingerId, finger);
    return true;
}

void Widget_ClassicControls::notifyFingerLost(int fingerId, FingerInfo* finger)
{
    // A lost finger must leave its slot as a lifted one does, or update would go on reading its
    // record.
    _releaseFinger(fingerId, finger);
}

} // namespace Orvane
