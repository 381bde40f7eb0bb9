#pragma once

#include <memory>

#include "Orvane/Graphics/GUI/Widget.h"
#include "Orvane/Graphics/Rect.h"
#include "Orvane/Graphics/Texture.h"

namespace Orvane {

// A horizontal track with a handle that one finger drags between a minimum
// and a maximum; the value is a whole multiple of the step. A held slider
// reports every frame until the finger lifts: first float = getValue().
// The finger keeps dragging when it leaves the widget.
class Widget_Slider : public Widget {
public:
    // The handle's centre moves over (width - handle width), centred on the
    // widget; the handle starts at the left end.
    Widget_Slider(int id, Vector2 centre, Vector2 size, std::shared_ptr<Texture> background,
                  std::shared_ptr<Texture> handle, Vector2 handleSize, float minValue, float maxValue, float step);

    // minimum + range x handle position, truncated toward zero to a whole
    // multiple of the step. A step of 0 leaves the value unstepped.
    float getValue() const;
    // Places the handle at the stepped value, unclamped; reports nothing.
    // With a minimum equal to the maximum the handle goes to the left end.
    void setValue(float value);

    // Forgets the finger.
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
    // Left and Right move the handle a tenth of the range, in whole steps,
    // kept within it, and it reports as for a drag; Up and Down pass on.
    bool keyMove(KeyMove move) override;
    // Return leaves it as it is (a tap would set it to its middle).
    bool keyPress() override { return true; }

    // 0 at the left end of the track, 1 at the right; continuous.
    float getHandlePosition() const { return mHandlePosition; }
    float getMinValue() const { return mMinValue; }
    float getMaxValue() const { return mMaxValue; }
    float getStep() const { return mStep; }
    const Vector2& getHandleSize() const { return mHandleSize; }
    const Vector2& getTrackSize() const { return mTrackSize; }
    bool isHeld() const { return mFinger != nullptr; }

protected:
    bool takesKeyFocus() const override { return true; }

private:
    // Places the handle under the held finger.
    void _setValue();
    float _stepped(float value) const;
    // value's share of the range; 0 when the range is empty.
    float _fraction(float value) const;

    FingerInfo* mFinger = nullptr; // not owned
    std::shared_ptr<Texture> mBGTexture;
    std::shared_ptr<Texture> mHandleTexture;
    Rect mBGRect;
    Rect mHandleRect;
    Vector2 mHandleSize;
    Vector2 mTrackSize; // (width - handle width, height), fixed at construction
    float mMinValue;
    float mMaxValue;
    float mStep;
    float mHandlePosition = 0.0f;
    bool mChanged = false; // a finger placed the handle since the last report
};

} // namespace Orvane
