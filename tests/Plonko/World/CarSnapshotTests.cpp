/*
 * Checks that a saved car comes back as the same car with the same later motion, and that a
 * damaged record is refused before it changes anything. Snapshots live in strings: save() writes
 * one, restore() reads it back, and saving again shows whether two states are equal byte for byte.
 * For motion, runFrames() steps a scene by absolute frame number while logCar() collects raw float
 * bits, so a repeated stretch gets the same script actions and can be compared exactly. The damage
 * tests patch fields at computed byte offsets, so they depend on the order and size of the fields
 * in the record.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "CarDriveScene.h"
#include "Orvane/IO/BinaryReader.h"
#include "Orvane/IO/BinaryWriter.h"
#include "Plonko/World/Balloon.h"
#include "Plonko/World/Car.h"
#include "Plonko/World/CarChassis.h"
#include "Plonko/World/CarTire.h"
#include "Plonko/World/RestoreBodyHelper.h"
#include "QuivoPhysics/ClosedShape.h"
#include "QuivoPhysics/ExternalSpring.h"
#include "QuivoPhysics/World.h"

namespace CarSnapshotTests {

using CarDrive::Course;
using CarDrive::Scene;
using Plonko::Car;

namespace {

// These strings must stay in this order: kCar and kCurves read kContent, and globals in one source
// file are initialized from top to bottom.
const std::string kContent = PLONKO_TEST_CONTENT_DIR;
const std::string kCar = kContent + "/Cars/8.car";
const std::string kCurves = kContent + "/Curves";

std::string save(Car& car)
{
    std::ostringstream out(std::ios::binary);
    {
        // The inner scope destroys the writer before the string is taken, so anything it does on
        // destruction is already in the snapshot.
        Orvane::BinaryWriter w(out);
        car.saveState(w);
    }
    return out.str();
}

void restore(Car& car, const std::string& bytes)
{
    // The stream works on its own copy of the bytes, so one snapshot can be restored several
    // times. Exceptions from restoreState pass straight through, which the malformed snapshot test
    // relies on.
    std::istringstream in(bytes, std::ios::binary);
    Orvane::BinaryReader r(in);
    car.restoreState(r);
}

// Every point mass of every body of the car, and its derived frames, as raw bits.
void logCar(const Car& car, std::vector<std::uint32_t>& out)
{
    // Bits are kept instead of floats to make the comparison exact: 0.0 and -0.0 count as
    // different, and a NaN equals another with the same bits, where comparing floats would say the
    // opposite in both cases.
    auto put = [&out](float f) {
        std::uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        out.push_back(bits);
    };
    // Adds four values for each point and three for the derived frame. While the bodies keep their
    // points, each frame therefore adds the same number of values, and the index of a first
    // difference can be traced back to its frame.
    auto body = [&put](const QuivoPhysics::Body& b) {
        for (const QuivoPhysics::PointMass& p : b.mPointMasses) {
            put(p.Position.X);
            put(p.Position.Y);
            put(p.Velocity.X);
            put(p.Velocity.Y);
        }
        put(b.mDerivedPosition.X);
        put(b.mDerivedPosition.Y);
        put(b.mDerivedAngle);
    };
    body(*car.mChassis);
    for (const Plonko::CarTire* t : car.mTires) body(*t);
    body(*car.mBalloon->mBody);
    put(car.mTransformAmount);
    put(car.mBalloon->mScaleAmount);
    out.push_back(car.mBalloon->getInflated() ? 1u : 0u);
}

// What the script does at a frame: drive input, and an action on the car.
struct Script {
    const char* name;
    // The frame number counts from the start of the scene, not of the run, so an action tied to
    // frame 130 happens again when that stretch is repeated.
    std::function<void(Car&, int frame)> act;
    float drive;
};

const int kSnapshotFrame = 100; // 2 s of game time at 0.02 s a frame
const int kCompareFrames = 50;  // 1 s

std::vector<std::uint32_t> runFrames(Scene& scene, const Script& script, int from, int count)
{
    std::vector<std::uint32_t> log;
    for (int f = from; f < from + count; ++f) {
        // The action comes before the step, so a transform asked for at frame 80 can already take
        // part in frame 80. The log is taken after the step and holds its result.
        script.act(scene.car(), f);
        scene.frame(script.drive, 0.0f);
        logCar(scene.car(), log);
    }
    return log;
}

} // namespace

// Run 2 s, snapshot, run 1 s, restore, run the same 1 s again, restore and
// run it once more: the two restored runs agree bit for bit, also when the
// snapshot falls in a transform or while the balloon shrinks away. The run
// that went on without a restore is not compared: the record holds no edge
// lengths, and a tire pressed by a contact starts its next step from lengths
// measured before that contact moved its points, which a restore cannot know.
TEST(CarSnapshot, RestoredRunsRepeatBitForBit)
{
    // The transform starts at frame 80 and is 20 frames, or 0.4 s, old at the snapshot. The
    // balloon starts to shrink at frame 90, 0.2 s before it. The second Transform() call, at frame
    // 130, falls inside the compared second and so has to act alike in both restored runs.
    const Script scripts[] = {
        {"plain drive", [](Car&, int) {}, 1.0f},
        {"mid transform",
         [](Car& car, int f) {
             if (f == kSnapshotFrame - 20) car.Transform();
             if (f == kSnapshotFrame + 30) car.Transform();
         },
         0.8f},
        {"shrinking balloon",
         [](Car& car, int f) {
             if (f == 30) car.inflateBalloon();
             if (f == kSnapshotFrame - 10) car.deflateBalloon();
         },
         0.5f},
    };
    for (const Script& script : scripts) {
        SCOPED_TRACE(script.name);
        Scene scene(Course::Bumpy, kCar, kCurves);
        ASSERT_TRUE(scene.car().isValid());
        runFrames(scene, script, 0, kSnapshotFrame);
        const std::string snapshot = save(scene.car());
        // Makes sure the snapshot really falls inside the transform. If the transform speed
        // changed so that it was over by frame 100, the case would still pass below but test
        // nothing beyond plain driving.
        if (std::string(script.name) == "mid transform") {
            EXPECT_GT(scene.car().mTransformAmount, 0.2f);
            EXPECT_LT(scene.car().mTransformAmount, 0.6f);
        }
        if (std::string(script.name) == "shrinking balloon") {
            EXPECT_EQ(scene.car().mBalloon->mScaleDir, -1);
            EXPECT_TRUE(scene.car().mBalloon->getInflated());
        }
        // The log of this run is dropped. It is here to move the car away from the snapshot, so
        // that the restore has something to undo; in the balloon case the balloon is gone by the
        // end and has to come back.
        runFrames(scene, script, kSnapshotFrame, kCompareFrames);
        if (std::string(script.name) == "shrinking balloon") {
            EXPECT_FALSE(scene.car().mBalloon->getInflated());
        }
        restore(scene.car(), snapshot);
        // Saving straight after the restore must give the same bytes. This separates a field lost
        // in the round trip from a difference that only grows while driving.
        EXPECT_EQ(save(scene.car()), snapshot);
        const std::vector<std::uint32_t> first = runFrames(scene, script, kSnapshotFrame, kCompareFrames);
        restore(scene.car(), snapshot);
        const std::vector<std::uint32_t> second = runFrames(scene, script, kSnapshotFrame, kCompareFrames);
        // The sizes have to match before std::mismatch runs, because its three-iterator form reads
        // the second range without checking for its end.
        ASSERT_EQ(first.size(), second.size());
        const auto diff = std::mismatch(first.begin(), first.end(), second.begin());
        EXPECT_TRUE(diff.first == first.end()) << "first difference at value " << (diff.first - first.begin());

    }
}

// Restoring into a fresh car: the trick history in order, the transform's
// rest shape at once, a shrinking balloon without its rope.
TEST(CarSnapshot, FreshCarTakesHistoryTransformAndBalloon)
{
    Scene scene(Course::Jump, kCar, kCurves);
    Car& car = scene.car();
    // Brings the balloon into the state under test: 40 frames of driving, 30 with the balloon out,
    // then one frame of shrinking, so it is still there when the car is saved.
    for (int f = 0; f < 40; ++f) scene.frame(1.0f, 0.0f);
    car.inflateBalloon();
    for (int f = 0; f < 30; ++f) scene.frame(1.0f, 0.0f);
    car.deflateBalloon();
    scene.frame(1.0f, 0.0f);
    // The history is replaced by three made-up entries whose values all follow from i, so a
    // swapped or shifted entry shows. The newest, i = 2, has two tires touching and time 1.0, and
    // is the one goBack(0) must return.
    car.mStatusHistory.clear();
    for (int i = 0; i < 3; ++i) {
        Car::CarStatus s;
        s.mInAir = i == 1;
        s.mTiresTouching = i;
        s.mPosition = Orvane::Vector2(static_cast<float>(i), -static_cast<float>(i));
        s.mTime = 0.5f * static_cast<float>(i);
        car.mStatusHistory.push(s);
    }
    car.mTransformAmount = 0.4f;
    car.mTransformSpeed = 1.0f;
    // The shape is set by hand to match the amount written above. Without this call the saved
    // amount and this car's base shape would disagree, and the comparison with the restored car's
    // vertices would mean nothing.
    car.mChassis->interpolateShape(0.4f);
    const std::string snapshot = save(car);

    Scene fresh(Course::Jump, kCar, kCurves);
    Car& other = fresh.car();
    restore(other, snapshot);
    ASSERT_EQ(other.mStatusHistory.getCount(), 3);
    for (int back = 0; back < 3; ++back) {
        EXPECT_EQ(other.mStatusHistory.goBack(back).mTiresTouching, 2 - back);
        EXPECT_EQ(other.mStatusHistory.goBack(back).mInAir, back == 1);
        EXPECT_EQ(other.mStatusHistory.goBack(back).mTime, 0.5f * static_cast<float>(2 - back));
    }
    EXPECT_EQ(other.mChassis->mBaseShape.getVertices(), car.mChassis->mBaseShape.getVertices());
    EXPECT_EQ(other.mTransformAmount, 0.4f);
    // One frame without drive shows that the speed was restored too: with the amount alone, the
    // transform would stay at 0.4.
    fresh.frame(0.0f, 0.0f);
    EXPECT_GT(other.mTransformAmount, 0.4f);

    const auto& springs = fresh.world().getExternalSprings();
    EXPECT_TRUE(other.mBalloon->getInflated());
    EXPECT_EQ(other.mBalloon->mScaleDir, -1);
    // The rope is looked up by address among the springs of the world, since a rope listed there
    // would go on pulling a balloon that has been let go.
    EXPECT_TRUE(std::find(springs.begin(), springs.end(), other.mBalloon->mRope.get()) == springs.end());
    const float before = other.mBalloon->mScaleAmount;
    fresh.frame(0.0f, 0.0f);
    EXPECT_LT(other.mBalloon->mScaleAmount, before);
}

TEST(CarSnapshot, StaticBodyWritesNothing)
{
    QuivoPhysics::World world(4);
    QuivoPhysics::ClosedShape box({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
    QuivoPhysics::Body ground(&world, box, 0.0f, Orvane::Vector2(0, 0), 0.0f, Orvane::Vector2(1, 1), false);
    ASSERT_TRUE(ground.mIsStatic);
    std::ostringstream out(std::ios::binary);
    Orvane::BinaryWriter w(out);
    // Measured after the writer is built and before the body is saved, so bytes written by the
    // constructor are not blamed on the body.
    const std::size_t header = out.str().size();
    Plonko::RestoreBodyHelper::saveBodyState(&ground, w);
    EXPECT_EQ(out.str().size(), header);
}

// A body record whose angle is NaN still restores, with angle 0 and every
// other value of the record; any other value that is not finite refuses the
// record and leaves the body as it was.
TEST(CarSnapshot, BodyRecordTakesNaNAngleAsZeroAndRefusesOtherNonFinite)
{
    QuivoPhysics::World world(4);
    QuivoPhysics::ClosedShape box({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
    QuivoPhysics::Body source(&world, box, 1.0f, Orvane::Vector2(3, 2), 0.5f, Orvane::Vector2(1, 1), false);
    // The fields get values unlike those of the targets built below, so a field that the restore
    // skips shows up in the comparison.
    source.setVelocity(Orvane::Vector2(1.5f, -0.5f));
    source.mDerivedPosition = Orvane::Vector2(3.25f, 2.5f);
    source.mDerivedVelocity = Orvane::Vector2(1.5f, -0.5f);
    source.mDerivedOmega = 0.75f;
    source.mVelDamping = 0.9f;
    source.mTag = 7;
    auto record = [](QuivoPhysics::Body& body) {
        std::ostringstream out(std::ios::binary);
        {
            Orvane::BinaryWriter w(out);
            Plonko::RestoreBodyHelper::saveBodyState(&body, w);
        }
        return out.str();
    };
    const std::string good = record(source);
    std::size_t header = 0;
    {
        std::ostringstream out(std::ios::binary);
        Orvane::BinaryWriter w(out);
        header = out.str().size();
    }
    // Offsets in the record of a body of four point masses, after the stream's header.
    const std::size_t pointPosition = header + 4, pointVelocity = header + 12, position = header + 100,
                      angle = header + 108, velocity = header + 120;
    // Guards the offsets: if the record gains or loses a field, this fails first, instead of the
    // patches landing silently in the wrong one.
    ASSERT_EQ(good.size(), header + 141);
    auto patch = [&good](std::size_t at, float value) {
        std::string bytes = good;
        std::memcpy(&bytes[at], &value, sizeof value);
        return bytes;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        const char* name;
        std::string bytes;
        bool restores;
    } cases[] = {
        {"NaN angle", patch(angle, nan), true},
        {"negative NaN angle", patch(angle, -nan), true},
        {"infinite angle", patch(angle, inf), false},
        {"negative infinite angle", patch(angle, -inf), false},
        {"NaN point position", patch(pointPosition, nan), false},
        {"NaN derived position", patch(position + 4, nan), false},
        {"NaN point velocity", patch(pointVelocity, nan), false},
        {"NaN derived velocity", patch(velocity, nan), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new target, so values restored by an earlier case cannot make a later
        // one pass.
        QuivoPhysics::Body target(&world, box, 1.0f, Orvane::Vector2(0, 0), 0.0f, Orvane::Vector2(1, 1), false);
        const std::string before = record(target);
        std::istringstream in(c.bytes, std::ios::binary);
        Orvane::BinaryReader r(in);
        if (!c.restores) {
            EXPECT_THROW(Plonko::RestoreBodyHelper::restoreBodyState(&target, r), std::exception);
            // An equal record after the exception means that nothing was written before the bad
            // value was found, even where that value comes late in the record, as the derived
            // velocity does.
            EXPECT_EQ(record(target), before);
            continue;
        }
        ASSERT_NO_THROW(Plonko::RestoreBodyHelper::restoreBodyState(&target, r));
        EXPECT_EQ(target.mDerivedAngle, 0.0f);
        // Everything but the angle is the source's, bit for bit.
        EXPECT_EQ(record(target), patch(angle, 0.0f));
        EXPECT_EQ(target.mPointMasses[0].Position.X, source.mPointMasses[0].Position.X);
        EXPECT_EQ(target.mDerivedPosition.X, 3.25f);
        EXPECT_EQ(target.mDerivedOmega, 0.75f);
        EXPECT_EQ(target.mTag, 7);
    }
}

// A snapshot that breaks off or does not fit is refused, and the car keeps
// every bit of the state it had.
TEST(CarSnapshot, MalformedSnapshotIsRefusedAndChangesNothing)
{
    Scene scene(Course::Bumpy, kCar, kCurves);
    Car& car = scene.car();
    for (int f = 0; f < 60; ++f) scene.frame(1.0f, 0.0f);
    const std::string good = save(car);
    // Read right after the save, because the offsets below need the number of entries in that
    // record; the 20 further frames may change the count.
    const int history = car.mStatusHistory.getCount();
    for (int f = 0; f < 20; ++f) scene.frame(1.0f, 0.0f);
    const std::string current = save(car);
    // The two states must differ, or a refused restore that had already copied part of the record
    // could go unseen.
    ASSERT_NE(good, current);

    // Offsets from the end of the record.
    const std::size_t tail = 4 + 4 + 1 + 4 + 4 + 4 + 17 * static_cast<std::size_t>(history) + 17 + 20 + 4;
    const std::size_t transformAmount = good.size() - tail;
    const std::size_t scaleDir = transformAmount - 4;
    const std::size_t historyCount = transformAmount + 17;
    const std::size_t state = good.size() - 4;
    const std::size_t header = 36;
    // The type of the value decides how many bytes are overwritten, which is why the integer cases
    // spell out std::int32_t. The length stays the same, so these records fail for their content
    // and not for being cut short.
    auto patch = [&good](std::size_t at, auto value) {
        std::string bytes = good;
        std::memcpy(&bytes[at], &value, sizeof value);
        return bytes;
    };
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"header only", good.substr(0, header)},
        {"cut in the chassis", good.substr(0, header + 40)},
        {"cut in the balloon", good.substr(0, scaleDir)},
        {"cut before the last byte", good.substr(0, good.size() - 1)},
        {"chassis point count", patch(header, std::int32_t(3))},
        {"negative point count", patch(header, std::int32_t(-1))},
        {"balloon direction", patch(scaleDir, std::int32_t(2))},
        {"balloon scale", patch(scaleDir - 4, 1.5f)},
        {"transform amount", patch(transformAmount, std::numeric_limits<float>::quiet_NaN())},
        {"history count", patch(historyCount, std::int32_t(6))},
        {"negative history count", patch(historyCount, std::int32_t(-1))},
        {"huge history count", patch(historyCount, std::int32_t(0x7fffffff))},
        {"transform state", patch(state, std::int32_t(2))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(restore(car, c.bytes), std::exception);
        // The same car goes through the whole list, so a change left by one bad record would also
        // show in the cases after it.
        EXPECT_EQ(save(car), current);
    }
    // The unpatched record still restores at the end, which shows that the cases failed because of
    // their damage and not because this car refuses snapshots.
    restore(car, good);
    EXPECT_EQ(save(car), good);
}

} // namespace CarSnapshotTests
