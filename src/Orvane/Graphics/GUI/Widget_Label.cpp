/*
 * Lays out the text when a line is added or the box is moved or resized, so that drawing can reuse
 * the result. Each line keeps its size measured at scale 1; _setTextScale turns those sizes and
 * the box into one shared scale, and _setTextTopLeft turns the scaled heights into the top of the
 * first line. The scale has to come first, since the placement reads it. Drawing then walks down
 * the lines from that point and works out each line's x as it goes.
 */
#include "Orvane/Graphics/GUI/Widget_Label.h"

#include <algorithm>
#include <cmath>

#include "Orvane/Graphics/BitmapFont.h"
#include "Orvane/Graphics/SpriteBatch.h"

namespace Orvane {

// The text goes in from the body because measuring, fitting and placing need the font, padding and
// alignment already stored.
Widget_Label::Widget_Label(int id, const Vector2& pos, const Vector2& size, std::shared_ptr<Texture> background,
                           const std::string& text, BitmapFont* font, float textPadding, VAlign vAlign,
                           HAlign hAlign)
    : Widget(id, WT_LABEL, pos, size, WO_PORTRAIT_UP, 1),
      mBGTexture(std::move(background)),
      mFont(font),
      mTextPadding(textPadding),
      mVAlign(vAlign),
      mHAlign(hAlign)
{
    if (mBGTexture) mBGRect = mBGTexture->getUVRect();
    if (!text.empty()) addTextLine(text);
}

Widget_Label::Widget_Label(int id, const Vector2& pos, const Vector2& size, std::shared_ptr<Texture> background)
    : Widget(id, WT_LABEL, pos, size, WO_PORTRAIT_UP, 1), mBGTexture(std::move(background))
{
    if (mBGTexture) mBGRect = mBGTexture->getUVRect();
}

void Widget_Label::addTextLine(const std::string& text)
{
    // Measured at scale 1, so a later resize can fit the text again from the stored sizes without
    // the font.
    const Vector2 size = mFont != nullptr ? mFont->measureString(text, 1.0f) : Vector2::Zero;
    mTextLines.emplace_back(text, size);
    _setTextScale();
    _setTextTopLeft();
}

void Widget_Label::clearText()
{
    mTextLines.clear();
    mTextScale = 1.0f;
}

void Widget_Label::setBGTexture(std::shared_ptr<Texture> texture)
{
    mBGTexture = std::move(texture);
    if (mBGTexture) mBGRect = mBGTexture->getUVRect();
}

void Widget_Label::setPosition(Vector2 pos)
{
    mPosition = pos;
    // The scale depends on the size and the padding, not on the place, so it needs no new fit
    // here.
    _setTextTopLeft();
}

void Widget_Label::setSize(Vector2 size)
{
    mSize = size;
    _setTextScale();
    _setTextTopLeft();
}

bool Widget_Label::update(float /*dt*/, WidgetActionRet& /*ret*/)
{
    return false;
}

void Widget_Label::_setTextScale()
{
    float widest = 0.0f;
    float tallest = 0.0f;
    for (const TextLineInfo& line : mTextLines) {
        widest = std::max(widest, line.mSize.X);
        tallest = std::max(tallest, line.mSize.Y);
    }
    // A box 200 wide with padding 10 leaves 180, so a widest line of 240 gives 180 / 240 = 0.75.
    const Vector2 available = mSize - Vector2(2.0f * mTextPadding, 2.0f * mTextPadding);
    // A box smaller than its padding has no room: scale 0 rather than a
    // negative scale that would draw the text mirrored outside the box.
    if (widest > available.X) mTextScale = available.X > 0.0f ? available.X / widest : 0.0f;
    if (tallest > available.Y) {
        // The tighter limit wins: the height may lower the scale the width gave, never raise it.
        // It is the tallest single line that counts, not the stack of lines.
        const float s = available.Y > 0.0f ? available.Y / tallest : 0.0f;
        if (s < mTextScale) mTextScale = s;
    }
}

void Widget_Label::_setTextTopLeft()
{
    // Whole units: truncated toward zero after every line.
    float total = 0.0f;
    // Two lines of height 15 at scale 0.75: 11.25 becomes 11, then 22.25 becomes 22, so centred
    // text starts 11 above the box centre.
    for (const TextLineInfo& line : mTextLines) total = std::trunc(total + line.mSize.Y * mTextScale);

    switch (mVAlign) {
    case VALIGN_TOP:
        mTextTopLeft = Vector2(mPosition.X, mPosition.Y - (mSize.Y * 0.5f - mTextPadding));
        break;
    case VALIGN_CENTER:
        mTextTopLeft = Vector2(mPosition.X, mPosition.Y - total * 0.5f);
        break;
    case VALIGN_BOTTOM:
        mTextTopLeft = Vector2(mPosition.X, mPosition.Y + (mSize.Y * 0.5f - mTextPadding) - total);
        break;
    default:
        break;
    }
}

void Widget_Label::drawMe(SpriteBatch& batch, const Vector2& offset)
{
    const float angle = _getAngle();
    int layer = mLayer;
    if (mBGTexture) {
        batch.drawQuad(static_cast<unsigned char>(layer), mBGTexture, mPosition + offset * 2.0f, angle, mSize,
                       mBGRect, mBGColor);
        ++layer; // the text lies above its background
    }

    if (mFont != nullptr && !mTextLines.empty()) {
        const Color color = mEnabled ? mTextColor : Color(0, 0, 0, 96);
        const float halfInner = mSize.X * 0.5f - mTextPadding;
        float y = 0.0f;
        // Never rotated, and not moved by the offset.
        for (const TextLineInfo& line : mTextLines) {
            const float width = line.mSize.X * mTextScale;
            float x;
            if (mHAlign == HALIGN_LEFT) {
                x = mTextTopLeft.X - halfInner;
            } else if (mHAlign == HALIGN_RIGHT) {
                x = mTextTopLeft.X + halfInner - width;
            } else {
                x = mTextTopLeft.X - width * 0.5f;
            }
            batch.drawString(static_cast<unsigned char>(layer), mFont, line.mText, Vector2(x, mTextTopLeft.Y + y),
                             0.0f, mTextScale, color, SpriteBatch::JUSTIFY_LEFT);
            y += line.mSize.Y * mTextScale;
        }
    }

    Widget::drawMe(batch, offset);
}

} // namespace Orvane
