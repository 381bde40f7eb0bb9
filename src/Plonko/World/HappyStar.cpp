/*
 * Moves a star as one point mass on a spring and appends that spring to a batch as a zig-zag band.
 * update pulls the mass toward the anchor plus mOffset, while the band is drawn from the anchor
 * itself, so the offset shows as the length of the resting spring. Both take the anchor from
 * getAnchorPosition, which prefers the body over the fixed point.
 */
#include "Plonko/World/HappyStar.h"

#include <algorithm>
#include <cmath>

#include "Orvane/Math/VectorTools.h"
#include "Plonko/World/DrawBodyHelper.h"
#include "Plonko/World/GeometryBatch.h"
#include "QuivoPhysics/Body.h"

using Orvane::Vector2;

namespace Plonko {

namespace {

// Applied once per update whatever dt is: about 231 updates halve the speed.
constexpr float kStarVelocityKeep = 0.997f;
// The fill at the density of paths (the game screen picks its filter by it).
constexpr float kUVPerUnit = DrawBodyHelper::PathUVPerUnit;

} // namespace

HappyStar::HappyStar(Vector2 position, Vector2 offset, float k, float damp)
    : mPointMass(1.0f, position), mAnchor(position), mOffset(offset), mSpringK(k), mSpringDamp(damp)
{
}

HappyStar::HappyStar(QuivoPhysics::Body* body, Vector2 offset, float k, float damp)
    : mPointMass(1.0f, body != nullptr ? body->mDerivedPosition : Vector2::Zero), mAnchorBody(body), mOffset(offset),
      mSpringK(k), mSpringDamp(damp)
{
}

// The anchor stays where it is, so the next update pulls the star back toward its rest point.
void HappyStar::setPosition(Vector2 position)
{
    mPointMass.Position = position;
    mPointMass.Velocity = Vector2::Zero;
    mPointMass.Force = Vector2::Zero;
}

Vector2 HappyStar::getAnchorPosition() const
{
    return mAnchorBody != nullptr ? mAnchorBody->mDerivedPosition : mAnchor;
}

void HappyStar::update(float dt)
{
    const Vector2 rest = getAnchorPosition() + mOffset;
    const Vector2 restVelocity = mAnchorBody != nullptr ? mAnchorBody->mDerivedVelocity : Vector2::Zero;
    // Rest length 0: at the rest point the spring's direction is zero, not a division by zero.
    mPointMass.Force = Orvane::VectorTools::calculateSpringForce(mPointMass.Position, mPointMass.Velocity, rest,
                                                                 restVelocity, 0.0f, mSpringK, mSpringDamp);
    mPointMass.integrateForce(dt);
    mPointMass.Velocity *= kStarVelocityKeep;
}

void HappyStar::addSpringVertsAndIndices(Orvane::Color color, float width, GeometryBatch& batch) const
{
    const int coils = std::max(mCoils, 0);
    const int points = coils + 2;
    // Must come before vertCount is read, since a flush resets it. Six coils make 8 points, hence
    // 16 vertices and 42 indices.
    if (!batch.makeRoom(2 * points, 6 * (points - 1))) return;

    const Vector2 anchor = getAnchorPosition();
    Vector2 dir = mPointMass.Position - anchor;
    const float length = dir.length();
    // A star exactly on its anchor leaves dir zero; side and band are then zero too, and the band
    // shrinks to a point without a division by zero.
    if (length > 0.0f) dir /= length;
    const Vector2 side(-dir.Y, dir.X);
    const Vector2 band = side * width;
    // With 6 coils and a length of 2.4 this is 0.2, and zig becomes sqrt(0.16 - 0.04), about 0.35.
    // From a length of 4.8 on, zig is 0.
    const float halfLeg = coils > 0 ? length / (2.0f * static_cast<float>(coils)) : 0.0f;
    // Legs longer than a coil allows draw straight: a stretched spring.
    const float zig = halfLeg < mCoilLength ? std::sqrt(mCoilLength * mCoilLength - halfLeg * halfLeg) : 0.0f;

    Orvane::PositionTextureColorVert* verts = batch.verts();
    int& vertCount = batch.vertCount();
    const int b = vertCount;
    auto addPoint = [&](const Vector2& p) {
        for (const Vector2& q : {p, p + band}) {
            Orvane::PositionTextureColorVert& v = verts[vertCount++];
            v.setPosition(q.X, q.Y);
            v.setTexCoord(q.X * kUVPerUnit, q.Y * kUVPerUnit);
            v.setColor(color);
        }
    };
    addPoint(anchor);
    for (int i = 0; i < coils; ++i) {
        const float across = (i % 2 == 0) ? zig : -zig;
        addPoint(anchor + dir * (static_cast<float>(2 * i + 1) * halfLeg) + side * across);
    }
    addPoint(mPointMass.Position);

    unsigned short* indices = batch.indices();
    int& indexCount = batch.indexCount();
    for (int pair = 1; pair < points; ++pair) {
        // Each point added two vertices, so v - 2 and v - 1 belong to the previous point, v and v
        // + 1 to this one. Starting from b keeps the indices on this spring's vertices within the
        // shared batch.
        const int v = b + 2 * pair;
        const int tri[6] = {v - 2, v + 1, v - 1, v - 2, v, v + 1};
        for (int t : tri) indices[indexCount++] = static_cast<unsigned short>(t);
    }
}

} // namespace Plonko
