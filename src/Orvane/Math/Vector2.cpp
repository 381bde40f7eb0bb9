/*
 * Defines the shared constant vectors and two blends along the straight line between two vectors,
 * one linear and one eased.
 */
#include "Orvane/Math/Vector2.h"

namespace Orvane {

const Vector2 Vector2::Zero(0.0f, 0.0f);
const Vector2 Vector2::One(1.0f, 1.0f);
const Vector2 Vector2::UnitX(1.0f, 0.0f);
const Vector2 Vector2::UnitY(0.0f, 1.0f);

Vector2 Vector2::lerp(const Vector2& other, float t) const
{
    // t is not clamped, so values outside 0 to 1 extrapolate.
    return Vector2(X + (other.X - X) * t, Y + (other.Y - Y) * t);
}

Vector2 Vector2::slerp(const Vector2& other, float t) const
{
    const float a = t * 3.1415927f;
    // Half a cosine wave slows both ends: t = 0.25 gives about 0.146, and 0.5 gives about 0.5.
    const float e = static_cast<float>(0.5 - 0.5 * std::cos(static_cast<double>(a)));
    return lerp(other, e);
}

} // namespace Orvane
