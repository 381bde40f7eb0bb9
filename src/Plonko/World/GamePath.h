#pragma once

#include <vector>

#include "Orvane/Math/AABB.h"
#include "Orvane/Math/Vector2.h"

namespace Plonko {

class GameSoftBodyDescription;

// A polyline in world coordinates, open or closed, that a kinematic platform
// can follow: the points of a soft-body description placed by a scene's
// `Path` entry.
class GamePath {
public:
    // angle in radians, counter-clockwise.
    GamePath(const GameSoftBodyDescription& desc, const Orvane::Vector2& position, float angle,
             const Orvane::Vector2& scale, bool closed);

    // The point at fraction t of the total length. Below 0 extrapolates along
    // the first segment; past the end gives the last point (the first of a
    // closed path). A zero-length segment gives its start.
    Orvane::Vector2 evaluate(float t) const;

    std::vector<Orvane::Vector2> mPoints;   // world coordinates, description order
    std::vector<float> mSegmentLengths;     // point i to i + 1; closed: also the last back to the first
    bool mClosed = false;
    float mTotalLength = 0.0f;
    Orvane::AABB mBounds;
};

} // namespace Plonko
