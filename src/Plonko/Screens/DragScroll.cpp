/*
 * Turns one finger's drags into a scroll offset and keeps the list moving after release. drag
 * leaves a velocity behind, which settleRows spends by coasting once no finger holds the list,
 * unless an end has to be sprung back to first.
 */
#include "Plonko/Screens/DragScroll.h"

#include <algorithm>

namespace Plonko {

void DragScroll::press(int finger)
{
    if (mFinger < 0) mFinger = finger;
}

void DragScroll::drag(int finger, float dy)
{
    if (finger != mFinger) return;
    // Past either end a drag of 10 moves the list 5, and the flick speed is halved with it.
    if (mOffset < 0.0f || mOffset > mMax) dy *= 0.5f;
    mOffset -= dy;
    mVelocity = -kFlickFactor * dy;
}

void DragScroll::release(int finger)
{
    if (finger == mFinger) mFinger = -1;
}

void DragScroll::reveal(float top, float bottom, float viewTop, float viewBottom)
{
    if (top - mOffset < viewTop) {
        mOffset = top - viewTop;
    } else if (bottom - mOffset > viewBottom) {
        mOffset = bottom - viewBottom;
    }
    // A negative mMax counts as 0, since std::clamp needs ordered bounds.
    mOffset = std::clamp(mOffset, 0.0f, std::max(0.0f, mMax));
    mVelocity = 0.0f;
}

bool DragScroll::springBackFromTop(float top)
{
    if (mOffset >= top) return true;
    mVelocity = 0.0f;
    mOffset += (0.0f - mOffset) * kSpringBack;
    return false;
}

void DragScroll::coast(float dt)
{
    mOffset += mVelocity * dt;
    mVelocity *= kFlickDecay;
}

void DragScroll::settleRows(float dt)
{
    if (isHeld() || !springBackFromTop(0.0f)) return;
    if (mOffset > mMax) {
        mOffset += (mMax - mOffset) * kSpringBack;
        mVelocity = 0.0f;
    } else {
        coast(dt);
    }
}

} // namespace Plonko
