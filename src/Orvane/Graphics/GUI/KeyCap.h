#pragma once

#include <memory>
#include <string>

#include "Orvane/Math/AABB.h"
#include "Orvane/Math/Vector2.h"

namespace Orvane {

class BitmapFont;
class SpriteBatch;
class Texture;

// The key a control answers to, named on a little key picture that hangs
// from the control's lower edge (a quarter of it over the control). The
// picture's left and right thirds are drawn as they are and its middle third
// stretched, so a long name ("Space") gets a long key. Screen units, y down.
class KeyCap {
public:
    // The text is shown as given; the font is not owned.
    KeyCap(std::string text, BitmapFont* font, std::shared_ptr<Texture> picture);

    const std::string& getText() const { return mText; }
    // The key's box for a control of that centre and size; empty without a font.
    AABB boxFor(const Vector2& controlCentre, const Vector2& controlSize) const;
    // Queues the key (on layer) and its name (on layer + 1) into an open batch.
    void draw(SpriteBatch& batch, unsigned char layer, const Vector2& controlCentre, const Vector2& controlSize) const;

    // The key's height as a share of the smaller side of its control, and the
    // name's height as a share of the key's.
    static constexpr float kHeightShare = 0.42f;
    static constexpr float kTextShare = 0.5f;

private:
    std::string mText;
    BitmapFont* mFont;
    std::shared_ptr<Texture> mPicture;
};

} // namespace Orvane
