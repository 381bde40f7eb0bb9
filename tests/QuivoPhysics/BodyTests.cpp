/*
 * Holds the soft body to worked-out expectations: how it builds its points and box, enters and
 * leaves the world, derives position, angle and velocities from its points, and answers geometry
 * questions. The tests often write to point masses directly and then call the step that should
 * notice, so many turn on what a call refreshes and what it leaves as it was. The derivation tests
 * follow two ways to a frame: from the points, or from one worked out ahead, held, and taken by
 * the next derivation. The geometry tests compare with squares worked by hand and, over random
 * outlines, with brute force.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "QuivoPhysics/ArcCosine.h"
#include "QuivoPhysics/Body.h"
#include "QuivoPhysics/World.h"

namespace BodyTests {

using Orvane::Vector2;
using QuivoPhysics::ArcCosine;
using QuivoPhysics::Body;
using QuivoPhysics::ClosedShape;
using QuivoPhysics::World;

namespace {

// Clockwise square of side 2 around the origin.
ClosedShape square()
{
    // Point 0 is bottom left, 1 top left, 2 top right and 3 bottom right, and edge i runs from
    // point i to the next. Edges 0 to 3 are therefore left, top, right and bottom, which the
    // expected indices and normals below rely on.
    return ClosedShape({Vector2(-1, -1), Vector2(-1, 1), Vector2(1, 1), Vector2(1, -1)});
}

ClosedShape reversed(const ClosedShape& shape)
{
    std::vector<Vector2> v(shape.getVertices().rbegin(), shape.getVertices().rend());
    return ClosedShape(v);
}

// Clockwise regular polygon of radius 1 around the origin.
ClosedShape polygonOf(int n)
{
    std::vector<Vector2> v;
    for (int i = 0; i < n; ++i) {
        // Starts at the top, a quarter turn, and subtracts to go clockwise: four points stand at
        // 90, 0, -90 and -180 degrees.
        const float a = 1.5707964f - 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
        v.push_back(Vector2(std::cos(a), std::sin(a)));
    }
    return ClosedShape(v);
}

bool isFinite(const Vector2& v)
{
    return std::isfinite(v.X) && std::isfinite(v.Y);
}

class BodyTest : public ::testing::Test {
protected:
    World mWorld{10};
};

} // namespace

TEST_F(BodyTest, ConstructionPlacesPointMassesAndRegisters)
{
    // Points are scaled before they are moved: corner (-1, 1) becomes (-1, 0.5) and lands on (4,
    // 3.5). The box spans 4 to 6 in X, and the two boundaries repeat these X limits.
    Body body(&mWorld, square(), 2.0f, Vector2(5, 3), 0.0f, Vector2(1, 0.5f), false);
    ASSERT_EQ(body.mPointMassCount, 4);
    EXPECT_FLOAT_EQ(body.mInvPointMassCount, 0.25f);
    EXPECT_EQ(body.mPointMasses[1].Position, Vector2(4, 3.5f));
    for (const auto& pm : body.mPointMasses) EXPECT_EQ(pm.Mass, 2.0f);
    EXPECT_FALSE(body.mIsStatic);
    EXPECT_EQ(body.mTag, -1);
    EXPECT_FLOAT_EQ(body.mVelDamping, 0.999f);
    EXPECT_EQ(body.mAABB.Min, Vector2(4, 2.5f));
    EXPECT_EQ(body.mAABB.Max, Vector2(6, 3.5f));
    EXPECT_EQ(body.mBoundaryStart.value, 4.0f);
    EXPECT_EQ(body.mBoundaryEnd.value, 6.0f);
    ASSERT_EQ(mWorld.mBodies.size(), 1u);
    EXPECT_EQ(mWorld.mBodies[0], &body);
    // A right angle at every corner: half-angle pi/4.
    for (float h : body.mVertexHalfAngles) EXPECT_NEAR(h, 0.785398f, 1e-6f);
}

TEST_F(BodyTest, DestructionLeavesTheWorld)
{
    {
        Body body(&mWorld, square(), 1.0f, Vector2(0, 0), 0.0f, Vector2::One, false);
        EXPECT_EQ(mWorld.mBodies.size(), 1u);
    }
    EXPECT_TRUE(mWorld.mBodies.empty());
    // The boundary list must let go of the body as well, or it would still lead to a destroyed
    // object.
    EXPECT_EQ(mWorld.getBoundaryHead(), nullptr);
}

TEST_F(BodyTest, SetShapeKeepsPointMassesOnlyForTheSameVertexCount)
{
    Body body(&mWorld, square(), 3.0f, Vector2(0, 0), 0.0f, Vector2::One, false);
    body.mPointMasses[0].Position = Vector2(-5, -5);

    body.setShape(ClosedShape({Vector2(-2, -2), Vector2(-2, 2), Vector2(2, 2), Vector2(2, -2)}));
    EXPECT_EQ(body.mPointMasses[0].Position, Vector2(-5, -5));
    EXPECT_EQ(body.mPointMasses[0].Mass, 3.0f);
    // The box follows the kept points and not the new shape, whose own corner is (-2, -2).
    EXPECT_EQ(body.mAABB.Min, Vector2(-5, -5));

    const ClosedShape triangle({Vector2(0, 1), Vector2(1, -1), Vector2(-1, -1)});
    body.setShape(triangle);
    ASSERT_EQ(body.mPointMassCount, 3);
    EXPECT_EQ(body.mPointMasses[1].Position, Vector2(1, -1));
    // A new vertex count builds fresh points without mass; the earlier 3 is lost, and a caller
    // that wants it must set it again.
    for (const auto& pm : body.mPointMasses) EXPECT_EQ(pm.Mass, 0.0f);
    EXPECT_EQ(body.mVertexHalfAngles.size(), 3u);
    EXPECT_EQ(body.mEdgeInfo.size(), 3u);
}

TEST_F(BodyTest, SetMassIndividualIgnoresIndicesOutOfRange)
{
    Body body(&mWorld, square(), 1.0f, Vector2(0, 0), 0.0f, Vector2::One, false);
    body.setMassIndividual(4, 9.0f);
    // The cast gives the largest unsigned value, so this covers the far end of the range as 4
    // covers the first index past the last point.
    body.setMassIndividual(static_cast<unsigned>(-1), 9.0f);
    for (const auto& pm : body.mPointMasses) EXPECT_EQ(pm.Mass, 1.0f);
    body.setMassIndividual(3, 9.0f);
    EXPECT_EQ(body.mPointMasses[3].Mass, 9.0f);
}

TEST_F(BodyTest, SetPositionAngleMovesPointsButNotTheBox)
{
    // The starting angle of 0.25 is there for mLastAngle: setPositionAngle leaves it alone, so the
    // next derivation measures the turn from the old angle.
    Body body(&mWorld, square(), 1.0f, Vector2(0, 0), 0.25f, Vector2::One, false);
    body.mPointMasses[2].Velocity = Vector2(1, 2);
    body.setPositionAngle(Vector2(10, 0), 0.0f, Vector2(2, 1));
    EXPECT_EQ(body.mPointMasses[2].Position, Vector2(12, 1));
    EXPECT_EQ(body.mPointMasses[2].Velocity, Vector2(1, 2));
    EXPECT_EQ(body.mDerivedPosition, Vector2(10, 0));
    EXPECT_EQ(body.mDerivedAngle, 0.0f);
    EXPECT_EQ(body.mLastAngle, 0.25f);
    EXPECT_EQ(body.mScale, Vector2(2, 1));
    // The box is still that of the square turned by 0.25 about the origin, reaching to cos 0.25 +
    // sin 0.25, about 1.22, though the points now span 8 to 12 in X. updateAABB has to follow
    // before the box is relied on.
    EXPECT_LT(body.mAABB.Max.X, 2.0f);
    // Edges are refreshed: the top edge is now 4 long.
    EXPECT_FLOAT_EQ(body.mEdgeInfo[1].length, 4.0f);
}

TEST_F(BodyTest, KinematicSettersMoveNoPointMass)
{
    Body body(&mWorld, square(), 1.0f, Vector2(0, 0), 0.0f, Vector2::One, true);
    std::vector<Vector2> before;
    for (const auto& pm : body.mPointMasses) before.push_back(pm.Position);
    body.setKinematicPosition(Vector2(3, 3));
    body.setKinematicAngle(1.0f);
    body.setKinematicScale(Vector2(2, 2));
    body.setKinematicVelocity(Vector2(1, 0));
    body.setKinematicOmega(2.0f);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(body.mPointMasses[i].Position, before[i]);
    EXPECT_EQ(body.mDerivedPosition, Vector2(3, 3));
    EXPECT_EQ(body.mDerivedAngle, 1.0f);
    EXPECT_EQ(body.mScale, Vector2(2, 2));
    EXPECT_EQ(body.mDerivedVelocity, Vector2(1, 0));
    EXPECT_EQ(body.mDerivedOmega, 2.0f);
    // A kinematic body does not derive its frame.
    body.derivePositionAndAngle(0.005f);
    // The points still average (0, 0), so a derivation that ran would pull the position back from
    // (3, 3).
    EXPECT_EQ(body.mDerivedPosition, Vector2(3, 3));
}

TEST_F(BodyTest, DerivesMeanPositionAngleAndAngularVelocity)
{
    Body body(&mWorld, square(), 1.0f, Vector2(0, 0), 0.0f, Vector2::One, false);
    body.setPositionAngle(Vector2(2, 1), 0.3f, Vector2::One);
    body.setVelocity(Vector2(1, -1));
    body.derivePositionAndAngle(0.005f);
    EXPECT_NEAR(body.mDerivedPosition.X, 2.0f, 1e-6f);
    EXPECT_NEAR(body.mDerivedPosition.Y, 1.0f, 1e-6f);
    EXPECT_EQ(body.mDerivedVelocity, Vector2(1, -1));
    EXPECT_NEAR(body.mDerivedAngle, 0.3f, 1e-3f);
    // The last angle was 0, so a turn to 0.3 in 0.005 s makes about 60 radians per second.
    EXPECT_NEAR(body.mDerivedOmega, body.mDerivedAngle / 0.005f, 1e-3f);
    EXPECT_EQ(body.mLastAngle, body.mDerivedAngle);
}

TEST_F(BodyTest, AngleChangeAcrossPiTakesTheShortWay)
{
    Body body(&mWorld, square(), 1.0f, Vector2(0, 0), 0.0f, Vector2::One, false);
    // Stands in for an earlier step that ended at 3.1. The plain difference to -3.1 would be -6.2,
    // or -620 radians per second, in place of the small step across pi.
    body.mLastAngle = 3.1f;
    body.setPositionAngle(Vector2(0, 0), -3.1f, Vector2::One);
    body.derivePositionAndAngle(0.01f);
    EXPECT_NEAR(body.mDerivedAngle, -3.1f, 1e-3f);
    // 2 pi - 6.2 = 0.0832 in 0.01 s.
    EXPECT_NEAR(body.mDerivedOmega, 8.32f, 0.2f);
}

TEST_F(BodyTest, ZeroStepKeepsTheAngularVelocityFinite)
{
    Body body(&mWorld, square(), 1.0f, Vector2(0, 0), 0.0f, Vector2::One, false);
    body.mDerivedOmega = 1.5f;
    body.setPositionAngle(Vector2(0, 0), 0.5f, Vector2::One);
    body.derivePositionAndAngle(0.0f);
    // No rate can be had from a step of zero, so the old one stays instead of a division by zero.
    // mLastAngle moves on all the same, and the next real step does not count this turn.
    EXPECT_EQ(body.mDerivedOmega, 1.5f);
    EXPECT_NEAR(body.mLastAngle, 0.5f, 1e-3f);
}

TEST_F(BodyTest, BodyWithoutPointsStaysFinite)
{
    Body body(&mWorld, ClosedShape(), 1.0f, Vector2(1, 2), 0.0f, Vector2::One, false);
    EXPECT_EQ(body.mPointMassCount, 0);
    EXPECT_EQ(body.mInvPointMassCount, 0.0f);
    body.derivePositionAndAngle(0.005f);
    for (int i = 0; i < 10; ++i) mWorld.update(0.005f);
    EXPECT_TRUE(isFinite(body.mDerivedPosition));
    EXPECT_TRUE(std::isfinite(body.mDerivedAngle));
    EXPECT_TRUE(std::isfinite(body.mDerivedOmega));
    EXPECT_FALSE(body.contains(Vector2(1, 2)));
    EXPECT_EQ(body.getPointMassNormal(0), Vector2::Zero);
    Vector2 hit;
    Vector2 normal;
    int a;
    int b;
    float d;
    EXPECT_EQ(body.getClosestPoint(Vector2(1, 2), hit, normal, a, b, d), 1000.0f);
    EXPECT_EQ(mWorld.getNonFiniteBodyCount(), 0);
}

TEST_F(BodyTest, StaticBodyNeverMoves)
{
    Body body(&mWorld, square(), 0.0f, Vector2(0, 0), 0.0f, Vector2::One, false);
    EXPECT_TRUE(body.mIsStatic);
    body.mPointMasses[0].Force = Vector2(100, 100);
    body.mPointMasses[1].Velocity = Vector2(5, 0);
    const Orvane::AABB box = body.mAABB;
    for (int i = 0; i < 50; ++i) mWorld.update(0.005f);
    EXPECT_EQ(body.mPointMasses[0].Position, Vector2(-1, -1));
    EXPECT_EQ(body.mPointMasses[1].Position, Vector2(-1, 1));
    // The velocity is neither used nor cleared, so a static body, made so by its mass of zero,
    // keeps what was written to it.
    EXPECT_EQ(body.mPointMasses[1].Velocity, Vector2(5, 0));
    EXPECT_EQ(body.mAABB.Min, box.Min);
    EXPECT_EQ(body.mAABB.Max, box.Max);
}

TEST_F(BodyTest, ContainsWhicheverWayThePointsRun)
{
    for (const ClosedShape& shape : {square(), reversed(square())}) {
        Body body(&mWorld, shape, 1.0f, Vector2(0, 0), 0.0f, Vector2::One, false);
        EXPECT_TRUE(body.contains(Vector2(0, 0)));
        EXPECT_TRUE(body.contains(Vector2(0.99f, -0.99f)));
        for (const Vector2& outside : {Vector2(1.01f, 0), Vector2(-1.01f, 0), Vector2(0, 1.01f), Vector2(0, -1.01f)}) {
            EXPECT_FALSE(body.contains(outside)) << outside.X << "," << outside.Y;
        }
    }
}

TEST_F(BodyTest, ClosestPointOnOneEdge)
{
    Body body(&mWorld, square(), 1.0f, Vector2(0, 0), 0.0f, Vector2::One, false);
    // edgeD is the share of the edge passed from its first point, kept within 0 to 1: on edge 0,
    // height 0.5 gives (0.5 + 1) / 2 = 0.75. Beyond an end the hit is the corner, so (-2, -3) is
    // sqrt(1 + 4) away. The distance has no sign, as the fourth point, inside the square, shows,
    // and the normal is that of the edge whichever side the point is on.
    struct Case {
        int edge;
        Vector2 point;
        float distance;
        Vector2 hit;
        float edgeD;
        Vector2 normal;
    };
    // Edge 0 runs up the left side, edge 3 along the bottom back to point 0.
    const Case cases[] = {
        {0, Vector2(-3, 0), 2.0f, Vector2(-1, 0), 0.5f, Vector2(-1, 0)},
        {0, Vector2(-2, -3), std::sqrt(5.0f), Vector2(-1, -1), 0.0f, Vector2(-1, 0)},
        {0, Vector2(-1, 4), 3.0f, Vector2(-1, 1), 1.0f, Vector2(-1, 0)},
        {0, Vector2(0, 0.5f), 1.0f, Vector2(-1, 0.5f), 0.75f, Vector2(-1, 0)},
        {3, Vector2(0.5f, -2), 1.0f, Vector2(0.5f, -1), 0.25f, Vector2(0, -1)},
    };
    for (const Case& c : cases) {
        Vector2 hit;
        Vector2 normal;
        float edgeD;
        EXPECT_FLOAT_EQ(body.getClosestPointOnEdge(c.point, c.edge, hit, normal, edgeD), c.distance);
        EXPECT_NEAR(hit.X, c.hit.X, 1e-6f);
        EXPECT_NEAR(hit.Y, c.hit.Y, 1e-6f);
        EXPECT_FLOAT_EQ(edgeD, c.edgeD);
        EXPECT_NEAR(normal.X, c.normal.X, 1e-6f);
        EXPECT_NEAR(normal.Y, c.normal.Y, 1e-6f);
        EXPECT_NEAR(body.getClosestPointOnEdgeSquared(c.point, c.edge, hit, normal, edgeD), c.distance * c.distance,
                    1e-5f);
    }
}

TEST_F(BodyTest, NormalsPointOutwardForClockwiseOutlines)
{
    Body body(&mWorld, square(), 1.0f, Vector2(0, 0), 0.0f, Vector2::One, false);
    EXPECT_NEAR(body.getEdgeNormal(0).X, -1.0f, 1e-6f);
    EXPECT_NEAR(body.getEdgeNormal(1).Y, 1.0f, 1e-6f);
    // Point 0 joins the bottom and left edges, so its normal lies halfway between (0, -1) and (-1,
    // 0).
    const Vector2 corner = body.getPointMassNormal(0);
    EXPECT_NEAR(corner.X, -0.7071068f, 1e-6f);
    EXPECT_NEAR(corner.Y, -0.7071068f, 1e-6f);
    float length;
    Vector2 dir;
    body.getEdgeInfo(2, length, dir);
    EXPECT_FLOAT_EQ(length, 2.0f);
    EXPECT_NEAR(dir.Y, -1.0f, 1e-6f);
}

TEST_F(BodyTest, ClosestPointFarAwayReportsNoEdge)
{
    Body body(&mWorld, square(), 1.0f, Vector2(0, 0), 0.0f, Vector2::One, false);
    // Filled with values that differ from the expected ones, so that the checks below prove they
    // were overwritten. The nearest edge is 1999 away, beyond the 1000 that is returned instead.
    Vector2 hit(9, 9);
    Vector2 normal(9, 9);
    int a = 7;
    int b = 7;
    float d = 7;
    EXPECT_EQ(body.getClosestPoint(Vector2(2000, 0), hit, normal, a, b, d), 1000.0f);
    EXPECT_EQ(a, -1);
    EXPECT_EQ(b, -1);
    EXPECT_EQ(hit, Vector2::Zero);
    EXPECT_EQ(d, 0.0f);
}

TEST_F(BodyTest, GlobalForceActsWholeOnEveryPointAndTurnsTheBody)
{
    Body body(&mWorld, square(), 1.0f, Vector2(0, 0), 0.0f, Vector2::One, false);
    // At the centre the push has no lever, so each of the four points gets the force itself, not a
    // quarter of it.
    body.addGlobalForce(Vector2(0, 0), Vector2(0, 1));
    for (const auto& pm : body.mPointMasses) {
        EXPECT_NEAR(pm.Force.X, 0.0f, 1e-6f);
        EXPECT_NEAR(pm.Force.Y, 1.0f, 1e-6f);
    }
    for (auto& pm : body.mPointMasses) pm.Force = Vector2::Zero;

    // Pushing up at the right side turns the body counter-clockwise.
    body.addGlobalForce(Vector2(1, 0), Vector2(0, 1));
    Vector2 sum;
    float torque = 0.0f;
    for (const auto& pm : body.mPointMasses) {
        sum += pm.Force;
        torque += pm.Position.cross(pm.Force);
    }
    EXPECT_NEAR(sum.X, 0.0f, 1e-5f);
    // Four points with a force of 1 each: the part that turns the body cancels in the sum and
    // shows only in the torque.
    EXPECT_NEAR(sum.Y, 4.0f, 1e-5f);
    EXPECT_GT(torque, 0.0f);
}

TEST_F(BodyTest, UpdateAabbCoversTheNextPositionOfMovingBodies)
{
    Body body(&mWorld, square(), 1.0f, Vector2(0, 0), 0.0f, Vector2::One, false);
    body.setVelocity(Vector2(10, 0));
    body.updateAABB(0.5f, false);
    // The box takes in the present points and those one step ahead: 1 + 10 * 0.5 = 6 on the right,
    // while the left stays at -1.
    EXPECT_EQ(body.mAABB.Max.X, 6.0f);
    EXPECT_EQ(body.mAABB.Min.X, -1.0f);
    // An ignored body keeps its old box unless the second argument forces the update; with a step
    // of 0 the box then shrinks to the points as they stand.
    body.mIgnoreMe = true;
    body.updateAABB(0.0f, false);
    EXPECT_EQ(body.mAABB.Max.X, 6.0f);
    body.updateAABB(0.0f, true);
    EXPECT_EQ(body.mAABB.Max.X, 1.0f);
}

// contains and getClosestPoint against references in double precision over
// random star-shaped outlines of both windings.
// The angle is worked out several points at a time; every count of points,
// a point that sits on the centre and angles on both sides of +-pi must give
// the very float the plain point-by-point sum gives.
TEST_F(BodyTest, DerivedAngleMatchesThePointByPointSumBitForBit)
{
    std::mt19937 rng(777);
    std::uniform_real_distribution<float> jitter(-0.3f, 0.3f);
    for (int n = 3; n <= 37; ++n) {
        // Turns of 3.0 and -3.1 lie so near pi that the jitter can put points of one body on both
        // sides of it.
        for (const float turn : {0.4f, 3.0f, -3.1f}) {
            Body body(&mWorld, polygonOf(n), 1.0f, Vector2(0, 0), 0.0f, Vector2::One, false);
            body.setPositionAngle(Vector2(0.5f, -0.25f), turn, Vector2::One);
            for (auto& pm : body.mPointMasses) pm.Position += Vector2(jitter(rng), jitter(rng));
            body.derivePositionAndAngle(0.005f);
            if (n == 5) {
                // Points opposite each other about point 2, which is then the
                // centre; the coordinates sum without rounding.
                const Vector2 centre(0.5f, -0.25f);
                auto& p = body.mPointMasses;
                p[0].Position = centre + Vector2(-1.0f, -0.5f);
                p[1].Position = centre + Vector2(-0.75f, 1.0f);
                p[2].Position = centre;
                p[3].Position = centre - Vector2(-0.75f, 1.0f);
                p[4].Position = centre - Vector2(-1.0f, -0.5f);
                body.derivePositionAndAngle(0.005f);
                ASSERT_EQ(body.mDerivedPosition, centre);
            }

            float sum = 0.0f;
            float reference = 0.0f;
            for (int i = 0; i < n; ++i) {
                Vector2 c = body.mPointMasses[i].Position - body.mDerivedPosition;
                c.normalise();
                const Vector2& b = body.mBaseNormals[i];
                // Rounding can push the dot product just past 1, where the arc cosine is not a
                // number, so it is clamped. The arc cosine has no sign; the cross product below
                // supplies it.
                float a = ArcCosine::of(std::clamp(b.dot(c), -1.0f, 1.0f));
                if (std::isnan(a)) a = 0.0f;
                if (b.cross(c) < 0.0f) a = -a;
                // The first point's angle decides on which side of pi the rest are counted. With a
                // reference of 3.1, a point at -3.1 is lifted to about 3.183, so that the mean
                // stays near 3.1 and does not fall towards 0.
                if (i == 0) {
                    reference = a;
                } else if ((a < 0.0f) != (reference < 0.0f) && std::fabs(a - reference) > 3.14159265f) {
                    a = a < 0.0f ? 3.14159265f + (3.14159265f + a) : (3.14159265f - a) - 3.14159265f;
                }
                sum += a;
            }
            // Equality is exact, so the grouped code must add in this order and multiply by the
            // inverse count; float sums can change with the order.
            EXPECT_EQ(body.mDerivedAngle, sum * body.mInvPointMassCount) << n << " points, turned " << turn;

            // The world's way: the cosines ahead, their arc cosines all at
            // once, and the frame held for the derivation.
            const Vector2 position = body.mDerivedPosition;
            // The first derivation's results serve as the reference. Angular velocity is left out,
            // since mLastAngle already equals the angle and a second derivation would find no
            // turn.
            const Vector2 velocity = body.mDerivedVelocity;
            const float angle = body.mDerivedAngle;
            std::vector<float> arcs(static_cast<std::size_t>(n));
            // A vector<bool> packs its bits and offers no bool pointer, hence the plain array.
            std::unique_ptr<bool[]> turns(new bool[static_cast<std::size_t>(n)]);
            ASSERT_TRUE(body.derivesFrame());
            body.directionCosinesAhead(arcs.data(), turns.get());
            ArcCosine::ofMany(arcs.data(), arcs.data(), n);
            body.holdDerivedFrame(arcs.data(), turns.get());
            body.derivePositionAndAngle(0.005f);
            EXPECT_EQ(body.mDerivedPosition, position) << n << " points, turned " << turn;
            EXPECT_EQ(body.mDerivedVelocity, velocity) << n << " points, turned " << turn;
            EXPECT_EQ(body.mDerivedAngle, angle) << n << " points, turned " << turn;
        }
    }
}

// A body that a force hook sets aside during a step keeps no frame held for
// it: its owner's own derivation afterwards works from the points.
TEST_F(BodyTest, ABodySetAsideDuringAStepKeepsNoHeldFrame)
{
    struct SettingAside : Body {
        using Body::Body;
        Body* other = nullptr;
        void accumulateExternalForces() override
        {
            // Runs inside the world's step, when a frame may already be held for the other body.
            // The pointer is null until the test has built both bodies.
            if (other != nullptr) other->mIgnoreMe = true;
        }
    };
    SettingAside first(&mWorld, polygonOf(6), 1.0f, Vector2(0, 0), 0.0f, Vector2::One, false);
    Body second(&mWorld, polygonOf(6), 1.0f, Vector2(10, 0), 0.0f, Vector2::One, false);
    first.other = &second;
    mWorld.update(0.005f);
    ASSERT_TRUE(second.mIgnoreMe);
    // After this shift a derivation from the points gives 12, while a leftover frame would still
    // give 10.
    for (auto& pm : second.mPointMasses) pm.Position += Vector2(2.0f, 0.0f);
    second.mIgnoreMe = false;
    second.derivePositionAndAngle(0.005f);
    EXPECT_NEAR(second.mDerivedPosition.X, 12.0f, 1e-4f);
}

// A held frame serves one derivation only, even one that derives nothing.
TEST_F(BodyTest, AHeldFrameIsTakenOnce)
{
    Body body(&mWorld, polygonOf(6), 1.0f, Vector2(0, 0), 0.0f, Vector2::One, false);
    std::vector<float> arcs(6);
    bool turns[6];
    for (const bool ignoredBetween : {false, true}) {
        // Puts the points back, since the round before ended with them 2 to the right.
        body.setPositionAngle(Vector2(0, 0), 0.0f, Vector2::One);
        body.directionCosinesAhead(arcs.data(), turns);
        ArcCosine::ofMany(arcs.data(), arcs.data(), 6);
        body.holdDerivedFrame(arcs.data(), turns);
        if (ignoredBetween) {
            // An ignored body derives nothing, yet the call must drop the held frame; otherwise
            // the last derivation of this round would answer 0 in place of 2.
            body.mIgnoreMe = true;
            body.derivePositionAndAngle(0.005f);
            body.mIgnoreMe = false;
        } else {
            body.derivePositionAndAngle(0.005f);
            EXPECT_NEAR(body.mDerivedPosition.X, 0.0f, 1e-5f);
        }
        for (auto& pm : body.mPointMasses) pm.Position += Vector2(2.0f, 0.0f);
        body.derivePositionAndAngle(0.005f);
        EXPECT_NEAR(body.mDerivedPosition.X, 2.0f, 1e-5f) << ignoredBetween;
    }
}

TEST_F(BodyTest, GeometryMatchesBruteForce)
{
    std::mt19937 rng(12345);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    int checkedInside = 0;
    for (int shapeIndex = 0; shapeIndex < 40; ++shapeIndex) {
        const int n = 3 + static_cast<int>(unit(rng) * 12.0f);
        std::vector<Vector2> outline;
        for (int i = 0; i < n; ++i) {
            // Each point stays in the first 0.8 of its own slice of the circle, so the angles keep
            // rising and the outline does not cross itself. Even-numbered shapes are then
            // reversed, which makes them clockwise.
            const float a = 6.2831853f * (static_cast<float>(i) + 0.8f * unit(rng)) / static_cast<float>(n);
            const float r = 0.5f + 2.0f * unit(rng);
            outline.push_back(Vector2(r * std::cos(a), r * std::sin(a)));
        }
        if (shapeIndex % 2 == 0) outline.assign(outline.rbegin(), outline.rend());
        Body body(&mWorld, ClosedShape(outline), 1.0f, Vector2(0.3f, -0.2f), 0.0f, Vector2::One, false);
        std::vector<Vector2> p;
        for (const auto& pm : body.mPointMasses) p.push_back(pm.Position);

        for (int k = 0; k < 200; ++k) {
            const Vector2 q(-3.5f + 7.0f * unit(rng), -3.5f + 7.0f * unit(rng));
            // Brute force: nearest point of every edge by projection, and an even-odd ray cast.
            double best = std::numeric_limits<double>::max();
            // The runner-up tells whether the nearest edge is clear. Where the nearest point is a
            // corner, two edges share it, best and second are equal, and either edge is a right
            // answer.
            double second = best;
            int bestEdge = -1;
            bool inside = false;
            for (int i = 0; i < n; ++i) {
                const Vector2& a = p[i];
                const Vector2& b = p[(i + 1) % n];
                const double ex = static_cast<double>(b.X) - a.X;
                const double ey = static_cast<double>(b.Y) - a.Y;
                double t = ((q.X - static_cast<double>(a.X)) * ex + (q.Y - static_cast<double>(a.Y)) * ey) /
                           (ex * ex + ey * ey);
                t = std::fmin(1.0, std::fmax(0.0, t));
                const double d = std::hypot(a.X + t * ex - q.X, a.Y + t * ey - q.Y);
                if (d < best) {
                    second = best;
                    best = d;
                    bestEdge = i;
                } else if (d < second) {
                    second = d;
                }
                // A strict comparison on both ends counts a vertex at the ray's height once for
                // two edges that pass through it, not twice.
                if ((a.Y > q.Y) != (b.Y > q.Y)) {
                    const double x = a.X + (q.Y - static_cast<double>(a.Y)) * ex / ey;
                    if (q.X < x) inside = !inside;
                }
            }
            Vector2 hit;
            Vector2 normal;
            int pa;
            int pb;
            float edgeD;
            const float distance = body.getClosestPoint(q, hit, normal, pa, pb, edgeD);
            EXPECT_NEAR(distance, best, 1e-4);
            if (second - best > 1e-4) {
                EXPECT_EQ(pa, bestEdge);
                EXPECT_EQ(pb, (bestEdge + 1) % n);
            }
            EXPECT_NEAR((hit - q).length(), best, 1e-4);
            // Closer than this to the outline, float and double may round to different sides, so
            // inside is not compared.
            if (best > 1e-3) {
                EXPECT_EQ(body.contains(q), inside) << "shape " << shapeIndex << " point " << q.X << "," << q.Y;
                if (inside) ++checkedInside;
            }
        }
    }
    // Guards against a run in which nearly all points fell outside and the test proved little.
    EXPECT_GT(checkedInside, 300);
}

// The narrow phase asks the outline copy; it must answer as contains over the
// live points does, for any outline: tangled ones (winding 2), points at a
// vertex's exact height, an outline with a point that is not a number, and
// more points than the copy's four-at-a-time path takes.
TEST_F(BodyTest, OutlineCopyContainsAsTheLivePointsDo)
{
    std::mt19937 rng(4242);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    int inside = 0;
    for (int shapeIndex = 0; shapeIndex < 60; ++shapeIndex) {
        // The first 50 shapes have from 1 to about 20 points, single points and lines included;
        // the last ten have 110 to 119 and so leave the grouped path.
        const int n = shapeIndex < 50 ? 1 + static_cast<int>(unit(rng) * 20.0f) : 60 + shapeIndex;
        std::vector<Vector2> outline;
        for (int i = 0; i < n; ++i) {
            // Every third shape takes its angles at random: outlines that cross themselves.
            const float a = shapeIndex % 3 == 0 ? 6.2831853f * unit(rng)
                                                : -6.2831853f * (static_cast<float>(i) + 0.8f * unit(rng)) / n;
            const float r = 0.5f + 2.0f * unit(rng);
            outline.push_back(Vector2(r * std::cos(a), r * std::sin(a)));
        }
        Body body(&mWorld, ClosedShape(outline), 1.0f, Vector2::Zero, 0.0f, Vector2::One, false);
        // Written straight to the point after construction, so the copy has to be rebuilt by the
        // update below before it is asked.
        if (shapeIndex % 10 == 9) body.mPointMasses[0].Position.Y = std::numeric_limits<float>::quiet_NaN();
        body.updateEdgeInfo(true);
        ASSERT_TRUE(body.mOutlineCurrent);
        for (int k = 0; k < 300; ++k) {
            Vector2 q(-3.0f + 6.0f * unit(rng), -3.0f + 6.0f * unit(rng));
            // Where the point that is not a number gets picked, the question is not a number
            // either, and both answers must still agree.
            if (k % 4 == 0) q.Y = body.mPointMasses[k % n].Position.Y;
            const bool expected = body.contains(q);
            EXPECT_EQ(body.outlineContains(q), expected) << "shape " << shapeIndex << " point " << q.X << "," << q.Y;
            if (expected) ++inside;
        }
    }
    EXPECT_GT(inside, 2000);

    // Moving the points outdates the copy until the edges are refreshed.
    Body body(&mWorld, square(), 1.0f, Vector2::Zero, 0.0f, Vector2::One, false);
    body.mPointMasses[0].Force = Vector2(1.0f, 0.0f);
    // integrate alone leaves the copy behind the points; a caller that wants outlineContains after
    // it must refresh the edges first.
    body.integrate(0.01f);
    EXPECT_FALSE(body.mOutlineCurrent);
    body.integrateAndRefresh(0.01f);
    EXPECT_TRUE(body.mOutlineCurrent);
}

} // namespace BodyTests
