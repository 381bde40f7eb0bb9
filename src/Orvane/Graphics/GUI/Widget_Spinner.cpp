#include "Orvane/Graphics/GUI/Widget_Spinner.h"

#include <cmath>

#include "Orvane/Graphics/CircleHelper.h"
#include "Orvane/Graphics/GUI/FingerInfo.h"
#include "Orvane/Graphics/SpriteBatch.h"
#include "Orvane/Math/VectorTools.h"

namespace Orvane {

Widget_Spinner::Widget_Spinner(int id, Vector2 pos, Vector2 size, std::shared_ptr<Texture> texture)
    : Widget(id, WT_SPINNER, pos, size, WO_PORTRAIT_UP, 1), mTexture(std::move(texture))
{
    if (mTexture) mUVRect = mTexture->getUVRect();
}

bool Widget_Spinner::_isInside(const FingerInfo* finger) const
{
    return (finger->mPosition - mPosition).length() <= mSize.X * 0.5f;
}

bool Widget_Spinner::_hold(FingerInfo* finger)
{
    if (mFinger != nullptr || !_isInside(finger)) return false;
    mFinger = finger;
    // A new touch has not turned the dial yet: without this the first frame
    // would report the last gesture's step as the velocity.
    mLastStep = 0.0f;
    return true;
}

void Widget_Spinner::_updateFinger()
{
    Vector2 a = mFinger->mPosition - mPosition;
    Vector2 b = mFinger->mLastPosition - mPosition;
    a.normalise();
    b.normalise();
    double step = std::acos(static_cast<double>(a.dot(b)));
    if (std::isnan(step)) step = 0.0; // a . b a hair above 1
    if (VectorTools::isCCW(a, b)) step = -step;
    mLastStep = static_cast<float>(step) * kRadiansToDegrees;
    mAngle += mLastStep;
}

void Widget_Spinner::reset()
{
    mFinger = nullptr;
}

bool Widget_Spinner::update(float dt, WidgetActionRet& ret)
{
    if (mFinger == nullptr) {
        // Coasting: the friction once per update, whatever dt is.
        mAngularVelocity *= mFriction;
        mAngle += mAngularVelocity * dt;
        if (!mKeyTurned) return false;
        mKeyTurned = false;
        ret.mFloat1 = mAngle;
        ret.mFloat2 = mAngularVelocity;
        return true;
    }
    // A frame without time measures no velocity: the last one stands.
    if (dt > 0.0f) mAngularVelocity = mLastStep / dt;
    ret.mFloat1 = mAngle;
    ret.mFloat2 = mAngularVelocity;
    return true;
}

bool Widget_Spinner::keyMove(KeyMove move)
{
    if (move != KeyMove::Left && move != KeyMove::Right) return false;
    if (mFinger != nullptr) return true; // a finger has it
    mAngularVelocity += move == KeyMove::Right ? mKeyTurn : -mKeyTurn;
    mKeyTurned = true;
    return true;
}

bool Widget_Spinner::acceptNewFingerDown(int /*fingerId*/, FingerInfo* finger)
{
    return _hold(finger);
}

bool Widget_Spinner::acceptNewFingerEntered(int /*fingerId*/, FingerInfo* finger)
{
    return _hold(finger);
}

bool Widget_Spinner::releaseFingerMoved(int /*fingerId*/, FingerInfo* finger)
{
    if (finger == mFinger) _updateFinger();
    return false;
}

bool Widget_Spinner::releaseFingerStayed(int /*fingerId*/, FingerInfo* finger)
{
    if (finger == mFinger) _updateFinger();
    return false;
}

void Widget_Spinner::releaseFingerUp(int /*fingerId*/, FingerInfo* finger)
{
    if (finger == mFinger) mFinger = nullptr;
}

bool Widget_Spinner::releaseFingerLeft(int /*fingerId*/, FingerInfo* finger)
{
    if (finger == mFinger) {
        _updateFinger();
        mFinger = nullptr;
    }
    return true;
}

void Widget_Spinner::notifyFingerLost(int /*fingerId*/, FingerInfo* finger)
{
    if (finger == mFinger) mFinger = nullptr;
}

void Widget_Spinner::drawMe(SpriteBatch& batch, const Vector2& offset)
{
    if (mTexture) {
        batch.drawQuad(static_cast<unsigned char>(mLayer), mTexture, mPosition + offset, _getAngle() + mAngle, mSize,
                       mUVRect, Color::White);
        // Drawn at once, so it lands behind the dial queued in the batch.
        if (mFinger != nullptr) {
            CircleHelper::drawFilledCircleSegment(mPosition + offset, 0.0f, mSize.X * 0.48f, 360.0f, true,
                                                  mHighlightColor);
        }
    }
    Widget::drawMe(batch, offset);
}

} // namespace Orvane
