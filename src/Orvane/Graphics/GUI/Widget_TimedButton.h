#pragma once

#include <memory>

#include "Orvane/Graphics/Color.h"
#include "Orvane/Graphics/GUI/Widget.h"
#include "Orvane/Graphics/Rect.h"
#include "Orvane/Graphics/Texture.h"

namespace Orvane {

// A button with a time budget. While it has time left it is active: a tap
// starts the countdown, another stops it. While running it reports every
// frame (flag set in the frame of a tap; first float the seconds left, second
// the fraction left, int 1 while running) and blinks; pies show the budget.
// At 0 it stops and becomes inactive. Enabled means active for this widget.
class Widget_TimedButton : public Widget {
public:
    // Inactive, not running, no time; maxTime in seconds.
    Widget_TimedButton(int id, Vector2 centre, Vector2 size, std::shared_ptr<Texture> active,
                       std::shared_ptr<Texture> inactive, float maxTime);

    // Capped at the maximum; above 0 makes it active, otherwise 0, inactive
    // and stopped.
    void setTimeRemaining(float seconds);
    // Time left / maximum time, 0..1; 0 for a budget of 0.
    float getTimeRemainingPercent() const;

    // Active = enabled; disabling also stops it. The base enabled flag stays.
    void setEnabled(bool enabled) override;
    void reset() override;
    bool update(float dt, WidgetActionRet& ret) override;
    // Flushes the batch and opens it again in layered mode.
    void drawMe(SpriteBatch& batch, const Vector2& offset) override;
    bool acceptNewFingerDown(int fingerId, FingerInfo* finger) override;

    bool isActive() const { return mActive; }
    // Counting down.
    bool isRunning() const { return mRunning; }
    void setRunning(bool running) { mRunning = running; }
    float getTimeRemaining() const { return mTimeRemaining; }
    float getMaxTime() const { return mMaxTime; }

private:
    std::shared_ptr<Texture> mActiveTexture;
    std::shared_ptr<Texture> mInactiveTexture;
    Rect mActiveRect;
    Rect mInactiveRect;
    bool mActive = false;
    bool mRunning = false;
    float mTimeRemaining = 0.0f; // seconds
    float mMaxTime;              // seconds of a full budget
    Color mElapsedColor = Color(0.0f, 0.0f, 0.0f, 0.6f);
    Color mRemainingColor = Color(0.5f, 0.45f, 0.15f, 0.5f);
    int mBlinkCounter = 0; // 0..15, frames
    bool mTapPending = false;
};

} // namespace Orvane
