/*
 * Builds a playable level from a scene file and runs it in fixed sub-steps. Loading happens once:
 * objects and paths first, then the car, then the links between objects, and a failure that makes
 * the level unplayable is left in mLoadError with no car. Each frame clears the old contact
 * results, then for every sub-step moves the world and updates the objects and the car. The
 * contact filters registered with the world write the impact, touched exits, triggers and pickups
 * into the level and the car, to be read after the frame.
 */
#include "Plonko/World/Level.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <utility>

#include "Orvane/Graphics/Flipbook.h"
#include "Orvane/IO/FileHelper.h"
#include "Orvane/IO/Log.h"
#include "Orvane/Math/VectorTools.h"
#include "Orvane/Text/StringHelper.h"
#include "Plonko/World/Car.h"
#include "Plonko/World/CarChassis.h"
#include "Plonko/World/CarTire.h"
#include "Plonko/World/GamePath.h"
#include "Plonko/World/GameSoftBody.h"
#include "Plonko/World/GameSoftBodyDescription.h"
#include "Plonko/World/KinematicMotor.h"
#include "Plonko/World/KinematicPlatform.h"
#include "Plonko/World/LevelMaterials.h"
#include "Plonko/World/SceneControls.h"
#include "Plonko/World/SceneDescription.h"
#include "Plonko/World/SoftBodyReplay.h"
#include "QuivoPhysics/World.h"

namespace Plonko {

using Orvane::Vector2;
using QuivoPhysics::Body;

namespace {

// Level materials whose contacts with the car's chassis and tires are filtered.
constexpr int kFilteredMaterials[] = {0, 1, 4, 6};
// Bodies of this material never sleep out of view.
constexpr int kAlwaysAwakeMaterial = 1;

std::string nameWithoutExtension(const std::string& name)
{
    // Only the last dot counts: "a.b.softbody" gives "a.b".
    const std::size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// The file under the content folder, else under the user folder.
std::string contentOrUser(const Level::Source& source, const std::string& folder, const std::string& name)
{
    // The user path is returned without a test, so a file missing from both folders shows up only
    // when the caller opens it.
    const std::string content = source.mContentBase + folder + name;
    return Orvane::FileHelper::fileExists(content) ? content : source.mUserBase + folder + name;
}

// When both bodies carry the tag, `a` wins, so the order of the arguments matters to the caller.
Body* taggedBody(Body* a, Body* b, int tag)
{
    if (a != nullptr && a->mTag == tag) return a;
    if (b != nullptr && b->mTag == tag) return b;
    return nullptr;
}

// The cast is unchecked, and the car's chassis and tires keep other types in mUserData. Pick the
// body by an object's tag before calling this.
GameSoftBody* objectOfBody(Body* body) { return body != nullptr ? static_cast<GameSoftBody*>(body->mUserData) : nullptr; }

} // namespace

Level::Level() : mWorld(std::make_unique<QuivoPhysics::World>(kMaxBodies)) { _setUpWorld(); }

Level::~Level()
{
    // Paths, objects and the car leave the world before it goes.
    mPaths.clear();
    mObjects.clear();
    mCar.reset();
    mWorld.reset();
}

void Level::_setUpWorld()
{
    QuivoPhysics::World& w = *mWorld;
    LevelMaterials::setUp(w);
    // The world is given `this` as a plain pointer with each filter, so the level must stay at the
    // same address for as long as the world lives.
    for (int m : kFilteredMaterials) {
        w.setMaterialPairFilterCallback(m, kChassisMaterial, &Level::_staticChassisCollision, this);
        w.setMaterialPairFilterCallback(m, kTireMaterial, &Level::_staticTireCollision, this);
    }
    w.setMaterialPairFilterCallback(kTireMaterial, kTireMaterial, &Level::_staticTireTireCollision, this);
}

int Level::roleTag(const std::string& sceneName)
{
    const std::string name = nameWithoutExtension(sceneName);
    // Only the whole name counts: "goal.softbody" and "goal_dynamic.softbody" are goals, but
    // "goal2.softbody" is an ordinary object.
    auto is = [&](const char* base) {
        const std::string b(base);
        return name == b || name == b + "_kinematic" || name == b + "_dynamic";
    };
    if (is("balloon")) return TAG_BALLOON_PICKUP;
    if (is("sticky")) return TAG_STICKY_PICKUP;
    if (is("goal")) return TAG_GOAL;
    if (is("secret")) return TAG_SECRET_GOAL;
    return TAG_OBJECT;
}

int Level::indexOf(const GameSoftBody* object) const
{
    // The index counts mObjects, which leaves out paths and skipped objects, so it can differ from
    // the object's index in the scene file.
    for (std::size_t i = 0; i < mObjects.size(); ++i) {
        if (mObjects[i].get() == object) return static_cast<int>(i);
    }
    return -1;
}

void Level::_growLimits(GameSoftBody& object)
{
    object.mBody->updateAABB(0.0f, true);
    const Orvane::AABB box = object.getIgnoreAABB();
    // The limits only ever grow. Calling this again for an object whose box has changed adds the
    // new box and keeps the old one.
    mWorldLimits.expandToInclude(box.Min);
    mWorldLimits.expandToInclude(box.Max);
}

void Level::load(const Source& source)
{
    // The flag is set before the work starts, so a load that failed is not tried again by a second
    // call; mLoadError keeps the reason.
    if (mLoaded) return;
    mLoaded = true;
    _assemble(source);
}

void Level::_assemble(const Source& source)
{
    // Shipped levels are compiled; a level of the user's own is a scene file.
    std::string sceneFile = source.mContentBase + "/ScenesCompiled/" + source.mLevelFile;
    if (!Orvane::FileHelper::fileExists(sceneFile)) sceneFile = source.mUserBase + "/Scenes/" + source.mLevelFile;
    // A level without its scene would drop the car into nothing: it is refused
    // (no car is made), and the screen tells the player.
    if (!Orvane::FileHelper::fileExists(sceneFile)) {
        mLoadError = "the scene " + source.mLevelFile + " is missing";
        Orvane::Log::error("Level: " + mLoadError + "; the level cannot be played");
        return;
    }
    std::unique_ptr<SceneDescription> scene;
    try {
        scene = std::make_unique<SceneDescription>(sceneFile);
    } catch (const std::exception& e) {
        mLoadError = "the scene " + sceneFile + " cannot be read: " + e.what();
        Orvane::Log::error("Level: " + mLoadError + "; the level cannot be played");
        return;
    }
    if (scene->mObjects.empty()) {
        mLoadError = "the scene " + sceneFile + " holds no objects";
        Orvane::Log::error("Level: " + mLoadError + "; the level cannot be played");
        return;
    }

    // Descriptions read from files are kept by name, so ten objects of one name read their file
    // once. One that cannot be read is not kept, and is tried and logged again for each object
    // that uses it.
    std::map<std::string, GameSoftBodyDescription> cache;
    // Both lists go by scene index, as the links do, and hold null for a skipped object or one of
    // the other kind.
    std::vector<GameSoftBody*> objectAt(scene->mObjects.size(), nullptr);
    std::vector<GamePath*> pathAt(scene->mObjects.size(), nullptr);
    // Links wait until the loop is over because a target may come later in the scene than the
    // object naming it. The plain pointers stay good while mObjects grows, since it holds the
    // objects by unique_ptr.
    std::vector<std::pair<GameSoftBody*, int>> triggerLinks;
    std::vector<std::pair<GameSoftBody*, int>> pathLinks;
    triggerLinks.reserve(50);
    pathLinks.reserve(25);

    for (std::size_t i = 0; i < scene->mObjects.size(); ++i) {
        const SceneDescription::ObjectInfo& info = scene->mObjects[i];
        const GameSoftBodyDescription* desc = nullptr;
        // A description inside the scene wins over a file of the same name.
        auto own = scene->mDescriptions.find(info.mName);
        if (own != scene->mDescriptions.end()) {
            desc = &own->second;
        } else {
            auto cached = cache.find(info.mName);
            if (cached == cache.end()) {
                try {
                    const std::string file = contentOrUser(source, "/Scenes/", info.mName + ".softbody");
                    cached = cache.emplace(info.mName, GameSoftBodyDescription(file)).first;
                } catch (const std::exception& e) {
                    Orvane::Log::error(std::string("Level: object skipped: ") + e.what());
                    continue;
                }
            }
            desc = &cached->second;
        }

        if (info.mIsPath) {
            mPaths.push_back(std::make_unique<GamePath>(*desc, info.mPosition, info.mAngle * Orvane::kDegreesToRadians,
                                                        info.mScale, info.mClosed));
            pathAt[i] = mPaths.back().get();
            continue;
        }

        mObjects.push_back(std::make_unique<GameSoftBody>(*desc, mWorld.get(), info.mPosition,
                                                          info.mAngle * Orvane::kDegreesToRadians, info.mScale,
                                                          info.mMaterial));
        GameSoftBody& object = *mObjects.back();
        objectAt[i] = &object;
        if (info.mHasColor) object.mColor = info.mColor;
        object.mTriggerIgnoreCam = info.mTriggerIgnoreCam;
        if (info.mNoRope) object.mNoRope = true;
        // A length of -1 means the scene sets none, and the object keeps its own.
        if (info.mRopeLength != -1.0f) object.mRopeLength = info.mRopeLength;
        if (info.mHasChainOffset) {
            try {
                object.setTriggerChain(info.mChainID, info.mChainOffset);
            } catch (const std::out_of_range&) {
                Orvane::Log::warning("Level: a chain point names no point of its body; ropes keep point 0");
            }
        }

        Body* body = object.mBody;
        const std::string name = nameWithoutExtension(info.mName);
        if (const int role = roleTag(info.mName); role != TAG_OBJECT) {
            body->mTag = role;
            // A pickup or goal with "dynamic" in its name keeps the material the scene gave it;
            // the others take the pickup material.
            if (!Orvane::StringHelper::stringContains(name, "dynamic")) body->mMaterial = kPickupMaterial;
        } else if (const std::size_t tutvid = name.find("tutvid"); tutvid != std::string::npos) {
            // The tag carries the index into mFlipbooks, so each branch below must add exactly one
            // entry, null if need be, or later tags would point at the wrong video. For
            // "sign_tutvid_3" the file is "tutvid_3.flipbook".
            body->mTag = TAG_FLIPBOOK + static_cast<int>(mFlipbooks.size());
            const std::string file = source.mContentBase + "/Flipbooks/" + name.substr(tutvid) + ".flipbook";
            if (!source.mLoadFlipbooks) {
                mFlipbooks.push_back(nullptr);
            } else {
                try {
                    mFlipbooks.push_back(std::make_unique<Orvane::Flipbook>(file));
                } catch (const std::exception& e) {
                    // The object keeps its tag; a video that cannot be shown is drawn as nothing.
                    Orvane::Log::error("Level: tutorial video " + file + " not loaded: " + e.what());
                    mFlipbooks.push_back(nullptr);
                }
            }
        } else if (Orvane::StringHelper::stringContains(name, "snowboard")) {
            body->mTag = TAG_SNOWBOARD;
            mHasSnowboard = true;
        }

        for (int target : info.mTriggerTargets) triggerLinks.emplace_back(&object, target);
        // attach is called for every object, not just those on a path; the second half of the test
        // only decides whether a path link is noted.
        if (SceneControls::attach(object, info) != nullptr && info.mPlatform.mUsesPath) {
            pathLinks.emplace_back(&object, info.mPlatform.mPathIndex);
        }
        // This comes after attach because finalize sweeps the body through its controls' motion,
        // and before _growLimits, which reads the resulting box.
        object.finalize();
        _growLimits(object);
    }

    mCarStart = scene->mCarStartPos;
    _makeCar(source, mCarStart);
    mFallLine = scene->mFallLine;

    // The scene reader has checked every index; a null here is a skipped object.
    for (const auto& link : triggerLinks) {
        GameSoftBody* target = objectAt[static_cast<std::size_t>(link.second)];
        // Here a null may also be a path, which has no body to trigger.
        if (target == nullptr) continue;
        link.first->addTriggerTarget(target);
        target->setTriggerPowered(true);
    }
    for (const auto& link : pathLinks) {
        auto* platform = dynamic_cast<GameSoftBody::KinematicPlatform*>(
            link.first->getKinematicControl(GameSoftBody::KCT_PLATFORM));
        GamePath* path = pathAt[static_cast<std::size_t>(link.second)];
        if (platform == nullptr || path == nullptr) continue;
        platform->mPath = path;
        // The swept box now follows the path.
        link.first->finalize();
        _growLimits(*link.first);
    }
    if (mWorldLimits.Validity != 0) mWorld->setWorldLimits(mWorldLimits.Min, mWorldLimits.Max);
    // A body that moves freely has no fixed sweep, so its box becomes the whole level and
    // sleepOutOfView leaves it awake while the view meets the limits. This has to follow the last
    // _growLimits, or the copies would be too small.
    for (const auto& object : mObjects) {
        if (!object->mBody->mIsStatic && !object->mBody->mKinematic) object->mIgnoreAABB = mWorldLimits;
    }
}

void Level::_makeCar(const Source& source, const Vector2& start)
{
    mCar = Car::createWithFallback(source.mCarFile, source.mFallbackCarFile, mWorld.get(), start, kChassisMaterial,
                                   kTireMaterial, source.mReplays,
                                   source.mReplays != nullptr ? CarReplayFactory::gameReplays() : CarReplayFactory());
    if (mCar == nullptr) {
        mLoadError = "the car " + source.mCarFile + " has no bodies";
        Orvane::Log::error("Level: " + mLoadError + "; the level cannot be played");
        return;
    }
    mTiltGoalOmegaCurve = Orvane::Curve::loadFromXml(source.mContentBase + "/Curves/TiltGoalOmega.xml");
    mTiltMaxForceFactorCurve = Orvane::Curve::loadFromXml(source.mContentBase + "/Curves/TiltMaxForceFactor.xml");
    // The chassis gets pointers to curves held by the level, so they must outlive the car; the
    // destructor drops the car before the members go.
    mCar->mChassis->mTiltGoalOmegaCurve = &mTiltGoalOmegaCurve;
    mCar->mChassis->mTiltMaxForceFactorCurve = &mTiltMaxForceFactorCurve;
}

int Level::subStepsForFrame(float dt, bool slowMotion)
{
    const float exact = dt * kGameSpeed / kStep;
    // The cap is applied while the value is still a float, since converting one too large for an
    // int is undefined. Zero, negative and NaN times give 0 steps, and a fraction is dropped: 4.9
    // gives 4.
    int n = exact > 0.0f ? static_cast<int>(std::min(exact, static_cast<float>(kMaxSubSteps))) : 0;
    n = std::min(n, kMaxSubSteps);
    // The division drops the remainder too, so a frame with fewer steps than the divisor gets none
    // in slow motion.
    if (slowMotion) n /= kSlowMotionDivisor;
    return n;
}

void Level::frame(int steps, const std::function<void()>& afterSubStep)
{
    // Results are cleared once per frame, not per sub-step, so a touch in any sub-step is still
    // there at the end. With 0 steps they are cleared all the same.
    mMaxImpact = 0.0f;
    mTouchedExit = false;
    mTouchedSecretExit = false;
    if (mCar != nullptr) {
        mCar->mTouchedTrigger = nullptr;
        mCar->clearHitBodies();
    }
    for (int s = 0; s < steps; ++s) {
        mWorld->update(kStep);
        if (const int broken = mWorld->getNonFiniteBodyCount()) {
            // Said the first time and at each tenfold after, not every step of a car that keeps breaking.
            const int before = mNonFiniteCount;
            mNonFiniteCount += broken;
            // The mark is the first power of ten above the old count. From 8, three more make 11,
            // which passes 10 and is logged; from 3, two more make 5 and stay quiet. It is a long
            // long because the mark above a large int count would not fit an int.
            long long mark = 1;
            while (mark <= before) mark *= 10;
            if (mNonFiniteCount >= mark) {
                Orvane::Log::warningf("Level: %d bodies went infinite or not a number in a step and were put back at "
                                      "their last whole pose (%d so far in this level)",
                                      broken, mNonFiniteCount);
            }
        }
        for (const auto& object : mObjects) object->update(kStep);
        if (mCar != nullptr) {
            // Clearing after the world's step and before the car's own update means that forces
            // added by the update or by afterSubStep are still there for the next world step.
            mCar->clearForces();
            mCar->update(kStep);
        }
        if (afterSubStep) afterSubStep();
    }
    if (mCar != nullptr) mCar->updatePerFrame(static_cast<float>(steps) * kStep);
}

void Level::sleepOutOfView(const Orvane::AABB& view)
{
    for (const auto& object : mObjects) {
        if (object->mBody->mIsStatic) continue;
        // This material is woken explicitly on each call, wherever the view is, while static
        // bodies are left as they are.
        if (object->mBody->mMaterial == kAlwaysAwakeMaterial) {
            object->setIgnore(false);
        } else {
            object->setIgnore(!object->getIgnoreAABB().intersects(view));
        }
    }
}

// ---- contact filters

bool Level::_staticChassisCollision(void* self, Body* a, int, Body* b, int, int, Vector2, float normalVelocity)
{
    // `self` is the level that _setUpWorld registered.
    return static_cast<Level*>(self)->_chassisCollision(a, b, normalVelocity);
}

bool Level::_staticTireCollision(void* self, Body* a, int, Body* b, int, int, Vector2, float)
{
    return static_cast<Level*>(self)->_tireCollision(a, b);
}

bool Level::_staticTireTireCollision(void* self, Body* a, int, Body* b, int, int, Vector2, float)
{
    return static_cast<Level*>(self)->_tireTireCollision(a, b);
}

bool Level::_touchedPickupOrGoal(Body* a, Body* b)
{
    // The first matching tag ends the search, and the true returned makes the caller answer false,
    // so the car passes through pickups and goals. The listener is told at every contact that gets
    // here, not once per pickup.
    for (int tag : {TAG_BALLOON_PICKUP, TAG_STICKY_PICKUP}) {
        if (GameSoftBody* pickup = objectOfBody(taggedBody(a, b, tag))) {
            pickup->pickup(kPickupRespawnSeconds);
            if (mPickupListener) mPickupListener(tag);
            return true;
        }
    }
    for (int tag : {TAG_GOAL, TAG_SECRET_GOAL}) {
        if (GameSoftBody* goal = objectOfBody(taggedBody(a, b, tag))) {
            (tag == TAG_GOAL ? mTouchedExit : mTouchedSecretExit) = true;
            const int index = indexOf(goal);
            // Unlike the two exit flags, the index is not cleared by frame and keeps naming the
            // last goal touched.
            if (index >= 0) mExitObjectIndex = index;
            return true;
        }
    }
    return false;
}

bool Level::_chassisCollision(Body* a, Body* b, float normalVelocity)
{
    // The largest speed of the frame counts, whatever its sign: -3 and then 2 leave 3. It is taken
    // before the pickup test, so touching a pickup counts too.
    mMaxImpact = std::max(mMaxImpact, std::fabs(normalVelocity));
    Body* chassisBody = taggedBody(a, b, TAG_CHASSIS);
    Car* car = chassisBody != nullptr ? static_cast<CarChassis*>(chassisBody->mUserData)->mCar : nullptr;
    GameSoftBody* obj = objectOfBody(taggedBody(a, b, TAG_OBJECT));
    // Only a body tagged as a plain object can fire targets here; one with a pickup, goal,
    // snowboard or flipbook tag leaves `obj` null.
    if (obj != nullptr && !obj->mTriggerTargets.empty()) {
        obj->triggerTargets();
        if (car != nullptr) car->mTouchedTrigger = obj;
    }
    if (_touchedPickupOrGoal(a, b)) return false;
    if (obj != nullptr && car != nullptr) car->mChassis->mLastHitBody = obj->mBody;
    return true;
}

bool Level::_tireCollision(Body* a, Body* b)
{
    Body* tireBody = taggedBody(a, b, TAG_TIRE);
    CarTire* tire = tireBody != nullptr ? static_cast<CarTire*>(tireBody->mUserData) : nullptr;
    Car* car = tire != nullptr ? tire->mCar : nullptr;
    // Tested before sticking, so that sticky tires do not cling to a pickup or goal they are about
    // to pass through.
    if (_touchedPickupOrGoal(a, b)) return false;
    if (mCar != nullptr && mCar->mStickyOn) {
        // Either body may be the tire, so both orders are tried; bodies tagged as balloon are
        // never stuck to.
        if (a->mTag == TAG_TIRE && b->mTag != TAG_BALLOON_BODY) {
            static_cast<CarTire*>(a->mUserData)->stickTo(b);
        } else if (b->mTag == TAG_TIRE && a->mTag != TAG_BALLOON_BODY) {
            static_cast<CarTire*>(b->mUserData)->stickTo(a);
        }
    }
    if (GameSoftBody* obj = objectOfBody(taggedBody(a, b, TAG_OBJECT))) {
        if (!obj->mTriggerTargets.empty()) {
            obj->triggerTargets();
            if (car != nullptr) car->mTouchedTrigger = obj;
        }
        if (tire != nullptr) tire->mLastHitBody = obj->mBody;
    }
    return true;
}

bool Level::_tireTireCollision(Body* a, Body* b)
{
    // A snowboard comes through this filter only if its material is the tire material. It lacks
    // the plain object tag that _tireCollision looks for, so the tire's last hit body is set here;
    // two tires touching change nothing.
    Body* tireBody = taggedBody(b, a, TAG_TIRE);
    Body* board = taggedBody(b, a, TAG_SNOWBOARD);
    if (tireBody != nullptr && board != nullptr) {
        static_cast<CarTire*>(tireBody->mUserData)->mLastHitBody = objectOfBody(board)->mBody;
    }
    return true;
}

} // namespace Plonko
