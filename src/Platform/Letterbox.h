#pragma once

#include "Orvane/Graphics/Rect.h"
#include "Orvane/Math/Vector2.h"

namespace Platform {

// Where a picture of fixed aspect goes in an area of another shape: as large
// as fits, centred, with bars on the two free sides. Both the presentation
// (drawable pixels) and the input mapping (window coordinates) use it.
class Letterbox {
public:
    // Upper-left corner from the area's upper-left, in the area's units.
    static Orvane::Rect place(const Orvane::Vector2& pictureSize, const Orvane::Vector2& areaSize);
    // The same on whole pixels: the size rounded (at least 1 x 1 while the
    // area has room), the corner on a whole pixel, so that a picture drawn
    // at that size is shown pixel for pixel.
    static Orvane::Rect placeOnPixels(const Orvane::Vector2& pictureSize, const Orvane::Vector2& areaSize);
    // A point of the area in picture units, through placeOnPixels; points on
    // the bars fall outside the picture and are not clamped.
    static Orvane::Vector2 toPicture(const Orvane::Vector2& areaPoint, const Orvane::Vector2& pictureSize,
                                     const Orvane::Vector2& areaSize);
    // Whether a point in picture units lies on the picture (not on a bar), edges included.
    static bool onPicture(const Orvane::Vector2& picturePoint, const Orvane::Vector2& pictureSize);
};

} // namespace Platform
