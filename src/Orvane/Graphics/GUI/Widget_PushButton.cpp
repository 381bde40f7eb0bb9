/*
 * Turns finger touches on a button into press and release events, and draws its picture and text.
 * The finger handlers only set pending flags and the highlight; update() later hands out one event
 * per call, so events wait until it runs. A normal button remembers the finger that holds it and
 * reports when that finger lifts, while an enabled react-on-down button keeps no finger and
 * reports on touch-down and again on release. Drawing reads the same highlight and enabled state
 * and changes nothing.
 */
#include "Orvane/Graphics/GUI/Widget_PushButton.h"

#include "Orvane/Graphics/BitmapFont.h"
#include "Orvane/Graphics/SpriteBatch.h"

namespace Orvane {

// The rectangles are read from the members because the parameters have already been moved from;
// this relies on the textures being declared before the rectangles in the class.
Widget_PushButton::Widget_PushButton(int id, Vector2 centre, Vector2 size, std::shared_ptr<Texture> normal,
                                     std::shared_ptr<Texture> highlight, bool reactOnDown, std::string text,
                                     BitmapFont* font)
    : Widget(id, WT_PUSH_BUTTON, centre, size, WO_PORTRAIT_UP, 1),
      mNormalTexture(std::move(normal)),
      mHighlightTexture(std::move(highlight)),
      mNormalRect(_uvRectOf(mNormalTexture)),
      mHighlightRect(_uvRectOf(mHighlightTexture)),
      mReactOnDown(reactOnDown),
      mFont(font),
      mText(std::move(text))
{
    _resizeFont();
}

// The font stays null, so no text is measured or drawn, and without a highlight texture a press
// shows only as a tint.
Widget_PushButton::Widget_PushButton(int id, Vector2 centre, Vector2 size, std::shared_ptr<Texture> texture,
                                     bool reactOnDown)
    : Widget(id, WT_PUSH_BUTTON, centre, size, WO_PORTRAIT_UP, 1),
      mNormalTexture(std::move(texture)),
      mNormalRect(_uvRectOf(mNormalTexture)),
      mReactOnDown(reactOnDown)
{
}

void Widget_PushButton::setTexture(std::shared_ptr<Texture> texture)
{
    mNormalTexture = std::move(texture);
    if (mNormalTexture) mNormalRect = mNormalTexture->getUVRect();
}

void Widget_PushButton::_resizeFont()
{
    if (mFont == nullptr) return;
    const float width = mFont->measureString(mText, 1.0f).X;
    const float available = mSize.X - mTextPadding;
    // Starting again from 1 lets a shorter text grow back, but never past full size. With a width
    // of 200, padding of 20 and a text 240 wide, the scale becomes 180 / 240 = 0.75.
    mTextScale = 1.0f;
    // A button narrower than its padding has no room: the text is not drawn
    // rather than drawn mirrored at a negative scale.
    if (width > available) mTextScale = available > 0.0f ? available / width : 0.0f;
}

bool Widget_PushButton::takesKeyFocus() const
{
    return !mReactOnDown && (mNormalTexture || (mFont != nullptr && !mText.empty()));
}

void Widget_PushButton::reset()
{
    mFingerId = -1;
    // Events not yet handed out are dropped as well, so a touch from before the reset cannot
    // report after it.
    mPressPending = false;
    mReleasePending = false;
    mHighlighted = false;
}

bool Widget_PushButton::update(float /*dt*/, WidgetActionRet& ret)
{
    // A press and a release pending together go out in two frames, press first.
    if (mPressPending) {
        mPressPending = false;
        ret.mFlag = true;
        return true;
    }
    if (mReleasePending) {
        mReleasePending = false;
        ret.mFlag = false;
        return true;
    }
    return false;
}

bool Widget_PushButton::acceptNewFingerDown(int fingerId, FingerInfo* /*finger*/)
{
    mHighlighted = true;
    if (!mEnabled) {
        // Held, so it shows pressed, but it never reports.
        if (mFingerId != -1) return false;
        mFingerId = fingerId;
        return true;
    }
    if (mReactOnDown) {
        // Every finger that lands on it is a press.
        mPressPending = true;
        // With no finger remembered, the later lift or slide-off fails the id match and takes the
        // branch that reports a release.
        mFingerId = -1;
        return true;
    }
    if (mFingerId != -1) return false;
    mFingerId = fingerId;
    return true;
}

bool Widget_PushButton::acceptNewFingerEntered(int /*fingerId*/, FingerInfo* /*finger*/)
{
    return false;
}

bool Widget_PushButton::releaseFingerMoved(int /*fingerId*/, FingerInfo* /*finger*/)
{
    return false;
}

bool Widget_PushButton::releaseFingerStayed(int /*fingerId*/, FingerInfo* /*finger*/)
{
    return false;
}

void Widget_PushButton::releaseFingerUp(int fingerId, FingerInfo* /*finger*/)
{
    if (fingerId == mFingerId) {
        // The enabled state counts at the lift, not at the touch: a button disabled while held
        // reports no press.
        if (!mReactOnDown && mEnabled) mPressPending = true;
        mFingerId = -1;
    } else if (mReactOnDown && mEnabled) {
        mReleasePending = true;
        mFingerId = -1;
    }
    mHighlighted = false;
}

bool Widget_PushButton::releaseFingerLeft(int fingerId, FingerInfo* /*finger*/)
{
    if (fingerId == mFingerId) {
        mFingerId = -1; // the press is cancelled
    } else if (mReactOnDown && mEnabled) {
        mReleasePending = true;
    }
    mHighlighted = false;
    return true;
}

void Widget_PushButton::drawMe(SpriteBatch& batch, const Vector2& offset)
{
    if (!mNormalTexture) return;
    const float angle = _getAngle();
    const auto layer = static_cast<unsigned char>(mLayer);

    // Without a highlight texture the normal picture stays and only the colour changes.
    const bool showHighlight = mHighlightTexture && mHighlighted;
    const std::shared_ptr<Texture>& texture = showHighlight ? mHighlightTexture : mNormalTexture;
    const Rect& rect = showHighlight ? mHighlightRect : mNormalRect;
    Color color = Color::White;
    if (!mEnabled) {
        color = Color(127, 127, 127, 127);
    } else if (mHighlighted) {
        color = mHighlightColor;
    }
    // The offset counts twice for the quad, and not at all for the text.
    batch.drawQuad(layer, texture, mPosition + offset * 2.0f, angle, mSize, rect, color);

    if (mFont == nullptr) return;
    const Vector2 measured = mFont->measureString(mText, 1.0f);
    // Half the scaled size is taken off to centre the text: 240 by 40 at scale 0.75 starts 90 and
    // 15 units from the centre.
    const Vector2 position(mPosition.X - mTextScale * measured.X * 0.5f, mPosition.Y - mTextScale * measured.Y * 0.5f);
    Color textColor = mTextColor;
    if (!mEnabled) {
        textColor = Color(mTextColor.R / 2, mTextColor.G / 2, mTextColor.B / 2, mTextColor.A / 2);
    } else if (mHighlighted) {
        textColor = mHighlightColor;
    }
    batch.drawString(static_cast<unsigned char>(mLayer + 1), mFont, mText, position, angle, mTextScale, textColor,
                     SpriteBatch::JUSTIFY_LEFT);
}

} // namespace Orvane
