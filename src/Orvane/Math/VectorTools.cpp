/*
 * Orientation test and rotation for plane vectors, both in float arithmetic.
 */
#include "Orvane/Math/VectorTools.h"

namespace Orvane {

bool VectorTools::isCCW(const Vector2& a, const Vector2& b)
{
    return a.X * b.Y - a.Y * b.X >= 0.0f;
}

Vector2 VectorTools::rotateVector(const Vector2& v, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // A quarter turn takes (1, 0) to about (0, 1).
    return Vector2(v.X * c - v.Y * s, v.X * s + v.Y * c);
}

} // namespace Orvane
