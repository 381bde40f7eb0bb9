#pragma once

#include <memory>

#include "Orvane/Graphics/Color.h"
#include "Orvane/Graphics/GUI/Widget.h"
#include "Orvane/Graphics/Rect.h"
#include "Orvane/Graphics/Texture.h"

namespace Orvane {

// A dial turned by one finger that goes down inside its circle (diameter =
// the widget's width). While held it follows the finger's angle about its
// centre and reports every frame: first float the accumulated angle, second
// the angular velocity (degrees, degrees per second). Let go, it coasts with
// friction and reports nothing.
class Widget_Spinner : public Widget {
public:
    Widget_Spinner(int id, Vector2 pos, Vector2 size, std::shared_ptr<Texture> texture);

    // Drops the finger; the angle and velocity stay.
    void reset() override;
    bool update(float dt, WidgetActionRet& ret) override;
    void drawMe(SpriteBatch& batch, const Vector2& offset) override;
    bool acceptNewFingerDown(int fingerId, FingerInfo* finger) override;
    bool acceptNewFingerEntered(int fingerId, FingerInfo* finger) override;
    bool releaseFingerMoved(int fingerId, FingerInfo* finger) override;
    bool releaseFingerStayed(int fingerId, FingerInfo* finger) override;
    void releaseFingerUp(int fingerId, FingerInfo* finger) override;
    bool releaseFingerLeft(int fingerId, FingerInfo* finger) override;
    void notifyFingerLost(int fingerId, FingerInfo* finger) override;
    // A dial takes the keyboard's focus once it has a key turn: Left and
    // Right spin it that way by the turn, as a flick of the finger would (it
    // coasts on), reported at the next update as a finger's turn is; Up and
    // Down pass the focus on.
    bool keyMove(KeyMove move) override;
    bool keyPress() override { return true; } // nothing to press: the arrows turn it
    // Degrees per second an arrow adds to its spin; 0: the keys leave it alone.
    void setKeyTurn(float degreesPerSecond) { mKeyTurn = degreesPerSecond; }

    // Degrees, never wrapped.
    float getAngle() const { return mAngle; }
    void setAngle(float degrees) { mAngle = degrees; }
    // Degrees per second.
    float getAngularVelocity() const { return mAngularVelocity; }
    void setAngularVelocity(float degreesPerSecond) { mAngularVelocity = degreesPerSecond; }
    // Velocity factor per update without a finger.
    float getFriction() const { return mFriction; }
    void setFriction(float friction) { mFriction = friction; }
    // The finger's last angular step, degrees.
    float getLastStep() const { return mLastStep; }
    bool isHeld() const { return mFinger != nullptr; }
    const Color& getHighlightColor() const { return mHighlightColor; }
    void setHighlightColor(const Color& color) { mHighlightColor = color; }

protected:
    bool takesKeyFocus() const override { return mKeyTurn > 0.0f; }

private:
    bool _isInside(const FingerInfo* finger) const;
    bool _hold(FingerInfo* finger);
    // Turns the dial by the finger's angular step about the centre.
    void _updateFinger();

    Color mHighlightColor = Color(0.5f, 0.45f, 0.15f, 0.5f); // the disc shown while held
    std::shared_ptr<Texture> mTexture;
    Rect mUVRect;
    float mAngularVelocity = 0.0f; // degrees per second
    float mFriction = 0.95f;
    float mAngle = 0.0f;    // degrees
    float mLastStep = 0.0f; // degrees
    FingerInfo* mFinger = nullptr; // not owned
    float mKeyTurn = 0.0f;
    bool mKeyTurned = false; // an arrow's spin waits to be reported
};

} // namespace Orvane
