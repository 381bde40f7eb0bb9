// Bodies the physics cannot hold, in the game's own Level: a pack car whose
// values would blow the physics up is refused at load and the default car
// drives instead; a body that a step breaks anyway (forced here) goes back
// to its last whole pose, and no other body of the level takes its values.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Orvane/IO/FileHelper.h"
#include "Plonko/World/Car.h"
#include "Plonko/World/CarTire.h"
#include "Plonko/World/Level.h"
#include "QuivoPhysics/World.h"
#include "support/LogCapture.h"
#include "support/TempFolder.h"

namespace LevelBrokenBodyTests {

namespace {

using Orvane::Vector2;

const std::string kContent = PLONKO_TEST_CONTENT_DIR;

bool finite(const QuivoPhysics::Body& body)
{
    for (const QuivoPhysics::PointMass& pm : body.mPointMasses) {
        if (!std::isfinite(pm.Position.X) || !std::isfinite(pm.Position.Y) || !std::isfinite(pm.Velocity.X) ||
            !std::isfinite(pm.Velocity.Y)) {
            return false;
        }
    }
    return true;
}

int brokenBodies(Plonko::Level& level)
{
    int broken = 0;
    for (const QuivoPhysics::Body* body : level.world().mBodies) broken += finite(*body) ? 0 : 1;
    return broken;
}

class LevelBrokenBodyTest : public ::testing::Test {
protected:
    static void load(Plonko::Level& level, const std::string& carFile)
    {
        Plonko::Level::Source source;
        source.mContentBase = kContent;
        source.mLevelFile = "playground.scene";
        source.mCarFile = carFile;
        source.mFallbackCarFile = kContent + "/Cars/8.car";
        level.load(source);
        ASSERT_NE(level.car(), nullptr) << level.loadError();
    }

    static void drive(Plonko::Level& level, int steps, float torque)
    {
        for (int i = 0; i < steps; ++i) {
            level.car()->setTorque(torque);
            level.frame(1);
        }
    }

    TestSupport::TempFolder mFolder;
    TestSupport::LogCapture mLog;
};

// The stock car with one tyre's MassPerPoint 0.5 changed to .05 goes
// infinite within 240 steps. From a pack it is refused with the reason, and
// the level plays the default car, which stays finite driven either way.
TEST_F(LevelBrokenBodyTest, APackCarThePhysicsCannotHoldIsRefusedAndTheDefaultCarDrives)
{
    std::string car;
    ASSERT_TRUE(Orvane::FileHelper::readWholeFile(kContent + "/Cars/8.car", car));
    const std::size_t tyre = car.find("<Tire ");
    const std::size_t mass = car.find("MassPerPoint=\"0.5\"", tyre);
    ASSERT_NE(mass, std::string::npos);
    car.replace(mass, std::string("MassPerPoint=\"0.5\"").size(), "MassPerPoint=\".05\"");
    const std::string pack = mFolder.write("light.car", car);

    Plonko::Level level;
    load(level, pack);
    EXPECT_TRUE(mLog.has("car file " + pack + " refused: tire 1 (each point) of MassPerPoint 0.05 is too light for its "
                         "springs and damping at the physics step"))
        << mLog.text();
    EXPECT_TRUE(mLog.has("Car file " + pack + " was refused; using the default car")) << mLog.text();
    ASSERT_EQ(level.car()->mTires.size(), 2u);
    EXPECT_EQ(level.car()->mTires[0]->mPointMasses[0].Mass, 0.5f);

    for (const float torque : {1.0f, -1.0f}) {
        for (int i = 0; i < 1200; ++i) {
            drive(level, 1, torque);
            ASSERT_EQ(brokenBodies(level), 0) << "step " << i << " driving " << torque;
        }
    }
    EXPECT_EQ(level.nonFiniteCount(), 0);
}

// A tyre broken on purpose, two ways: a force no number holds, within a
// step, and positions set to not a number between steps. After that step no
// body of the level is infinite or not a number, the tyre stands at rest in
// its rest shape where it last stood whole, and the level says so. A force
// breaks the tyre alone: every other body is, to the bit, where it is in the
// same level run without the fault. The level then goes on finite.
TEST_F(LevelBrokenBodyTest, ABodyAStepBreaksIsPutBackAndBreaksNoOther)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* what;
        bool withinTheStep;
    } cases[] = {{"an infinite force", true}, {"positions not a number", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        mLog.clear();
        Plonko::Level faulty;
        Plonko::Level twin;
        load(faulty, kContent + "/Cars/8.car");
        load(twin, kContent + "/Cars/8.car");
        drive(faulty, 200, 1.0f);
        drive(twin, 200, 1.0f);
        ASSERT_EQ(faulty.world().mBodies.size(), twin.world().mBodies.size());

        Plonko::CarTire* tire = faulty.car()->mTires[0];
        const Vector2 wholeAt = tire->mDerivedPosition;
        if (c.withinTheStep) {
            tire->mExtraForce = Vector2(inf, -inf);
        } else {
            for (QuivoPhysics::PointMass& pm : tire->mPointMasses) pm.Position = Vector2(nan, nan);
        }
        drive(faulty, 1, 1.0f);
        drive(twin, 1, 1.0f);

        EXPECT_EQ(brokenBodies(faulty), 0);
        EXPECT_GE(faulty.nonFiniteCount(), 1);
        EXPECT_TRUE(mLog.has("bodies went infinite or not a number in a step and were put back at their last whole pose"))
            << mLog.text();
        EXPECT_EQ(tire->mDerivedPosition, wholeAt);
        for (const QuivoPhysics::PointMass& pm : tire->mPointMasses) EXPECT_EQ(pm.Velocity, Vector2::Zero);
        const std::vector<Vector2> rest = tire->transformShapeVertices(wholeAt, tire->mDerivedAngle, tire->mScale);
        for (std::size_t i = 0; i < rest.size(); ++i) EXPECT_EQ(tire->mPointMasses[i].Position, rest[i]) << i;
        if (c.withinTheStep) {
            EXPECT_EQ(faulty.nonFiniteCount(), 1);
            for (std::size_t b = 0; b < twin.world().mBodies.size(); ++b) {
                const QuivoPhysics::Body& body = *faulty.world().mBodies[b];
                if (&body == tire) continue;
                const QuivoPhysics::Body& same = *twin.world().mBodies[b];
                for (std::size_t i = 0; i < body.mPointMasses.size(); ++i) {
                    EXPECT_EQ(body.mPointMasses[i].Position, same.mPointMasses[i].Position) << "body " << b << " point " << i;
                }
            }
        }

        const int counted = faulty.nonFiniteCount();
        for (int i = 0; i < 240; ++i) {
            drive(faulty, 1, 1.0f);
            ASSERT_EQ(brokenBodies(faulty), 0) << "step " << i;
        }
        EXPECT_EQ(faulty.nonFiniteCount(), counted);
    }
}

} // namespace

} // namespace LevelBrokenBodyTests
