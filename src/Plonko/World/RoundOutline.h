#pragma once

#include "Orvane/Math/Vector2.h"

namespace QuivoPhysics {
class Body;
}

namespace Plonko {

// The car's drawn outline: a smooth, rounded loop through its chassis
// points, so the game's car is the same round jelly character as the car of
// the menus and the tour. Only the picture: the body's points are read, never
// moved. In the body's own frame every point is pulled part way towards a
// rounded box around the points whose bottom reaches down towards the wheel
// centres (the tyres tuck under it), and a closed Catmull-Rom curve runs
// through the results. A point on the curve takes its texture coordinate
// along the straight edge between the two points it lies between, so the
// paint stays inside the painted region of the texture.
class RoundOutline {
public:
    // Control points of at most this many (more: the caller draws the plain body).
    static constexpr int MaxPoints = 64;
    // Curve points at most: the loop is subdivided no further than this.
    static constexpr int MaxCurvePoints = 256;

    // Fills `points` and `uvs` (room for MaxCurvePoints each) with the loop
    // for `body` (uvs: one per point mass) and returns how many, 0 when the
    // body has too few or too many points. `wheelY` is the wheel centres'
    // height in the body's frame (relative to its derived position, turned
    // by its derived angle); a body with no wheels below it passes a height
    // at or above its lowest point. `centre`/`centreUV` get the loop's centre
    // point for a triangle fan.
    static int build(const QuivoPhysics::Body& body, const Orvane::Vector2* uvs, float wheelY, Orvane::Vector2* points,
                     Orvane::Vector2* outUVs, Orvane::Vector2& centre, Orvane::Vector2& centreUV);
};

} // namespace Plonko
