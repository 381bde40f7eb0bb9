/*
 * Lays ground pieces under a car from one of four height functions, steps world and car together,
 * and condenses a whole scripted run into a set of figures. The height functions serve twice: the
 * constructor shapes the ground with them, and the run asks them again to tell how far the chassis
 * is above it. Contacts raised during a world step come back through two static callbacks, which
 * note on the chassis or tire what it touched. The car must be checked for validity after
 * construction, since stepping and measuring use its chassis directly.
 */
#include "CarDriveScene.h"

#include <algorithm>
#include <cmath>

#include "PhysicsScenes.h"
#include "Plonko/World/Car.h"
#include "Plonko/World/CarChassis.h"
#include "Plonko/World/CarTire.h"
#include "Plonko/World/LevelMaterials.h"
#include "QuivoPhysics/ClosedShape.h"

using Orvane::Vector2;
using QuivoPhysics::Body;
using QuivoPhysics::ClosedShape;

namespace CarDrive {

namespace {
const float kPi = 3.14159265f;
const float kTan30 = 0.57735027f;
const float kTan25 = 0.46630766f;
const float kRampStart = 10.0f;
// The horizontal length of the slope is 24 * cos 30 = 20.78, so the plateau begins at x = 30.78,
// at a height of 20.78 * 0.577 = 12.
const float kRampRun = 24.0f * 0.8660254f;   // 24 units along a 30 degree slope
const float kKickStart = 25.0f;
const float kKickRun = 5.0f;

float flat(float) { return 0.0f; }
// The cosine is shifted to begin at zero where the level part ends, so the ground has no step at x
// = 4; the first crest is at x = 5.5, 0.35 high.
float bumpy(float x) { return x < 4.0f ? 0.0f : 0.35f * (0.5f - 0.5f * std::cos((x - 4.0f) * 2.0f * kPi / 3.0f)); }
float ramp(float x)
{
    if (x < kRampStart) return 0.0f;
    return std::min(x - kRampStart, kRampRun) * kTan30;
}
float jump(float x)
{
    if (x < kKickStart || x > kKickStart + kKickRun + 0.3f) return 0.0f;
    // The back of the kicker drops over 0.3 units instead of vertically, which keeps one height
    // for each x: 2.33 at x = 30, 1.17 at x = 30.15, 0 at x = 30.3.
    if (x > kKickStart + kKickRun) return kKickRun * kTan25 * (kKickStart + kKickRun + 0.3f - x) / 0.3f;
    return (x - kKickStart) * kTan25;
}

using HeightFn = float (*)(float);
HeightFn heightOf(Course course)
{
    switch (course) {
    case Course::Bumpy: return bumpy;
    case Course::Ramp: return ramp;
    case Course::Jump: return jump;
    case Course::Flat: break;
    }
    return flat;
}

// The body of a contact tagged as the car part, and the other one.
void carPart(Body* a, Body* b, int tag, Body*& part, Body*& other)
{
    // With the tag on neither body, part is null and other is simply a, so callers must test part
    // before they use either.
    part = a->mTag == tag ? a : (b->mTag == tag ? b : nullptr);
    other = part == a ? b : a;
}
} // namespace

const char* courseName(Course course)
{
    switch (course) {
    case Course::Flat: return "flat";
    case Course::Bumpy: return "bumpy";
    case Course::Ramp: return "ramp 30";
    case Course::Jump: return "jump";
    }
    return "?";
}

// One start suits all the courses because each has its ground at height 0 at x = 0.
Vector2 Scene::start(Course) { return Vector2(0.0f, 1.6f); }

float Scene::groundHeight(Course course, float x) { return heightOf(course)(x); }

Scene::Scene(Course course, const std::string& carFile, const std::string& curveFolder,
             Orvane::ReplayManager* replayManager)
    : mWorld(std::make_unique<QuivoPhysics::World>(100))
{
    QuivoPhysics::World& w = *mWorld;
    Plonko::LevelMaterials::setUp(w);
    // The 2 and 3 here must match the chassis and tire materials handed to the car below, or its
    // contacts would not reach these callbacks.
    w.setMaterialPairFilterCallback(0, 2, _chassisContact, this);
    w.setMaterialPairFilterCallback(0, 3, _tireContact, this);
    w.setWorldLimits(Vector2(-40.0f, -40.0f), Vector2(440.0f, 80.0f));

    const HeightFn height = heightOf(course);
    // Neighbouring pieces meet at the same x and take their heights from the same function, so the
    // surface runs on across the joints.
    for (float x0 = -20.0f; x0 < 400.0f; x0 += 20.0f) {
        const ClosedShape piece = QuivoPhysics::Scenes::makeGroundPiece(x0, x0 + 20.0f, 81, -10.0f, height);
        mGround.push_back(std::make_unique<Body>(&w, piece, 0.0f, Vector2::Zero, 0.0f, Vector2(1.0f, 1.0f), false));
    }

    mCar = std::make_unique<Plonko::Car>(carFile, &w, start(course), 2, 3, replayManager,
                                         replayManager != nullptr ? Plonko::CarReplayFactory::gameReplays()
                                                                  : Plonko::CarReplayFactory());
    mGoalOmega = Orvane::Curve::loadFromXml(curveFolder + "/TiltGoalOmega.xml");
    mMaxForceFactor = Orvane::Curve::loadFromXml(curveFolder + "/TiltMaxForceFactor.xml");
    if (mCar->isValid()) {
        // The car keeps plain pointers to the owner and curves held by this scene, so they have to
        // outlive it.
        mCar->mOwner = &mOwner;
        mCar->mChassis->mTiltGoalOmegaCurve = &mGoalOmega;
        mCar->mChassis->mTiltMaxForceFactorCurve = &mMaxForceFactor;
        // The sign of the area depends on which way the outline winds; only its size matters for
        // the ratio.
        mRestArea = std::fabs(static_cast<float>(ClosedShape::getSignedDoubleArea(mCar->mChassis->mShape1.getVertices())));
    }
}

Scene::~Scene()
{
    // The car goes first, while its curves, its owner and the world still exist; left to member
    // order, the curves would be destroyed before it.
    mCar.reset();
    mGround.clear();
}

bool Scene::_chassisContact(void*, Body* a, int, Body* b, int, int, Vector2, float)
{
    Body* part = nullptr;
    Body* other = nullptr;
    carPart(a, b, 1, part, other);
    // The cast relies on tag 1 being carried by a chassis alone.
    if (part != nullptr) static_cast<Plonko::CarChassis*>(part)->mLastHitBody = other;
    return true;
}

bool Scene::_tireContact(void*, Body* a, int, Body* b, int, int, Vector2, float)
{
    Body* part = nullptr;
    Body* other = nullptr;
    carPart(a, b, 2, part, other);
    if (part == nullptr) return true;
    auto* tire = static_cast<Plonko::CarTire*>(part);
    tire->mLastHitBody = other;
    if (tire->mCar != nullptr && tire->mCar->mStickyOn) tire->stickTo(other);
    return true;
}

void Scene::frame(float drive, float tilt)
{
    Plonko::Car& car = *mCar;
    // Hits are cleared once a frame, not once a step, so a touch in any of the steps is still
    // there for the per-frame update.
    car.clearHitBodies();
    car.setTorque(drive);
    car.mChassis->mTiltInput = tilt;
    for (int i = 0; i < kStepsPerFrame; ++i) {
        mWorld->update(kStep);
        // Old forces are cleared before the car's update, so anything that update applies is left
        // standing for the next world step.
        car.clearForces();
        car.update(kStep);
    }
    car.updatePerFrame(kStep * kStepsPerFrame);
    mTime += kStep * kStepsPerFrame;
    const float raw = car.mChassis->mDerivedAngle;
    // The raw angle can jump by a full turn: from 3.1 to -3.1 gives -6.2, which the loops turn
    // into +0.08. This holds as long as the car turns less than half a turn in a frame.
    float d = raw - mLastRawAngle;
    while (d > kPi) d -= 2.0f * kPi;
    while (d < -kPi) d += 2.0f * kPi;
    mAngle += d;
    mLastRawAngle = raw;
}

Vector2 Scene::position() const { return mCar->mChassis->mDerivedPosition; }

float Scene::chassisAreaRatio() const
{
    std::vector<Vector2> outline;
    for (const QuivoPhysics::PointMass& pm : mCar->mChassis->mPointMasses) outline.push_back(pm.Position);
    return std::fabs(static_cast<float>(ClosedShape::getSignedDoubleArea(outline))) / mRestArea;
}

Vector2 Scene::chassisSize() const
{
    // The corners start inside out, so the first point replaces both. The box follows the axes, so
    // a tilted chassis gives a different size than a level one.
    Vector2 lo(1e9f, 1e9f), hi(-1e9f, -1e9f);
    for (const QuivoPhysics::PointMass& pm : mCar->mChassis->mPointMasses) {
        lo = Vector2(std::min(lo.X, pm.Position.X), std::min(lo.Y, pm.Position.Y));
        hi = Vector2(std::max(hi.X, pm.Position.X), std::max(hi.Y, pm.Position.Y));
    }
    return hi - lo;
}

float Scene::tireRadius() const
{
    const Plonko::CarTire& t = *mCar->mTires.front();
    float sum = 0.0f;
    for (const QuivoPhysics::PointMass& pm : t.mPointMasses) sum += (pm.Position - t.mDerivedPosition).length();
    return sum / static_cast<float>(t.mPointMasses.size());
}

bool Scene::finite() const { return mWorld->getNonFiniteBodyCount() == 0 && mCar->mChassis->hasFinitePositions(); }

Figures driveCourse(Course course, const std::string& carFile, const std::string& curveFolder, float maxSeconds,
                    float restSeconds)
{
    Figures f;
    Scene scene(course, carFile, curveFolder);
    if (!scene.car().isValid()) {
        f.intact = false;
        return f;
    }
    // Distance counts from before the settling, while the clock for it starts only after.
    const float x0 = scene.position().X;
    // Let the car settle on its tires before it drives.
    for (int i = 0; i < 30; ++i) scene.frame(0.0f, 0.0f);
    // Taking off the settled height makes a car rolling on level ground read about 0: with a ride
    // height of 1.2, a centre 3.2 above the ground is a lift of 2.
    const float rideHeight = scene.position().Y - Scene::groundHeight(course, scene.position().X);
    auto watch = [&] {
        const Vector2 p = scene.position();
        f.largestTilt = std::max(f.largestTilt, std::fabs(scene.angle()) * 57.29578f);
        if (std::fabs(scene.angle()) > kPi * 0.5f) f.flipped = true;
        f.topSpeed = std::max(f.topSpeed, scene.car().mChassis->mDerivedVelocity.length());
        const float ground = Scene::groundHeight(course, p.X);
        f.jumpHeight = std::max(f.jumpHeight, p.Y - ground - rideHeight);
        f.smallestAreaRatio = std::min(f.smallestAreaRatio, scene.chassisAreaRatio());
        f.reachedX = std::max(f.reachedX, p.X);
        // Clearing this flag also ends both loops below, so a broken car is not driven on.
        if (!scene.finite() || f.smallestAreaRatio < 0.5f) f.intact = false;
    };
    const float t0 = scene.time();
    while (scene.time() - t0 < maxSeconds && f.intact) {
        scene.frame(1.0f, 0.0f);
        watch();
        if (scene.position().X - x0 >= 50.0f) {
            f.timeTo50 = scene.time() - t0;
            break;
        }
    }
    const float t1 = scene.time();
    int stillFrames = 0;
    while (scene.time() - t1 < restSeconds && f.intact) {
        scene.frame(0.0f, 0.0f);
        watch();
        // One faster frame starts the count again, so a brief pause while rocking does not pass
        // for rest. The time reported includes the 15 still frames, 0.3 game seconds.
        stillFrames = scene.car().mChassis->mDerivedVelocity.length() < 0.05f ? stillFrames + 1 : 0;
        if (stillFrames >= 15) {
            f.timeToRest = scene.time() - t1;
            break;
        }
    }
    f.tricks = static_cast<int>(scene.notifications().size());
    return f;
}

} // namespace CarDrive
