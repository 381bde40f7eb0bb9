#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "Orvane/Math/VectorTools.h"
#include "QuivoPhysics/ArcCosine.h"
#include "QuivoPhysics/ExternalSpring.h"
#include "QuivoPhysics/PressureBody.h"
#include "QuivoPhysics/SpringBody.h"
#include "QuivoPhysics/World.h"

namespace SpringBodyTests {

using Orvane::Vector2;
using QuivoPhysics::ClosedShape;
using QuivoPhysics::ExternalSpring;
using QuivoPhysics::PressureBody;
using QuivoPhysics::SpringBody;
using QuivoPhysics::World;

namespace {

// Clockwise square of side 2 around the origin.
ClosedShape square()
{
    return ClosedShape({Vector2(-1, -1), Vector2(-1, 1), Vector2(1, 1), Vector2(1, -1)});
}

// Clockwise regular polygon around the origin.
ClosedShape polygon(int n, float radius)
{
    std::vector<Vector2> v;
    for (int i = 0; i < n; ++i) {
        const float a = 1.5707964f - 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
        v.push_back(Vector2(radius * std::cos(a), radius * std::sin(a)));
    }
    ClosedShape shape(v);
    shape.finish(true);
    return shape;
}

void clearForces(QuivoPhysics::Body& body)
{
    for (auto& pm : body.mPointMasses) pm.Force = Vector2::Zero;
}

float largestForce(const QuivoPhysics::Body& body)
{
    float largest = 0.0f;
    for (const auto& pm : body.mPointMasses) largest = std::fmax(largest, pm.Force.length());
    return largest;
}

class SpringBodyTest : public ::testing::Test {
protected:
    World mWorld{10};
};

} // namespace

TEST_F(SpringBodyTest, BuildsOneEdgeSpringPerEdgeAtRestLength)
{
    SpringBody body(&mWorld, square(), 1.0f, 100.0f, 5.0f, 300.0f, 6.0f, Vector2(3, 0), 0.0f, Vector2(2, 1), false);
    EXPECT_EQ(body.mShapeMatchingMode, SpringBody::GlobalShapeMatching);
    EXPECT_EQ(body.mShapeSpringK, 100.0f);
    ASSERT_EQ(body.mSprings.size(), 4u);
    EXPECT_EQ(body.mSprings[3].pointMassA, 3);
    EXPECT_EQ(body.mSprings[3].pointMassB, 0);
    EXPECT_FLOAT_EQ(body.mSprings[0].springD, 2.0f);
    EXPECT_FLOAT_EQ(body.mSprings[1].springD, 4.0f);
    EXPECT_EQ(body.mSprings[1].springK, 300.0f);
    EXPECT_EQ(body.mSprings[1].damping, 6.0f);

    SpringBody plain(&mWorld, square(), 1.0f, 300.0f, 6.0f, Vector2(0, 0), 0.0f, Vector2::One, false);
    EXPECT_EQ(plain.mShapeMatchingMode, SpringBody::NoShapeMatching);
    EXPECT_EQ(plain.mShapeSpringK, 0.0f);
    EXPECT_EQ(plain.mShapeSpringDamp, 0.0f);
}

TEST_F(SpringBodyTest, InternalSpringRestsAtTheCurrentDistance)
{
    SpringBody body(&mWorld, square(), 1.0f, 300.0f, 6.0f, Vector2(0, 0), 0.0f, Vector2::One, false);
    body.addInternalSpring(0, 2, 50.0f, 2.0f);
    ASSERT_EQ(body.mSprings.size(), 5u);
    EXPECT_NEAR(body.mSprings[4].springD, 2.8284271f, 1e-6f);
    // Indices that name no point mass add nothing.
    body.addInternalSpring(0, 4, 50.0f, 2.0f);
    body.addInternalSpring(-1, 2, 50.0f, 2.0f);
    EXPECT_EQ(body.mSprings.size(), 5u);
}

TEST_F(SpringBodyTest, BodyRestingOnItsShapeFeelsNoForce)
{
    SpringBody body(&mWorld, polygon(7, 1.0f), 1.0f, 500.0f, 10.0f, 300.0f, 10.0f, Vector2(2, -1), 0.4f,
                    Vector2::One, false);
    body.derivePositionAndAngle(0.005f);
    body.accumulateInternalForces();
    // The derived angle carries a little rounding (acos near 1), so "no force"
    // means no force above that noise.
    EXPECT_LT(largestForce(body), 0.5f);
}

TEST_F(SpringBodyTest, EdgeSpringPullsAStretchedEdgeTogether)
{
    SpringBody body(&mWorld, square(), 1.0f, 100.0f, 0.0f, Vector2(0, 0), 0.0f, Vector2::One, false);
    // Stretch the top edge (points 1 and 2) by 0.5.
    body.mPointMasses[2].Position = Vector2(1.5f, 1);
    body.updateEdgeInfo(true);
    body.accumulateInternalForces();
    EXPECT_NEAR(body.mPointMasses[1].Force.X, 50.0f, 1e-3f);
    // Point 2 also feels its stretched right edge.
    EXPECT_LT(body.mPointMasses[2].Force.X, -50.0f + 1e-3f);
    Vector2 total;
    for (const auto& pm : body.mPointMasses) total += pm.Force;
    EXPECT_NEAR(total.length(), 0.0f, 1e-3f);
}

TEST_F(SpringBodyTest, GlobalShapeMatchingWithZeroConstantComputesNoShapeForce)
{
    SpringBody body(&mWorld, square(), 1.0f, 0.0f, 50.0f, 0.0f, 0.0f, Vector2(0, 0), 0.0f, Vector2::One, true);
    body.mPointMasses[0].Position = Vector2(-3, -3);
    body.mPointMasses[0].Velocity = Vector2(10, 10);
    body.setKinematicPosition(Vector2(1, 0));
    body.updateEdgeInfo(true);
    body.accumulateInternalForces();
    EXPECT_EQ(largestForce(body), 0.0f);
    // The global shape is refreshed all the same.
    EXPECT_EQ(body.mGlobalShape[0], Vector2(0, -1));
}

TEST_F(SpringBodyTest, GlobalShapeMatchingPullsTowardsThePlacedShape)
{
    SpringBody body(&mWorld, square(), 1.0f, 100.0f, 8.0f, 0.0f, 0.0f, Vector2(0, 0), 0.0f, Vector2::One, false);
    body.mPointMasses[0].Position = Vector2(-1.5f, -1);
    body.mPointMasses[0].Velocity = Vector2(-4, 0);
    body.updateEdgeInfo(true);
    body.accumulateInternalForces();
    // Dynamic: rest length 0, no damping against its own velocity; the frame is as placed.
    EXPECT_NEAR(body.mPointMasses[0].Force.X, 50.0f, 1e-3f);

    // Kinematic: damped against the point's absolute velocity.
    SpringBody driven(&mWorld, square(), 1.0f, 100.0f, 8.0f, 0.0f, 0.0f, Vector2(0, 0), 0.0f, Vector2::One, true);
    driven.mPointMasses[0].Position = Vector2(-1.5f, -1);
    driven.mPointMasses[0].Velocity = Vector2(-4, 0);
    driven.updateEdgeInfo(true);
    driven.accumulateInternalForces();
    EXPECT_NEAR(driven.mPointMasses[0].Force.X, 50.0f + 32.0f, 1e-3f);
}

// Shape matching is worked out several points at a time; every count of
// points, a point on its target and both kinds of body must give the very
// forces of the spring formula applied point by point.
TEST_F(SpringBodyTest, GlobalShapeMatchingMatchesTheSpringFormulaBitForBit)
{
    std::mt19937 rng(4242);
    std::uniform_real_distribution<float> jitter(-0.5f, 0.5f);
    for (int n = 3; n <= 13; ++n) {
        for (const bool kinematic : {false, true}) {
            // No edge springs to speak of: their forces are zeros.
            SpringBody body(&mWorld, polygon(n, 1.0f), 1.0f, 120.0f, 7.0f, 0.0f, 0.0f, Vector2(0.2f, 0.1f), 0.3f,
                            Vector2::One, kinematic);
            for (auto& pm : body.mPointMasses) {
                pm.Position += Vector2(jitter(rng), jitter(rng));
                pm.Velocity = Vector2(jitter(rng), jitter(rng)) * 4.0f;
            }
            if (kinematic) {
                body.derivePositionAndAngle(0.005f);
                body.setKinematicPosition(Vector2(0.2f, 0.1f));
            } else {
                // The world's way: the frame, with its cosine and sine, held ahead.
                std::vector<float> arcs(static_cast<std::size_t>(n));
                std::unique_ptr<bool[]> turns(new bool[static_cast<std::size_t>(n)]);
                body.directionCosinesAhead(arcs.data(), turns.get());
                QuivoPhysics::ArcCosine::ofMany(arcs.data(), arcs.data(), n);
                body.holdDerivedFrame(arcs.data(), turns.get());
                body.derivePositionAndAngle(0.005f);
            }
            // Point 1 sits right on its target, which leaves its spring no direction.
            body.mBaseShape.transformVertices(body.mDerivedPosition, body.mDerivedAngle, body.mScale,
                                              body.mGlobalShape);
            body.mPointMasses[1].Position = body.mGlobalShape[1];
            body.updateEdgeInfo(true);
            clearForces(body);
            body.accumulateInternalForces();
            for (int i = 0; i < n; ++i) {
                const auto& pm = body.mPointMasses[i];
                const Vector2 expected = Vector2::Zero + Orvane::VectorTools::calculateSpringForce(
                    pm.Position, pm.Velocity, body.mGlobalShape[i], kinematic ? Vector2::Zero : pm.Velocity, 0.0f,
                    120.0f, 7.0f);
                EXPECT_EQ(pm.Force, expected) << n << " points, point " << i << (kinematic ? ", kinematic" : "");
            }
            EXPECT_EQ(body.mPointMasses[1].Force, Vector2::Zero);
            // The shape placed alongside the forces is the one ClosedShape places.
            EXPECT_EQ(body.mGlobalShape, body.mBaseShape.transformVertices(body.mDerivedPosition, body.mDerivedAngle,
                                                                            body.mScale))
                << n << " points";
        }
    }
}

// The pressure's normals, volume and forces against the formulas written
// out point by point, for every count of points, with a point whose
// neighbours meet (a normal of no length).
TEST_F(SpringBodyTest, PressureMatchesThePointByPointFormulaBitForBit)
{
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> jitter(-0.2f, 0.2f);
    for (int n = 3; n <= 21; ++n) {
        // No springs: the pressure is the only internal force.
        PressureBody body(&mWorld, polygon(n, 1.0f), 1.0f, 7.0f, 0.0f, 0.0f, 0.0f, 0.0f, Vector2(0, 0), 0.0f,
                          Vector2::One, false);
        for (auto& pm : body.mPointMasses) pm.Position += Vector2(jitter(rng), jitter(rng));
        if (n >= 6) body.mPointMasses[4].Position = body.mPointMasses[2].Position;
        body.updateEdgeInfo(true);
        clearForces(body);
        body.accumulateInternalForces();

        std::vector<Vector2> normals(static_cast<std::size_t>(n));
        float volume = 0.0f;
        for (int i = 0; i < n; ++i) {
            const Vector2& prev = body.mPointMasses[i == 0 ? n - 1 : i - 1].Position;
            const Vector2& next = body.mPointMasses[i < n - 1 ? i + 1 : 0].Position;
            Vector2 normal(-(next.Y - prev.Y), next.X - prev.X);
            normal.normalise();
            normals[i] = normal;
            volume += 0.5f * std::fabs(body.mPointMasses[i].Position.X - next.X) * std::fabs(normal.X) *
                      body.mEdgeInfo[i].length;
        }
        ASSERT_EQ(body.mVolume, volume) << n << " points";
        ASSERT_EQ(body.mNormalList, normals) << n << " points";
        std::vector<Vector2> forces(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) {
            const float pressure = (1.0f / volume) * body.mEdgeInfo[i].length * 7.0f;
            forces[i] += normals[i] * pressure;
            forces[i < n - 1 ? i + 1 : 0] += normals[i < n - 1 ? i + 1 : 0] * pressure;
        }
        for (int i = 0; i < n; ++i) EXPECT_EQ(body.mPointMasses[i].Force, forces[i]) << n << " points, point " << i;
    }
}

TEST_F(SpringBodyTest, LocalShapeMatchingStraightensABentRun)
{
    // A long thin outline whose top run of three points is straight at rest.
    const ClosedShape strip({Vector2(-2, -0.5f), Vector2(-2, 0.5f), Vector2(0, 0.5f), Vector2(2, 0.5f),
                             Vector2(2, -0.5f), Vector2(0, -0.5f)});
    SpringBody body(&mWorld, strip, 1.0f, 0.0f, 0.0f, Vector2(0, 0), 0.0f, Vector2::One, false);
    body.mShapeMatchingMode = SpringBody::LocalShapeMatching;
    body.mShapeSpringK = 100.0f;
    EXPECT_NEAR(body.mVertexHalfAngles[2], 1.5707964f, 1e-6f);
    // Bend the middle point of the top run upwards.
    body.mPointMasses[2].Position = Vector2(0, 1.0f);
    body.updateEdgeInfo(true);
    clearForces(body);
    body.accumulateInternalForces();
    EXPECT_LT(body.mPointMasses[2].Force.Y, -1.0f);
    EXPECT_GT(body.mPointMasses[1].Force.Y, 0.1f);
    EXPECT_GT(body.mPointMasses[3].Force.Y, 0.1f);
}

TEST_F(SpringBodyTest, LocalShapeMatchingSurvivesAnEdgeOfNoLength)
{
    SpringBody body(&mWorld, square(), 1.0f, 0.0f, 0.0f, Vector2(0, 0), 0.0f, Vector2::One, false);
    body.mShapeMatchingMode = SpringBody::LocalShapeMatching;
    body.mShapeSpringK = 100.0f;
    body.mPointMasses[1].Position = body.mPointMasses[0].Position;
    body.updateEdgeInfo(true);
    body.accumulateInternalForces();
    for (const auto& pm : body.mPointMasses) {
        EXPECT_TRUE(std::isfinite(pm.Force.X) && std::isfinite(pm.Force.Y));
    }
}

TEST_F(SpringBodyTest, PressurePushesOutwardInProportionToTheGas)
{
    PressureBody body(&mWorld, polygon(8, 1.0f), 1.0f, 10.0f, 0.0f, 0.0f, 0.0f, 0.0f, Vector2(0, 0), 0.0f,
                      Vector2::One, false);
    ASSERT_EQ(body.mNormalList.size(), 8u);
    body.accumulateInternalForces();
    EXPECT_GT(body.mVolume, 0.0f);
    std::vector<Vector2> once;
    for (const auto& pm : body.mPointMasses) {
        // Outward: along the point's position from the centre.
        EXPECT_GT(pm.Force.dot(pm.Position), 0.0f);
        once.push_back(pm.Force);
    }
    clearForces(body);
    body.mGasAmount = 20.0f;
    body.accumulateInternalForces();
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(body.mPointMasses[i].Force.X, 2.0f * once[i].X, 1e-4f);
        EXPECT_NEAR(body.mPointMasses[i].Force.Y, 2.0f * once[i].Y, 1e-4f);
    }
}

TEST_F(SpringBodyTest, CollapsedPressureBodyGetsNoPressure)
{
    PressureBody body(&mWorld, square(), 1.0f, 50.0f, 0.0f, 0.0f, 0.0f, 0.0f, Vector2(0, 0), 0.0f, Vector2::One,
                      false);
    for (auto& pm : body.mPointMasses) pm.Position = Vector2(0.5f, 0.5f);
    body.updateEdgeInfo(true);
    body.accumulateInternalForces();
    EXPECT_EQ(body.mVolume, 0.0f);
    EXPECT_EQ(largestForce(body), 0.0f);

    // Almost collapsed: a volume of rounding size gives no runaway force.
    body.setPositionAngle(Vector2(0, 0), 0.0f, Vector2(1e-4f, 1e-4f));
    clearForces(body);
    body.accumulateInternalForces();
    EXPECT_GT(body.mVolume, 0.0f);
    EXPECT_EQ(largestForce(body), 0.0f);
}

// A description may name shape matching or pressure and no points: such a
// body steps as the empty thing it is, touching no vertex data.
TEST_F(SpringBodyTest, BodiesOfNoPointsStepInEveryMode)
{
    const ClosedShape none(std::vector<Vector2>{});
    SpringBody global(&mWorld, none, 1.0f, 50.0f, 1.0f, 10.0f, 1.0f, Vector2(0, 0), 0.0f, Vector2::One, false);
    SpringBody local(&mWorld, none, 1.0f, 50.0f, 1.0f, 10.0f, 1.0f, Vector2(0, 0), 0.0f, Vector2::One, false);
    local.mShapeMatchingMode = SpringBody::LocalShapeMatching;
    PressureBody gas(&mWorld, none, 1.0f, 20.0f, 50.0f, 1.0f, 10.0f, 1.0f, Vector2(0, 0), 0.0f, Vector2::One, false);
    for (int i = 0; i < 3; ++i) mWorld.update(1.0f / 60.0f);
    EXPECT_TRUE(global.mPointMasses.empty() && local.mPointMasses.empty() && gas.mPointMasses.empty());
    EXPECT_EQ(gas.mVolume, 0.0f);
}

TEST_F(SpringBodyTest, ExternalSpringPullsBothEndsEquallyAndSlackOnlyPulls)
{
    // Static bodies are never integrated, so the forces the step adds stay for inspection.
    SpringBody a(&mWorld, square(), 0.0f, 0.0f, 0.0f, Vector2(0, 0), 0.0f, Vector2::One, false);
    SpringBody b(&mWorld, square(), 0.0f, 0.0f, 0.0f, Vector2(10, 0), 0.0f, Vector2::One, false);
    // Point 2 of a is (1, 1), point 1 of b is (9, 1): 8 apart, rest length 6.
    ExternalSpring spring(&mWorld, &a, 2, &b, 1, 6.0f, 10.0f, 0.0f);
    ASSERT_EQ(mWorld.getExternalSprings().size(), 1u);
    mWorld.addExternalSpring(&spring);
    EXPECT_EQ(mWorld.getExternalSprings().size(), 1u);
    mWorld.update(0.005f);
    EXPECT_NEAR(a.mPointMasses[2].Force.X, 20.0f, 1e-4f);
    EXPECT_NEAR(b.mPointMasses[1].Force.X, -20.0f, 1e-4f);
    EXPECT_EQ(a.mPointMasses[2].Position, Vector2(1, 1));

    // A rope shorter than its rest length neither pushes nor damps.
    SpringBody c(&mWorld, square(), 0.0f, 0.0f, 0.0f, Vector2(0, 40), 0.0f, Vector2::One, false);
    SpringBody d(&mWorld, square(), 0.0f, 0.0f, 0.0f, Vector2(10, 40), 0.0f, Vector2::One, false);
    ExternalSpring rope(&mWorld, &c, 2, &d, 1, 9.0f, 10.0f, 3.0f);
    rope.mAllowSlack = true;
    d.mPointMasses[1].Velocity = Vector2(-5, 0);
    mWorld.update(0.005f);
    EXPECT_EQ(c.mPointMasses[2].Force, Vector2::Zero);
    EXPECT_EQ(d.mPointMasses[1].Force, Vector2::Zero);
    // Stretched beyond its rest length it pulls like a spring.
    rope.mSpringD = 7.0f;
    d.mPointMasses[1].Velocity = Vector2::Zero;
    mWorld.update(0.005f);
    EXPECT_NEAR(c.mPointMasses[2].Force.X, 10.0f, 1e-4f);
}

TEST_F(SpringBodyTest, ExternalSpringLeavesTheWorldWhenDestroyed)
{
    SpringBody a(&mWorld, square(), 1.0f, 0.0f, 0.0f, Vector2(0, 0), 0.0f, Vector2::One, false);
    {
        ExternalSpring spring(&mWorld, &a, 0, &a, 2, 1.0f, 1.0f, 0.0f);
        EXPECT_EQ(mWorld.getExternalSprings().size(), 1u);
    }
    EXPECT_TRUE(mWorld.getExternalSprings().empty());
    mWorld.update(0.005f);
}

} // namespace SpringBodyTests
