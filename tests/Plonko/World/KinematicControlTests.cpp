/*
 * Drives platform and motor controls directly, without a level, and checks the positions and
 * angles they give a kinematic body. Each test builds a Rig, attaches a control to its body and
 * advances it in fixed steps, so that times turn into update counts. Platforms follow a sine phase
 * between two ends or along a path; motors work through a list of commands, which needs reset
 * after it is filled. Power given by setTriggerPowerOn lasts 60 updates, and the trigger behaviour
 * decides what happens when it lapses. The last test writes both controls to a stream and reads
 * them back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "Orvane/IO/BinaryReader.h"
#include "Orvane/IO/BinaryWriter.h"
#include "Plonko/World/GamePath.h"
#include "Plonko/World/GameSoftBodyDescription.h"
#include "Plonko/World/KinematicMotor.h"
#include "Plonko/World/KinematicPlatform.h"
#include "QuivoPhysics/Body.h"
#include "QuivoPhysics/World.h"
#include "scenes/PhysicsScenes.h"

namespace KinematicControlTests {

using Orvane::Vector2;
using Platform = Plonko::GameSoftBody::KinematicPlatform;
using Motor = Plonko::GameSoftBody::KinematicMotor;

namespace {

// One update is 5 ms, so 200 updates make a second; the counts in the tests below rest on this.
constexpr float Step = 0.005f;

// A kinematic body for the controls to move (no sound device: controls stay silent).
struct Rig {
    Rig()
        : world(4),
          body(std::make_unique<QuivoPhysics::Body>(&world, QuivoPhysics::Scenes::makeBox(1, 1), 1.0f, Vector2(),
                                                    0.0f, Vector2(1, 1), true))
    {
    }
    // The body was built with a pointer to the world, so it goes first. The order of the members
    // matters too: world must stay above body, since it has to exist when the body is constructed.
    ~Rig() { body.reset(); }
    QuivoPhysics::World world;
    std::unique_ptr<QuivoPhysics::Body> body;
};

void run(Plonko::GameSoftBody::KinematicControl& control, int updates, bool silent = false)
{
    for (int i = 0; i < updates; ++i) control.update(Step, silent);
}

TEST(KinematicPlatform, FollowsTheSineBetweenItsEnds)
{
    struct Case {
        float secondsPerLoop, offset, time;
    } cases[] = {
        {1.0f, 0.0f, 0.25f}, {1.0f, 0.0f, 0.5f}, {2.0f, 0.25f, 0.3f}, {4.0f, 0.5f, 1.0f}, {3.0f, 0.1f, 2.0f},
        {0.5f, 0.0f, 1.7f},
    };
    for (const Case& c : cases) {
        Rig rig;
        Platform platform(rig.body.get(), Vector2(1, 2), Vector2(5, -2), c.secondsPerLoop, c.offset, 0.0f);
        // Rounded, not cut off: 0.3 / 0.005 in floats may fall just below 60, and truncation would
        // then lose an update.
        const int updates = static_cast<int>(std::lround(c.time / Step));
        run(platform, updates);
        // The phase starts at 3 pi / 2, where the sine is -1 and t is 0, the first end. The offset
        // is a fraction of a loop. For a 1 s loop after 0.25 s the phase has grown by pi / 2 to 2
        // pi, so t is 0.5 and the body is at (3, 0).
        const double phase = 3 * M_PI / 2 + c.offset * 2 * M_PI + updates * Step * 2 * M_PI / c.secondsPerLoop;
        const float t = static_cast<float>(0.5 + 0.5 * std::sin(phase));
        const Vector2 expected = Vector2(1, 2) + Vector2(4, -4) * t;
        EXPECT_NEAR(rig.body->mDerivedPosition.X, expected.X, 2e-3f) << c.secondsPerLoop << " " << c.time;
        EXPECT_NEAR(rig.body->mDerivedPosition.Y, expected.Y, 2e-3f) << c.secondsPerLoop << " " << c.time;
    }
}

TEST(KinematicPlatform, PausesAtItsEnds)
{
    struct Case {
        float offset;
        Vector2 restsAt;
        float pause;
    } cases[] = {{0.0f, Vector2(0, 0), 1.0f}, {0.5f, Vector2(10, 0), 1.0f}, {0.25f, Vector2(5, 0), 0.0f}};
    // Offsets 0 and 0.5 begin on an end and so begin with a pause; 0.25 begins midway and moves at
    // once. The period is the loop of 4 s plus a pause of 1 s at both ends, 6 s.
    for (const Case& c : cases) {
        Rig rig;
        Platform platform(rig.body.get(), Vector2(0, 0), Vector2(10, 0), 4.0f, c.offset, 1.0f);
        EXPECT_FLOAT_EQ(platform.getPeriod(), 6.0f);
        EXPECT_EQ(platform.mPauseTimer, c.pause) << c.offset;
        run(platform, 1);
        EXPECT_NEAR(rig.body->mDerivedPosition.X, c.restsAt.X, 0.05f) << c.offset;
        // Now 191 updates, or 0.955 s, have passed: still inside the 1 s pause.
        run(platform, 190);
        if (c.pause > 0) {
            EXPECT_NEAR(rig.body->mDerivedPosition.X, c.restsAt.X, 1e-4f) << c.offset; // still resting
        } else {
            EXPECT_GT(rig.body->mDerivedPosition.X, 7.0f); // moving toward the end
        }
    }
    // From the start it rests 1 s, travels 2 s to the end and rests there 1 s.
    Rig rig;
    Platform platform(rig.body.get(), Vector2(0, 0), Vector2(10, 0), 4.0f, 0.0f, 1.0f);
    // 650 updates are 3.25 s, which is 0.25 s into the rest at the far end. The phase must sit
    // exactly on HalfPi there, not merely near it.
    run(platform, 650);
    EXPECT_NEAR(rig.body->mDerivedPosition.X, 10.0f, 1e-4f);
    EXPECT_FLOAT_EQ(platform.mPhase, Platform::HalfPi);
    EXPECT_GT(platform.mPauseTimer, 0.0f);
}

TEST(KinematicPlatform, RefusesALoopOfNoTime)
{
    Rig rig;
    // NaN needs its own case: it compares false with everything, so a plain test for seconds <= 0
    // would let it through.
    for (float seconds : {0.0f, -1.0f, std::nanf("")}) {
        EXPECT_THROW(Platform(rig.body.get(), Vector2(), Vector2(1, 0), seconds, 0, 0), std::invalid_argument);
    }
}

TEST(KinematicPlatform, FollowsPaths)
{
    Plonko::GameSoftBodyDescription d;
    d.mPoints = {Vector2(0, 0), Vector2(10, 0), Vector2(10, 10)};
    Plonko::GamePath open(d, Vector2(), 0, Vector2(1, 1), false);
    Plonko::GamePath closed(d, Vector2(), 0, Vector2(1, 1), true);
    Rig rig;
    // Both ends are the origin, so any movement seen here comes from the path. The platform keeps
    // a pointer to the path, which therefore has to outlive the updates.
    Platform platform(rig.body.get(), Vector2(), Vector2(), 4.0f, 0.25f, 0);
    platform.mPath = &open;
    run(platform, 1);
    EXPECT_NEAR(rig.body->mDerivedPosition.X, 10.0f, 0.05f); // halfway along: the corner
    platform.mPath = &closed;
    // One update adds 2 pi * 0.005 / 4, about 0.008, so this one reaches HalfPi. A closed path
    // takes the phase as a plain fraction of the loop instead of passing it through the sine,
    // hence the division by TwoPi below.
    platform.mPhase = Platform::HalfPi - 0.0001f;
    run(platform, 1);
    const Vector2 quarter = closed.evaluate(platform.mPhase / Platform::TwoPi);
    EXPECT_EQ(rig.body->mDerivedPosition, quarter);
}

TEST(KinematicPlatform, PathPlatformsReachBothEndsOfTheirPath)
{
    // Segments of unequal length, as level paths have them.
    Plonko::GameSoftBodyDescription d;
    d.mPoints = {Vector2(11, -0.2f), Vector2(16, -0.2f), Vector2(26, 5.8f), Vector2(30, 5.8f)};
    Plonko::GamePath path(d, Vector2(), 0, Vector2(1, 1), false);
    struct Case {
        float seconds, offset, pause;
        bool triggered;
    } cases[] = {{18, 0, 0, false}, {7, 0.3f, 0, false}, {6, 0, 1, false}, {5, 0.5f, 0.5f, false}, {18, 0, 0, true}};
    for (const Case& c : cases) {
        Rig rig;
        Platform platform(rig.body.get(), Vector2(11, -0.2f), Vector2(11, -0.2f), c.seconds, c.offset, c.pause);
        platform.mPath = &path;
        platform.mTriggerControlled = c.triggered;
        platform.mTriggerBehavior = 1;
        float nearEnd = 1e9f, nearStart = 1e9f;
        // One full loop with both pauses, plus 10 spare updates: for 6 s and a pause of 1 s that
        // is 1610. The closest approach to either end is kept, as the update that gets there is
        // not known in advance.
        for (int i = 0; i < static_cast<int>((c.seconds + 2 * c.pause) / Step) + 10; ++i) {
            // Renewed before each update, so the 60-update countdown never runs out on the way.
            if (c.triggered) platform.setTriggerPowerOn(true);
            run(platform, 1);
            nearEnd = std::min(nearEnd, (rig.body->mDerivedPosition - path.mPoints.back()).length());
            nearStart = std::min(nearStart, (rig.body->mDerivedPosition - path.mPoints.front()).length());
        }
        EXPECT_LT(nearEnd, 1e-3f) << c.seconds << " " << c.offset;
        // Under behaviour 1 a platform that stays powered stops at the far end, so no return to
        // the start is asked of it.
        if (!c.triggered) {
            EXPECT_LT(nearStart, 1e-3f) << c.seconds << " " << c.offset;
        }
    }
}

TEST(KinematicPlatform, TriggerBehaviours)
{
    // Behaviour 0: moves only while powered, also mid-way.
    Rig rig;
    Platform still(rig.body.get(), Vector2(0, 0), Vector2(10, 0), 2.0f, 0.0f, 0.0f);
    still.mTriggerControlled = true;
    run(still, 100);
    EXPECT_FLOAT_EQ(still.mPhase, Platform::ThreeHalfPi);
    EXPECT_FALSE(still.IsCurrentlyTriggered());
    still.setTriggerPowerOn(true);
    EXPECT_TRUE(still.IsCurrentlyTriggered());
    // Sixty updates add 60 * 2 pi * 0.005 / 2, about 0.94, to the phase. From 4.71 that gives
    // 5.65, still below 2 pi, so the comparison with ThreeHalfPi is not upset by a wrap.
    run(still, 60);
    const float phase = still.mPhase;
    EXPECT_GT(phase, Platform::ThreeHalfPi);
    run(still, 1); // unpowered from the 61st update on
    EXPECT_FALSE(still.mPowerOn);
    run(still, 50);
    EXPECT_FLOAT_EQ(still.mPhase, phase);

    // Behaviour 1: triggered once, travels toward the end for 60 updates, then back to the start.
    Rig rig2;
    Platform travel(rig2.body.get(), Vector2(0, 0), Vector2(10, 0), 2.0f, 0.0f, 0.0f);
    travel.mTriggerControlled = true;
    travel.mTriggerBehavior = 1;
    run(travel, 10);
    EXPECT_FLOAT_EQ(travel.mPhase, Platform::ThreeHalfPi);
    EXPECT_FALSE(travel.IsCurrentlyTriggered());
    travel.setTriggerPowerOn(true);
    float last = rig2.body->mDerivedPosition.X;
    for (int i = 0; i < 60; ++i) {
        travel.update(Step, false);
        EXPECT_GT(rig2.body->mDerivedPosition.X, last) << i;
        last = rig2.body->mDerivedPosition.X;
    }
    // The power is used up by now; the platform counts as triggered because it is away from its
    // start.
    EXPECT_TRUE(travel.IsCurrentlyTriggered());
    // One update fewer than the way out, so the check for steady movement ends before the arrival
    // at the start; the 200 updates that follow bring it home and show that it does not set off
    // again.
    for (int i = 0; i < 59; ++i) {
        travel.update(Step, false);
        EXPECT_LT(rig2.body->mDerivedPosition.X, last) << i;
        last = rig2.body->mDerivedPosition.X;
    }
    run(travel, 200);
    EXPECT_FLOAT_EQ(travel.mPhase, Platform::ThreeHalfPi);
    EXPECT_NEAR(rig2.body->mDerivedPosition.X, 0.0f, 1e-5f);
    EXPECT_FALSE(travel.IsCurrentlyTriggered());

    // Kept powered it reaches the end and stays there.
    for (int i = 0; i < 300; ++i) {
        travel.setTriggerPowerOn(true);
        travel.update(Step, false);
    }
    EXPECT_FLOAT_EQ(travel.mPhase, Platform::HalfPi);
    EXPECT_NEAR(rig2.body->mDerivedPosition.X, 10.0f, 1e-5f);
}

// A rotation uses the angle as the amount to turn, a move uses it as the direction and amount as
// the distance, and a wait needs the duration alone.
Motor::MotorControlCommand command(int type, float duration, float angle, float amount)
{
    Motor::MotorControlCommand c;
    c.mType = type;
    c.mDuration = duration;
    c.mAngle = angle;
    c.mAmount = amount;
    return c;
}

TEST(KinematicMotor, PeriodFromTurnsAndDurations)
{
    // The period is the list's duration times the whole number of passes that fit in a full turn:
    // 2 pi / 2 is 3.14, so 3, and 2 pi / 4 is 1.57, so 1. The sign of the angle does not matter.
    // Two rows depart from this: 0.02 gives 150 instead of 314, and 0.001 gives a single pass.
    struct Case {
        float angle;
        float period;
    } cases[] = {{2.0f, 3.0f}, {4.0f, 1.0f}, {0.001f, 1.0f}, {0.02f, 150.0f}, {-2.0f, 3.0f}};
    for (const Case& c : cases) {
        Rig rig;
        Motor motor(rig.body.get());
        motor.mCommands = {command(Motor::MC_ROTATE, 1.0f, c.angle, 0)};
        EXPECT_FLOAT_EQ(motor.getPeriod(), c.period) << c.angle;
    }
}

TEST(KinematicMotor, MoveThenWait)
{
    Rig rig;
    rig.body->setKinematicPosition(Vector2(1, 1));
    Motor motor(rig.body.get());
    motor.mCommands = {command(Motor::MC_MOVE, 1.0f, 0.0f, 2.0f), command(Motor::MC_WAIT, 2.0f, 0, 0)};
    // Starts the list from its beginning; the commands have to be in place before the updates run.
    motor.reset();
    run(motor, 1); // starts the first command, applies nothing
    EXPECT_EQ(motor.mCurrentCommand, 0);
    EXPECT_EQ(rig.body->mDerivedPosition, Vector2(1, 1));
    // Half of the 1 s move: half of its distance 2, from x = 1 to 2.
    run(motor, 100);
    EXPECT_NEAR(rig.body->mDerivedPosition.X, 2.0f, 1e-3f);
    run(motor, 102);
    EXPECT_EQ(motor.mCurrentCommand, 1);
    EXPECT_NEAR(rig.body->mDerivedPosition.X, 3.0f, 1e-3f);
    // 591 updates in all. The wait of 400 began shortly after update 200, so it has about 10 left,
    // which the next 20 use up.
    run(motor, 388);
    EXPECT_EQ(motor.mCurrentCommand, 1);
    EXPECT_NEAR(rig.body->mDerivedPosition.X, 3.0f, 1e-3f);
    run(motor, 20); // the list loops: moving again from where it stands
    EXPECT_EQ(motor.mCurrentCommand, 0);
    EXPECT_GT(rig.body->mDerivedPosition.X, 3.0f);
}

TEST(KinematicMotor, RotatesAndLoops)
{
    Rig rig;
    Motor motor(rig.body.get());
    motor.mCommands = {command(Motor::MC_ROTATE, 0.5f, 1.0f, 0)};
    motor.reset();
    // The extra update only starts the command. The 50 after it are 0.25 s of 0.5 s, half of the
    // turn of 1.
    run(motor, 1 + 50);
    EXPECT_NEAR(rig.body->mDerivedAngle, 0.5f, 1e-4f);
    // Each command starts from the angle last applied, one update short of its end.
    run(motor, 150);
    // One update turns the body by 0.01, so the tolerance leaves room for the one step lost where
    // the commands meet, but not for two.
    EXPECT_NEAR(rig.body->mDerivedAngle, 2.0f, 0.015f);
}

TEST(KinematicMotor, TriggerBehaviours)
{
    // Behaviour 1, not a trigger target: at the end of the list it idles one update and starts over.
    Rig rig;
    Motor free(rig.body.get());
    free.mTriggerBehavior = 1;
    free.mCommands = {command(Motor::MC_ROTATE, 0.1f, 1.0f, 0)};
    free.reset();
    run(free, 1);
    EXPECT_EQ(free.mCurrentCommand, 0);
    // 0.1 s is 20 updates, after the one that started the command. Index -1 means that no command
    // is running.
    run(free, 20);
    EXPECT_EQ(free.mCurrentCommand, -1);
    run(free, 1);
    EXPECT_EQ(free.mCurrentCommand, 0);

    // Behaviour 1, trigger target: idle until powered, then the whole list even unpowered.
    Rig rig2;
    Motor target(rig2.body.get());
    target.mTriggerBehavior = 1;
    target.mTriggerControlled = true;
    target.mCommands = {command(Motor::MC_ROTATE, 0.5f, 1.0f, 0), command(Motor::MC_ROTATE, 0.5f, 1.0f, 0)};
    target.reset();
    run(target, 50);
    EXPECT_EQ(target.mCurrentCommand, -1);
    EXPECT_FALSE(target.IsCurrentlyTriggered());
    target.setTriggerPowerOn(true);
    run(target, 1);
    EXPECT_TRUE(target.IsCurrentlyTriggered());
    // 200 updates since power was given, while the two commands need 100 each after the starting
    // update: the second is still running, though the power lapsed after 60.
    run(target, 199);
    EXPECT_EQ(target.mCurrentCommand, 1);
    EXPECT_FALSE(target.mPowerOn);
    run(target, 5);
    EXPECT_EQ(target.mCurrentCommand, -1);
    EXPECT_NEAR(rig2.body->mDerivedAngle, 2.0f, 1e-2f);
    // Unlike the free motor above, a trigger target does not start its list again by itself.
    run(target, 100);
    EXPECT_EQ(target.mCurrentCommand, -1);

    // Behaviour 0: holds still while unpowered, runs while powered.
    Rig rig3;
    Motor held(rig3.body.get());
    held.mTriggerControlled = true;
    held.mCommands = {command(Motor::MC_ROTATE, 1.0f, 1.0f, 0)};
    held.reset();
    run(held, 50);
    // Under behaviour 0 the first command is already current while unpowered, where behaviour 1
    // shows -1; it just makes no progress.
    EXPECT_EQ(held.mCurrentCommand, 0);
    EXPECT_EQ(rig3.body->mDerivedAngle, 0.0f);
    held.setTriggerPowerOn(true);
    // 20 updates are 0.1 s at a rate of 1 per second. No update goes to starting the command, as
    // that happened before the power came.
    run(held, 20);
    EXPECT_NEAR(rig3.body->mDerivedAngle, 0.1f, 1e-4f);
}

TEST(KinematicControls, SnapshotRecords)
{
    Rig rig;
    Motor motor(rig.body.get());
    motor.mCommands = {command(Motor::MC_MOVE, 1.0f, 0.5f, 2.0f)};
    motor.reset();
    run(motor, 30);
    // Given after the last motor update, so the record must hold the full countdown of 60.
    motor.setTriggerPowerOn(true);
    Platform platform(rig.body.get(), Vector2(), Vector2(1, 0), 2.0f, 0.3f, 0.5f);
    run(platform, 7);
    std::ostringstream out(std::ios::binary);
    {
        Orvane::BinaryWriter writer(out);
        motor.saveState(writer);
        platform.saveState(writer);
    }
    // 86 bytes for both controls together. A field added, dropped or changed in width shows up
    // here, before it makes stored records unreadable.
    EXPECT_EQ(out.str().size(), 36u + 5 + 32 + 5 + 8);

    Rig other;
    Motor motor2(other.body.get());
    // The second motor gets its list from the test and is never reset or updated, so the state
    // compared below can come only from the record.
    motor2.mCommands = motor.mCommands;
    Platform platform2(other.body.get(), Vector2(), Vector2(1, 0), 2.0f, 0.3f, 0.5f);
    std::istringstream in(out.str(), std::ios::binary);
    Orvane::BinaryReader reader(in);
    // Both records lie back to back in one stream, so they must be read in the order they were
    // written. The floats are stored in binary, which is why they can be compared exactly.
    EXPECT_TRUE(motor2.restoreState(reader));
    EXPECT_TRUE(platform2.restoreState(reader));
    EXPECT_EQ(motor2.mPowerOn, true);
    EXPECT_EQ(motor2.mPowerCountdown, 60);
    EXPECT_EQ(motor2.mCurrentCommand, motor.mCurrentCommand);
    EXPECT_EQ(motor2.mTimeRemaining, motor.mTimeRemaining);
    EXPECT_EQ(motor2.mTargetValue, motor.mTargetValue);
    EXPECT_EQ(platform2.mPhase, platform.mPhase);
    EXPECT_EQ(platform2.mPauseTimer, platform.mPauseTimer);
}

} // namespace

} // namespace KinematicControlTests
