#pragma once

#include "Orvane/Graphics/Color.h"
#include "Orvane/Math/Vector2.h"

namespace Orvane {

// Draws a filled circle or pie at once from a table of 32 triangles around
// the origin. Angles in degrees; the colour is premultiplied.
class CircleHelper {
public:
    // A pie of `arc` degrees starting at the local up direction (0, 1) and
    // running counter-clockwise; mirrored (so running the other way, from
    // local down) when upright is false. The arc is clamped to 0..360; NaN
    // draws as 0.
    static void drawFilledCircleSegment(const Vector2& centre, float angle, float radius, float arc, bool upright,
                                        const Color& color);

private:
    static constexpr int kSegments = 32;
    static constexpr int kVertexCount = kSegments * 3;

    // Rebuilds the whole table: triangle k is (0, 0), u(k), u(k + 1).
    static void _resetVerts(const Color& color);

    static Vector2 mVerts[kVertexCount];
    static Color mVertColors[kVertexCount];
    static const float mSegStep; // degrees per segment
};

} // namespace Orvane
