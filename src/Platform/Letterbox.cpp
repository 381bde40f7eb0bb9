#include "Platform/Letterbox.h"

namespace Platform {

using Orvane::Rect;
using Orvane::Vector2;

Rect Letterbox::place(const Vector2& pictureSize, const Vector2& areaSize)
{
    if (pictureSize.X <= 0.0f || pictureSize.Y <= 0.0f || areaSize.X <= 0.0f || areaSize.Y <= 0.0f) {
        return Rect(0.0f, 0.0f, areaSize.X, areaSize.Y);
    }
    // Compare aspects by cross-multiplying, so equal shapes give no bars at all.
    if (areaSize.X * pictureSize.Y > areaSize.Y * pictureSize.X) {
        const float width = areaSize.Y * pictureSize.X / pictureSize.Y;
        return Rect((areaSize.X - width) * 0.5f, 0.0f, width, areaSize.Y);
    }
    const float height = areaSize.X * pictureSize.Y / pictureSize.X;
    return Rect(0.0f, (areaSize.Y - height) * 0.5f, areaSize.X, height);
}

Vector2 Letterbox::toPicture(const Vector2& areaPoint, const Vector2& pictureSize, const Vector2& areaSize)
{
    const Rect r = place(pictureSize, areaSize);
    if (r.Size.X <= 0.0f || r.Size.Y <= 0.0f) return Vector2();
    return Vector2((areaPoint.X - r.UpperLeft.X) * pictureSize.X / r.Size.X,
                   (areaPoint.Y - r.UpperLeft.Y) * pictureSize.Y / r.Size.Y);
}

} // namespace Platform
