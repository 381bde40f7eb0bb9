/*
 * Builds a playable level from its scene file and drives a car through it by a list of timed
 * commands until something ends the run. The parsed track goes to play(), which applies the
 * commands that are due, advances one frame and then judges the result. Contacts during the
 * frame's physics steps reach static callbacks that find the level again through their data
 * pointer and leave touch flags and pickup times in it; play() reads those for the outcome and for
 * whether a command is allowed. Input, position in the track and level time are kept in the level
 * between calls.
 */
#include "LevelDriveScene.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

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

using Orvane::Vector2;
using Plonko::GameSoftBody;
using QuivoPhysics::Body;

namespace LevelDrive {

namespace {
const float kDegToRad = 0.017453292f;

// When both bodies carry the tag, a is returned; null means neither does.
Body* tagged(Body* a, Body* b, int tag)
{
    if (a->mTag == tag) return a;
    if (b->mTag == tag) return b;
    return nullptr;
}

// Cuts at the last dot only: "goal.softbody" gives "goal", "a.b.c" gives "a.b", and a name without
// a dot comes back whole.
std::string stem(const std::string& name)
{
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}
} // namespace

// Reads one command a line as time, command and, for some, a value, such as "2.5 drive 1 # go".
// The first bad line throws with the file and line number, so no partial track is returned.
std::vector<TrackEvent> loadTrack(const std::string& file)
{
    std::ifstream in(file);
    if (!in) throw std::runtime_error(file + ": cannot be read");
    std::vector<TrackEvent> track;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        // Comments are cut before parsing, so a line that holds only a comment counts as blank
        // below.
        const std::size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        TrackEvent e;
        if (!(words >> e.mTime)) {
            // A failed read of the time means either a blank line, which is skipped, or text where
            // a number belongs, which is an error. The \r lets files with Windows line ends have
            // blank lines too.
            if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
            throw std::runtime_error(file + ":" + std::to_string(number) + ": no time");
        }
        if (!(words >> e.mCommand)) throw std::runtime_error(file + ":" + std::to_string(number) + ": no command");
        const bool valued = e.mCommand == "drive" || e.mCommand == "tilt" || e.mCommand == "sticky";
        const bool button = e.mCommand == "transform" || e.mCommand == "balloon" || e.mCommand == "deflate";
        if (!valued && !button) {
            throw std::runtime_error(file + ":" + std::to_string(number) + ": unknown command '" + e.mCommand + "'");
        }
        if (valued && !(words >> e.mValue)) {
            throw std::runtime_error(file + ":" + std::to_string(number) + ": " + e.mCommand + " needs a value");
        }
        // Equal times are allowed and keep their file order. play() depends on the sorting, since
        // it stops looking at the first command that is not yet due.
        if (!track.empty() && e.mTime < track.back().mTime) {
            throw std::runtime_error(file + ":" + std::to_string(number) + ": times must not go back");
        }
        track.push_back(e);
    }
    return track;
}

const char* outcomeName(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Running: return "running";
    case Outcome::Finished: return "finished";
    case Outcome::SecretExit: return "secret exit";
    case Outcome::OutOfBounds: return "out of bounds";
    case Outcome::Broken: return "car broken";
    case Outcome::TimedOut: return "timed out";
    case Outcome::BadInput: return "bad input";
    }
    return "?";
}

// The name must match a role exactly or with one of the two suffixes: "goal" and "goal_kinematic"
// are goals, while "goal2" is an ordinary object.
int Level::roleTag(const std::string& entryName)
{
    const std::string name = stem(entryName);
    auto is = [&](const char* base) {
        const std::string b(base);
        return name == b || name == b + "_kinematic" || name == b + "_dynamic";
    };
    if (is("balloon")) return TagBalloon;
    if (is("sticky")) return TagSticky;
    if (is("goal")) return TagGoal;
    if (is("secret")) return TagSecret;
    return TagObject;
}

// The callbacks registered here hold this object's address, so a level has to stay where it was
// constructed.
Level::Level(const std::string& levelFile, const std::string& contentDir, const std::string& carName)
    : mWorld(std::make_unique<QuivoPhysics::World>(100))
{
    _setupMaterials();
    _assemble(levelFile, contentDir, carName);
}

Level::~Level()
{
    // The car and the objects are dropped explicitly while the world their bodies were made in
    // still exists.
    mCar.reset();
    mObjects.clear();
}

void Level::_setupMaterials()
{
    QuivoPhysics::World& w = *mWorld;
    Plonko::LevelMaterials::setUp(w);
    // The 2 and 3 are the chassis and tire materials given to the car in _assemble, and 6 is the
    // one it gives to role objects that are not dynamic.
    for (int m : {0, 1, 4, 6}) {
        w.setMaterialPairFilterCallback(m, 2, _chassisContact, this);
        w.setMaterialPairFilterCallback(m, 3, _tireContact, this);
    }
}

// Works in two passes, because an entry may refer by index to a later one: the first creates
// everything and notes the links, the second resolves them. A missing level or soft body file, or
// a refused car, throws.
void Level::_assemble(const std::string& levelFile, const std::string& contentDir, const std::string& carName)
{
    const Plonko::SceneDescription scene(levelFile);
    if (!std::filesystem::exists(levelFile)) throw std::runtime_error(levelFile + ": no such level");
    // Each soft body file is read once, however many entries use it.
    std::map<std::string, Plonko::GameSoftBodyDescription> cache;
    // Objects and paths share the numbering of the scene's entries, so both maps are keyed by
    // entry index, not by position in mObjects or mPaths.
    std::map<std::size_t, GameSoftBody*> objectAt;
    std::map<std::size_t, Plonko::GamePath*> pathAt;
    std::vector<std::pair<GameSoftBody*, std::size_t>> triggerLinks;
    std::vector<std::pair<GameSoftBody*, std::size_t>> pathLinks;

    for (std::size_t i = 0; i < scene.mObjects.size(); ++i) {
        const Plonko::SceneDescription::ObjectInfo& entry = scene.mObjects[i];
        const Plonko::GameSoftBodyDescription* desc = nullptr;
        // A description carried by the level itself takes precedence over a file of the same name
        // in Scenes.
        auto own = scene.mDescriptions.find(entry.mName);
        if (own != scene.mDescriptions.end()) {
            desc = &own->second;
        } else {
            auto cached = cache.find(entry.mName);
            if (cached == cache.end()) {
                const std::string file = contentDir + "/Scenes/" + entry.mName + ".softbody";
                if (!std::filesystem::exists(file)) throw std::runtime_error(levelFile + ": no soft body " + file);
                cached = cache.emplace(entry.mName, Plonko::GameSoftBodyDescription(file)).first;
            }
            desc = &cached->second;
        }
        // A path gets no body; it is kept only for platforms to follow.
        if (entry.mIsPath) {
            mPaths.push_back(std::make_unique<Plonko::GamePath>(*desc, entry.mPosition, entry.mAngle * kDegToRad,
                                                                entry.mScale, entry.mClosed));
            pathAt[i] = mPaths.back().get();
            continue;
        }
        const int tag = roleTag(entry.mName);
        const bool dynamicRole = entry.mName.find("dynamic") != std::string::npos;
        // Role objects get material 6 whatever the level says, unless the name contains "dynamic":
        // "balloon_kinematic" becomes 6, "balloon_dynamic" keeps the entry's own.
        const int material = tag != TagObject && !dynamicRole ? 6 : entry.mMaterial;
        auto object = std::make_unique<GameSoftBody>(*desc, mWorld.get(), entry.mPosition, entry.mAngle * kDegToRad,
                                                     entry.mScale, material);
        GameSoftBody& o = *object;
        if (entry.mHasColor) o.mColor = entry.mColor;
        o.mTriggerIgnoreCam = entry.mTriggerIgnoreCam;
        if (entry.mNoRope) o.mNoRope = true;
        // A length of -1 means the entry sets none, so the object keeps the one it has.
        if (entry.mRopeLength != -1.0f) o.mRopeLength = entry.mRopeLength;
        if (entry.mHasChainOffset) o.setTriggerChain(entry.mChainID, entry.mChainOffset);
        if (tag != TagObject) o.mBody->mTag = tag;
        // With several goals, the first in the file is the one goalPosition() reports; touching
        // any of them still counts.
        if (tag == TagGoal && mGoal == nullptr) mGoal = &o;
        // A negative target turns into a huge index here, which at() below then rejects with an
        // exception.
        for (std::int32_t target : entry.mTriggerTargets) triggerLinks.emplace_back(&o, static_cast<std::size_t>(target));
        // The path may not have been created yet, so only its index is noted, and only if a
        // control was really attached.
        if (Plonko::SceneControls::attach(o, entry) != nullptr && entry.mPlatform.mUsesPath) {
            pathLinks.emplace_back(&o, static_cast<std::size_t>(entry.mPlatform.mPathIndex));
        }
        o.finalize();
        o.mBody->updateAABB(0.0f, true);
        // The level's bounds grow with each object's ignore box and are handed to the world only
        // once all are known.
        mWorldLimits.expandToInclude(o.getIgnoreAABB());
        objectAt[i] = &o;
        mObjects.push_back(std::move(object));
    }

    mStart = scene.mCarStartPos;
    mCar = std::make_unique<Plonko::Car>(contentDir + "/Cars/" + carName, mWorld.get(), mStart, 2, 3, nullptr);
    if (!mCar->isValid()) throw std::runtime_error("car refused: " + mCar->getError());
    mCar->mOwner = &mOwner;
    mGoalOmega = Orvane::Curve::loadFromXml(contentDir + "/Curves/TiltGoalOmega.xml");
    mMaxForceFactor = Orvane::Curve::loadFromXml(contentDir + "/Curves/TiltMaxForceFactor.xml");
    mCar->mChassis->mTiltGoalOmegaCurve = &mGoalOmega;
    mCar->mChassis->mTiltMaxForceFactorCurve = &mMaxForceFactor;
    mFallLine = scene.mFallLine;

    for (const auto& [source, target] : triggerLinks) {
        // at() throws std::out_of_range if the index belongs to a path or to no entry, so a bad
        // link stops the load.
        source->addTriggerTarget(objectAt.at(target));
        objectAt.at(target)->setTriggerPowered(true);
    }
    for (const auto& [object, path] : pathLinks) {
        auto* platform = static_cast<GameSoftBody::KinematicPlatform*>(
            object->getKinematicControl(GameSoftBody::KCT_PLATFORM));
        platform->mPath = pathAt.at(path);
        // The object was finalized before its platform had a path, so this and the box are done
        // again and the bounds widened to match.
        object->finalize();
        object->mBody->updateAABB(0.0f, true);
        mWorldLimits.expandToInclude(object->getIgnoreAABB());
    }
    mWorld->setWorldLimits(mWorldLimits.Min, mWorldLimits.Max);
    // This has to follow the last widening of the bounds, since each freely moving body takes a
    // copy of the whole level as its ignore box.
    for (const auto& o : mObjects) {
        if (!o->mBody->mIsStatic && !o->mBody->mKinematic) o->mIgnoreAABB = mWorldLimits;
    }
}

// Handles touches of pickups and exits, and returns true if it was one; the callbacks then return
// false for the contact. Bodies without user data are passed over, as the cast needs an object
// behind them.
bool Level::_roleContact(Body* a, Body* b)
{
    auto objectOf = [](Body* body) { return static_cast<GameSoftBody*>(body->mUserData); };
    if (Body* p = tagged(a, b, TagBalloon); p != nullptr && p->mUserData != nullptr) {
        objectOf(p)->pickup(kPickupRespawn);
        // A new pickup sets the time back to the full span; it does not add to what is left.
        mBalloonTime = kPickupSeconds;
        return true;
    }
    if (Body* p = tagged(a, b, TagSticky); p != nullptr && p->mUserData != nullptr) {
        objectOf(p)->pickup(kPickupRespawn);
        mStickyTime = kPickupSeconds;
        return true;
    }
    if (Body* p = tagged(a, b, TagGoal); p != nullptr && p->mUserData != nullptr) {
        // Only a flag is set in the middle of a physics step; play() decides the outcome after the
        // frame.
        mTouchedExit = true;
        return true;
    }
    if (Body* p = tagged(a, b, TagSecret); p != nullptr && p->mUserData != nullptr) {
        mTouchedSecret = true;
        return true;
    }
    return false;
}

void Level::_trigger(Body* a, Body* b)
{
    Body* o = tagged(a, b, TagObject);
    if (o == nullptr || o->mUserData == nullptr) return;
    auto* object = static_cast<GameSoftBody*>(o->mUserData);
    // Only objects that have targets are recorded as the touched trigger; touching another leaves
    // the earlier one in place.
    if (!object->mTriggerTargets.empty()) {
        object->triggerTargets();
        mCar->mTouchedTrigger = object;
    }
}

bool Level::_chassisContact(void* data, Body* a, int, Body* b, int, int, Vector2, float)
{
    auto* self = static_cast<Level*>(data);
    self->_trigger(a, b);
    if (self->_roleContact(a, b)) return false;
    Body* chassis = tagged(a, b, TagChassis);
    Body* o = tagged(a, b, TagObject);
    if (chassis != nullptr && o != nullptr) static_cast<Plonko::CarChassis*>(chassis)->mLastHitBody = o;
    return true;
}

bool Level::_tireContact(void* data, Body* a, int, Body* b, int, int, Vector2, float)
{
    auto* self = static_cast<Level*>(data);
    // Pickups and exits return here, before the sticking below, so a sticky tire does not cling to
    // them.
    if (self->_roleContact(a, b)) return false;
    if (self->mCar->mStickyOn) {
        // Either body may be the tire, so both orders are tried; a balloon body is left out so
        // that tires do not stick to it.
        if (a->mTag == TagTire && b->mTag != TagBalloonBody) static_cast<Plonko::CarTire*>(a)->stickTo(b);
        else if (b->mTag == TagTire && a->mTag != TagBalloonBody) static_cast<Plonko::CarTire*>(b)->stickTo(a);
    }
    self->_trigger(a, b);
    Body* tire = tagged(a, b, TagTire);
    Body* o = tagged(a, b, TagObject);
    if (tire != nullptr && o != nullptr) static_cast<Plonko::CarTire*>(tire)->mLastHitBody = o;
    return true;
}

void Level::frame(float drive, float tilt)
{
    Plonko::Car& car = *mCar;
    car.setTorque(drive);
    car.mChassis->mTiltInput = tilt;
    // Touches are cleared before the steps and not between them, so one made in any step lasts
    // until play() looks.
    mTouchedExit = false;
    mTouchedSecret = false;
    car.mTouchedTrigger = nullptr;
    car.clearHitBodies();
    for (int i = 0; i < kStepsPerFrame; ++i) {
        mWorld->update(kStep);
        // Objects and car are updated after each world step, so they see the positions and
        // contacts of that step.
        for (const auto& o : mObjects) o->update(kStep);
        car.clearForces();
        car.update(kStep);
    }
    const float stepTime = kStep * kStepsPerFrame;
    car.updatePerFrame(stepTime);
    // Level time is counted in whole milliseconds; any fraction in a frame's time is dropped.
    mLevelTimeMs += static_cast<int>(stepTime * 1000.0f);
    mBalloonTime = std::max(0.0f, mBalloonTime - stepTime);
    mStickyTime = std::max(0.0f, mStickyTime - stepTime);
    // Sticky tires switch off by themselves when their time runs out, without a command in the
    // track.
    if (mStickyTime <= 0.0f && car.mStickyOn) car.setStickyOn(false);
}

Vector2 Level::carPosition() const { return mCar->mChassis->mDerivedPosition; }

// A level without a goal reports the car's start instead.
Vector2 Level::goalPosition() const { return mGoal != nullptr ? mGoal->mBody->mDerivedPosition : mStart; }

// Runs until an outcome is reached. Because time and track position live in the level, a later
// call with the same track goes on from there, and maxSeconds counts from the start of the level:
// a run timed out at 5 and called again with 8 plays about 3 seconds more.
Result Level::play(const std::vector<TrackEvent>& track, float maxSeconds)
{
    Result r;
    float& drive = mDrive;
    float& tilt = mTilt;
    std::size_t& next = mNextEvent;
    const int maxMs = static_cast<int>(maxSeconds * 1000.0f);
    while (r.mOutcome == Outcome::Running) {
        const float now = static_cast<float>(mLevelTimeMs) / 1000.0f;
        // The small tolerance keeps a command from slipping a frame through float rounding. One
        // that falls between frames waits for the next: with frames at 1.00 and 1.02, a command
        // for 1.01 is applied at 1.02.
        for (; next < track.size() && track[next].mTime <= now + 1e-4f; ++next) {
            const TrackEvent& e = track[next];
            if (e.mCommand == "drive") drive = e.mValue;
            else if (e.mCommand == "tilt") tilt = e.mValue;
            else if (e.mCommand == "transform") mCar->Transform();
            else if (e.mCommand == "balloon" || e.mCommand == "deflate" || e.mCommand == "sticky") {
                const bool wantsBalloon = e.mCommand == "balloon";
                const bool wantsSticky = e.mCommand == "sticky" && e.mValue != 0.0f;
                // Only turning something on needs a pickup still running; "deflate" and "sticky 0"
                // are accepted at any time.
                if ((wantsBalloon && mBalloonTime <= 0.0f) || (wantsSticky && mStickyTime <= 0.0f)) {
                    r.mOutcome = Outcome::BadInput;
                    r.mMessage = e.mCommand + " at " + std::to_string(e.mTime) + " s without its pickup";
                    // Leaves the loop without stepping past the refused command; the check after
                    // it then ends the run before another frame is played.
                    break;
                }
                if (wantsBalloon) mCar->inflateBalloon();
                else if (e.mCommand == "deflate") mCar->deflateBalloon();
                else mCar->setStickyOn(wantsSticky);
            }
        }
        if (r.mOutcome != Outcome::Running) break;
        frame(drive, tilt);
        // The order the game checks them in: exit, secret exit, fall line, broken.
        if (mTouchedExit) r.mOutcome = Outcome::Finished;
        else if (mTouchedSecret) r.mOutcome = Outcome::SecretExit;
        else if (carPosition().Y < mFallLine) r.mOutcome = Outcome::OutOfBounds;
        else {
            // More than 10 penetrations must last for 6 frames in a row to count as stuck; one
            // frame with 10 or fewer starts the count again.
            mStuckFrames = mCar->getPenetrationCount() > 10 ? mStuckFrames + 1 : 0;
            const Orvane::AABB& box = mCar->mChassis->mAABB;
            const Vector2 size = box.getSize();
            if (mStuckFrames > 5 || std::fabs(size.X) > 17.0f || std::fabs(size.Y) > 17.0f) {
                r.mOutcome = Outcome::Broken;
                r.mMessage = mStuckFrames > 5 ? "car stuck in something" : "car blown up past 17 units";
            } else if (mWorld->getNonFiniteBodyCount() != 0) {
                r.mOutcome = Outcome::Broken;
            } else if (mLevelTimeMs >= maxMs) {
                // The time limit is tested last, so reaching the exit on the final frame still
                // counts as finished.
                r.mOutcome = Outcome::TimedOut;
            }
        }
    }
    r.mLevelTimeMs = mLevelTimeMs;
    // Outcomes that gave no reason of their own get one with the car's position; a finished run
    // keeps an empty message.
    if (r.mMessage.empty() && r.mOutcome != Outcome::Finished) {
        const Vector2 p = carPosition();
        r.mMessage = std::string(outcomeName(r.mOutcome)) + " with the car at (" + std::to_string(p.X) + ", " +
                     std::to_string(p.Y) + ")";
    }
    return r;
}

} // namespace LevelDrive
