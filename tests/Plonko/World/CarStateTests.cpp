/*
 * Tests what a car derives from its contacts, its angle and the passing of time: flips, wheelies,
 * balloon, transform and trigger timer. The fixture builds a small car from XML text and steps it
 * by hand, so contacts, angle and time are exactly what a test sets, while messages to the owner
 * are recorded as text. Most expected values follow from the numbers in that XML and the length of
 * a step. The final test instead drives the default car over whole courses and checks broad
 * limits.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "CarDriveScene.h"
#include "Orvane/Text/TextManager.h"
#include "Plonko/World/Balloon.h"
#include "Plonko/World/Car.h"
#include "Plonko/World/CarChassis.h"
#include "Plonko/World/CarOwner.h"
#include "Plonko/World/CarTire.h"
#include "QuivoPhysics/World.h"
#include "support/TempFolder.h"
#include "CarTestFiles.h"

namespace CarStateTests {

using Orvane::Vector2;
using Plonko::Car;

namespace {

const float kPi = 3.14159265f;
const std::string kContent = PLONKO_TEST_CONTENT_DIR;

// The expected values further down come from here: Buoyancy 1.5 and Movement 0.5 scale the balloon
// forces, the Drive values 1 and 0.5 scale the tires' spin input, and the first shape spans x from
// -1 to 1, which gives the width of 2 used for wheelies.
const std::string kCar = std::string("<Car>") + kTestCarShapes + R"(
  <Balloon Buoyancy="1.5" Movement="0.5" SpawnPoint="2"/>
  <Tire PosX="-1" PosY="-1" Drive="1"/><Tire PosX="1" PosY="-1" Drive="0.5"/>
</Car>)";

class RecordingOwner : public Plonko::CarOwner {
public:
    void goNotification(const std::string& text, bool) override { mTexts.push_back(text); }
    bool isLevelOver() const override { return false; }
    std::vector<std::string> mTexts;
};

class CarStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mCar = std::make_unique<Car>(mFolder.write("c.car", kCar), &mWorld, Vector2::Zero, 2, 3, nullptr);
        ASSERT_TRUE(mCar->isValid()) << mCar->getError();
        mCar->mOwner = &mOwner;
        // The car's messages are looked up in this shared table, so the tests supply their own
        // short formats and do not depend on a language file.
        auto& table = Orvane::TextManager::mDictionary[Orvane::TextManager::mCurrentLanguage];
        table["JUMP_NOTIFICATION"] = "%d flip jump! %s";
        table["WHEELIE_NOTIFICATION"] = "Wheelie %.1f";
    }
    // One frame of contacts: tiresTouching of the two tires touch, the chassis never.
    void frame(int tiresTouching, float angle = 0.0f, float dt = 1.0f / 60.0f)
    {
        // Old contacts are cleared first, so tires from tiresTouching upward count as off the
        // ground. With no ground body in this world, the chassis itself is used as the body that
        // was hit.
        mCar->clearHitBodies();
        for (int i = 0; i < tiresTouching; ++i) mCar->mTires[i]->mLastHitBody = mCar->mChassis;
        mCar->mChassis->mDerivedAngle = angle;
        mCar->mCarTime += dt;
        mCar->updatePerFrame(dt);
    }

    TestSupport::TempFolder mFolder;
    QuivoPhysics::World mWorld{100};
    RecordingOwner mOwner;
    // Declared last and so destroyed first, while the world, the owner and the folder it was given
    // still exist.
    std::unique_ptr<Car> mCar;
};

TEST(CarFlips, CountedFromTheAirborneRotation)
{
    struct Case {
        float turns;   // in units of pi
        int flips;
    };
    // The cases fit a flip being counted once the turn passes half a revolution beyond the full
    // ones: more than 1 pi gives 1, more than 3 pi gives 2, more than 5 pi gives 3. Exactly 1 pi
    // gives none, and the sign gives the direction.
    for (const Case& c : {Case{1.2f, 1}, Case{2.6f, 1}, Case{3.2f, 2}, Case{1.0f, 0}, Case{0.4f, 0},
                          Case{-1.2f, -1}, Case{-3.2f, -2}, Case{4.4f, 2}, Case{5.2f, 3}}) {
        float r = c.turns * kPi;
        EXPECT_EQ(Car::countFlips(r), c.flips) << c.turns << " pi";
    }
}

TEST_F(CarStateTest, ShortContactLossRecordsNothingAndAFlippedJumpIsReported)
{
    for (int i = 0; i < 5; ++i) frame(2);
    const int before = mCar->mStatusHistory.getCount();
    frame(0);                 // one frame off the ground (1/60 s < 0.05 s)
    for (int i = 0; i < 5; ++i) frame(2);
    EXPECT_EQ(mCar->mStatusHistory.getCount(), before);
    EXPECT_TRUE(mOwner.mTexts.empty());

    // Off the ground for a second, turning 1.3 turns counter-clockwise, then down.
    const int frames = 60;
    // The angle is wrapped to at most pi, as 2.6 pi ends up as 0.6 pi. That last angle alone would
    // count as no flip, so the expected 1 needs the small steps, about 0.043 pi a frame, added up
    // across the wrap.
    for (int i = 0; i <= frames; ++i) {
        float a = 2.6f * kPi * static_cast<float>(i) / frames;
        while (a > kPi) a -= 2.0f * kPi;
        frame(0, a);
    }
    // The landing keeps the final angle of 0.6 pi, so touching down adds no further turn.
    for (int i = 0; i < 6; ++i) frame(2, 0.6f * kPi);
    ASSERT_EQ(mOwner.mTexts.size(), 1u);
    // The text is filled by the safe formatter: a placeholder without a value stays as written.
    EXPECT_EQ(mOwner.mTexts[0], "1 flip jump! %s");
}

TEST_F(CarStateTest, WheelieLongerThanThreeCarLengthsIsReported)
{
    for (int i = 0; i < 5; ++i) frame(2);
    // On one tire for 3.5 car lengths (width 2).
    for (int i = 0; i < 10; ++i) frame(1);
    // The car is moved while the last recorded contact is still on one tire. The distance of 7
    // divided by the width of 2 gives the 3.5 in the message.
    mCar->mChassis->mDerivedPosition = Vector2(7.0f, 0.0f);
    for (int i = 0; i < 10; ++i) frame(2);
    ASSERT_EQ(mOwner.mTexts.size(), 1u);
    EXPECT_EQ(mOwner.mTexts[0], "Wheelie 3.5");
}

TEST_F(CarStateTest, BalloonFirstUpdateLiftCapAndDriveRouting)
{
    Plonko::Balloon& b = *mCar->mBalloon;
    const float mass = mCar->mTotalMass;   // 6 + 24
    ASSERT_TRUE(mCar->inflateBalloon());
    EXPECT_FALSE(mCar->inflateBalloon());
    EXPECT_TRUE(b.getInflated());
    EXPECT_TRUE(b.mTethered);
    const float dt = 0.005f;
    b.update(dt);
    // One step from the start values: 0.1 + 2 * 0.005 = 0.11 for the scale and 10 + 600 * 0.005 =
    // 13 for the gas.
    EXPECT_FLOAT_EQ(b.mBody->mScale.X, 0.1f + 2.0f * dt);
    EXPECT_FLOAT_EQ(b.mBody->mGasAmount, 10.0f + 600.0f * dt);

    // Lift: capped at Buoyancy x total mass per point; none once rising at 7.
    Plonko::Balloon::BalloonBody& body = *b.mBody;
    // Forces add up, so they are cleared to leave only what the call below contributes. The three
    // speeds pick three cases: at rest the lift meets the cap of 1.5 * 30 = 45, at 7.5 it is zero,
    // and at 6.99 only the missing 0.01 is made up, 0.01 / 0.005 = 2.
    for (QuivoPhysics::PointMass& pm : body.mPointMasses) pm.Force = Vector2::Zero;
    body.mPointMasses[0].Velocity = Vector2(0.0f, 0.0f);
    body.mPointMasses[1].Velocity = Vector2(0.0f, 7.5f);
    body.mPointMasses[2].Velocity = Vector2(0.0f, 6.99f);
    mCar->setTorque(1.0f);
    body.accumulateExternalForces();
    EXPECT_FLOAT_EQ(body.mPointMasses[0].Force.Y, 1.5f * mass);
    EXPECT_FLOAT_EQ(body.mPointMasses[1].Force.Y, 0.0f);
    EXPECT_NEAR(body.mPointMasses[2].Force.Y, 0.01f / 0.005f, 1e-3f);
    // The drive input moves the balloon and leaves the tires alone.
    EXPECT_FLOAT_EQ(body.mPointMasses[0].Force.X, 0.5f * mass);
    EXPECT_EQ(mCar->mTires[0]->mSpinInput, 0.0f);

    ASSERT_TRUE(mCar->deflateBalloon());
    EXPECT_FALSE(b.mTethered);
    b.deflate();   // shrinking already: nothing
    EXPECT_EQ(b.mScaleDir, -1);
    // 101 steps of 0.005 s are enough for the shrinking balloon to vanish; only then does the
    // drive input go back to the tires.
    for (int i = 0; i < 101; ++i) b.update(dt);
    EXPECT_FALSE(b.getInflated());
    mCar->setTorque(1.0f);
    EXPECT_EQ(mCar->mTires[0]->mSpinInput, 1.0f);
    EXPECT_EQ(mCar->mTires[1]->mSpinInput, 0.5f);
}

TEST_F(CarStateTest, TransformRunsOnceAndForceTransformTurnsBack)
{
    EXPECT_TRUE(mCar->Transform());
    // 20 steps of 0.005 s make 0.1 s and an amount of 0.1, so a full transform takes one second.
    // While it runs, another request is turned down.
    for (int i = 0; i < 20; ++i) mCar->update(0.005f);
    EXPECT_FALSE(mCar->Transform());
    EXPECT_NEAR(mCar->mTransformAmount, 0.1f, 1e-5f);
    EXPECT_FALSE(mCar->isMostlyTransformed(Car::TransformState_Shape2));
    mCar->forceTransform(Car::TransformState_Shape1);
    // Going back from 0.1 needs about 20 steps; the other 20 check that the amount stops at
    // exactly 0 and does not run below it.
    for (int i = 0; i < 40; ++i) mCar->update(0.005f);
    EXPECT_EQ(mCar->mTransformAmount, 0.0f);
    EXPECT_EQ(mCar->mTransformState, Car::TransformState_Shape1);
    EXPECT_TRUE(mCar->Transform());
    // One step more than the 200 that make up a second, so rounding in the sum cannot leave the
    // transform just short of its end.
    for (int i = 0; i < 201; ++i) mCar->update(0.005f);
    EXPECT_EQ(mCar->mTransformState, Car::TransformState_Shape2);
    EXPECT_EQ(mCar->mChassis->mBaseShape.getVertices(), mCar->mChassis->mShape2.getVertices());
}

TEST_F(CarStateTest, TriggerTimerCountsUpWhileTouchedAndDownOtherwise)
{
    mCar->update(0.005f);
    EXPECT_FLOAT_EQ(mCar->mTriggerTime, -0.005f);
    // Only whether this pointer is null may matter to update(): the address is that of the car,
    // not of a GameSoftBody, so it must not be followed.
    mCar->mTouchedTrigger = reinterpret_cast<Plonko::GameSoftBody*>(mCar.get());
    mCar->update(0.005f);
    EXPECT_EQ(mCar->mTriggerTime, 0.0f);
    mCar->update(0.005f);
    EXPECT_FLOAT_EQ(mCar->mTriggerTime, 0.005f);
    mCar->mTouchedTrigger = nullptr;
    mCar->update(0.005f);
    EXPECT_EQ(mCar->mTriggerTime, 0.0f);
}

// The default car on the harness courses: quick across flat ground, up a
// 30 degree slope without turning over, over a jump in one piece.
TEST(DefaultCarDrive, CrossesFlatGroundClimbsTheSlopeAndLandsTheJump)
{
    const std::string car = kContent + "/Cars/8.car";
    const std::string curves = kContent + "/Curves";
    const CarDrive::Figures flat = CarDrive::driveCourse(CarDrive::Course::Flat, car, curves, 12.0f, 6.0f);
    // The lower limit matters as much as the upper one: a time that is not positive means the mark
    // was not reached, and it would pass the check against 9 on its own.
    EXPECT_GT(flat.timeTo50, 0.0f);
    EXPECT_LT(flat.timeTo50, 9.0f);
    EXPECT_FALSE(flat.flipped);
    EXPECT_TRUE(flat.intact);
    EXPECT_GT(flat.timeToRest, 0.0f);

    const CarDrive::Figures ramp = CarDrive::driveCourse(CarDrive::Course::Ramp, car, curves, 15.0f, 1.0f);
    EXPECT_GT(ramp.timeTo50, 0.0f) << "did not get over the slope; reached x " << ramp.reachedX;
    EXPECT_FALSE(ramp.flipped);

    const CarDrive::Figures jump = CarDrive::driveCourse(CarDrive::Course::Jump, car, curves, 15.0f, 1.0f);
    EXPECT_GT(jump.jumpHeight, 1.0f);
    EXPECT_TRUE(jump.intact);
    EXPECT_FALSE(jump.flipped);
}

} // namespace

} // namespace CarStateTests
