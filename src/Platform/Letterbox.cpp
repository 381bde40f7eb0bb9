/*
 * Fits a picture into an area and maps points of the area back onto it, without keeping state.
 * place finds the exact rectangle and placeOnPixels rounds it; toPicture inverts the rounded one,
 * so that points agree with a picture drawn there, and onPicture can then tell picture from bar.
 */
#include "Platform/Letterbox.h"

#include <algorithm>
#include <cmath>

namespace Platform {

using Orvane::Rect;
using Orvane::Vector2;

Rect Letterbox::place(const Vector2& pictureSize, const Vector2& areaSize)
{
    // Without a usable shape the whole area is the answer, which also keeps zero out of the
    // divisions below.
    if (pictureSize.X <= 0.0f || pictureSize.Y <= 0.0f || areaSize.X <= 0.0f || areaSize.Y <= 0.0f) {
        return Rect(0.0f, 0.0f, areaSize.X, areaSize.Y);
    }
    // Compare aspects by cross-multiplying, so equal shapes give no bars at all.
    if (areaSize.X * pictureSize.Y > areaSize.Y * pictureSize.X) {
        // The area is the wider shape: 960 x 640 in 1000 x 500 gives width 500 * 960 / 640 = 750
        // and bars of 125.
        const float width = areaSize.Y * pictureSize.X / pictureSize.Y;
        return Rect((areaSize.X - width) * 0.5f, 0.0f, width, areaSize.Y);
    }
    const float height = areaSize.X * pictureSize.Y / pictureSize.X;
    return Rect(0.0f, (areaSize.Y - height) * 0.5f, areaSize.X, height);
}

Rect Letterbox::placeOnPixels(const Vector2& pictureSize, const Vector2& areaSize)
{
    const Rect exact = place(pictureSize, areaSize);
    const float areaWidth = std::floor(areaSize.X);
    const float areaHeight = std::floor(areaSize.Y);
    if (areaWidth < 1.0f || areaHeight < 1.0f) return Rect(0.0f, 0.0f, std::max(areaWidth, 0.0f), std::max(areaHeight, 0.0f));
    // clamp needs its low bound not above its high one, which the check above ensures.
    const float width = std::clamp(std::round(exact.Size.X), 1.0f, areaWidth);
    const float height = std::clamp(std::round(exact.Size.Y), 1.0f, areaHeight);
    // An odd remainder leaves the wider bar on the right or bottom: 251 spare pixels split into
    // 125 and 126.
    return Rect(std::floor((areaWidth - width) * 0.5f), std::floor((areaHeight - height) * 0.5f), width, height);
}

Vector2 Letterbox::toPicture(const Vector2& areaPoint, const Vector2& pictureSize, const Vector2& areaSize)
{
    const Rect r = placeOnPixels(pictureSize, areaSize);
    if (r.Size.X <= 0.0f || r.Size.Y <= 0.0f) return Vector2();
    return Vector2((areaPoint.X - r.UpperLeft.X) * pictureSize.X / r.Size.X,
                   (areaPoint.Y - r.UpperLeft.Y) * pictureSize.Y / r.Size.Y);
}

bool Letterbox::onPicture(const Vector2& picturePoint, const Vector2& pictureSize)
{
    // Its far edges count: a touch at a window's very edge (1.0 of its
    // height) lies on a picture that fills it.
    return picturePoint.X >= 0.0f && picturePoint.Y >= 0.0f && picturePoint.X <= pictureSize.X &&
           picturePoint.Y <= pictureSize.Y;
}

} // namespace Platform
