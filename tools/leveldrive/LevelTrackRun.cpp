/*
 * Loads a level with its car and drives it frame by frame from a recorded track. Each frame hands
 * the car the inputs now due, steps the level, advances the clock and then looks for an end. The
 * clock, the place in the track, the held drive and the stuck count live in the object, so a later
 * play call must pass the same track to go on correctly.
 */
#include "LevelTrackRun.h"

#include <cmath>
#include <stdexcept>

#include "Plonko/World/Car.h"
#include "Plonko/World/CarChassis.h"
#include "QuivoPhysics/World.h"

namespace {
// The game's frame at 60 frames a second, and its loss rules.
constexpr float kFrameSeconds = 1.0f / 60.0f;
constexpr int kStuckPenetrations = 10;
// The count must be exceeded, so the sixth stuck frame in a row breaks the car.
constexpr int kStuckFrames = 5;
constexpr float kBrokenSize = 17.0f;
} // namespace

const char* LevelTrackRun::outcomeName(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Running: return "running";
    case Outcome::Finished: return "finished";
    case Outcome::SecretExit: return "secret exit";
    case Outcome::OutOfBounds: return "out of bounds";
    case Outcome::Broken: return "car broken";
    case Outcome::TimedOut: return "timed out";
    }
    return "?";
}

LevelTrackRun::LevelTrackRun(const std::string& contentDir, const std::string& levelFile,
                             Orvane::ReplayManager* replays)
{
    Plonko::Level::Source source;
    source.mContentBase = contentDir;
    source.mLevelFile = levelFile;
    source.mCarFile = contentDir + "/Cars/" + kCarFile;
    source.mReplays = replays;
    // Only the drive is wanted: no GL here for the tutorial's films.
    source.mLoadFlipbooks = false;
    mLevel.load(source);
    if (mLevel.car() == nullptr) throw std::runtime_error(levelFile + ": " + mLevel.loadError());
    // The car keeps a pointer to this object, so a run must not be copied or moved to another
    // address.
    mLevel.car()->mOwner = this;
}

Orvane::Vector2 LevelTrackRun::carPosition() const { return mLevel.car()->mChassis->mDerivedPosition; }

LevelTrackRun::Outcome LevelTrackRun::play(const std::vector<DriveTrack::Event>& track, float maxSeconds,
                                           const std::function<void()>& afterFrame)
{
    Plonko::Car& car = *mLevel.car();
    const int maxMs = static_cast<int>(maxSeconds * 1000.0f);
    while (true) {
        const float now = static_cast<float>(mLevelTimeMs) / 1000.0f;
        // Inputs falling between two frames wait for the next frame's start. The 0.1 ms slack
        // keeps float rounding from delaying an input by a frame.
        for (; mNext < track.size() && track[mNext].mTime <= now + 1e-4f; ++mNext) {
            const DriveTrack::Event& e = track[mNext];
            if (e.mCommand == "drive") mDrive = e.mValue;
            else if (e.mCommand == "tilt") car.mChassis->mTiltInput = e.mValue;
            else if (e.mCommand == "transform") car.Transform();
            else if (e.mCommand == "balloon") car.inflateBalloon();
            else if (e.mCommand == "deflate") car.deflateBalloon();
            else if (e.mCommand == "sticky") car.setStickyOn(e.mValue != 0.0f);
        }
        // Applied each frame, so a drive value holds until the next drive event.
        car.setTorque(mDrive);
        const int steps = Plonko::Level::subStepsForFrame(kFrameSeconds, false);
        mLevel.frame(steps);
        // The clock counts the steps really run, not kFrameSeconds, so it stays in whole
        // milliseconds.
        mLevelTimeMs += steps * Plonko::Level::kStepMs;
        if (afterFrame) afterFrame();
        // The order the game checks them in: exit, secret exit, fall line, broken.
        if (mLevel.mTouchedExit) return Outcome::Finished;
        if (mLevel.mTouchedSecretExit) return Outcome::SecretExit;
        if (carPosition().Y < mLevel.fallLine()) return Outcome::OutOfBounds;
        // One frame at or below the limit starts the count again.
        mStuckFrames = car.getPenetrationCount() > kStuckPenetrations ? mStuckFrames + 1 : 0;
        const Orvane::Vector2 size = car.mChassis->mAABB.getSize();
        if (mStuckFrames > kStuckFrames || std::fabs(size.X) > kBrokenSize || std::fabs(size.Y) > kBrokenSize ||
            mLevel.world().getNonFiniteBodyCount() != 0) {
            return Outcome::Broken;
        }
        // Tested last, so a call plays at least one frame, and an end reached in the final frame
        // wins over the timeout.
        if (mLevelTimeMs >= maxMs) return Outcome::TimedOut;
    }
}
