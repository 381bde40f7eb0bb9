#include "Plonko/World/RoundOutline.h"

#include <algorithm>
#include <cmath>

#include "Orvane/Math/VectorTools.h"
#include "QuivoPhysics/Body.h"

using Orvane::Vector2;

namespace Plonko {

namespace {

// How far each point goes towards the rounded box (0 none, 1 all the way):
// enough to round off the cabin and the corners, little enough that the
// body's squash and stretch still shows.
constexpr float kRounding = 0.8f;
// The box's corners: a superellipse of this exponent (2 an ellipse, larger squarer).
constexpr float kBoxExponent = 4.0f;
// The share of the way from the body's bottom to the wheel centres its outline reaches.
constexpr float kReach = 0.85f;
// A slight puff outwards, as jelly under pressure.
constexpr float kPuff = 1.04f;

float signedPower(float v, float e)
{
    const float m = std::pow(std::fabs(v), e);
    return v < 0.0f ? -m : m;
}

Vector2 catmullRom(const Vector2& p0, const Vector2& p1, const Vector2& p2, const Vector2& p3, float t)
{
    const float t2 = t * t;
    const float t3 = t2 * t;
    return (p1 * 2.0f + (p2 - p0) * t + (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * t2 +
            (p1 * 3.0f - p0 - p2 * 3.0f + p3) * t3) *
           0.5f;
}

} // namespace

int RoundOutline::build(const QuivoPhysics::Body& body, const Vector2* uvs, float wheelY, Vector2* points,
                        Vector2* outUVs, Vector2& centre, Vector2& centreUV)
{
    const int n = body.mPointMassCount;
    if (n < 3 || n > MaxPoints || uvs == nullptr) return 0;
    const Vector2 origin = body.mDerivedPosition;
    const float angle = body.mDerivedAngle;

    // The points in the body's frame and the box around them.
    Vector2 local[MaxPoints];
    Vector2 lo;
    Vector2 hi;
    for (int i = 0; i < n; ++i) {
        local[i] = Orvane::VectorTools::rotateVector(body.mPointMasses[static_cast<std::size_t>(i)].Position - origin,
                                                     -angle);
        lo = i == 0 ? local[i] : Vector2(std::min(lo.X, local[i].X), std::min(lo.Y, local[i].Y));
        hi = i == 0 ? local[i] : Vector2(std::max(hi.X, local[i].X), std::max(hi.Y, local[i].Y));
    }
    const float halfWidth = 0.5f * (hi.X - lo.X);
    const float mid = 0.5f * (lo.Y + hi.Y);
    const float midX = 0.5f * (lo.X + hi.X);
    if (halfWidth <= 0.0f || hi.Y <= mid) return 0;
    const float bottom = wheelY < lo.Y ? lo.Y + (wheelY - lo.Y) * kReach : lo.Y;
    const float stretch = (mid - bottom) / (mid - lo.Y);
    const float up = hi.Y - mid;
    const float down = mid - bottom;

    Vector2 round[MaxPoints];
    for (int i = 0; i < n; ++i) {
        Vector2 d(local[i].X - midX, local[i].Y - mid);
        if (d.Y < 0.0f) d.Y *= stretch;
        const float h = d.Y < 0.0f ? down : up;
        const float a = std::atan2(d.Y / h, d.X / halfWidth);
        const Vector2 onBox(halfWidth * signedPower(std::cos(a), 2.0f / kBoxExponent),
                            h * signedPower(std::sin(a), 2.0f / kBoxExponent));
        const Vector2 q = (d + (onBox - d) * kRounding) * kPuff;
        round[i] = origin + Orvane::VectorTools::rotateVector(Vector2(midX, mid) + q, angle);
    }

    const int steps = std::min(4, MaxCurvePoints / n);
    int count = 0;
    centre = Vector2::Zero;
    centreUV = Vector2::Zero;
    for (int i = 0; i < n; ++i) {
        const Vector2& p0 = round[(i + n - 1) % n];
        const Vector2& p1 = round[i];
        const Vector2& p2 = round[(i + 1) % n];
        const Vector2& p3 = round[(i + 2) % n];
        const Vector2& uv1 = uvs[i];
        const Vector2& uv2 = uvs[(i + 1) % n];
        for (int k = 0; k < steps; ++k) {
            const float t = static_cast<float>(k) / static_cast<float>(steps);
            points[count] = catmullRom(p0, p1, p2, p3, t);
            outUVs[count] = uv1 + (uv2 - uv1) * t;
            ++count;
        }
        centre += p1;
        centreUV += uv1;
    }
    centre *= 1.0f / static_cast<float>(n);
    centreUV *= 1.0f / static_cast<float>(n);
    return count;
}

} // namespace Plonko
