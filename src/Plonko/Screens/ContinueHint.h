#pragma once

#include <memory>
#include <vector>

#include "Orvane/Graphics/GUI/KeyCap.h"
#include "Orvane/Math/AABB.h"
#include "Orvane/Math/Vector2.h"

namespace Orvane {
class BitmapFont;
class SpriteBatch;
} // namespace Orvane

namespace Plonko {

// What goes on from a card that waits for a key, in a row as the level's
// buttons name their keys: the key and the controller's button on key
// pictures, then the word ("[Return] [Pad A] Continue"). Screen units, y down.
class ContinueHint {
public:
    // The height of the key pictures, in points.
    static constexpr float kKeyHeight = 18.0f;

    // The texts from the text table, the keys' picture and the font of the game.
    ContinueHint();

    // The row's box with its right end and middle at the point; empty without a font.
    Orvane::AABB boxAt(const Orvane::Vector2& rightMiddle) const;
    // Queues the row (the keys on layer, their names and the word above it) into an open batch.
    void draw(Orvane::SpriteBatch& batch, unsigned char layer, const Orvane::Vector2& rightMiddle) const;

private:
    // Each key's control (see KeyCap::boxFor) for a row at the point, and where the word starts.
    std::vector<Orvane::Vector2> _keyControls(const Orvane::Vector2& rightMiddle, float& wordLeft) const;
    float _wordScale() const;

    std::vector<Orvane::KeyCap> mKeys;
    std::string mWord;
    Orvane::BitmapFont* mFont = nullptr;
};

} // namespace Plonko
