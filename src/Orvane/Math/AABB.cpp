/*
 * Builds, grows and tests an axis-aligned 2D box. The first point added to an empty box becomes
 * both corners, and later points push the edges outwards. contains() consults Validity, while
 * intersects() and getCenter() work from the corners alone.
 */
#include "Orvane/Math/AABB.h"

#include <cmath>

namespace Orvane {

AABB AABB::around(const Vector2& centre, const Vector2& size)
{
    const Vector2 half(std::fabs(size.X) * 0.5f, std::fabs(size.Y) * 0.5f);
    return AABB(centre - half, centre + half);
}

void AABB::clear()
{
    Validity = 0;
    Min = Vector2::Zero;
    Max = Vector2::Zero;
}

void AABB::expandToInclude(const Vector2& p)
{
    if (Validity != 1) {
        Min = p;
        Max = p;
        Validity = 1;
        return;
    }
    // While Min <= Max a point cannot lie beyond both edges of an axis, so one change per axis is
    // enough.
    if (p.X < Min.X) Min.X = p.X;
    else if (p.X > Max.X) Max.X = p.X;
    if (p.Y < Min.Y) Min.Y = p.Y;
    else if (p.Y > Max.Y) Max.Y = p.Y;
}

void AABB::expandToInclude(const AABB& other)
{
    expandToInclude(other.Min);
    expandToInclude(other.Max);
}

bool AABB::contains(const Vector2& p) const
{
    if (Validity == 0) return false;
    return Min.X <= p.X && p.X <= Max.X && Min.Y <= p.Y && p.Y <= Max.Y;
}

bool AABB::intersects(const AABB& other) const
{
    return Min.X <= other.Max.X && Max.X >= other.Min.X &&
           Min.Y <= other.Max.Y && Max.Y >= other.Min.Y;
}

Vector2 AABB::getCenter() const
{
    return Min + (Max - Min) * 0.5f;
}

} // namespace Orvane
