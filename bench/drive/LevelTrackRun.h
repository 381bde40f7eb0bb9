#pragma once

#include <string>
#include <vector>

#include "DriveTrack.h"
#include "Plonko/World/CarOwner.h"
#include "Plonko/World/Level.h"

// A shipped level played with a recorded drive on the game's Level, without
// the game screen: for tuning and for pictures. The game screen also puts
// objects out of its camera's view to sleep, so a run here can end a little
// differently from the game; the recorded drive tests play the game screen.
class LevelTrackRun : public Plonko::CarOwner {
public:
    enum class Outcome { Running, Finished, SecretExit, OutOfBounds, Broken, TimedOut };
    static const char* outcomeName(Outcome outcome);

    // levelFile: a file name under the content's ScenesCompiled folder. Throws
    // when the level has no car.
    LevelTrackRun(const std::string& contentDir, const std::string& levelFile);

    // Plays the track until the level ends or the level clock reaches
    // maxSeconds; a later call goes on from there.
    Outcome play(const std::vector<DriveTrack::Event>& track, float maxSeconds);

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
