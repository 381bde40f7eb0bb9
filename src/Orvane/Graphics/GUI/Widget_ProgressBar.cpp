/*
 * Keeps a clamped value and derives from it where the fill lies, how wide it is and which part of
 * its texture it shows. updateValue works out the offset at once and marks the value for the next
 * update to report; the width and the texture rectangle are worked out again at each draw.
 */
#include "Orvane/Graphics/GUI/Widget_ProgressBar.h"

#include "Orvane/Graphics/SpriteBatch.h"

namespace Orvane {

// The texture rectangles are read from the members, as the parameters are already moved from. This
// relies on the class declaring the textures before the rectangles.
Widget_ProgressBar::Widget_ProgressBar(int id, Vector2 centre, Vector2 size, std::shared_ptr<Texture> background,
                                       std::shared_ptr<Texture> fill, float paddingLeft, float paddingRight,
                                       float paddingTop, float paddingBottom, FillMode fillMode)
    : Widget(id, WT_PROGRESS_BAR, centre, size, WO_PORTRAIT_UP, 1),
      mBGTexture(std::move(background)),
      mFillTexture(std::move(fill)),
      mBGRect(_uvRectOf(mBGTexture)),
      mFillRect(_uvRectOf(mFillTexture)),
      // The whole width and height times the difference, not half of it.
      mPaddingOffset(size.X * (paddingLeft - paddingRight), size.Y * (paddingTop - paddingBottom)),
      mFillFraction(1.0f - (paddingLeft + paddingRight), 1.0f - (paddingTop + paddingBottom)),
      mFillMode(fillMode)
{
    updateValue(0.0f);
}

void Widget_ProgressBar::updateValue(float value)
{
    if (value < 0.0f) value = 0.0f;
    if (value > 1.0f) value = 1.0f;
    mValue = value;
    // Set even when the value is the same as before, so each call leads to a report.
    mChanged = true;
    const float fillWidth = mSize.X * mFillFraction.X;
    // A fill area 180 wide at value 0.25 gives -0.5 * (180 - 45) = -67.5. The quad, 45 wide around
    // that point, begins at -90, the same left end as at any other value.
    mFillOffset = Vector2(-0.5f * (fillWidth - mValue * fillWidth), 0.0f);
}

bool Widget_ProgressBar::update(float /*dt*/, WidgetActionRet& ret)
{
    if (!mChanged) return false;
    mChanged = false;
    ret.mFloat1 = mValue;
    return true;
}

Rect Widget_ProgressBar::getFillRect() const
{
    Rect rect = mFillRect;
    if (mFillMode == FM_UNCOVER) {
        // A quarter of the texture on a quarter of the width keeps the picture's scale constant as
        // the bar grows.
        rect.Size.X *= mValue;
    } else if (mFillMode == FM_REPEAT) {
        // Value 0.25 with step 0.1 spans 2.5 texture widths. The step is a divisor and must not be
        // zero.
        rect.Size.X *= mValue / mRepeatStep;
    }
    return rect;
}

void Widget_ProgressBar::drawMe(SpriteBatch& batch, const Vector2& offset)
{
    const float angle = _getAngle();
    const auto layer = static_cast<unsigned char>(mLayer);
    // Both quads mirrored top to bottom; a disabled bar looks the same. The
    // offsets run along the screen's x axis whatever the orientation.
    batch.drawQuad(layer, mBGTexture, mPosition + offset, angle, Vector2(mSize.X, -mSize.Y), mBGRect, Color::White);
    batch.drawQuad(layer, mFillTexture, mPosition + offset + mFillOffset + mPaddingOffset, angle,
                   Vector2(mSize.X * mValue * mFillFraction.X, -(mSize.Y * mFillFraction.Y)), getFillRect(),
                   Color::White);
    Widget::drawMe(batch, offset);
}

} // namespace Orvane
