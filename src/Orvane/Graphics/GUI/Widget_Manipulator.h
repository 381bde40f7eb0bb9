#pragma once

#include <cstdint>
#include <memory>

#include "Orvane/Graphics/GUI/KeyMove.h"
#include "Orvane/Graphics/GUI/Widget.h"
#include "Orvane/Graphics/Rect.h"
#include "Orvane/Graphics/Texture.h"

namespace Orvane {

// A draggable handle that does not move itself: a finger that lands on it
// grabs it, and each press and drag step is reported once at the next
// update with the centre the handle would have if it followed the finger
// (first float x, second y). Its event handler decides where it goes. A
// press-only handle reports its centre on the press and lets the finger go
// at its first move. Built by code only.
class Widget_Manipulator : public Widget {
public:
    Widget_Manipulator(int id, Vector2 pos, Vector2 size, std::shared_ptr<Texture> texture, bool pressOnly);

    bool update(float dt, WidgetActionRet& ret) override;
    // White, or black while dragged, at the brightness; not moved by the
    // draw offset. Draws nothing without a texture.
    void drawMe(SpriteBatch& batch, const Vector2& offset) override;
    bool acceptNewFingerDown(int fingerId, FingerInfo* finger) override;
    bool acceptNewFingerEntered(int fingerId, FingerInfo* finger) override;
    bool releaseFingerMoved(int fingerId, FingerInfo* finger) override;
    bool releaseFingerStayed(int fingerId, FingerInfo* finger) override;
    void releaseFingerUp(int fingerId, FingerInfo* finger) override;
    bool releaseFingerLeft(int fingerId, FingerInfo* finger) override;
    void notifyFingerLost(int fingerId, FingerInfo* finger) override;

    // A draggable handle takes the keyboard's focus once it has a key step:
    // Left and Right report it moved by the step, as a drag would; Up and
    // Down pass the focus on.
    bool keyMove(KeyMove move) override;
    bool keyPress() override { return true; } // nothing to press: the arrows move it
    void setKeyStep(float step) { mKeyStep = step; }

    bool isHeld() const { return mHeld; }
    bool isPressOnly() const { return mPressOnly; }
    // Added to the drawing angle, radians.
    float getExtraRotation() const { return mExtraRotation; }
    void setExtraRotation(float radians) { mExtraRotation = radians; }
    std::uint8_t getBrightness() const { return mBrightness; }
    void setBrightness(std::uint8_t brightness) { mBrightness = brightness; }
    const Vector2& getGrabOffset() const { return mGrabOffset; }

protected:
    bool takesKeyFocus() const override { return !mPressOnly && mKeyStep > 0.0f; }

private:
    // A drag step: the finger's place less the grab offset, when draggable.
    bool _drag(const FingerInfo* finger);

    std::shared_ptr<Texture> mTexture;
    Rect mUVRect;
    float mExtraRotation = 0.0f; // radians
    bool mReportPending = false;
    Vector2 mReportedPosition; // where the handle's centre should go
    Vector2 mGrabOffset;       // finger - centre at the grab
    bool mHeld = false;
    std::uint8_t mBrightness = 255;
    bool mPressOnly;
    float mKeyStep = 0.0f; // how far an arrow moves it; 0: the keys leave it alone
};

} // namespace Orvane
