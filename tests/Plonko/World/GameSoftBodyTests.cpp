/*
 * Checks level objects built from soft body descriptions, inside a physics world that the fixture
 * provides. add() places an object, step() advances the world in ticks of 0.005 s, and objects
 * holds what was added in order. The tests cover which body class a description yields, how it
 * settles, the box that finalize computes, pickup and respawn with saved state, and the object's
 * registration with the shared replay recorder.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "Orvane/IO/BinaryReader.h"
#include "Orvane/IO/BinaryWriter.h"
#include "Orvane/Replay/ReplayManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/World/GameSoftBody.h"
#include "Plonko/World/GameSoftBodyDescription.h"
#include "Plonko/World/KinematicPlatform.h"
#include "Plonko/World/SceneDescription.h"
#include "Plonko/World/SoftBodyReplay.h"
#include "QuivoPhysics/World.h"
#include "support/TempFolder.h"
#include "Plonko/World/LevelFixture.h"

namespace GameSoftBodyTests {

using Orvane::Vector2;
using Plonko::GameSoftBody;
using Plonko::GameSoftBodyDescription;

namespace {

GameSoftBodyDescription box(float width, float height, float mass, Vector2 origin = Vector2())
{
    GameSoftBodyDescription d;
    d.mMassPerPoint = mass;
    // The corners go bottom left, top left, top right, bottom right, so a spring from 0 to 2 is a
    // diagonal. A mass of 0 makes the body static.
    const float w = width / 2, h = height / 2;
    // Clockwise with y up.
    d.mPoints = {origin + Vector2(-w, -h), origin + Vector2(-w, h), origin + Vector2(w, h), origin + Vector2(w, -h)};
    return d;
}

using LevelObjectTest = LevelFixture;

TEST_F(LevelObjectTest, OnlyDynamicBodiesAreRecentred)
{
    const GameSoftBodyDescription offCentre = box(2, 2, 1, Vector2(3, 1));
    GameSoftBodyDescription kinematic = offCentre;
    kinematic.mKinematic = true;
    GameSoftBodyDescription still = offCentre;
    still.mMassPerPoint = 0;
    // Vertex 0 lies at (3 - 1, 1 - 1) = (2, 0) as described. Recentring takes the offset (3, 1)
    // away and leaves (-1, -1); kinematic and massless bodies keep the offset.
    EXPECT_EQ(add(offCentre, Vector2())->mBody->getShape().getVertices()[0], Vector2(-1, -1));
    EXPECT_EQ(add(kinematic, Vector2())->mBody->getShape().getVertices()[0], Vector2(2, 0));
    EXPECT_EQ(add(still, Vector2())->mBody->getShape().getVertices()[0], Vector2(2, 0));
}

TEST_F(LevelObjectTest, BodyKindsAndShapeMatching)
{
    GameSoftBodyDescription local = box(1, 1, 1);
    local.mShapeMatching = 2;
    local.mShapeK = 70;
    local.mShapeDamping = 7;
    local.mVelDamping = 0.9f;
    local.mSprings = {{0, 2, 50, 1}};
    local.mMassOverrides = {{1, 4.0f}};
    GameSoftBody* spring = add(local, Vector2());
    // The pressure flag decides the class: without it the object holds a spring body, with it a
    // pressure body.
    auto* body = dynamic_cast<GameSoftBody::GravitySpringBody*>(spring->mBody);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->mShapeMatchingMode, 2);
    EXPECT_EQ(body->mShapeSpringK, 70.0f);
    EXPECT_EQ(body->mShapeSpringDamp, 7.0f);
    EXPECT_EQ(body->mSprings.size(), 5u); // four edges and one internal
    // The override replaces the mass of 1 for point 1 only.
    EXPECT_EQ(body->mPointMasses[1].Mass, 4.0f);
    EXPECT_EQ(body->mVelDamping, 0.9f);
    EXPECT_EQ(body->mTag, 0);
    // The body points back to its object, so code that is handed a body can find the level object.
    EXPECT_EQ(body->mUserData, spring);

    GameSoftBodyDescription pressure = local;
    pressure.mHasPressure = true;
    pressure.mPressureAmount = 10;
    auto* gas = dynamic_cast<GameSoftBody::GravityPressureBody*>(add(pressure, Vector2())->mBody);
    ASSERT_NE(gas, nullptr);
    EXPECT_EQ(gas->mGravity, Vector2(0, -9.8f));
    EXPECT_EQ(gas->mGasAmount, 10.0f);
    // The copied description still asks for mode 2, but a pressure body does not take it over.
    EXPECT_NE(gas->mShapeMatchingMode, 2);
}

TEST_F(LevelObjectTest, BoxFromALoadedSceneComesToRestOnTheFloor)
{
    TestSupport::TempFolder folder;
    const Plonko::SceneDescription scene(folder.write("rest.scene",
        "<Scene>"
        "<SoftBody name='floor' massPerPoint='0'><Points><Point x='-10' y='-1'/><Point x='-10' y='0'/>"
        "<Point x='10' y='0'/><Point x='10' y='-1'/></Points></SoftBody>"
        "<SoftBody name='crate' massPerPoint='1' edgeK='300' edgeDamping='5' shapeMatching='true' shapeK='300'"
        " shapeDamping='10'><Points><Point x='-0.5' y='-0.5'/><Point x='-0.5' y='0.5'/><Point x='0.5' y='0.5'/>"
        "<Point x='0.5' y='-0.5'/></Points><Springs><Spring pt1='0' pt2='2' k='300' damp='5'/></Springs></SoftBody>"
        "<Objects><Object name='floor' posX='0' posY='0' angle='0' scaleX='1' scaleY='1' material='0'/>"
        "<Object name='crate' posX='0' posY='3' angle='0' scaleX='1' scaleY='1' material='0'/></Objects>"
        "</Scene>"));
    for (const Plonko::SceneDescription::ObjectInfo& entry : scene.mObjects) {
        // Scene files give angles in degrees, while the object takes radians.
        add(scene.mDescriptions.at(entry.mName), entry.mPosition, entry.mAngle * 0.017453292f, entry.mScale);
    }
    // Objects are added in the order of the scene, so the crate is the second.
    GameSoftBody* crate = objects[1].get();
    step(800);
    // The crate is 1 unit high and the floor's top is at y = 0, so its centre rests near 0.5. The
    // tolerance leaves room for the soft body to sag. 800 steps are 4 s, enough to fall from y = 3
    // and calm down.
    EXPECT_NEAR(crate->mBody->mDerivedPosition.Y, 0.5f, 0.1f);
    EXPECT_LT(crate->mBody->mDerivedVelocity.length(), 0.05f);
    EXPECT_EQ(objects[0]->mBody->mDerivedPosition, Vector2(0, 0));
    // The static floor's extent is its own box.
    EXPECT_EQ(objects[0]->getIgnoreAABB().Min, objects[0]->mBody->mAABB.Min);
}

TEST_F(LevelObjectTest, FinalizeCoversEveryPlacement)
{
    // Kinematic bodies have mass: their point masses are pulled after the frame.
    GameSoftBodyDescription plank = box(4, 0.4f, 1);
    plank.mKinematic = true;
    GameSoftBody* still = add(plank, Vector2(1, 1));
    still->finalize();
    // The plank is 4 by 0.4 around (1, 1), which gives x from -1 to 3 and a top at 1.2.
    EXPECT_NEAR(still->mIgnoreAABB.Min.X, -1, 1e-5f);
    EXPECT_NEAR(still->mIgnoreAABB.Max.X, 3, 1e-5f);
    EXPECT_NEAR(still->mIgnoreAABB.Max.Y, 1.2f, 1e-5f);

    GameSoftBody* moving = add(plank, Vector2(0, 0));
    auto* platform = new GameSoftBody::KinematicPlatform(moving->mBody, Vector2(0, 0), Vector2(10, 5), 3.0f, 0.0f, 0.5f);
    moving->mControls.push_back(platform);
    // finalize has to come after the control is attached, because it moves the body through the
    // platform's travel to collect the extent. Afterwards both body and phase must be back at the
    // start, or the level would begin with the platform displaced.
    moving->finalize();
    EXPECT_EQ(moving->mBody->mDerivedPosition, Vector2(0, 0)); // put back
    EXPECT_FLOAT_EQ(platform->mPhase, GameSoftBody::KinematicPlatform::ThreeHalfPi); // reset
    // Every place the platform takes over two loops lies inside the box.
    const Orvane::AABB box = moving->getIgnoreAABB();
    // 1600 steps are 8 s. The corners are computed from the derived position, as the point masses
    // do not follow until the world steps.
    for (int i = 0; i < 1600; ++i) {
        platform->update(Step, true);
        for (const Vector2& p : moving->mBody->transformShapeVertices(moving->mBody->mDerivedPosition, 0, Vector2(1, 1))) {
            ASSERT_TRUE(box.contains(p)) << i;
        }
    }
    // The far end (10, 5) plus half the plank, 2 by 0.2, gives 12 and 5.2.
    EXPECT_NEAR(box.Max.X, 12, 1e-3f);
    EXPECT_NEAR(box.Max.Y, 5.2f, 1e-3f);
}

TEST_F(LevelObjectTest, PickupRespawnAndSnapshot)
{
    GameSoftBody* pickup = add(box(1, 1, 1), Vector2(0, 5));
    pickup->pickup(0.0125f);
    EXPECT_FALSE(pickup->mInWorld);
    // After two steps 0.0025 s is still left, so the body stays out for one more.
    step(2);
    EXPECT_FALSE(pickup->mInWorld);
    step(1); // 0.0125 - 3 x 0.005 <= 0
    EXPECT_TRUE(pickup->mInWorld);

    pickup->pickup(0.5f);
    // 10 steps take 0.05 s off, so the saved state holds 0.45 s to go.
    step(10);
    std::ostringstream out(std::ios::binary);
    {
        Orvane::BinaryWriter writer(out);
        pickup->saveState(writer);
    }
    // 100 steps are 0.5 s, so the object is back in the world by the time the older state is
    // restored. The restore has to take it out again, not just set the timer.
    step(100);
    ASSERT_TRUE(pickup->mInWorld);
    std::istringstream in(out.str(), std::ios::binary);
    Orvane::BinaryReader reader(in);
    EXPECT_TRUE(pickup->restoreState(reader));
    EXPECT_FALSE(pickup->mInWorld);
    EXPECT_NEAR(pickup->mRespawnTime, 0.45f, 1e-5f);
    // Restoring must read exactly what saving wrote, or whatever is stored next in the same stream
    // would be read from the wrong place.
    EXPECT_EQ(reader.getBytesLeft(), 0u);

    GameSoftBody* gone = add(box(1, 1, 1), Vector2(3, 5));
    // A respawn time of 0 means the object does not come back; 400 steps are 2 s.
    gone->pickup(0);
    step(400);
    EXPECT_FALSE(gone->mInWorld);
}

TEST_F(LevelObjectTest, ReplaysLeaveTheRecorderWithTheirObject)
{
    Orvane::ReplayManager& recorder = *Plonko::GameSettings::ReplayManager;
    add(box(1, 1, 1), Vector2());
    add(box(1, 1, 1), Vector2(3, 0));
    ASSERT_EQ(recorder.getReplayObjects().size(), 2u);
    EXPECT_EQ(recorder.getReplayObjects()[1], objects[1]->mSoftBodyReplay);
    // Erasing the object destroys it, and that must take its replay off the recorder, which would
    // otherwise keep a dangling pointer. The former second object then becomes objects[0].
    objects.erase(objects.begin());
    ASSERT_EQ(recorder.getReplayObjects().size(), 1u);
    EXPECT_EQ(recorder.getReplayObjects()[0], objects[0]->mSoftBodyReplay);
}

TEST_F(LevelObjectTest, IgnoredKinematicBodyCatchesUp)
{
    GameSoftBodyDescription plank = box(2, 2, 1);
    plank.mKinematic = true;
    GameSoftBody* object = add(plank, Vector2());
    object->setIgnore(true);
    // The body is moved while ignored, and no step follows. Clearing the flag must itself bring
    // the point masses along: corner (-1, -1) plus (4, 0) gives (3, -1).
    object->mBody->setKinematicPosition(Vector2(4, 0));
    object->setIgnore(false);
    EXPECT_FALSE(object->mBody->mIgnoreMe);
    EXPECT_EQ(object->mBody->mPointMasses[0].Position, Vector2(3, -1));
}

} // namespace

} // namespace GameSoftBodyTests
