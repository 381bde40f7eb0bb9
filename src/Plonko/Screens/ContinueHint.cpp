/*
 * Lays out and draws a row of key pictures followed by a word, anchored at the row's right end.
 * _keyControls works leftwards from that point, and both boxAt and draw take their positions from
 * it, so the measured box agrees with what is drawn. Without a font it returns no controls, which
 * leaves the box empty and draws nothing.
 */
#include "Plonko/Screens/ContinueHint.h"

#include "Orvane/Graphics/BitmapFont.h"
#include "Orvane/Graphics/Color.h"
#include "Orvane/Graphics/FontManager.h"
#include "Orvane/Graphics/SpriteBatch.h"
#include "Orvane/Text/TextManager.h"
#include "Plonko/Screens/PlonkoScreen.h"

namespace Plonko {

using Orvane::Vector2;

namespace {

// The square control a key of kKeyHeight hangs from (KeyCap::kHeightShare of its side).
constexpr float kKeyRoom = ContinueHint::kKeyHeight / Orvane::KeyCap::kHeightShare;
// Between the keys, and before the word, in points.
constexpr float kGap = 4.0f;
// The word is as tall as a key's face.
constexpr float kWordShare = 0.75f;

} // namespace

ContinueHint::ContinueHint()
    : mWord(Orvane::TextManager::getString("CARD_CONTINUE")),
      mFont(Orvane::FontManager::getInstancePtr()->getFont("normal"))
{
    const std::shared_ptr<Orvane::Texture> picture = PlonkoScreen::loadTexture("Content/Textures/InGame/keycap.png");
    for (const char* name : {"KEYCAP_CONTINUE", "KEYCAP_PAD_CONTINUE"}) {
        mKeys.emplace_back(Orvane::TextManager::getString(name), mFont, picture);
    }
}

float ContinueHint::_wordScale() const
{
    // Measured at scale 1 to find the factor that makes the word 0.75 * 18 = 13.5 points tall: a
    // line of 27 gives 0.5. A missing font or zero height gives 0 rather than a division by zero.
    const float line = mFont != nullptr ? mFont->measureString(mWord, 1.0f).Y : 0.0f;
    return line > 0.0f ? kWordShare * kKeyHeight / line : 0.0f;
}

std::vector<Vector2> ContinueHint::_keyControls(const Vector2& rightMiddle, float& wordLeft) const
{
    std::vector<Vector2> controls;
    if (mFont == nullptr) return controls;
    wordLeft = rightMiddle.X - mFont->measureString(mWord, _wordScale()).X;
    float right = wordLeft - kGap;
    // Laid out from the word leftwards; boxFor hangs a key from its control's
    // lower edge, so the control sits above the row's middle.
    for (auto key = mKeys.rbegin(); key != mKeys.rend(); ++key) {
        const Orvane::AABB box = key->boxFor(Vector2(), Vector2(kKeyRoom, kKeyRoom));
        const float width = box.Max.X - box.Min.X;
        // The box was measured with the control at the origin, so its middle is the offset to take
        // away. With right at 100 and a key 20 wide, the control goes to X 90 and the next key
        // ends at 76.
        const Vector2 control(right - width * 0.5f, rightMiddle.Y - (box.Min.Y + box.Max.Y) * 0.5f);
        // The loop runs backwards, so inserting at the front keeps controls[i] matched to
        // mKeys[i].
        controls.insert(controls.begin(), control);
        right -= width + kGap;
    }
    return controls;
}

Orvane::AABB ContinueHint::boxAt(const Vector2& rightMiddle) const
{
    float wordLeft = 0.0f;
    const std::vector<Vector2> controls = _keyControls(rightMiddle, wordLeft);
    Orvane::AABB box;
    for (std::size_t i = 0; i < controls.size(); ++i) {
        box.expandToInclude(mKeys[i].boxFor(controls[i], Vector2(kKeyRoom, kKeyRoom)));
    }
    // The keys' boxes stop before the word; the right end stretches the row over it. Its 13.5
    // points of height fit within the keys' 18.
    if (box.isValid()) box.expandToInclude(rightMiddle);
    return box;
}

void ContinueHint::draw(Orvane::SpriteBatch& batch, unsigned char layer, const Vector2& rightMiddle) const
{
    float wordLeft = 0.0f;
    const std::vector<Vector2> controls = _keyControls(rightMiddle, wordLeft);
    if (controls.empty()) return;
    for (std::size_t i = 0; i < controls.size(); ++i) {
        mKeys[i].draw(batch, layer, controls[i], Vector2(kKeyRoom, kKeyRoom));
    }
    const float scale = _wordScale();
    const Vector2 word = mFont->measureString(mWord, scale);
    // The layer must be below 255, or the word's layer wraps round to 0.
    batch.drawString(static_cast<unsigned char>(layer + 1), mFont, mWord,
                     Vector2(wordLeft, rightMiddle.Y - word.Y * 0.5f), 0.0f, scale, Orvane::Color(29, 35, 48, 255),
                     Orvane::SpriteBatch::JUSTIFY_LEFT);
}

} // namespace Plonko
