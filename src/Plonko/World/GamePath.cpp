/*
 * Places a description's points in the world once, then answers position queries by walking the
 * stored segment lengths. The constructor fills points, lengths, total and bounds together, so
 * changing one of them later leaves the others stale.
 */
#include "Plonko/World/GamePath.h"

#include "Orvane/Math/VectorTools.h"
#include "Plonko/World/GameSoftBodyDescription.h"

namespace Plonko {

GamePath::GamePath(const GameSoftBodyDescription& desc, const Orvane::Vector2& position, float angle,
                   const Orvane::Vector2& scale, bool closed)
    : mClosed(closed)
{
    mPoints.reserve(desc.mPoints.size());
    for (const Orvane::Vector2& p : desc.mPoints) {
        mPoints.push_back(position + Orvane::VectorTools::rotateVector(p * scale, angle));
    }
    const std::size_t n = mPoints.size();
    // Four points give 4 segments when closed and 3 when open; a single closed point gives one
    // segment of zero length.
    const std::size_t segments = n == 0 ? 0 : (closed ? n : n - 1);
    mSegmentLengths.reserve(segments);
    for (std::size_t i = 0; i < segments; ++i) {
        const std::size_t j = (i + 1) % n;
        mSegmentLengths.push_back((mPoints[j] - mPoints[i]).length());
        mTotalLength += mSegmentLengths.back();
    }
    mBounds.clear();
    for (const Orvane::Vector2& p : mPoints) mBounds.expandToInclude(p);
}

Orvane::Vector2 GamePath::evaluate(float t) const
{
    if (mPoints.empty()) return Orvane::Vector2();
    // With lengths 3 and 4, t = 0.5 gives d = 3.5: the first segment uses up 3, and 0.5 / 4 puts
    // the result an eighth of the way along the second.
    float d = t * mTotalLength;
    const std::size_t n = mPoints.size();
    for (std::size_t i = 0; i < mSegmentLengths.size(); ++i) {
        const float length = mSegmentLengths[i];
        if (d > length) {
            d -= length;
            continue;
        }
        // A zero-length segment would divide zero by zero.
        if (length <= 0.0f) return mPoints[i];
        const std::size_t j = (i + 1) % n;
        return mPoints[i] + (mPoints[j] - mPoints[i]) * (d / length);
    }
    return mClosed ? mPoints.front() : mPoints.back();
}

} // namespace Plonko
