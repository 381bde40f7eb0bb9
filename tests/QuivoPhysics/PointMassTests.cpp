/*
 * Checks how a point mass advances by one step through integrateForce, which turns the pending
 * force into velocity, moves the position and clears the force. The expected numbers are exact, so
 * they pin the order of those operations. The last tests cover the quotient of step length over
 * mass, which the point keeps between calls and works out again when the step length changes.
 */
#include <gtest/gtest.h>

#include "QuivoPhysics/PointMass.h"

namespace PointMassTests {

using Orvane::Vector2;
using QuivoPhysics::PointMass;

TEST(PointMass, StartsAtRestWithItsMassAndPosition)
{
    const PointMass pm(2.0f, Vector2(3, 4));
    EXPECT_EQ(pm.Mass, 2.0f);
    EXPECT_EQ(pm.Position, Vector2(3, 4));
    EXPECT_EQ(pm.Velocity, Vector2::Zero);
    EXPECT_EQ(pm.Force, Vector2::Zero);
    EXPECT_EQ(pm.LastElapsed, 0.0f);
    EXPECT_EQ(pm.LastElapsedOverMass, 1.0f);
}

TEST(PointMass, IntegratesSemiImplicitlyAndClearsTheForce)
{
    PointMass pm(2.0f, Vector2(0, 0));
    pm.Velocity = Vector2(1, 0);
    pm.Force = Vector2(4, 0);
    pm.integrateForce(0.5f);
    // 0.5 / 2 gives a quotient of 0.25, so the velocity becomes 1 + 4 * 0.25 = 2.
    EXPECT_EQ(pm.Velocity, Vector2(2, 0));
    // The position moves with the velocity just updated.
    EXPECT_EQ(pm.Position, Vector2(1, 0));
    EXPECT_EQ(pm.Force, Vector2::Zero);
    EXPECT_EQ(pm.LastElapsed, 0.5f);
    EXPECT_EQ(pm.LastElapsedOverMass, 0.25f);
}

TEST(PointMass, MassZeroNeverMovesButLosesItsForce)
{
    PointMass pm(0.0f, Vector2(1, 1));
    pm.Velocity = Vector2(3, 3);
    pm.Force = Vector2(100, -100);
    pm.integrateForce(0.1f);
    // The velocity of (3, 3) is not applied either: mass zero pins the point, whatever velocity it
    // holds.
    EXPECT_EQ(pm.Position, Vector2(1, 1));
    EXPECT_EQ(pm.Velocity, Vector2(3, 3));
    EXPECT_EQ(pm.Force, Vector2::Zero);
}

TEST(PointMass, QuotientIsCachedPerStepLength)
{
    PointMass pm(2.0f, Vector2(0, 0));
    pm.Force = Vector2(2, 0);
    pm.integrateForce(0.5f);
    EXPECT_EQ(pm.LastElapsedOverMass, 0.25f);

    // Same step: the mass change is not seen.
    pm.Mass = 4.0f;
    pm.Velocity = Vector2::Zero;
    pm.Force = Vector2(2, 0);
    pm.integrateForce(0.5f);
    EXPECT_EQ(pm.LastElapsedOverMass, 0.25f);
    // 2 * 0.25, the old quotient; a fresh 0.5 / 4 would have given 0.25.
    EXPECT_EQ(pm.Velocity, Vector2(0.5f, 0));

    // A new step length divides again.
    pm.integrateForce(0.25f);
    EXPECT_EQ(pm.LastElapsedOverMass, 0.0625f);
}

TEST(PointMass, ZeroLengthStepAppliesNoForce)
{
    // A fresh point's cache says "step 0, quotient 1": it must not apply the whole force.
    PointMass fresh(1.0f, Vector2(5, 5));
    fresh.Force = Vector2(1000, 0);
    fresh.integrateForce(0.0f);
    EXPECT_EQ(fresh.Velocity, Vector2::Zero);
    EXPECT_EQ(fresh.Position, Vector2(5, 5));
    EXPECT_EQ(fresh.Force, Vector2::Zero);

    // Nor after an ordinary step.
    PointMass used(1.0f, Vector2(0, 0));
    // Leaves a quotient of 0.005 behind, which the zero-length step must not reuse.
    used.integrateForce(0.005f);
    used.Force = Vector2(1000, 0);
    used.integrateForce(0.0f);
    EXPECT_EQ(used.Velocity, Vector2::Zero);
}

} // namespace PointMassTests
