/*
 * Checks how a soft body triggers others, where its trigger ropes attach, how long and how finely
 * divided they are, and when they stop moving. The fixture builds kinematic boxes and gives them
 * platform controls; a source then takes targets through addTriggerTarget, which also makes the
 * rope. triggerTargets powers the targets' controls, and step lets that power run down while the
 * platforms move. Settings such as mRopeLength and mNoRope must be in place before
 * addTriggerTarget, because the rope is made there.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "Orvane/Replay/ReplayManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/World/GameSoftBody.h"
#include "Plonko/World/GameSoftBodyDescription.h"
#include "Plonko/World/KinematicMotor.h"
#include "Plonko/World/KinematicPlatform.h"
#include "QuivoPhysics/World.h"
#include "Plonko/World/LevelFixture.h"

#include "Plonko/World/FakeRope.h"
#include "Plonko/World/GeometryBatch.h"

namespace GameSoftBodyTriggerTests {

using Orvane::Vector2;
using Plonko::GameSoftBody;

namespace {

class TriggerTest : public LevelFixture {
protected:
    // A kinematic 2 x 2 box at position, its outline starting at its lower left corner.
    GameSoftBody* add(Vector2 position, float angle = 0.0f)
    {
        Plonko::GameSoftBodyDescription d;
        d.mMassPerPoint = 1;
        d.mKinematic = true;
        d.mShapeMatching = 1;
        d.mShapeK = 400;
        d.mPoints = {Vector2(-1, -1), Vector2(-1, 1), Vector2(1, 1), Vector2(1, -1)};
        return LevelFixture::add(d, position, angle);
    }

    GameSoftBody::KinematicPlatform* platform(GameSoftBody* object, int behaviour)
    {
        // Travels from the body's present position to 5 above it in a loop of 2 s, with no offset
        // and no pause, so it starts exactly at its lower end. Behaviour 1 in the first test
        // depends on that, as it counts as triggered only away from its start.
        auto* p = new GameSoftBody::KinematicPlatform(object->mBody, object->mBody->mDerivedPosition,
                                                       object->mBody->mDerivedPosition + Vector2(0, 5), 2.0f, 0, 0);
        p->mTriggerBehavior = behaviour;
        object->mControls.push_back(p);
        return p;
    }
};

TEST_F(TriggerTest, TriggeringPowersTargetsAndFlashes)
{
    GameSoftBody* source = add(Vector2(0, 0));
    EXPECT_EQ(source->mTriggerFlash, 4);
    step(10);
    EXPECT_EQ(source->mTriggerFlash, 0);
    source->triggerTargets(); // no targets: only the flash
    EXPECT_EQ(source->mTriggerFlash, 4);

    GameSoftBody* a = add(Vector2(10, 0));
    GameSoftBody* b = add(Vector2(-10, 0));
    GameSoftBody::KinematicPlatform* pa = platform(a, 0);
    GameSoftBody::KinematicPlatform* pb = platform(b, 1);
    source->addTriggerTarget(a);
    source->addTriggerTarget(b);
    // Marking a target as powered does not start its controls: the rope state stays false until
    // the source fires.
    a->setTriggerPowered(true);
    b->setTriggerPowered(true);
    EXPECT_TRUE(pa->mTriggerControlled);
    EXPECT_FALSE(a->getTriggerRopeShouldBePowered());
    source->triggerTargets();
    EXPECT_TRUE(pa->mPowerOn);
    EXPECT_TRUE(pb->mPowerOn);
    EXPECT_TRUE(a->getTriggerRopeShouldBePowered()); // behaviour 0: while powered
    EXPECT_FALSE(b->getTriggerRopeShouldBePowered()); // behaviour 1: once away from its start
    step(1);
    EXPECT_TRUE(b->getTriggerRopeShouldBePowered());
    // With the step above this makes 61, one past the 60 updates that a trigger lasts. The
    // platform of a has lost its power, while that of b is still on its way back and so still
    // counts as triggered.
    step(60);
    EXPECT_FALSE(a->getTriggerRopeShouldBePowered());
    EXPECT_TRUE(b->getTriggerRopeShouldBePowered());
    step(400);
    EXPECT_FALSE(b->getTriggerRopeShouldBePowered());

    a->triggerMe();
    EXPECT_EQ(pa->mPowerCountdown, 60);
    // Without an audio device the controls have no sound; they run all the same.
    EXPECT_EQ(pa->mSound, nullptr);
    a->adjustSoundVolume(Vector2(100, 0));
    a->pauseSounds();
    // The source was given no control, and a has a platform but no motor; both lookups must give
    // null, not a control of another kind.
    EXPECT_EQ(source->getKinematicControl(GameSoftBody::KCT_PLATFORM), nullptr);
    EXPECT_EQ(a->getKinematicControl(GameSoftBody::KCT_PLATFORM), pa);
    EXPECT_EQ(a->getKinematicControl(GameSoftBody::KCT_MOTOR), nullptr);
}

TEST_F(TriggerTest, PortalIsTheBodyPositionByDefault)
{
    GameSoftBody* object = add(Vector2(3, 4), 0.5f);
    const Vector2 portal = object->getTriggerPortalPosition();
    EXPECT_NEAR(portal.X, 3.0f, 1e-5f);
    EXPECT_NEAR(portal.Y, 4.0f, 1e-5f);
    // An ignored body still reports its portal, so a rope can stay attached to it.
    object->setIgnore(true);
    const Vector2 ignored = object->getTriggerPortalPosition();
    EXPECT_NEAR(ignored.X, 3.0f, 1e-5f);
    EXPECT_NEAR(ignored.Y, 4.0f, 1e-5f);

    // Point 2 is the upper right corner; the offset turns with the body.
    object->setIgnore(false);
    GameSoftBody* upright = add(Vector2(0, 0));
    // Corner (1, 1) plus offset (0.5, 0) gives (1.5, 1); at angle 0 the offset is not turned.
    upright->setTriggerChain(2, Vector2(0.5f, 0));
    EXPECT_EQ(upright->getTriggerPortalPosition(), Vector2(1.5f, 1));
    // The box has points 0 to 3, so 4 and -1 lie just outside at either end. The refused calls
    // must leave the earlier chain point 2 in place.
    EXPECT_THROW(upright->setTriggerChain(4, Vector2()), std::out_of_range);
    EXPECT_THROW(upright->setTriggerChain(-1, Vector2()), std::out_of_range);
    EXPECT_EQ(upright->mChainID, 2);
}

TEST_F(TriggerTest, TotalBoxCoversSourceAndTargets)
{
    GameSoftBody* source = add(Vector2(0, 0));
    GameSoftBody* target = add(Vector2(20, 5));
    source->finalize();
    target->finalize();
    source->addTriggerTarget(target);
    // The source spans -1 to 1 in x and the target 19 to 21, so the union runs from -1 to 21; the
    // target's top edge is 5 + 1 = 6.
    const Orvane::AABB box = source->getTriggerTotalAABB();
    EXPECT_NEAR(box.Min.X, -1, 1e-4f);
    EXPECT_NEAR(box.Max.X, 21, 1e-4f);
    EXPECT_NEAR(box.Max.Y, 6, 1e-4f);
}


TEST_F(TriggerTest, RopeLengthsAndSegments)
{
    struct Case {
        Vector2 at;
        // A ropeLength of -1 asks for a length derived from the distance: 10 apart gives 13.5, 1
        // apart gives 2.0. Other values here are taken as they are. The first three rows fit one
        // segment per 2 units, rounded down (13.5 / 2 gives 6); the last shows the cap on
        // segments.
        float ropeLength;
        float length;
        int segments;
    } cases[] = {
        {Vector2(1, 0), -1, 2.0f, 1},
        {Vector2(10, 0), -1, 13.5f, 6},
        {Vector2(30, 0), 7, 7.0f, 3},
        {Vector2(30, 0), 1e6f, 1e6f, GameSoftBody::MaxRopeSegments},
    };
    for (const Case& c : cases) {
        GameSoftBody* source = add(Vector2(0, 0));
        GameSoftBody* target = add(c.at);
        // The length is read from the target, not the source, and at the moment the rope is made.
        target->mRopeLength = c.ropeLength;
        source->addTriggerTarget(target);
        ASSERT_EQ(source->mTriggerRopes.size(), 1u);
        EXPECT_NEAR(source->mTriggerRopes[0]->mLength, c.length, 1e-3f) << c.at.X;
        EXPECT_EQ(static_cast<int>(source->mTriggerRopes[0]->mPoints.size()) - 1, c.segments) << c.at.X;
        EXPECT_EQ(source->mRopeReplays.size(), 1u);
    }

    GameSoftBody* self = add(Vector2(50, 0));
    self->addTriggerTarget(self);
    EXPECT_TRUE(self->mSelfTriggerLoop);
    EXPECT_NEAR(self->mTriggerRopes[0]->mLength, 5.0f, 1e-4f);
    // Nine points make 8 segments, far more than the 2 that an ordinary rope of length 5 would get
    // by the pattern in the table above.
    EXPECT_EQ(self->mTriggerRopes[0]->mPoints.size(), 9u);
    GameSoftBody* shortLoop = add(Vector2(60, 0));
    shortLoop->mRopeLength = 1;
    shortLoop->addTriggerTarget(shortLoop);
    EXPECT_NEAR(shortLoop->mTriggerRopes[0]->mLength, 1.0f, 1e-5f);

    // A target without a rope is still a target; the next one gets its own rope.
    GameSoftBody* source = add(Vector2(0, 20));
    GameSoftBody* hidden = add(Vector2(5, 20));
    GameSoftBody* shown = add(Vector2(-5, 20));
    hidden->mNoRope = true;
    source->addTriggerTarget(hidden);
    source->addTriggerTarget(shown);
    EXPECT_EQ(source->mTriggerTargets.size(), 2u);
    // Ropes and targets do not share indices: rope 0 here belongs to target 1, which the pinned
    // end point confirms after one step.
    ASSERT_EQ(source->mTriggerRopes.size(), 1u);
    step(1);
    EXPECT_EQ(source->mTriggerRopes[0]->mPoints.back().Position, shown->getTriggerPortalPosition());
}

TEST_F(TriggerTest, RopeSagsBetweenItsPinsAndStopsWhenCulled)
{
    GameSoftBody* source = add(Vector2(0, 0));
    GameSoftBody* target = add(Vector2(10, 0));
    source->addTriggerTarget(target);
    step(400);
    Plonko::FakeRope* rope = source->mTriggerRopes[0];
    EXPECT_EQ(rope->mPoints.front().Position, source->getTriggerPortalPosition());
    EXPECT_EQ(rope->mPoints.back().Position, target->getTriggerPortalPosition());
    // The rope is 13.5 long over a gap of 10, so the points between the pins must hang. Writing i
    // + 1 < size() avoids subtracting from an unsigned size.
    for (std::size_t i = 1; i + 1 < rope->mPoints.size(); ++i) EXPECT_LT(rope->mPoints[i].Position.Y, -0.1f) << i;

    const Orvane::AABB away(Vector2(500, 500), Vector2(510, 510));
    Plonko::GeometryBatch batch;
    source->batchTriggerRopes(away, batch);
    EXPECT_TRUE(rope->mCulled);
    EXPECT_EQ(batch.vertCount(), 0);
    // Six segments give seven points, so point 3 is the middle one, free to move if the rope were
    // still simulated. Exact equality is right because a culled rope skips its update altogether.
    const Vector2 middle = rope->mPoints[3].Position;
    const bool blink = rope->mBlinkOn;
    step(7);
    EXPECT_EQ(rope->mPoints[3].Position, middle);
    EXPECT_EQ(rope->mBlinkOn, blink);
}


} // namespace

} // namespace GameSoftBodyTriggerTests
