#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Orvane/Math/AABB.h"
#include "Orvane/Math/Curve.h"
#include "Orvane/Math/Vector2.h"

namespace Orvane {
class Flipbook;
class ReplayManager;
} // namespace Orvane
namespace QuivoPhysics {
class Body;
class World;
} // namespace QuivoPhysics

namespace Plonko {

class Car;
class GamePath;
class GameSoftBody;

// One level as the game plays it: the physics world with its materials and
// contact filters, the scene's objects, paths, kinematic controls, trigger
// and path links, flipbooks and the player's car at the start. It owns all
// of it. The game screen holds one, and so do the headless level tools, so
// both play the same assembly and the same sub-steps.
//
// What the car touched during a frame's sub-steps (goal, secret goal,
// pickups, triggers, the hardest chassis impact) is recorded here; the
// caller reads it after the frame. A taken pickup is also reported to the
// pickup listener, which gives the player its button.
class Level {
public:
    // Physics sub-step and the game-time speed-up: a frame of dt seconds runs
    // trunc(dt x 1.2 / 0.005) sub-steps, at most 9, a third of them in the
    // slow motion after a finish.
    static constexpr float kStep = 0.005f;
    static constexpr float kGameSpeed = 1.2f;
    static constexpr int kMaxSubSteps = 9;
    static constexpr int kSlowMotionDivisor = 3;
    // The level clock counts whole milliseconds per sub-step, so no frame
    // length loses time to rounding.
    static constexpr int kStepMs = static_cast<int>(kStep * 1000.0f + 0.5f);
    // A taken pickup leaves the world for this long.
    static constexpr float kPickupRespawnSeconds = 15.0f;
    // Physics materials of the car's bodies, of pickups and goals, and the
    // level materials whose contacts with the car are filtered.
    static constexpr int kChassisMaterial = 2;
    static constexpr int kTireMaterial = 3;
    static constexpr int kPickupMaterial = 6;
    static constexpr int kMaxBodies = 100;

    // Body tags the contact filters dispatch on.
    enum BodyTag : int {
        TAG_OBJECT = 0,
        TAG_CHASSIS = 1,
        TAG_TIRE = 2,
        TAG_BALLOON_BODY = 3,
        TAG_BALLOON_PICKUP = 4,
        TAG_STICKY_PICKUP = 5,
        TAG_GOAL = 6,
        TAG_SECRET_GOAL = 7,
        TAG_SNOWBOARD = 8,
        TAG_FLIPBOOK = 9,
    };

    // Where a level and its car come from. Content files are looked for
    // under the content folder first and the user folder second.
    struct Source {
        std::string mContentBase;
        std::string mUserBase;
        std::string mLevelFile;       // a scene file name, as the level list gives it
        std::string mCarFile;         // a car file path
        std::string mFallbackCarFile; // the default car, when mCarFile is refused
        Orvane::ReplayManager* mReplays = nullptr;
        // The tutorial's films are pictures for a screen to draw: a headless
        // run has no GL to make their textures and leaves them out (their
        // objects keep their tags, their entries in flipbooks() stay null).
        bool mLoadFlipbooks = true;
    };

    // A pickup of the given tag was taken (balloon or sticky).
    using PickupListener = std::function<void(int tag)>;

    Level();
    ~Level();
    Level(const Level&) = delete;
    Level& operator=(const Level&) = delete;

    // Builds the level. A scene that is missing, cannot be read or holds no
    // objects, or a car that cannot be built, leaves the level without a car
    // and says why in loadError (logged); an object whose description cannot
    // be read is skipped (logged). Call once.
    void load(const Source& source);
    bool isLoaded() const { return mLoaded; }
    const std::string& loadError() const { return mLoadError; }

    // Sub-steps a frame of dt seconds runs.
    static int subStepsForFrame(float dt, bool slowMotion);
    // A frame: the contact record is cleared, then steps sub-steps run (world,
    // every object, the car), afterSubStep after each, then the car's
    // per-frame update.
    void frame(int steps, const std::function<void()>& afterSubStep = {});
    // Objects out of view leave the physics until they come back into it;
    // a body of the always-awake material never sleeps, a static one is
    // never touched.
    void sleepOutOfView(const Orvane::AABB& view);

    void setPickupListener(PickupListener listener) { mPickupListener = std::move(listener); }

    QuivoPhysics::World& world() { return *mWorld; }
    const std::vector<std::unique_ptr<GameSoftBody>>& objects() const { return mObjects; }
    const std::vector<std::unique_ptr<GamePath>>& paths() const { return mPaths; }
    // One entry per flipbook object, in tag order; null where the flipbook could not be read.
    const std::vector<std::unique_ptr<Orvane::Flipbook>>& flipbooks() const { return mFlipbooks; }
    Car* car() const { return mCar.get(); }
    const Orvane::Vector2& carStart() const { return mCarStart; }
    const Orvane::AABB& worldLimits() const { return mWorldLimits; }
    float fallLine() const { return mFallLine; }
    bool hasSnowboard() const { return mHasSnowboard; }
    // Bodies a step left infinite or not a number, over the level's life (one
    // a step each): the world put them back at their last whole pose, and the
    // level logged it.
    int nonFiniteCount() const { return mNonFiniteCount; }
    // The index of an object in objects(); -1 when it is not one of them.
    int indexOf(const GameSoftBody* object) const;
    // The tag the level gives an object by its scene name (TAG_OBJECT: none of the roles).
    static int roleTag(const std::string& sceneName);

    // Contact filters of the world (user data: the level): chassis and tires
    // against the level materials, tire against tire.
    static bool _staticChassisCollision(void* self, QuivoPhysics::Body* a, int pmA, QuivoPhysics::Body* b,
                                        int edgeA, int edgeB, Orvane::Vector2 hit, float normalVelocity);
    static bool _staticTireCollision(void* self, QuivoPhysics::Body* a, int pmA, QuivoPhysics::Body* b, int edgeA,
                                     int edgeB, Orvane::Vector2 hit, float normalVelocity);
    static bool _staticTireTireCollision(void* self, QuivoPhysics::Body* a, int pmA, QuivoPhysics::Body* b,
                                         int edgeA, int edgeB, Orvane::Vector2 hit, float normalVelocity);

    // What the car touched in the current frame. The exit object is the last
    // goal or secret goal touched and outlives the frame.
    bool mTouchedExit = false;
    bool mTouchedSecretExit = false;
    int mExitObjectIndex = -1;
    float mMaxImpact = 0.0f;

private:
    bool _chassisCollision(QuivoPhysics::Body* a, QuivoPhysics::Body* b, float normalVelocity);
    bool _tireCollision(QuivoPhysics::Body* a, QuivoPhysics::Body* b);
    bool _tireTireCollision(QuivoPhysics::Body* a, QuivoPhysics::Body* b);
    // Pickups are taken and goals marked; true when the contact is one of those (and is skipped).
    bool _touchedPickupOrGoal(QuivoPhysics::Body* a, QuivoPhysics::Body* b);
    void _setUpWorld();
    void _assemble(const Source& source);
    void _makeCar(const Source& source, const Orvane::Vector2& start);
    void _growLimits(GameSoftBody& object);

    std::unique_ptr<QuivoPhysics::World> mWorld;
    std::vector<std::unique_ptr<GamePath>> mPaths;
    std::vector<std::unique_ptr<GameSoftBody>> mObjects;
    std::vector<std::unique_ptr<Orvane::Flipbook>> mFlipbooks;
    std::unique_ptr<Car> mCar;
    // The car's chassis points at these.
    Orvane::Curve mTiltGoalOmegaCurve;
    Orvane::Curve mTiltMaxForceFactorCurve;
    Orvane::AABB mWorldLimits;
    Orvane::Vector2 mCarStart;
    float mFallLine = 0.0f;
    bool mHasSnowboard = false;
    bool mLoaded = false;
    int mNonFiniteCount = 0;
    std::string mLoadError;
    PickupListener mPickupListener;
};

} // namespace Plonko
