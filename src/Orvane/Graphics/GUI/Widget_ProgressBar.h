#pragma once

#include <memory>

#include "Orvane/Graphics/GUI/Widget.h"
#include "Orvane/Graphics/Rect.h"
#include "Orvane/Graphics/Texture.h"

namespace Orvane {

// A background with a fill that grows from the left with a value 0..1. It
// takes no fingers; code sets the value with updateValue, and the next
// update reports it once (first float). Paddings are fractions of the
// width (left, right) and height (top, bottom) kept free around the fill.
class Widget_ProgressBar : public Widget {
public:
    // How the fill texture covers the filled part.
    enum FillMode : int {
        FM_STRETCH = 0, // the whole texture squeezed into the filled width
        FM_UNCOVER = 1, // cut off at the fill's end, as if uncovered
        FM_REPEAT = 2,  // tiles once per repeat step of value (wrap mode permitting)
    };

    // Starts at value 0, with that value waiting to be reported.
    Widget_ProgressBar(int id, Vector2 centre, Vector2 size, std::shared_ptr<Texture> background,
                       std::shared_ptr<Texture> fill, float paddingLeft, float paddingRight, float paddingTop,
                       float paddingBottom, FillMode fillMode);

    // Clamped to 0..1; several calls in one frame give one report of the last.
    void updateValue(float value);

    bool update(float dt, WidgetActionRet& ret) override;
    void drawMe(SpriteBatch& batch, const Vector2& offset) override;

    float getValue() const { return mValue; }
    FillMode getFillMode() const { return mFillMode; }
    float getRepeatStep() const { return mRepeatStep; }
    void setRepeatStep(float step) { mRepeatStep = step; }
    // (width x (left - right), height x (top - bottom)) at construction.
    const Vector2& getPaddingOffset() const { return mPaddingOffset; }
    // The fill area's share of the width and height.
    const Vector2& getFillFraction() const { return mFillFraction; }
    const Vector2& getFillOffset() const { return mFillOffset; }
    // The fill texture's rectangle as the fill mode cuts it at this value.
    Rect getFillRect() const;
    const std::shared_ptr<Texture>& getBGTexture() const { return mBGTexture; }
    const std::shared_ptr<Texture>& getFillTexture() const { return mFillTexture; }

private:
    std::shared_ptr<Texture> mBGTexture;
    std::shared_ptr<Texture> mFillTexture;
    Rect mBGRect;
    Rect mFillRect;
    Vector2 mPaddingOffset;
    Vector2 mFillOffset; // moves the fill's centre left by half the unfilled width
    Vector2 mFillFraction;
    float mValue = 0.0f;
    float mRepeatStep = 0.1f;
    FillMode mFillMode;
    bool mChanged = false;
};

} // namespace Orvane
