/*
 * Checks the forces and blends that make a car move: the change between its two shapes, tilt, tire
 * drive and braking, and the sticky hold on another body. The fixture loads one car whose paired
 * settings differ, so a blend between them can be told from either end. Most tests never step the
 * world; they set inputs and derived values by hand, call one method and read the result from the
 * bodies. Forces add up on the point masses, so they are cleared before each measurement. The
 * sticky test builds its own tires and does step the world.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Orvane/Math/Curve.h"
#include "Orvane/Math/VectorTools.h"
#include "Plonko/World/Car.h"
#include "Plonko/World/CarChassis.h"
#include "Plonko/World/CarTire.h"
#include "PhysicsScenes.h"
#include "QuivoPhysics/World.h"
#include "support/TempFolder.h"
#include "CarTestFiles.h"

namespace CarPhysicsTests {

using Orvane::Vector2;
using Plonko::Car;
using QuivoPhysics::ClosedShape;

namespace {

// Paired values are far apart, which makes blends easy to follow: halfway, the chassis torque is
// 60 and the tire pressure 70. The one internal spring and the one shock give the shape test
// something whose length must follow the blend.
const std::string kCar = std::string("<Car>") + kTestCarShapes + R"(
  <Chassis MassPerPoint="1" ShapeK="100" ShapeDamp="10" EdgeK="100" EdgeDamp="10" Torque1="40" Torque2="80">
    <UVregion center="0.5 0.5" size="1 1"/>
  </Chassis>
  <InternalSprings><Spring pt1="0" pt2="3" k="50" damp="5"/></InternalSprings>
  <Tire PosX="-1" PosY="-1" Torque1="10" Torque2="30" MaxOmega1="10" MaxOmega2="5" Pressure1="50" Pressure2="90">
    <Shock PointMassID="0" SpringD1="1" SpringD2="3" SpringK1="100" SpringK2="300" SpringDamp1="10" SpringDamp2="20"/>
  </Tire>
</Car>)";

// Each key's tangents equal the rise to its neighbour one unit away, which makes the cubic
// segments between them straight. For line(0, -4) the slope is -4, so the keys hold 4, 0 and -4
// and Evaluate(0.3) gives -1.2.
Orvane::Curve line(float value0, float value1)
{
    // A straight line through (-1, -value1), (0, value0), (1, value1) when value0 is 0.
    Orvane::Curve c;
    const float slope = value1 - value0;
    c.addCurveKey(Orvane::CurveKey(-1.0f, value0 + (value0 - value1), slope, slope));
    c.addCurveKey(Orvane::CurveKey(0.0f, value0, slope, slope));
    c.addCurveKey(Orvane::CurveKey(1.0f, value1, slope, slope));
    return c;
}

class CarPhysicsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT here keeps the test body from running, so the tests may use mCar and its
        // parts without checking them again.
        mCar = std::make_unique<Car>(mFolder.write("c.car", kCar), &mWorld, Vector2(0.0f, 0.0f), 2, 3, nullptr);
        ASSERT_TRUE(mCar->isValid()) << mCar->getError();
    }
    void clearForces(QuivoPhysics::Body& b)
    {
        for (QuivoPhysics::PointMass& pm : b.mPointMasses) pm.Force = Vector2::Zero;
    }

    // Members are destroyed in reverse order, so the car goes before the world it lives in.
    TestSupport::TempFolder mFolder;
    QuivoPhysics::World mWorld{100};
    std::unique_ptr<Car> mCar;
};

TEST_F(CarPhysicsTest, ShapeBlendEasesTheShapeAndBlendsTheRestLinearly)
{
    Plonko::CarChassis& c = *mCar->mChassis;
    const auto& a = c.mShape1.getVertices();
    const auto& b = c.mShape2.getVertices();
    const std::vector<Vector2> uvs1 = c.mUVs1;
    const std::vector<Vector2> uvs2 = c.mUVs2;
    struct Case {
        float t;
        float eased;
    };
    for (const Case& k : {Case{0.0f, 0.0f}, Case{0.25f, 0.1464466f}, Case{0.5f, 0.5f}, Case{1.0f, 1.0f}}) {
        c.interpolateShape(k.t);
        const auto& base = c.mBaseShape.getVertices();
        for (std::size_t i = 0; i < a.size(); ++i) {
            EXPECT_NEAR(base[i].X, a[i].X + (b[i].X - a[i].X) * k.eased, 1e-5f) << "t " << k.t;
            EXPECT_NEAR(base[i].Y, a[i].Y + (b[i].Y - a[i].Y) * k.eased, 1e-5f) << "t " << k.t;
            EXPECT_NEAR(c.mUVs[i].X, uvs1[i].X + (uvs2[i].X - uvs1[i].X) * k.eased, 1e-5f);
        }
        // Spring rest lengths must be taken again from the blended outline; otherwise the springs
        // would keep pulling the body back to its former shape.
        for (const QuivoPhysics::InternalSpring& s : c.mSprings) {
            EXPECT_NEAR(s.springD, (base[s.pointMassA] - base[s.pointMassB]).length(), 1e-5f);
        }
        const Plonko::SuspensionShock& shock = c.mShocks[0];
        EXPECT_NEAR(shock.mD, 1.0f + 2.0f * k.t, 1e-6f);
        EXPECT_NEAR(shock.mK, 100.0f + 200.0f * k.t, 1e-4f);
        EXPECT_NEAR(shock.mDamp, 10.0f + 10.0f * k.t, 1e-5f);
        EXPECT_NEAR(c.mTorque, 40.0f + 40.0f * k.t, 1e-4f);
    }
    // The ends are exact.
    c.interpolateShape(0.0f);
    // Compared exactly because a + (b - a) x 1 can differ from b by rounding, which the tolerance
    // used above would hide.
    EXPECT_EQ(c.mBaseShape.getVertices(), a);
    EXPECT_EQ(c.mUVs, uvs1);
    EXPECT_EQ(c.mShocks[0].mD, 1.0f);
    c.interpolateShape(1.0f);
    EXPECT_EQ(c.mBaseShape.getVertices(), b);
    EXPECT_EQ(c.mUVs, uvs2);
    EXPECT_EQ(c.mTorque, 80.0f);
}

// The goal curve asks for a spin and the factor curve limits the push. At input 0 the limit is 0,
// so even a spin of -20 brings no force. At input 0.3 with torque 40 the limit is 0.15 x 40 = 6
// per unit of arm. Gravity and the shocks are switched off so that the tilt push alone is
// measured.
TEST_F(CarPhysicsTest, TiltForceIsZeroAtRestInputAndBoundedByTheCurve)
{
    Plonko::CarChassis& c = *mCar->mChassis;
    const Orvane::Curve goal = line(0.0f, -4.0f);
    const Orvane::Curve factor = line(0.0f, 0.5f);  // |factor| 0.5 at full tilt
    // The chassis keeps bare pointers to these local curves, so it must not gather forces after
    // this test body ends.
    c.mTiltGoalOmegaCurve = &goal;
    c.mTiltMaxForceFactorCurve = &factor;
    mCar->mGravity = Vector2::Zero;
    c.mShocks.clear();

    for (float omega : {-20.0f, 0.0f, 3.0f}) {
        c.mTiltInput = 0.0f;
        c.mDerivedOmega = omega;
        clearForces(c);
        c.accumulateExternalForces();
        for (const QuivoPhysics::PointMass& pm : c.mPointMasses) EXPECT_EQ(pm.Force, Vector2::Zero) << omega;
    }
    // Far from the goal the push is the limit, factor x torque per unit of
    // arm, turning towards the goal; near it, less.
    for (float input : {1.0f, -1.0f, 0.3f}) {
        for (float omega : {-30.0f, 0.0f, 30.0f}) {
            c.mTiltInput = input;
            c.mDerivedOmega = omega;
            clearForces(c);
            c.accumulateExternalForces();
            const float limit = std::fabs(factor.Evaluate(input)) * c.mTorque;
            float turn = 0.0f;
            for (const QuivoPhysics::PointMass& pm : c.mPointMasses) {
                const Vector2 arm = pm.Position - c.mDerivedPosition;
                EXPECT_LE(pm.Force.length(), limit * arm.length() * 1.0001f + 1e-5f);
                turn += arm.X * pm.Force.Y - arm.Y * pm.Force.X;
            }
            const float wanted = goal.Evaluate(input) - omega;
            // The direction is checked only when the spin is clearly off its goal. The smallest
            // gap here is 1.2, at input 0.3 and spin 0.
            if (std::fabs(wanted) > 1.0f) {
                EXPECT_EQ(turn > 0.0f, wanted > 0.0f) << input << " " << omega;
            }
        }
    }
}

// Each row gives the push expected for an input and a current spin. With input 0.5 at half the
// limit, the push is 0.5 x (1 - 5 / 10) x 10 = 2.5. With no input the tire brakes: a positive spin
// gives a positive push, which the factor -0.5 below turns into a moment against the spin.
TEST_F(CarPhysicsTest, DriveAndBrakeTable)
{
    Plonko::CarTire& t = *mCar->mTires[0];
    mCar->mGravity = Vector2::Zero;
    float armSquares = 0.0f;
    // The moment of a force along a turned arm is push x arm squared x sin(angle), so the sum over
    // the points needs only this one total. It stays valid for all rows because no row moves the
    // points.
    for (const QuivoPhysics::PointMass& pm : t.mPointMasses) armSquares += (pm.Position - t.mDerivedPosition).lengthSquared();
    struct Case {
        float input;
        float omega;
        float push;   // k x T: weight of the spin push times the torque
    };
    // Torque 10, spin limit 10. Positive turns clockwise (negative omega).
    const std::vector<Case> cases = {
        {1.0f, 0.0f, 10.0f},    {1.0f, -10.0f, 0.0f},   {1.0f, -15.0f, 5.0f},  {-1.0f, 5.0f, -5.0f},
        {0.5f, -5.0f, 2.5f},    {0.0f, 0.0f, 0.0f},     {0.0f, 2.0f, 19.2f},   {0.0f, -5.0f, -15.0f},
        {0.0f, 4.0f, 18.0f}, {0.0f, -20.0f, -30.0f},
    };
    for (const Case& c : cases) {
        t.mSpinInput = c.input;
        t.mDerivedOmega = c.omega;
        t.mExtraForce = Vector2::Zero;
        clearForces(t);
        t.accumulateExternalForces();
        float turn = 0.0f;
        for (const QuivoPhysics::PointMass& pm : t.mPointMasses) {
            const Vector2 arm = pm.Position - t.mDerivedPosition;
            turn += arm.X * pm.Force.Y - arm.Y * pm.Force.X;
        }
        // Every point is pushed along its arm turned by -150 degrees: sin(-150) = -0.5.
        EXPECT_NEAR(turn, -0.5f * c.push * armSquares, 1e-3f * armSquares * (1.0f + std::fabs(c.push)))
            << "input " << c.input << " omega " << c.omega;
    }
}

// Halfway between the pairs in the file: 50 and 90 give 70, 10 and 30 give 20, 10 and 5 give 7.5.
// The radius comes from the defaults 1 and 4, giving 2.5.
TEST_F(CarPhysicsTest, TransformBlendsTirePressureTorqueAndSpinLimit)
{
    Plonko::CarTire& t = *mCar->mTires[0];
    t.interpolatePressure(0.5f);
    EXPECT_FLOAT_EQ(t.mGasAmount, 70.0f);
    EXPECT_FLOAT_EQ(t.mTorque, 20.0f);
    EXPECT_FLOAT_EQ(t.mMaxOmega, 7.5f);
    EXPECT_NEAR(t.mBaseShape.getVertices()[0].length(), 2.5f, 1e-4f);
    EXPECT_NEAR(t.mSprings[0].springD, (t.mBaseShape.getVertices()[0] - t.mBaseShape.getVertices()[1]).length(), 1e-5f);
}

// A tire under a static ceiling: stuck, it hangs; pulled past three rest
// lengths from its anchor it lets go and falls.
TEST(CarTireSticky, HangsFromACeilingAndLetsGoPastThreeRestLengths)
{
    QuivoPhysics::World world(10);
    auto ceilingShape = QuivoPhysics::Scenes::makeBox(20.0f, 2.0f);
    // The box is 2 high and centred at y = 2, so its underside lies at y = 1. The tires' tops
    // start at 0.45 + 0.5 = 0.95, just below it.
    QuivoPhysics::Body ceiling(&world, ceilingShape, 0.0f, Vector2(0.0f, 2.0f), 0.0f, Vector2(1.0f, 1.0f), false);
    ClosedShape s1, s2;
    s1.begin();
    s2.begin();
    for (int a = 0; a < 360; a += 30) {
        // The minus sign turns degrees into radians running clockwise, the direction closed shapes
        // use here.
        const float r = static_cast<float>(a) * -0.0174533f;
        s1.addVertex(Vector2(std::cos(r) * 0.5f, std::sin(r) * 0.5f));
        s2.addVertex(Vector2(std::cos(r), std::sin(r)));
    }
    s1.finish(true);
    s2.finish(true);
    Plonko::CarTire hanging(nullptr, &world, s1, s2, 1.0f, 1.0f, 50.0f, 50.0f, 300.0f, 10.0f, 300.0f, 10.0f, 300.0f,
                            10.0f, 10.0f, 10.0f, 10.0f, 10.0f, Vector2(0.0f, 0.45f));
    // Built with the same settings and also under the ceiling, but never stuck, this tire shows
    // what gravity alone does in the same time.
    Plonko::CarTire falling(nullptr, &world, s1, s2, 1.0f, 1.0f, 50.0f, 50.0f, 300.0f, 10.0f, 300.0f, 10.0f, 300.0f,
                            10.0f, 10.0f, 10.0f, 10.0f, 10.0f, Vector2(5.0f, 0.45f));
    hanging.stickTo(&ceiling);
    for (int i = 0; i < 400; ++i) world.update(0.005f);   // 2 s
    EXPECT_EQ(hanging.mStuckBody, &ceiling);
    EXPECT_GT(hanging.mDerivedPosition.Y, -0.5f);
    EXPECT_LT(falling.mDerivedPosition.Y, -15.0f);

    // Rest length is 0.4 of the tire's width; the anchor is on the ceiling's underside at y = 1.
    const float rest = (hanging.mAABB.Max.X - hanging.mAABB.Min.X) * hanging.mStickyDistFactor;
    hanging.setPositionAngle(Vector2(0.0f, 1.0f - 2.5f * rest), 0.0f, Vector2(1.0f, 1.0f));
    hanging.derivePositionAndAngle(0.005f);
    hanging.accumulateExternalForces();
    EXPECT_EQ(hanging.mStuckBody, &ceiling) << "between two and three rest lengths it still holds";
    hanging.setPositionAngle(Vector2(0.0f, 1.0f - 3.2f * rest), 0.0f, Vector2(1.0f, 1.0f));
    hanging.derivePositionAndAngle(0.005f);
    // Clears what the previous call added, so the sum below contains only the forces of the step
    // in which the tire lets go.
    for (QuivoPhysics::PointMass& pm : hanging.mPointMasses) pm.Force = Vector2::Zero;
    hanging.accumulateExternalForces();
    EXPECT_EQ(hanging.mStuckBody, nullptr);
    // Let go in this very step: gravity already pulls it.
    float fy = 0.0f;
    for (const QuivoPhysics::PointMass& pm : hanging.mPointMasses) fy += pm.Force.Y;
    EXPECT_LT(fy, 0.0f);
    // Releasing a tire that is already free must leave it free.
    hanging.stickTo(nullptr);
    EXPECT_EQ(hanging.mStuckBody, nullptr);
}

} // namespace

} // namespace CarPhysicsTests
