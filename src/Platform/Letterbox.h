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
    // A point of the area in picture units; points on the bars fall outside
    // the picture and are not clamped.
    static Orvane::Vector2 toPicture(const Orvane::Vector2& areaPoint, const Orvane::Vector2& pictureSize,
                                     const Orvane::Vector2& areaSize);
};

} // namespace Platform
