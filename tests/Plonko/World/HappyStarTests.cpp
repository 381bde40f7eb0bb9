#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Plonko/QuivoConstant.h"
#include "Plonko/World/GeometryBatch.h"
#include "Plonko/World/HappyStar.h"
#include "QuivoPhysics/Body.h"
#include "QuivoPhysics/ClosedShape.h"

namespace HappyStarTests {

using Orvane::Vector2;
using Plonko::GeometryBatch;
using Plonko::HappyStar;

namespace {

constexpr float kStep = 0.005f;

QuivoPhysics::ClosedShape box()
{
    return QuivoPhysics::ClosedShape({Vector2(-1, -1), Vector2(-1, 1), Vector2(1, 1), Vector2(1, -1)});
}

bool finite(const Orvane::PositionTextureColorVert& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.u) && std::isfinite(v.v);
}

} // namespace

TEST(HappyStar, AtRestAtItsRestPointItStaysThere)
{
    HappyStar star(Vector2(3, 4), Vector2(0, 0), 50.0f, 2.0f);
    for (int i = 0; i < 1000; ++i) star.update(kStep);
    EXPECT_EQ(star.mPointMass.Position, Vector2(3, 4));
    EXPECT_EQ(star.mPointMass.Velocity, Vector2(0, 0));
}

TEST(HappyStar, OneStepIsADampedSpringPullThenEuler)
{
    // Star at the anchor, rest point 1 below: force (0, -k), then
    // semi-implicit Euler, then the velocity keeps 0.997 of itself.
    const float k = 40.0f;
    HappyStar star(Vector2(0, 0), Vector2(0, -1), k, 3.0f);
    star.update(kStep);
    EXPECT_FLOAT_EQ(star.mPointMass.Position.Y, -k * kStep * kStep);
    EXPECT_FLOAT_EQ(star.mPointMass.Velocity.Y, -k * kStep * 0.997f);
    EXPECT_EQ(star.mPointMass.Position.X, 0.0f);
    EXPECT_EQ(star.mPointMass.Force, Vector2(0, 0));

    // It swings and settles at the rest point.
    for (int i = 0; i < 20000; ++i) star.update(kStep);
    EXPECT_NEAR(star.mPointMass.Position.Y, -1.0f, 1e-3f);

    // setPosition stops it; the next step pulls from rest.
    star.setPosition(Vector2(0, 1));
    EXPECT_EQ(star.mPointMass.Velocity, Vector2(0, 0));
    star.update(kStep);
    EXPECT_FLOAT_EQ(star.mPointMass.Velocity.Y, -2.0f * k * kStep * 0.997f);
}

TEST(HappyStar, FollowsItsBody)
{
    QuivoPhysics::Body body(nullptr, box(), 1.0f, Vector2(5, 5), 0.0f, Vector2(1, 1), false);
    HappyStar star(&body, Vector2(0, -2), 30.0f, 4.0f);
    EXPECT_EQ(star.mPointMass.Position, Vector2(5, 5));
    EXPECT_EQ(star.getAnchorPosition(), Vector2(5, 5));
    star.setPosition(Vector2(5, 3)); // at its rest point: stays
    for (int i = 0; i < 100; ++i) star.update(kStep);
    EXPECT_EQ(star.mPointMass.Position, Vector2(5, 3));

    // The body moves away at a steady speed: the star follows it and comes
    // to hang below it again once it stops.
    body.mDerivedVelocity = Vector2(2, 0);
    for (int i = 0; i < 400; ++i) {
        body.mDerivedPosition += body.mDerivedVelocity * kStep;
        star.update(kStep);
    }
    EXPECT_GT(star.mPointMass.Position.X, 8.0f);
    body.mDerivedVelocity = Vector2(0, 0);
    for (int i = 0; i < 20000; ++i) star.update(kStep);
    EXPECT_NEAR(star.mPointMass.Position.X, 9.0f, 1e-3f);
    EXPECT_NEAR(star.mPointMass.Position.Y, 3.0f, 1e-3f);
}

TEST(HappyStar, SpringDrawsAZigZagBand)
{
    HappyStar star(Vector2(0, 0), Vector2(0, -1), 30.0f, 4.0f);
    star.setPosition(Vector2(0, -1.2f));
    const Orvane::Color color = QuivoConstant::DefaultHappyStarLineColor;
    GeometryBatch batch;
    batch.vertCount() = 1;
    star.addSpringVertsAndIndices(color, 0.1f, batch);
    ASSERT_EQ(batch.vertCount(), 1 + 16);
    ASSERT_EQ(batch.indexCount(), 42);

    // Legs of half length 0.1 on a coil of 0.4: sideways sqrt(0.16 - 0.01).
    const float z = std::sqrt(0.15f);
    const auto* v = batch.verts() + 1;
    const std::vector<Vector2> expected = {Vector2(0, 0),     Vector2(z, -0.1f),  Vector2(-z, -0.3f), Vector2(z, -0.5f),
                                           Vector2(-z, -0.7f), Vector2(z, -0.9f), Vector2(-z, -1.1f), Vector2(0, -1.2f)};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(v[2 * i].x, expected[i].X, 1e-5f) << i;
        EXPECT_NEAR(v[2 * i].y, expected[i].Y, 1e-5f) << i;
        // The band's second edge lies `width` to the side (+x for a spring pointing down).
        EXPECT_NEAR(v[2 * i + 1].x, expected[i].X + 0.1f, 1e-5f) << i;
        EXPECT_NEAR(v[2 * i + 1].u, (expected[i].X + 0.1f) * 0.1f, 1e-5f) << i;
    }
    EXPECT_EQ(v[3].r, 27);
    EXPECT_EQ(v[3].g, 248);
    const unsigned short first[6] = {1, 4, 2, 1, 3, 4};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(batch.indices()[i], first[i]);
    EXPECT_EQ(batch.indices()[41], 16);
}

TEST(HappyStar, StretchedOrZeroLengthSpringsDrawSafely)
{
    // 2 x 6 x 0.4 = 4.8 or longer: straight.
    HappyStar stretched(Vector2(0, 0), Vector2(0, 0), 1.0f, 0.0f);
    stretched.setPosition(Vector2(0, -4.8f));
    GeometryBatch batch;
    stretched.addSpringVertsAndIndices(Orvane::Color(255, 255, 255, 255), 0.1f, batch);
    for (int i = 0; i < batch.vertCount(); i += 2) EXPECT_NEAR(batch.verts()[i].x, 0.0f, 1e-5f) << i;

    // A star at its anchor: a band of length 0, no direction, no division by zero.
    HappyStar still(Vector2(2, 2), Vector2(0, 0), 1.0f, 0.0f);
    batch.clear();
    still.addSpringVertsAndIndices(Orvane::Color(255, 255, 255, 255), 0.1f, batch);
    ASSERT_EQ(batch.vertCount(), 16);
    for (int i = 0; i < 16; ++i) {
        EXPECT_TRUE(finite(batch.verts()[i])) << i;
        EXPECT_NEAR(batch.verts()[i].y, 2.0f, 1e-5f) << i;
    }
    still.update(kStep);
    EXPECT_EQ(still.mPointMass.Position, Vector2(2, 2));
}

} // namespace HappyStarTests
