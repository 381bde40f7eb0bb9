#include "Orvane/Graphics/GUI/Widget_Slider.h"

#include <algorithm>
#include <cmath>

#include "Orvane/Graphics/GUI/FingerInfo.h"
#include "Orvane/Graphics/SpriteBatch.h"
#include "Orvane/Math/VectorTools.h"

namespace Orvane {

Widget_Slider::Widget_Slider(int id, Vector2 centre, Vector2 size, std::shared_ptr<Texture> background,
                             std::shared_ptr<Texture> handle, Vector2 handleSize, float minValue, float maxValue,
                             float step)
    : Widget(id, WT_SLIDER, centre, size, WO_PORTRAIT_UP, 1),
      mBGTexture(std::move(background)),
      mHandleTexture(std::move(handle)),
      mBGRect(_uvRectOf(mBGTexture)),
      mHandleRect(_uvRectOf(mHandleTexture)),
      mHandleSize(handleSize),
      mTrackSize(size.X - handleSize.X, size.Y),
      mMinValue(minValue),
      mMaxValue(maxValue),
      mStep(step)
{
}

float Widget_Slider::_stepped(float value) const
{
    // Multiples of the step, not minimum plus multiples; toward zero.
    if (mStep == 0.0f) return value;
    return mStep * std::trunc(value / mStep);
}

float Widget_Slider::_fraction(float value) const
{
    const float range = mMaxValue - mMinValue;
    return range != 0.0f ? (value - mMinValue) / range : 0.0f;
}

float Widget_Slider::getValue() const
{
    return _stepped(mMinValue + (mMaxValue - mMinValue) * mHandlePosition);
}

void Widget_Slider::setValue(float value)
{
    mHandlePosition = _fraction(_stepped(value));
}

void Widget_Slider::_setValue()
{
    if (mFinger == nullptr) return;
    // Measured in the frame of the orientation; the free rotation is not part of it.
    const Vector2 d = VectorTools::rotateVector(mFinger->mPosition - mPosition,
                                                -_getOrientationAngle() * kDegreesToRadians);
    const float halfTrack = mTrackSize.X * 0.5f;
    // A track without length has one place for the handle: its middle.
    const float p = halfTrack > 0.0f ? std::clamp(d.X / halfTrack, -1.0f, 1.0f) : 0.0f;
    mHandlePosition = 0.5f + 0.5f * p;
    mChanged = true; // also when the handle did not move
}

bool Widget_Slider::keyMove(KeyMove move)
{
    if (move != KeyMove::Left && move != KeyMove::Right) return false;
    const float low = mMinValue, high = mMaxValue;
    if (!(high > low)) return true;
    const float way = move == KeyMove::Right ? 1.0f : -1.0f;
    const float tenth = (high - low) * 0.1f;
    const float nudge = mStep > 0.0f ? mStep * std::max(1.0f, std::round(tenth / mStep)) : tenth;
    const float before = getValue();
    // Half a step off zero past the mark: the value is cut to the step
    // toward zero, and a float a hair short of the mark would lose a step.
    const float mark = before + way * nudge;
    const float aim = mark + std::copysign(0.5f * mStep, mark);
    setValue(std::clamp(aim, low, high));
    if (getValue() != before) mChanged = true;
    return true;
}

void Widget_Slider::reset()
{
    mFinger = nullptr;
}

bool Widget_Slider::update(float /*dt*/, WidgetActionRet& ret)
{
    if (!mChanged) return false;
    mChanged = false;
    ret.mFloat1 = getValue();
    return true;
}

bool Widget_Slider::acceptNewFingerDown(int /*fingerId*/, FingerInfo* finger)
{
    if (!mEnabled || mFinger != nullptr) return false;
    mFinger = finger;
    _setValue();
    return true;
}

bool Widget_Slider::acceptNewFingerEntered(int /*fingerId*/, FingerInfo* /*finger*/)
{
    return false;
}

bool Widget_Slider::releaseFingerMoved(int /*fingerId*/, FingerInfo* /*finger*/)
{
    _setValue();
    return false;
}

bool Widget_Slider::releaseFingerStayed(int /*fingerId*/, FingerInfo* /*finger*/)
{
    _setValue();
    return false;
}

bool Widget_Slider::releaseFingerLeft(int /*fingerId*/, FingerInfo* /*finger*/)
{
    if (mFinger == nullptr) return true;
    _setValue(); // keeps dragging outside the widget
    return false;
}

void Widget_Slider::releaseFingerUp(int /*fingerId*/, FingerInfo* /*finger*/)
{
    mFinger = nullptr;
}

void Widget_Slider::notifyFingerLost(int /*fingerId*/, FingerInfo* /*finger*/)
{
    mFinger = nullptr;
}

void Widget_Slider::drawMe(SpriteBatch& batch, const Vector2& offset)
{
    const float angle = _getAngle();
    const auto layer = static_cast<unsigned char>(mLayer);
    const Color color = mEnabled ? Color::White : Color(96, 96, 96, 96);
    batch.drawQuad(layer, mBGTexture, mPosition + offset, angle, mSize, mBGRect, color);
    // The handle shows the stepped value, not the finger's place.
    const float x = (_fraction(getValue()) - 0.5f) * mTrackSize.X;
    const Vector2 r = VectorTools::rotateVector(Vector2(x, 0.0f), angle * kDegreesToRadians);
    // The negative height mirrors the handle's picture top to bottom.
    batch.drawQuad(layer, mHandleTexture, mPosition + offset + r, angle, Vector2(mHandleSize.X, -mHandleSize.Y),
                   mHandleRect, color);
    Widget::drawMe(batch, offset);
}

} // namespace Orvane
