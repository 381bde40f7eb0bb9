#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Orvane/Graphics/PositionTextureColorVert.h"
#include "Orvane/Math/RingBuffer.h"
#include "Orvane/Math/Vector2.h"
#include "Plonko/World/CarReplayFactory.h"

namespace Orvane {
class BinaryReader;
class BinaryWriter;
class ReplayManager;
class ReplayableObject;
class SoundEffectInstance;
class Texture;
} // namespace Orvane
namespace QuivoPhysics {
class World;
}

namespace Plonko {

class Balloon;
class CarChassis;
class CarDrawer;
class CarOwner;
class CarTire;
class GameSoftBody;

// The player's car, and every ghost car: a soft chassis, pressure tires on
// suspension shocks and a balloon, all read from a car file (XML, root Car)
// and built in a physics world. It blends between two shapes when it
// transforms, drives, sticks, floats, and watches its own jumps, flips and
// wheelies. A file that is not a valid car is refused with a logged reason
// and leaves a car without bodies (isValid false) that must not be used.
class Car {
public:
    enum TransformState { TransformState_Shape1 = 0, TransformState_Shape2 = 1 };

    // One entry of the trick history.
    struct CarStatus {
        bool mInAir = false;         // chassis and every tire touch nothing
        int mTiresTouching = 0;
        Orvane::Vector2 mPosition;   // chassis position when recorded
        float mTime = 0.0f;          // mCarTime when recorded

        // 17 bytes: in-air u8, tires touching i32, position, time.
        void save(Orvane::BinaryWriter& writer) const;
        void restore(Orvane::BinaryReader& reader);
    };

    // Builds the car with the first shape's centre at position. Its replay
    // objects (from the factory; none with an empty one) are registered with
    // the replay manager, which may be null.
    Car(std::string carFile, QuivoPhysics::World* world, const Orvane::Vector2& position, int chassisMaterial,
        int tireMaterial, Orvane::ReplayManager* replayManager,
        const CarReplayFactory& replays = CarReplayFactory());
    ~Car();
    Car(const Car&) = delete;
    Car& operator=(const Car&) = delete;

    // The car of carFile, or, when that file is refused, the car of
    // fallbackFile (the default car); null when neither builds.
    static std::unique_ptr<Car> createWithFallback(const std::string& carFile, const std::string& fallbackFile,
                                                   QuivoPhysics::World* world, const Orvane::Vector2& position,
                                                   int chassisMaterial, int tireMaterial,
                                                   Orvane::ReplayManager* replayManager,
                                                   const CarReplayFactory& replays = CarReplayFactory());

    // The snapshot record: bodies, balloon, transform, sticky, timers and the
    // trick history. restoreState reads the whole record before it changes
    // anything, so a bad or cut record (it throws) leaves the car as it was;
    // otherwise true. Rest shapes and pressure follow the restored transform.
    void saveState(Orvane::BinaryWriter& writer);
    bool restoreState(Orvane::BinaryReader& reader);

    bool isValid() const { return mChassis != nullptr; }
    // Why the file was refused; empty for a valid car.
    const std::string& getError() const { return mError; }

    // Per physics step (0.005 s), after clearForces.
    void update(float dt);
    // Once per frame after the steps, with the frame's simulated time.
    void updatePerFrame(float dt);
    void clearForces();
    void clearHitBodies();

    bool Transform();
    void forceTransform(TransformState state);
    bool isMostlyTransformed(TransformState state) const;

    // Drive input -1..1: to the tires, or to the balloon while it is out.
    void setTorque(float input);
    void setStickyOn(bool on);
    bool inflateBalloon();
    bool deflateBalloon();

    void setVelDamping(float d);
    void resetVelDamping();
    int getPenetrationCount() const;
    // Chassis, tires in file order, balloon body, balloon inflated and
    // tethered flags, sticky flag: the order of the car's records in a replay.
    std::vector<Orvane::ReplayableObject*> getReplayObjects() const;
    void pauseSounds();
    void resumeSounds();

    void batchDraw(Orvane::PositionTextureColorVert* verts, int& vertCount, std::uint16_t* indices, int& indexCount,
                   float lineWidth, float insideFraction, int alpha);
    void batchBalloonAndStickyTires(Orvane::PositionTextureColorVert* verts, int& vertCount, std::uint16_t* indices,
                                    int& indexCount, float lineWidth, float insideFraction, int alpha);

    // Whole flips in an airborne rotation (radians): more than half a turn
    // counts one, every further whole turn one more; signed by direction. The
    // rotation keeps what is left.
    static int countFlips(float& rotation);

    TransformState mTransformState = TransformState_Shape1;
    QuivoPhysics::World* mWorld = nullptr;
    std::vector<CarTire*> mTires;                 // owned, file order
    CarChassis* mChassis = nullptr;               // owned
    Balloon* mBalloon = nullptr;                  // owned
    float mTransformAmount = 0.0f;                // 0 first shape .. 1 second
    float mTransformSpeed = 0.0f;                 // per second, signed
    float mTransformRate = 1.0f;
    bool mStickyOn = false;
    float mCarTime = 0.0f;                        // simulated seconds
    std::unique_ptr<Orvane::SoundEffectInstance> mStickySound;
    float mTotalMass = 0.0f;
    std::unique_ptr<Orvane::ReplayableObject> mChassisReplay;
    std::vector<std::unique_ptr<Orvane::ReplayableObject>> mTireReplays;
    std::unique_ptr<Orvane::ReplayableObject> mBalloonReplay;
    GameSoftBody* mTouchedTrigger = nullptr;      // level object touched this frame (set by the screen)
    float mTriggerTime = 0.0f;
    Orvane::RingBuffer<CarStatus> mStatusHistory{5};
    CarStatus mLastStatus;
    float mInAirChangeTimer = 0.05f;
    float mContactChangeTimer = 0.05f;
    float mAirRotation = 0.0f;
    float mAirLastAngle = 0.0f;
    float mFallTime = 0.0f;
    float mShape1Width = 0.0f;
    CarOwner* mOwner = nullptr;                   // not owned; null for ghosts
    Orvane::Vector2 mGravity;
    std::shared_ptr<Orvane::Texture> mTexture;
    std::unique_ptr<Orvane::ReplayableObject> mStickyReplay;
    CarDrawer* mDrawer = nullptr;                 // not owned; set by the owner that draws the car
    Orvane::ReplayManager* mReplayManager = nullptr;

private:
    void _build(const std::string& carFile, const Orvane::Vector2& position, int chassisMaterial, int tireMaterial,
                const CarReplayFactory& replays);
    // Registers the replay objects in the order replay files rely on.
    void _registerReplays(Orvane::ReplayManager* manager);
    CarStatus _getCurrentStatus() const;
    void _handleStateChange();
    void _notify(const std::string& key, double value, bool integer);

    std::string mError;
    CarReplayFactory::ForceFullKeyframe mForceFullKeyframe;
};

} // namespace Plonko
