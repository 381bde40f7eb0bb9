#pragma once

#include <cstdint>
#include <vector>

#include "Orvane/Graphics/Color.h"
#include "Orvane/Math/AABB.h"
#include "Orvane/Math/Vector2.h"
#include "QuivoPhysics/PointMass.h"

namespace Plonko {

class GeometryBatch;

// A rope that is only drawn: point masses between two pinned ends that sag
// under their own gravity, pulled back toward their length by a few
// relaxation passes per step. It touches no physics world. The owner pins
// the ends after each step and sets the culled and powered flags.
class FakeRope {
public:
    // More segments than this are not drawn finer: the rope must fit a batch.
    static constexpr int MaxSegments = 256;

    // `segments` is brought into 1..MaxSegments.
    FakeRope(float length, int segments, Orvane::Vector2 head, Orvane::Vector2 tail);

    // One step of `dt` seconds with `iterations` relaxation passes; nothing while culled.
    void update(float dt, int iterations);
    void setHeadPos(Orvane::Vector2 position);
    void setTailPos(Orvane::Vector2 position);
    // Replay playback: a powered rope scrolls ten times `dt`, kept in 0..1.
    void forceScroll(float dt);
    void updateAABB();
    // Appends 2 vertices per point and 6 indices per segment.
    void batchMe(GeometryBatch& batch) const;

    int getPointCount() const { return static_cast<int>(mPoints.size()); }

    float mLength;
    float mSegmentLength;                           // rest length of one segment
    float mUVLength;                                // texture u span along the rope
    Orvane::AABB mAABB;                             // around every point after each step
    bool mCulled = false;                           // out of view: no step
    bool mPowered = false;                          // drawn with the bright band, scrolling
    float mScroll = 0.0f;                           // texture scroll, 0..1
    std::vector<QuivoPhysics::PointMass> mPoints;   // head first; both ends mass 0
    std::vector<Orvane::Vector2> mLastPositions;    // before the current step
    Orvane::Color mColor = Orvane::Color(255, 255, 255, 255);
    float mHalfWidth = 0.45f;                       // world units
    bool mBlinkOn = true;                           // which half of the texture is used
    std::int32_t mBlinkCountdown = 4;               // steps until the next blink toggle
};

} // namespace Plonko
