/*
 * Builds, combines, applies and blends 4x4 matrices. They are stored row by row and points are row
 * vectors on the left, so a translation sits in elements 12 to 14.
 */
#include "MoreGames/MoreGameTransform.h"

#include <cmath>

MoreGameTransform MoreGameTransform::identity()
{
    MoreGameTransform t;
    t.m[0] = t.m[5] = t.m[10] = t.m[15] = 1.0;
    return t;
}

MoreGameTransform MoreGameTransform::translation(double x, double y, double z)
{
    MoreGameTransform t = identity();
    t.m[12] = x;
    t.m[13] = y;
    t.m[14] = z;
    return t;
}

MoreGameTransform MoreGameTransform::scaling(double x, double y, double z)
{
    MoreGameTransform t = identity();
    t.m[0] = x;
    t.m[5] = y;
    t.m[10] = z;
    return t;
}

MoreGameTransform MoreGameTransform::rotationY(double angle)
{
    // Positive angles turn the right edge away from the viewer (towards -z).
    MoreGameTransform t = identity();
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    // At a quarter turn the point (1, 0, 0) goes to (0, 0, -1).
    t.m[0] = c;
    t.m[2] = -s;
    t.m[8] = s;
    t.m[10] = c;
    return t;
}

MoreGameTransform MoreGameTransform::perspective(double m34)
{
    MoreGameTransform t = identity();
    // Feeds z into w: with m34 at -0.002, a point at z 100 gets w 0.8 and appears 1.25 times as
    // large once divided.
    t.m[11] = m34;
    return t;
}

// This matrix acts first: scaling by 2 and then moving by 10 takes x 1 to 12, the other order to
// 22.
MoreGameTransform MoreGameTransform::concat(const MoreGameTransform& then) const
{
    MoreGameTransform out;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) sum += at(r, k) * then.at(k, c);
            out.m[static_cast<std::size_t>(r * 4 + c)] = sum;
        }
    }
    return out;
}

// Returns w undivided; the caller divides.
std::array<double, 4> MoreGameTransform::apply(double x, double y, double z) const
{
    std::array<double, 4> out{};
    for (int c = 0; c < 4; ++c) out[static_cast<std::size_t>(c)] = x * at(0, c) + y * at(1, c) + z * at(2, c) + at(3, c);
    return out;
}

// Blends elements, not angles: halfway between no turn and a half turn about y, the width shrinks
// to zero.
MoreGameTransform MoreGameTransform::lerp(const MoreGameTransform& a, const MoreGameTransform& b, double t)
{
    MoreGameTransform out;
    for (std::size_t i = 0; i < 16; ++i) out.m[i] = a.m[i] + (b.m[i] - a.m[i]) * t;
    return out;
}
