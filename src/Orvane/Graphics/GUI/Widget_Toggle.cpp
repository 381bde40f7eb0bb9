#include "Orvane/Graphics/GUI/Widget_Toggle.h"

#include "Orvane/Graphics/BitmapFont.h"
#include "Orvane/Graphics/SpriteBatch.h"

namespace Orvane {

namespace {

// Room between the switch's side and a caption beside it, screen units.
const float kCaptionGap = 16.0f;

} // namespace

Widget_Toggle::Widget_Toggle(int id, Vector2 centre, Vector2 size, std::shared_ptr<Texture> on,
                             std::shared_ptr<Texture> off, std::string onText, std::string offText, BitmapFont* font)
    : Widget(id, WT_TOGGLE, centre, size, WO_PORTRAIT_UP, 1),
      mOnTexture(std::move(on)),
      mOffTexture(std::move(off)),
      mOnRect(_uvRectOf(mOnTexture)),
      mOffRect(_uvRectOf(mOffTexture)),
      mOnText(std::move(onText)),
      mOffText(std::move(offText)),
      mFont(font)
{
}

bool Widget_Toggle::update(float /*dt*/, WidgetActionRet& ret)
{
    // Two flips in one frame give one report of the final state.
    if (!mChanged) return false;
    mChanged = false;
    ret.mFlag = mOn;
    return true;
}

bool Widget_Toggle::acceptNewFingerDown(int /*fingerId*/, FingerInfo* /*finger*/)
{
    if (!mEnabled) return false;
    mOn = !mOn;
    mChanged = true;
    return true;
}

bool Widget_Toggle::acceptNewFingerEntered(int /*fingerId*/, FingerInfo* /*finger*/)
{
    return false;
}

// Kept while it rests or moves inside, so one touch flips it once.
bool Widget_Toggle::releaseFingerMoved(int /*fingerId*/, FingerInfo* /*finger*/)
{
    return false;
}

bool Widget_Toggle::releaseFingerStayed(int /*fingerId*/, FingerInfo* /*finger*/)
{
    return false;
}

void Widget_Toggle::releaseFingerUp(int /*fingerId*/, FingerInfo* /*finger*/) {}

bool Widget_Toggle::releaseFingerLeft(int /*fingerId*/, FingerInfo* /*finger*/)
{
    return true;
}

void Widget_Toggle::notifyFingerLost(int /*fingerId*/, FingerInfo* /*finger*/) {}

void Widget_Toggle::drawMe(SpriteBatch& batch, const Vector2& offset)
{
    const float angle = _getAngle();
    const auto layer = static_cast<unsigned char>(mLayer);
    // A disabled toggle looks the same as an enabled one.
    batch.drawQuad(layer, mOn ? mOnTexture : mOffTexture, mPosition + offset, angle, mSize, mOn ? mOnRect : mOffRect,
                   Color::White);
    if (mFont == nullptr) return;

    // Captions are placed from the centre without the draw offset.
    const Vector2& c = mPosition;
    const float s = mTextScale;
    const float w = mSize.X;
    const float h = mSize.Y;
    const Vector2 onSize = mFont->measureString(mOnText, 1.0f);
    const Vector2 offSize = mFont->measureString(mOffText, 1.0f);
    Vector2 onPos;
    Vector2 offPos;
    if (mCaptionPlacement == CAPTIONS_BESIDE) {
        onPos = Vector2(c.X + w * 0.5f + kCaptionGap, c.Y + s * onSize.Y * 0.5f);
        offPos = Vector2(c.X - w * 0.5f - kCaptionGap - s * offSize.X, c.Y + s * offSize.Y * 0.5f);
    } else if (mCaptionPlacement == CAPTIONS_STACKED) {
        // 0.51 of the width: just clear of the switch's right edge.
        onPos = Vector2(c.X + w * 0.51f, c.Y - h * 0.5f);
        offPos = Vector2(c.X + w * 0.51f, c.Y + h * 0.5f - s * offSize.Y);
    } else {
        return;
    }
    batch.drawString(layer, mFont, mOnText, onPos, angle, s, Color::Black, SpriteBatch::JUSTIFY_LEFT);
    batch.drawString(layer, mFont, mOffText, offPos, angle, s, Color::Black, SpriteBatch::JUSTIFY_LEFT);
}

} // namespace Orvane
