#include "Orvane/Graphics/GUI/Widget_Manipulator.h"

#include "Orvane/Graphics/GUI/FingerInfo.h"
#include "Orvane/Graphics/SpriteBatch.h"
#include "Orvane/Math/VectorTools.h"

namespace Orvane {

Widget_Manipulator::Widget_Manipulator(int id, Vector2 pos, Vector2 size, std::shared_ptr<Texture> texture,
                                       bool pressOnly)
    : Widget(id, WT_MANIPULATOR, pos, size, WO_PORTRAIT_UP, 1), mTexture(std::move(texture)), mPressOnly(pressOnly)
{
    if (mTexture) mUVRect = mTexture->getUVRect();
}

bool Widget_Manipulator::update(float /*dt*/, WidgetActionRet& ret)
{
    // One report per press or drag step; of several moves the last wins.
    if (!mReportPending) return false;
    mReportPending = false;
    ret.mFloat1 = mReportedPosition.X;
    ret.mFloat2 = mReportedPosition.Y;
    return true;
}

bool Widget_Manipulator::acceptNewFingerDown(int /*fingerId*/, FingerInfo* finger)
{
    mReportPending = true;
    mReportedPosition = mPosition;
    mHeld = !mPressOnly;
    mGrabOffset = finger->mPosition - mPosition;
    return true;
}

bool Widget_Manipulator::acceptNewFingerEntered(int /*fingerId*/, FingerInfo* /*finger*/)
{
    return false;
}

bool Widget_Manipulator::_drag(const FingerInfo* finger)
{
    if (mPressOnly) return true; // lets go at the first move
    mReportPending = true;
    mReportedPosition = finger->mPosition - mGrabOffset;
    return false; // keeps the finger, also outside its hit box
}

bool Widget_Manipulator::releaseFingerMoved(int /*fingerId*/, FingerInfo* finger)
{
    return _drag(finger);
}

bool Widget_Manipulator::releaseFingerLeft(int /*fingerId*/, FingerInfo* finger)
{
    return _drag(finger);
}

bool Widget_Manipulator::keyMove(KeyMove move)
{
    if (move != KeyMove::Left && move != KeyMove::Right) return false;
    if (mHeld) return true; // a finger has it
    // Presses before the next update add up, as a drag's steps do.
    const Vector2 from = mReportPending ? mReportedPosition : mPosition;
    mReportedPosition = from + Vector2(move == KeyMove::Right ? mKeyStep : -mKeyStep, 0.0f);
    mReportPending = true;
    return true;
}

bool Widget_Manipulator::releaseFingerStayed(int /*fingerId*/, FingerInfo* /*finger*/)
{
    return false;
}

void Widget_Manipulator::releaseFingerUp(int /*fingerId*/, FingerInfo* /*finger*/)
{
    mHeld = false;
    mGrabOffset = Vector2::Zero;
}

void Widget_Manipulator::notifyFingerLost(int /*fingerId*/, FingerInfo* /*finger*/)
{
    mHeld = false;
    mGrabOffset = Vector2::Zero;
}

void Widget_Manipulator::drawMe(SpriteBatch& batch, const Vector2& offset)
{
    const std::uint8_t b = mBrightness;
    const Color color = mHeld ? Color(0, 0, 0, b) : Color(b, b, b, b);
    batch.drawQuad(static_cast<unsigned char>(mLayer), mTexture, mPosition, _getAngle() + mExtraRotation * kRadiansToDegrees,
                   mSize, mUVRect, color);
    Widget::drawMe(batch, offset);
}

} // namespace Orvane
