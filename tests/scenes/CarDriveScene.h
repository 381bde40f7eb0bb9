#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Orvane/Math/Curve.h"
#include "Orvane/Math/Vector2.h"
#include "Plonko/World/CarOwner.h"
#include "QuivoPhysics/Body.h"
#include "QuivoPhysics/World.h"

namespace Orvane {
class ReplayManager;
}
namespace Plonko {
class Car;
}

// A car driving over ground built in code, stepped the way the game steps a
// level: frames of 1/60 s, four physics steps of 0.005 s each (game time
// runs 1.2 times faster), the car's per-step and per-frame updates, and the
// contact callbacks that tell the car what its chassis and tires touch.
// Shared by the car tests and the drive harness under bench/.
namespace CarDrive {

enum class Course {
    Flat,    // level ground from x = -20 to 400
    Bumpy,   // ground with bumps 0.35 high every 3 units
    Ramp,    // 10 units flat, then a 30 degree slope 24 units long, then a plateau
    Jump,    // 25 units flat, a 25 degree kicker 5 units long, a drop, a long landing
};

const char* courseName(Course course);

class Scene {
public:
    // carFile and the two tilt curves are full paths. With a replay manager
    // the car registers the game's replays of its bodies and switches there.
    Scene(Course course, const std::string& carFile, const std::string& curveFolder,
          Orvane::ReplayManager* replayManager = nullptr);
    ~Scene();

    // One frame: drive input and tilt input (-1..1) for its steps.
    void frame(float drive, float tilt);

    Plonko::Car& car() { return *mCar; }
    QuivoPhysics::World& world() { return *mWorld; }
    float time() const { return mTime; }             // game seconds
    Orvane::Vector2 position() const;                // chassis centre
    float angle() const { return mAngle; }           // chassis angle, unwrapped (radians, counter-clockwise)
    // Chassis box height over width, and its area over the area at rest:
    // a car that breaks apart or folds up shows it here.
    float chassisAreaRatio() const;
    Orvane::Vector2 chassisSize() const;
    float tireRadius() const;                        // mean of the first tire
    bool finite() const;
    // Trick notifications the car raised (jumps with flips, wheelies).
    const std::vector<std::string>& notifications() const { return mOwner.mTexts; }

    static constexpr float kFrame = 1.0f / 60.0f;
    static constexpr int kStepsPerFrame = 4;
    static constexpr float kStep = 0.005f;
    // The course's starting point (chassis centre) and the height of the ground at x.
    static Orvane::Vector2 start(Course course);
    static float groundHeight(Course course, float x);

private:
    class Owner : public Plonko::CarOwner {
    public:
        void goNotification(const std::string& text, bool) override { mTexts.push_back(text); }
        bool isLevelOver() const override { return false; }
        std::vector<std::string> mTexts;
    };

    static bool _chassisContact(void* data, QuivoPhysics::Body* a, int pa, QuivoPhysics::Body* b, int ea, int eb,
                                Orvane::Vector2 hit, float normalVelocity);
    static bool _tireContact(void* data, QuivoPhysics::Body* a, int pa, QuivoPhysics::Body* b, int ea, int eb,
                             Orvane::Vector2 hit, float normalVelocity);

    std::unique_ptr<QuivoPhysics::World> mWorld;
    std::vector<std::unique_ptr<QuivoPhysics::Body>> mGround;
    Owner mOwner;
    std::unique_ptr<Plonko::Car> mCar;
    Orvane::Curve mGoalOmega;
    Orvane::Curve mMaxForceFactor;
    float mTime = 0.0f;
    float mAngle = 0.0f;
    float mLastRawAngle = 0.0f;
    float mRestArea = 1.0f;
};

// What one scripted run measured.
struct Figures {
    float timeTo50 = -1.0f;      // game seconds to move the chassis 50 units right; -1 never
    float largestTilt = 0.0f;    // largest |chassis angle|, degrees
    bool flipped = false;        // went past 90 degrees either way (on its roof)
    int tricks = 0;              // notifications the car raised (flipped jumps, wheelies)
    float jumpHeight = 0.0f;     // highest chassis lift above the ground under it, units
    float timeToRest = -1.0f;    // seconds from letting go of the drive to standing still; -1 never
    float topSpeed = 0.0f;       // units per second
    float smallestAreaRatio = 1.0f;
    bool intact = true;          // finite, and the chassis kept at least half its area
    float reachedX = 0.0f;       // furthest the chassis got
};

// Full drive until the chassis is 50 units on (or maxSeconds), then no input
// until it stands still (or restSeconds more).
Figures driveCourse(Course course, const std::string& carFile, const std::string& curveFolder,
                    float maxSeconds = 20.0f, float restSeconds = 10.0f);

} // namespace CarDrive
