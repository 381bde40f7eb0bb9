#pragma once

#include "Orvane/Math/Vector2.h"

namespace Orvane {

// Texture-coordinate, clip and pixel rectangles: upper-left corner and size.
struct Rect {
    Vector2 UpperLeft;
    Vector2 Size;

    Rect() = default;
    Rect(float x, float y, float width, float height) : UpperLeft(x, y), Size(width, height) {}
    Rect(const Vector2& upperLeft, const Vector2& size) : UpperLeft(upperLeft), Size(size) {}
};

} // namespace Orvane
