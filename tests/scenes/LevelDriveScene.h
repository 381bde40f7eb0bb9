#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Orvane/Math/AABB.h"
#include "Orvane/Math/Curve.h"
#include "Orvane/Math/Vector2.h"
#include "Plonko/World/CarOwner.h"
#include "QuivoPhysics/Body.h"
#include "QuivoPhysics/World.h"

namespace Plonko {
class Car;
class GamePath;
class GameSoftBody;
} // namespace Plonko

// A level file played without the game screen: the scene is assembled into a
// world the way the game screen assembles it (materials, roles by name,
// kinematic controls, trigger and path links, world limits, the car at its
// start), then stepped frame by frame as the game screen steps it (four
// sub-steps of 0.005 s per frame, game time 1.2 times real time) with the
// contact callbacks that record goals, secret goals and pickups.
//
// The player's buttons are a recorded input track (see InputTrack). The
// outcome follows the game's rules: touching the goal finishes, the secret
// goal finishes through the secret exit, a chassis below the fall line is out
// of bounds, a car stuck in something or blown up past 17 units is broken.
//
// Once the game screen can run headless, a drive can go through it instead:
// only Level::play needs replacing; the input track and the checks stay.
namespace LevelDrive {

// One timed command of an input track. Times are game seconds from the start.
struct TrackEvent {
    float mTime = 0.0f;
    std::string mCommand;   // drive, tilt, transform, balloon, deflate, sticky
    float mValue = 0.0f;
};

// A text file, one command a line: "<seconds> <command> [value]"; '#' starts a
// comment. drive and tilt hold their value (-1..1) until changed; transform,
// balloon and deflate press a button once; sticky 1/0 switches sticky tyres.
// Throws std::runtime_error naming the file and line of a line it cannot read.
std::vector<TrackEvent> loadTrack(const std::string& file);

enum class Outcome { Running, Finished, SecretExit, OutOfBounds, Broken, TimedOut, BadInput };
const char* outcomeName(Outcome outcome);

struct Result {
    Outcome mOutcome = Outcome::Running;
    int mLevelTimeMs = 0;    // the level clock when the drive ended
    std::string mMessage;    // why a drive failed, for the test log
};

class Level {
public:
    // levelFile: a .scene; contentDir: the bundle's Content folder (soft
    // bodies, cars, curves). Throws when the scene cannot be read.
    Level(const std::string& levelFile, const std::string& contentDir, const std::string& carName = "8.car");
    ~Level();

    // One frame of the game: four sub-steps.
    void frame(float drive, float tilt);
    // Plays the track until the level ends or the level clock reaches
    // maxSeconds; a later call with the same track goes on from there.
    Result play(const std::vector<TrackEvent>& track, float maxSeconds);

    Plonko::Car& car() { return *mCar; }
    QuivoPhysics::World& world() { return *mWorld; }
    const std::vector<std::unique_ptr<Plonko::GameSoftBody>>& objects() const { return mObjects; }
    const std::vector<std::unique_ptr<Plonko::GamePath>>& paths() const { return mPaths; }
    const Orvane::AABB& worldLimits() const { return mWorldLimits; }
    float fallLine() const { return mFallLine; }
    int levelTimeMs() const { return mLevelTimeMs; }
    Orvane::Vector2 carPosition() const;
    // The first goal object's centre; the start when there is none.
    Orvane::Vector2 goalPosition() const;
    bool hasGoal() const { return mGoal != nullptr; }

    static constexpr float kFrame = 1.0f / 60.0f;
    static constexpr int kStepsPerFrame = 4;
    static constexpr float kStep = 0.005f;
    static constexpr float kPickupSeconds = 30.0f;   // a pickup's button time
    static constexpr float kPickupRespawn = 15.0f;

    // Body tags the game gives level objects by name (0: none).
    enum Tag { TagObject = 0, TagChassis = 1, TagTire = 2, TagBalloonBody = 3, TagBalloon = 4, TagSticky = 5,
               TagGoal = 6, TagSecret = 7 };
    static int roleTag(const std::string& entryName);

private:
    class Owner : public Plonko::CarOwner {
    public:
        void goNotification(const std::string&, bool) override {}
        bool isLevelOver() const override { return false; }
    };

    static bool _chassisContact(void* data, QuivoPhysics::Body* a, int pa, QuivoPhysics::Body* b, int ea, int eb,
                                Orvane::Vector2 hit, float normalVelocity);
    static bool _tireContact(void* data, QuivoPhysics::Body* a, int pa, QuivoPhysics::Body* b, int ea, int eb,
                             Orvane::Vector2 hit, float normalVelocity);
    // Pickups and goals shared by both callbacks: true when the contact is skipped.
    bool _roleContact(QuivoPhysics::Body* a, QuivoPhysics::Body* b);
    void _trigger(QuivoPhysics::Body* a, QuivoPhysics::Body* b);
    void _setupMaterials();
    void _assemble(const std::string& levelFile, const std::string& contentDir, const std::string& carName);

    std::unique_ptr<QuivoPhysics::World> mWorld;
    std::vector<std::unique_ptr<Plonko::GameSoftBody>> mObjects;
    std::vector<std::unique_ptr<Plonko::GamePath>> mPaths;
    Owner mOwner;
    std::unique_ptr<Plonko::Car> mCar;
    Orvane::Curve mGoalOmega;
    Orvane::Curve mMaxForceFactor;
    Orvane::AABB mWorldLimits;
    Orvane::Vector2 mStart;
    float mFallLine = 0.0f;
    Plonko::GameSoftBody* mGoal = nullptr;
    int mLevelTimeMs = 0;
    bool mTouchedExit = false;
    bool mTouchedSecret = false;
    float mBalloonTime = 0.0f;     // seconds left on the balloon button
    float mStickyTime = 0.0f;      // seconds left on the sticky button
    int mStuckFrames = 0;
    float mDrive = 0.0f;           // held track inputs
    float mTilt = 0.0f;
    std::size_t mNextEvent = 0;
};

} // namespace LevelDrive
