/*
 * Steps a hanging rope and turns it into a textured triangle strip. Each step integrates gravity
 * on the points, shortens stretched segments in repeated passes, then derives velocities from the
 * distance the points really moved, so these include the corrections. Bounds, scroll and blink
 * advance in the same step, so all of them stand still while the rope is culled. Drawing reads
 * only the resulting positions, scroll and flags, which is why a replay can write positions
 * directly and then call forceScroll and updateAABB instead of stepping.
 */
#include "Plonko/World/FakeRope.h"

#include <algorithm>
#include <cmath>

#include "Plonko/World/GeometryBatch.h"

using Orvane::Vector2;

namespace Plonko {

namespace {

const Vector2 kGravityForce(0.0f, -20.0f);
constexpr float kRopeVelocityKeep = 0.995f;
constexpr int kBlinkSteps = 4;

Vector2 ropeLeftNormal(const Vector2& d)
{
    return Vector2(-d.Y, d.X);
}

} // namespace

FakeRope::FakeRope(float length, int segments, Vector2 head, Vector2 tail)
    : mLength(length)
{
    // A rope needs at least one segment (no division by zero) and at most as
    // many as a batch can take.
    segments = std::clamp(segments, 1, MaxSegments);
    mSegmentLength = length / static_cast<float>(segments);
    mUVLength = length * 0.25f;

    // Points start evenly spaced on the straight line between the ends, whatever the rope's
    // length. With length 10, 5 segments and ends 5 apart, the spacing is 1 but the rest length 2,
    // so the rope starts slack and sags as it is stepped. Ends that coincide give a zero direction
    // instead of a division by zero.
    Vector2 dir = tail - head;
    const float distance = dir.length();
    if (distance > 0.0f) dir /= distance;
    else dir = Vector2::Zero;
    const float spacing = distance / static_cast<float>(segments);

    mPoints.reserve(static_cast<std::size_t>(segments) + 1);
    mLastPositions.assign(static_cast<std::size_t>(segments) + 1, Vector2::Zero);
    for (int i = 0; i <= segments; ++i) {
        mPoints.emplace_back(1.0f, head + dir * (static_cast<float>(i) * spacing));
    }
    mPoints.front().Mass = 0.0f;
    mPoints.back().Mass = 0.0f;
    setHeadPos(head);
    setTailPos(tail);
    updateAABB();
}

void FakeRope::update(float dt, int iterations)
{
    if (mCulled) return;

    const std::size_t n = mPoints.size();
    for (std::size_t i = 0; i < n; ++i) {
        mLastPositions[i] = mPoints[i].Position;
        // Assigned rather than added, so forces from earlier steps do not pile up.
        mPoints[i].Force = kGravityForce;
        mPoints[i].integrateForce(dt);
    }

    // Only stretched segments are pulled back: a rope never pushes.
    for (int pass = 0; pass < iterations; ++pass) {
        for (std::size_t i = 1; i < n; ++i) {
            const Vector2 d = mPoints[i].Position - mPoints[i - 1].Position;
            const float dist = d.length();
            if (dist < mSegmentLength) continue;
            const Vector2 dir = dist > 0.0001f ? d / dist : Vector2::Zero;
            // Negative or zero here, so adding dir * diff moves point i back toward point i - 1.
            // At rest length 1 and distance 1.5, diff is -0.5 and two inner points move 0.25 each.
            // Beside an end, the inner point takes the whole correction.
            const float diff = mSegmentLength - dist;
            if (i == 1) {
                mPoints[i].Position += dir * diff;
            } else if (i == n - 1) {
                mPoints[i - 1].Position -= dir * diff;
            } else {
                mPoints[i].Position += dir * (diff * 0.5f);
                mPoints[i - 1].Position -= dir * (diff * 0.5f);
            }
        }
    }

    // A step of no time has no velocity to show.
    if (dt > 0.0f) {
        for (std::size_t i = 0; i < n; ++i) {
            mPoints[i].Velocity = (mPoints[i].Position - mLastPositions[i]) / dt * kRopeVelocityKeep;
        }
    }

    if (mPowered) {
        mScroll += dt;
        while (mScroll > 1.0f) mScroll -= 1.0f;
    }

    updateAABB();

    // Counts steps, not seconds: the phase flips on every fourth update that is not culled,
    // whatever dt is.
    if (--mBlinkCountdown <= 0) {
        mBlinkCountdown = kBlinkSteps;
        mBlinkOn = !mBlinkOn;
    }
}

void FakeRope::setHeadPos(Vector2 position)
{
    mPoints.front().Position = position;
}

void FakeRope::setTailPos(Vector2 position)
{
    mPoints.back().Position = position;
}

void FakeRope::forceScroll(float dt)
{
    if (!mPowered) return;
    // A NaN or infinite step would leave mScroll as NaN for good, since fmod cannot bring it back.
    if (!std::isfinite(dt)) return;
    mScroll += dt * 10.0f;
    // A jump of any size wraps in one step: subtracting 1 from a float past
    // 2^24 changes nothing, so a loop would never end.
    if (mScroll > 1.0f || mScroll < 0.0f) {
        mScroll = std::fmod(mScroll, 1.0f);
        // Playing backwards gives a negative dt, and fmod keeps the sign. From 0.2, a dt of -0.05
        // leads to -0.3, which becomes 0.7.
        if (mScroll < 0.0f) mScroll += 1.0f;
    }
}

void FakeRope::updateAABB()
{
    mAABB.clear();
    for (const QuivoPhysics::PointMass& p : mPoints) mAABB.expandToInclude(p.Position);
}

void FakeRope::batchMe(GeometryBatch& batch) const
{
    const int n = getPointCount();
    if (!batch.makeRoom(2 * n, 6 * (n - 1))) return;

    Orvane::PositionTextureColorVert* verts = batch.verts();
    unsigned short* indices = batch.indices();
    int& vertCount = batch.vertCount();
    int& indexCount = batch.indexCount();
    // Indices count from the start of the batch, so this rope's must be offset by the vertices
    // already there. It has to be taken before addPair advances vertCount, which is a reference to
    // the batch's own counter.
    const unsigned short b = static_cast<unsigned short>(vertCount);

    // The texture holds four bands: plain and powered, for each blink phase.
    const float baseV = mBlinkOn ? 0.0f : 0.5f;
    // In the lit phase a plain rope uses v 0 to 0.24 and a powered one 0.25 to 0.49; the other
    // phase adds 0.5 to both.
    const float vA = mPowered ? baseV + 0.25f : baseV;
    const float vB = mPowered ? baseV + 0.49f : baseV + 0.24f;
    const float w = mHalfWidth;
    const float nf = static_cast<float>(n);

    auto addPair = [&](const Vector2& p, const Vector2& m, float u) {
        Orvane::PositionTextureColorVert& a = verts[vertCount++];
        a.setPosition(p.X + w * m.X, p.Y + w * m.Y);
        a.setTexCoord(u, vA);
        a.setColor(mColor);
        Orvane::PositionTextureColorVert& c = verts[vertCount++];
        c.setPosition(p.X - w * m.X, p.Y - w * m.Y);
        c.setTexCoord(u, vB);
        c.setColor(mColor);
    };

    for (int i = 0; i + 1 < n; ++i) {
        const Vector2& p = mPoints[static_cast<std::size_t>(i)].Position;
        const Vector2 dir = (mPoints[static_cast<std::size_t>(i) + 1].Position - p).getNormalised();
        Vector2 m = ropeLeftNormal(dir);
        if (i > 0) {
            const Vector2 prev = (p - mPoints[static_cast<std::size_t>(i) - 1].Position).getNormalised();
            // An inner point uses the averaged normal of its two segments, so neighbouring quads
            // share an edge and leave no gap at a bend.
            m = (m + ropeLeftNormal(prev)).getNormalised();
        }
        addPair(p, m, static_cast<float>(i) / nf * mUVLength - mScroll);
        // The last point starts no segment, so it reuses the normal of the point before it.
        if (i == n - 2) {
            addPair(mPoints.back().Position, m, static_cast<float>(n - 1) / nf * mUVLength - mScroll);
        }
    }

    for (int k = 0; k + 1 < n; ++k) {
        // Point k owns vertices b + 2k on the left and b + 2k + 1 on the right. For b = 0 and k =
        // 0 the triangles are 0, 2, 3 and 0, 3, 1.
        const unsigned short v = static_cast<unsigned short>(b + 2 * k);
        const unsigned short tri[6] = {v, static_cast<unsigned short>(v + 2), static_cast<unsigned short>(v + 3),
                                       v, static_cast<unsigned short>(v + 3), static_cast<unsigned short>(v + 1)};
        std::copy(tri, tri + 6, indices + indexCount);
        indexCount += 6;
    }
}

} // namespace Plonko
