#pragma once

#include "Orvane/Graphics/Rect.h"
#include "Orvane/Math/Vector2.h"

namespace Orvane {

// A screen position: a fraction of the screen size plus an offset in pixels.
// The statics hold the process-wide screen metrics; all (0, 0) until set.
class ScreenCoord {
public:
    Vector2 RelativePosition;
    Vector2 PixelOffset;

    static Vector2 sScreenSize;        // pixels; set directly by the start-up
    static Vector2 sDesignRes;         // the layouts' resolution (480 x 320)
    static Vector2 sResConvert;        // sScreenSize / sDesignRes per axis
    static Vector2 sRealScreenSize;    // millimetres
    static Vector2 sRealScreenConvert; // pixels per millimetre per axis

    ScreenCoord() = default;
    ScreenCoord(const Vector2& relative, const Vector2& offset) : RelativePosition(relative), PixelOffset(offset) {}

    // RelativePosition * sScreenSize + PixelOffset, in pixels, not rounded.
    Vector2 toScreen() const;
    static Vector2 toScreen(const ScreenCoord& c);
    // Corner truncated to whole pixels; size from the untruncated corners, then truncated.
    static Rect toRectangle(const ScreenCoord& topLeft, const ScreenCoord& bottomRight);

    // Both factors are computed from the screen size of the moment: set it first.
    static void setDesignResolution(const Vector2& res);
    static void setRealWorldScreenSize(const Vector2& millimetres);
};

} // namespace Orvane
