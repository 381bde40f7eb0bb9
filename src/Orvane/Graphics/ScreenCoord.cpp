/*
 * Turns fractions of the screen plus pixel offsets into pixel positions and rectangles, and
 * derives the per-axis conversion factors from the shared screen size.
 */
#include "Orvane/Graphics/ScreenCoord.h"

#include <cmath>

namespace Orvane {

Vector2 ScreenCoord::sScreenSize;
Vector2 ScreenCoord::sDesignRes;
Vector2 ScreenCoord::sResConvert;
Vector2 ScreenCoord::sRealScreenSize;
Vector2 ScreenCoord::sRealScreenConvert;

Vector2 ScreenCoord::toScreen() const
{
    return RelativePosition * sScreenSize + PixelOffset;
}

Vector2 ScreenCoord::toScreen(const ScreenCoord& c)
{
    return c.toScreen();
}

Rect ScreenCoord::toRectangle(const ScreenCoord& topLeft, const ScreenCoord& bottomRight)
{
    const Vector2 tl = topLeft.toScreen();
    const Vector2 br = bottomRight.toScreen();
    const Vector2 size = br - tl;
    // Corners at x = 10.6 and 20.4 give X 10 and width 9 (from 9.8), so the right edge is 19, not
    // 20.
    return Rect(std::trunc(tl.X), std::trunc(tl.Y), std::trunc(size.X), std::trunc(size.Y));
}

void ScreenCoord::setDesignResolution(const Vector2& res)
{
    sDesignRes = res;
    sResConvert = sScreenSize / res;
}

void ScreenCoord::setRealWorldScreenSize(const Vector2& millimetres)
{
    sRealScreenSize = millimetres;
    sRealScreenConvert = sScreenSize / millimetres;
}

} // namespace Orvane
