#pragma once

#include <functional>
#include <string>
#include <vector>

#include "DriveTrack.h"
#include "Plonko/World/CarOwner.h"
#include "Plonko/World/Level.h"

namespace Orvane {
class ReplayManager;
}

// A shipped level played with a recorded drive on the game's Level, without
// the game screen: for tuning and for pictures. The game screen also puts
// objects out of its camera's view to sleep, so a run here can end a little
// differently from the game; the recorded drive tests play the game screen.
class LevelTrackRun : public Plonko::CarOwner {
public:
    enum class Outcome { Running, Finished, SecretExit, OutOfBounds, Broken, TimedOut };
    static const char* outcomeName(Outcome outcome);
    // The car every run drives: the game's default car, under the content's Cars folder.
    static constexpr const char* kCarFile = "8.car";

    // levelFile: a file name under the content's ScenesCompiled folder. Throws
    // when the level has no car.
    // replays, when given, records the car as the game screen's does.
    LevelTrackRun(const std::string& contentDir, const std::string& levelFile,
                  Orvane::ReplayManager* replays = nullptr);

    // Plays the track until the level ends or the level clock reaches
    // maxSeconds; a later call goes on from there. afterFrame, when given,
    // runs after each frame's steps, before the level's end is looked for
    // (where the game screen takes its replay keyframes).
    Outcome play(const std::vector<DriveTrack::Event>& track, float maxSeconds,
                 const std::function<void()>& afterFrame = {});

    Plonko::Level& level() { return mLevel; }
    int levelTimeMs() const { return mLevelTimeMs; }
    Orvane::Vector2 carPosition() const;

    void goNotification(const std::string&, bool) override {}
    bool isLevelOver() const override { return false; }

private:
    Plonko::Level mLevel;
    int mLevelTimeMs = 0;
    int mStuckFrames = 0;
    float mDrive = 0.0f;
    std::size_t mNext = 0;
};
