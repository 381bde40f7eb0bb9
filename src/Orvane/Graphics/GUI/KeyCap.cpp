/*
 * Lays out and queues a labelled key picture at the lower edge of a control. All sizes follow from
 * the control's smaller side: first the key's height, then the text scale, then a width that fits
 * the text. Drawing starts from the same box that boxFor reports, so both agree on the place.
 */
#include "Orvane/Graphics/GUI/KeyCap.h"

#include <algorithm>

#include "Orvane/Graphics/BitmapFont.h"
#include "Orvane/Graphics/Color.h"
#include "Orvane/Graphics/SpriteBatch.h"
#include "Orvane/Graphics/Texture.h"

namespace Orvane {

namespace {

// The picture's top face: its middle lies this far down the picture.
constexpr float kFaceMiddle = 0.42f;
// A third of the picture is this wide for its height (96 x 64 pixels).
constexpr float kCapWidthShare = 0.5f;

} // namespace

KeyCap::KeyCap(std::string text, BitmapFont* font, std::shared_ptr<Texture> picture)
    : mText(std::move(text)), mFont(font), mPicture(std::move(picture))
{
}

AABB KeyCap::boxFor(const Vector2& controlCentre, const Vector2& controlSize) const
{
    if (mFont == nullptr || mText.empty()) return AABB();
    const float height = kHeightShare * std::min(controlSize.X, controlSize.Y);
    const float lineHeight = mFont->measureString(mText, 1.0f).Y;
    // The height measured at scale 1 gives the factor. A 100 by 100 control has a key 42 high and
    // text 21 high, so a font measuring 30 is scaled by 0.7.
    const float scale = lineHeight > 0.0f ? kTextShare * height / lineHeight : 0.0f;
    const float textWidth = mFont->measureString(mText, scale).X;
    // The end caps are each half the height wide, so the minimum of 1.5 heights leaves a middle
    // part of at least half a height.
    const float width = std::max(height * 1.5f, textWidth + height * 0.8f);
    const Vector2 centre(controlCentre.X, controlCentre.Y + controlSize.Y * 0.5f + height * 0.25f);
    return AABB(centre - Vector2(width, height) * 0.5f, centre + Vector2(width, height) * 0.5f);
}

void KeyCap::draw(SpriteBatch& batch, unsigned char layer, const Vector2& controlCentre,
                  const Vector2& controlSize) const
{
    const AABB box = boxFor(controlCentre, controlSize);
    // Also guards the calls through mFont below, as boxFor returns a default box when there is no
    // font.
    if (!box.isValid()) return;
    const float width = box.Max.X - box.Min.X;
    const float height = box.Max.Y - box.Min.Y;
    const float middleY = (box.Min.Y + box.Max.Y) * 0.5f;
    batch.drawThreeSlice(layer, mPicture, Vector2((box.Min.X + box.Max.X) * 0.5f, middleY), Vector2(width, height),
                         height * kCapWidthShare, Color::White);
    const float lineHeight = mFont->measureString(mText, 1.0f).Y;
    const float scale = kTextShare * height / lineHeight;
    const Vector2 text = mFont->measureString(mText, scale);
    // Top-left corner of the text, centred across the key but vertically on the picture's top
    // face, which lies above the box's middle.
    const Vector2 at((box.Min.X + box.Max.X - text.X) * 0.5f, box.Min.Y + height * kFaceMiddle - text.Y * 0.5f);
    batch.drawString(static_cast<unsigned char>(layer + 1), mFont, mText, at, 0.0f, scale, Color(29, 35, 48, 255),
                     SpriteBatch::JUSTIFY_LEFT);
}

} // namespace Orvane
