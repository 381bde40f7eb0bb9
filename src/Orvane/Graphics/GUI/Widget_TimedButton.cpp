#include "Orvane/Graphics/GUI/Widget_TimedButton.h"

#include <algorithm>

#include "Orvane/Graphics/CircleHelper.h"
#include "Orvane/Graphics/SpriteBatch.h"

namespace Orvane {

Widget_TimedButton::Widget_TimedButton(int id, Vector2 centre, Vector2 size, std::shared_ptr<Texture> active,
                                       std::shared_ptr<Texture> inactive, float maxTime)
    : Widget(id, WT_TIMED_BUTTON, centre, size, WO_PORTRAIT_UP, 1),
      mActiveTexture(std::move(active)),
      mInactiveTexture(std::move(inactive)),
      mActiveRect(_uvRectOf(mActiveTexture)),
      mInactiveRect(_uvRectOf(mInactiveTexture)),
      mMaxTime(maxTime)
{
}

void Widget_TimedButton::setTimeRemaining(float seconds)
{
    const float t = std::min(seconds, mMaxTime);
    if (t > 0.0f) {
        mTimeRemaining = t;
        mActive = true;
    } else {
        // NaN lands here too.
        mTimeRemaining = 0.0f;
        mActive = false;
        mRunning = false;
    }
}

float Widget_TimedButton::getTimeRemainingPercent() const
{
    // A budget of 0 (the layout default) has no fraction: read it as empty.
    if (!(mMaxTime > 0.0f)) return 0.0f;
    return mTimeRemaining / mMaxTime;
}

void Widget_TimedButton::setEnabled(bool enabled)
{
    mActive = enabled;
    if (!enabled) mRunning = false;
}

void Widget_TimedButton::reset()
{
    mTapPending = false;
}

bool Widget_TimedButton::acceptNewFingerDown(int /*fingerId*/, FingerInfo* /*finger*/)
{
    if (!mActive) return false;
    if (mRunning) {
        mRunning = false;
        mTapPending = true;
        return true;
    }
    // Nothing to start without time: taken, but nothing happens.
    if (mTimeRemaining <= 0.0f) return true;
    mRunning = true;
    mTapPending = true;
    return true;
}

bool Widget_TimedButton::update(float dt, WidgetActionRet& ret)
{
    if (!mRunning && !mTapPending) return false;
    ret.mFlag = mTapPending;
    mTapPending = false;
    // Also in the one frame that reports a tap which stopped the countdown.
    mTimeRemaining -= dt;
    if (mTimeRemaining <= 0.0f) {
        mTimeRemaining = 0.0f;
        mRunning = false;
        mActive = false;
    }
    ++mBlinkCounter;
    if (mBlinkCounter > 15) mBlinkCounter = 0;
    ret.mInt = mRunning ? 1 : 0;
    ret.mFloat1 = mTimeRemaining;
    ret.mFloat2 = getTimeRemainingPercent();
    return true;
}

void Widget_TimedButton::drawMe(SpriteBatch& batch, const Vector2& offset)
{
    const Vector2 c = mPosition + offset;
    const float w = mSize.X;
    const float angle = _getAngle();
    const float fraction = getTimeRemainingPercent();

    const std::shared_ptr<Texture>& texture = mActive ? mActiveTexture : mInactiveTexture;
    if (texture) {
        // The part left, drawn at once and so behind everything still queued.
        if (mActive) CircleHelper::drawFilledCircleSegment(c, angle, 4.0f + w * 0.5f, fraction * 360.0f, false, mRemainingColor);
        batch.drawQuad(static_cast<unsigned char>(mLayer), texture, c, angle, mSize,
                       mActive ? mActiveRect : mInactiveRect, Color::White);
        // The button goes on the screen before the pies over it.
        batch.flush();
        batch.start(SpriteBatch::BM_LAYERED);
    }
    if (mActive) {
        // Flashes 3 frames out of 16 while running.
        if (mRunning && mBlinkCounter <= 2) {
            CircleHelper::drawFilledCircleSegment(c, angle, w * 0.5f, 360.0f, true, Color(0.4f, 0.4f, 0.0f, 0.4f));
        }
        CircleHelper::drawFilledCircleSegment(c, angle + 180.0f, w * 0.5f, (1.0f - fraction) * 360.0f, true,
                                              mElapsedColor);
    }
}

} // namespace Orvane
