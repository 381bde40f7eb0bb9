// The game screen's level loading: the preload job lists, the load states,
// the physics world and its material pairs, the scene, the car and its skin.
#include <cstdlib>
#include <map>
#include <stdexcept>

#include "Orvane/Graphics/Flipbook.h"
#include "Orvane/Graphics/GUI/WidgetHelper.h"
#include "Orvane/Graphics/TextureManager.h"
#include "Orvane/IO/BinaryReader.h"
#include "Orvane/IO/FileHelper.h"
#include "Orvane/IO/Log.h"
#include "Orvane/Math/VectorTools.h"
#include "Orvane/Replay/ReplayManager.h"
#include "Orvane/Text/StringHelper.h"
#include "Plonko/GameSettings.h"
#include "Plonko/QuivoConstant.h"
#include "Plonko/Screens/Screen_Game.h"
#include "Plonko/World/BooleanReplay.h"
#include "Plonko/World/Car.h"
#include "Plonko/World/CarChassis.h"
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

#include <fstream>

namespace Plonko {

using Orvane::Vector2;

using Orvane::kDegreesToRadians;

namespace {

bool fileExists(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return file.good();
}

std::string withoutExtension(const std::string& name)
{
    const std::size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}


// The game's replay classes behind the car's replay seam.
CarReplayFactory gameReplayFactory()
{
    CarReplayFactory factory;
    factory.makeBodyReplay = [](QuivoPhysics::Body& body, float positionTolerance, float angleTolerance,
                                const Vector2&, std::function<bool()> inWorld) {
        auto replay = std::make_unique<SoftBodyReplay>(&body, positionTolerance, angleTolerance);
        replay->mInWorldFunction = std::move(inWorld);
        return std::unique_ptr<Orvane::ReplayableObject>(std::move(replay));
    };
    factory.makeBooleanReplay = [](bool& flag, int chunk) {
        return std::unique_ptr<Orvane::ReplayableObject>(std::make_unique<BooleanReplay>(flag, chunk));
    };
    factory.forceFullKeyframe = [](Orvane::ReplayableObject& replay) {
        if (auto* body = dynamic_cast<SoftBodyReplay*>(&replay)) body->mForceFullKeyframe = true;
    };
    return factory;
}

} // namespace

void Screen_Game::prepPreload()
{
    mCurvesToLoad.clear();
    mCurvesToLoad.emplace_back(&mViewZoomCurve, "/Curves/ViewZoomCurve.xml");
    mCurvesToLoad.emplace_back(&mViewZoomSmoothingCurve, "/Curves/ViewZoomSmoothing.xml");
    mCurvesToLoad.emplace_back(&mViewLeadCurve, "/Curves/ViewLeadCurve.xml");
    mCurvesToLoad.emplace_back(&mBestTimeTextCurve, "/Curves/BestTimeTextFallIn.xml");
    mCurvesToLoad.emplace_back(&mNotifyCurve, "/Curves/NotifyFallIn.xml");

    mTexturesToLoad.clear();
    mTexturesToLoad.emplace_back(&mBGTexture, QuivoConstant::BGTextures[std::rand() % 3]);
    mFillTextures.assign(3, nullptr);
    const char* fills[3] = {"fill2", "fill3", "fill4"};
    for (int i = 0; i < 3; ++i) {
        mTexturesToLoad.emplace_back(&mFillTextures[static_cast<std::size_t>(i)],
                                     std::string("Content/Textures/Fill/") + fills[i] + ".pvr4");
    }
    mTriggerFillTextures.assign(3, nullptr);
    const char* triggerFills[3] = {"trigfill", "trigfill2", "trigfill3"};
    for (int i = 0; i < 3; ++i) {
        mTexturesToLoad.emplace_back(&mTriggerFillTextures[static_cast<std::size_t>(i)],
                                     std::string("Content/Textures/Fill/") + triggerFills[i] + ".pvr4");
    }
    const std::string inGame = "Content/Textures/InGame/";
    mTexturesToLoad.emplace_back(&mTriggerPortalTexture, inGame + "trigger_portal.png");
    mTexturesToLoad.emplace_back(&mTriggerRopeTexture, inGame + "trigger_rope.png");
    mTexturesToLoad.emplace_back(&mGoalTexture, inGame + "goal.png");
    mTexturesToLoad.emplace_back(&mSecretGoalTexture, inGame + "goal_secret.png");
    mTexturesToLoad.emplace_back(&mStickyIconTexture, inGame + "stick_ingame.png");
    mTexturesToLoad.emplace_back(&mBalloonIconTexture, inGame + "balloon_ingame.png");
    mTexturesToLoad.emplace_back(&mHappyStarTexture, inGame + "happy_star.png");
    mTexturesToLoad.emplace_back(&mStarTextures[0], inGame + "one_star.png");
    mTexturesToLoad.emplace_back(&mStarTextures[1], inGame + "two_stars.png");
    mTexturesToLoad.emplace_back(&mStarTextures[2], inGame + "three_stars.png");
    mTextureLoadIndex = 0;

    mUITextureNames.clear();
    Orvane::WidgetHelper::getTextureNames(GameSettings::ContentBasePath + "/Data/SN_Game.xml", mUITextureNames);
    _prepGhosts();
}

float Screen_Game::preloadStep(int state)
{
    switch (state) {
    case 0: return _loadCurveStep();
    case 1: return _loadTexturesStep();
    case 2: return _loadUITexturesStep();
    case 3: return _loadPhysicsStep();
    default: return _loadGhostCarsStep();
    }
}

std::string Screen_Game::getPreloadStateString(int) const { return "LOADING"; }

float Screen_Game::_loadCurveStep()
{
    for (auto& job : mCurvesToLoad) {
        *job.first = Orvane::Curve::loadFromXml(GameSettings::ContentBasePath + job.second);
        // An empty view curve would give the camera a size of 0: the level is refused instead.
        const bool viewCurve =
            job.first == &mViewZoomCurve || job.first == &mViewZoomSmoothingCurve || job.first == &mViewLeadCurve;
        if (viewCurve && job.first->getKeys().empty() && mLoadError.empty()) {
            mLoadError = "view curve " + job.second + " is missing or empty";
            Orvane::Log::error("Game screen: " + mLoadError + "; the level cannot be played");
        }
    }
    return 1.0f;
}

float Screen_Game::_loadTexturesStep()
{
    const int count = static_cast<int>(mTexturesToLoad.size());
    if (count == 0) return 1.0f;
    float progress = 0.0f;
    for (int i = 0; i < 4; ++i) {
        if (mTextureLoadIndex < count) {
            auto& job = mTexturesToLoad[static_cast<std::size_t>(mTextureLoadIndex)];
            *job.first = loadTexture(job.second);
            ++mTextureLoadIndex;
        }
        if (mTextureLoadIndex >= count) {
            mTexturesToLoad.clear();
            mTextureLoadIndex = 0;
            return 1.0f;
        }
        progress = static_cast<float>(mTextureLoadIndex) / static_cast<float>(count);
    }
    return progress;
}

float Screen_Game::_loadUITexturesStep()
{
    for (const std::string& name : mUITextureNames) loadTexture(name);
    return 1.0f;
}

float Screen_Game::_loadPhysicsStep()
{
    if (mWorld != nullptr) return 1.0f;
    mWorld = new QuivoPhysics::World(100);
    QuivoPhysics::World& w = *mWorld;
    LevelMaterials::setUp(w);
    for (int m : {0, 1, 4, 6}) {
        w.setMaterialPairFilterCallback(m, 2, &Screen_Game::_staticChassisCollision, this);
        w.setMaterialPairFilterCallback(m, 3, &Screen_Game::_staticTireCollision, this);
    }
    w.setMaterialPairFilterCallback(3, 3, &Screen_Game::_staticTireTireCollision, this);

    if (GameSettings::ReplayManager != nullptr) GameSettings::ReplayManager->reset();
    _loadScene(GameSettings::SelectedLevel);
    _textureCar();
    return 1.0f;
}

void Screen_Game::_loadScene(const std::string& levelFile)
{
    if (!GameSettings::IgnoreScoring) GameSettings::incLevelFieldInt(GameSettings::SelectedLevel, QuivoConstant::TimesPlayed);

    std::string sceneFile = GameSettings::ContentBasePath + "/ScenesCompiled/" + levelFile;
    if (!fileExists(sceneFile)) sceneFile = GameSettings::UserStoreBasePath + "/Scenes/" + levelFile;
    std::unique_ptr<SceneDescription> scene;
    try {
        scene = std::make_unique<SceneDescription>(sceneFile);
    } catch (const std::exception& e) {
        Orvane::Log::error(std::string("Game screen: the scene cannot be read: ") + e.what());
        scene = std::make_unique<SceneDescription>(levelFile + ".scenebin"); // the empty scene
    }

    std::map<std::string, GameSoftBodyDescription> cache;
    std::vector<GameSoftBody*> objectOf(scene->mObjects.size(), nullptr);
    std::vector<GamePath*> pathOf(scene->mObjects.size(), nullptr);
    std::vector<std::pair<GameSoftBody*, int>> triggerLinks;
    std::vector<std::pair<GameSoftBody*, int>> pathLinks;
    triggerLinks.reserve(50);
    pathLinks.reserve(25);

    for (std::size_t i = 0; i < scene->mObjects.size(); ++i) {
        const SceneDescription::ObjectInfo& info = scene->mObjects[i];
        const GameSoftBodyDescription* desc = nullptr;
        auto own = scene->mDescriptions.find(info.mName);
        if (own != scene->mDescriptions.end()) {
            desc = &own->second;
        } else {
            auto cached = cache.find(info.mName);
            if (cached == cache.end()) {
                std::string file = GameSettings::ContentBasePath + "/Scenes/" + info.mName + ".softbody";
                if (!fileExists(file)) file = GameSettings::UserStoreBasePath + "/Scenes/" + info.mName + ".softbody";
                try {
                    cached = cache.emplace(info.mName, GameSoftBodyDescription(file)).first;
                } catch (const std::exception& e) {
                    Orvane::Log::error(std::string("Game screen: object skipped: ") + e.what());
                    continue;
                }
            }
            desc = &cached->second;
        }

        if (info.mIsPath) {
            auto* path = new GamePath(*desc, info.mPosition, info.mAngle * kDegreesToRadians, info.mScale,
                                      info.mClosed);
            mPaths.push_back(path);
            pathOf[i] = path;
            continue;
        }

        auto* object = new GameSoftBody(*desc, mWorld, info.mPosition, info.mAngle * kDegreesToRadians, info.mScale,
                                        info.mMaterial);
        mObjects.push_back(object);
        objectOf[i] = object;
        if (info.mHasColor) object->mColor = info.mColor;
        object->mTriggerIgnoreCam = info.mTriggerIgnoreCam;
        if (info.mNoRope) object->mNoRope = true;
        if (info.mRopeLength != -1.0f) object->mRopeLength = info.mRopeLength;
        if (info.mHasChainOffset) {
            try {
                object->setTriggerChain(info.mChainID, info.mChainOffset);
            } catch (const std::out_of_range&) {
                Orvane::Log::warning("Game screen: a chain point names no point of its body; ropes keep point 0");
            }
        }

        QuivoPhysics::Body* body = object->mBody;
        const std::string name = withoutExtension(info.mName);
        auto pickupRole = [&](const char* base, int tag) {
            const std::string b(base);
            if (name != b && name != b + "_kinematic" && name != b + "_dynamic") return false;
            body->mTag = tag;
            if (!Orvane::StringHelper::stringContains(name, "dynamic")) body->mMaterial = 6;
            return true;
        };
        if (!pickupRole("balloon", TAG_BALLOON_PICKUP) && !pickupRole("sticky", TAG_STICKY_PICKUP) &&
            !pickupRole("goal", TAG_GOAL) && !pickupRole("secret", TAG_SECRET_GOAL)) {
            const std::size_t tutvid = name.find("tutvid");
            if (tutvid != std::string::npos) {
                body->mTag = TAG_FLIPBOOK + static_cast<int>(mFlipbooks.size());
                const std::string file =
                    GameSettings::ContentBasePath + "/Flipbooks/" + name.substr(tutvid) + ".flipbook";
                try {
                    mFlipbooks.push_back(new Orvane::Flipbook(file));
                } catch (const std::exception& e) {
                    // The object keeps its tag; a video that cannot be shown is drawn as nothing.
                    Orvane::Log::error("Game screen: tutorial video " + file + " not loaded: " + e.what());
                    mFlipbooks.push_back(nullptr);
                }
            } else if (Orvane::StringHelper::stringContains(name, "snowboard")) {
                body->mTag = TAG_SNOWBOARD;
                mHasSnowboard = true;
            }
        }

        for (int target : info.mTriggerTargets) triggerLinks.emplace_back(object, target);
        if (SceneControls::attach(*object, info) != nullptr && info.mPlatform.mUsesPath) {
            pathLinks.emplace_back(object, info.mPlatform.mPathIndex);
        }
        object->finalize();
        body->updateAABB(0.0f, true);
        const Orvane::AABB box = object->getIgnoreAABB();
        mWorldLimits.expandToInclude(box.Min);
        mWorldLimits.expandToInclude(box.Max);
    }

    mCarStartPositions[0] = scene->mCarStartPos;
    std::string carFile = GameSettings::ContentBasePath + "/Cars/" + GameSettings::SelectedCar;
    if (GameSettings::PlayingReplay) {
        carFile = GameSettings::ContentBasePath + "/Cars/" + _loadReplayCarPath();
    } else if (!fileExists(carFile)) {
        carFile = GameSettings::UserStoreBasePath + "/Cars/" + GameSettings::SelectedCar;
    }
    auto car = Car::createWithFallback(carFile, GameSettings::ContentBasePath + "/Cars/8.car", mWorld,
                                       mCarStartPositions[0], 2, 3, GameSettings::ReplayManager,
                                       gameReplayFactory());
    if (car == nullptr) {
        if (mLoadError.empty()) mLoadError = "the car " + carFile + " has no bodies";
        Orvane::Log::error("Game screen: " + mLoadError + "; the level cannot be played");
    } else {
        mCars[0] = car.release();
        mCars[0]->mOwner = this;
        mCars[0]->mDrawer = this;
        mTiltGoalOmegaCurve = Orvane::Curve::loadFromXml(GameSettings::ContentBasePath + "/Curves/TiltGoalOmega.xml");
        mTiltMaxForceFactorCurve =
            Orvane::Curve::loadFromXml(GameSettings::ContentBasePath + "/Curves/TiltMaxForceFactor.xml");
        mCars[0]->mChassis->mTiltGoalOmegaCurve = &mTiltGoalOmegaCurve;
        mCars[0]->mChassis->mTiltMaxForceFactorCurve = &mTiltMaxForceFactorCurve;
    }
    mFallLine = scene->mFallLine;
    _createTutorial(levelFile);

    // The scene reader has checked every index; a null here is a skipped object.
    for (const auto& link : triggerLinks) {
        GameSoftBody* target = objectOf[static_cast<std::size_t>(link.second)];
        if (target == nullptr) continue;
        link.first->addTriggerTarget(target);
        target->setTriggerPowered(true);
    }
    for (const auto& link : pathLinks) {
        auto* platform = dynamic_cast<GameSoftBody::KinematicPlatform*>(link.first->getKinematicControl(GameSoftBody::KCT_PLATFORM));
        GamePath* path = pathOf[static_cast<std::size_t>(link.second)];
        if (platform == nullptr || path == nullptr) continue;
        platform->mPath = path;
        link.first->finalize();
        link.first->mBody->updateAABB(0.0f, true);
        const Orvane::AABB box = link.first->getIgnoreAABB();
        mWorldLimits.expandToInclude(box.Min);
        mWorldLimits.expandToInclude(box.Max);
    }
    if (mWorldLimits.Validity != 0) mWorld->setWorldLimits(mWorldLimits.Min, mWorldLimits.Max);
    for (GameSoftBody* object : mObjects) {
        if (!object->mBody->mIsStatic && !object->mBody->mKinematic) object->mIgnoreAABB = mWorldLimits;
    }
}

void Screen_Game::_textureCar()
{
    if (mCars[0] == nullptr) return;
    const MaterialInfo skin = GameSettings::PlayingReplay ? _loadReplayCarMaterial() : GameSettings::SelectedMaterial;
    std::shared_ptr<Orvane::Texture> texture;
    if (skin.mBuiltIn) {
        const std::string rel = "Content/Textures/Cars/" + skin.mFilename;
        if (fileExists(GameSettings::ContentBasePath + "/" + rel.substr(8))) {
            texture = loadTexture(rel);
        } else {
            texture = loadTexture(withoutExtension(rel) + ".jpg");
        }
    } else if (fileExists(skin.mFilename)) {
        texture = loadTexture(skin.mFilename);
    } else {
        texture = loadTexture(GameSettings::UserStoreBasePath + "/Materials/" + skin.mFilename);
    }
    // A skin that cannot be found leaves the car painted with the default paint.
    if (texture == nullptr) texture = loadTexture("Content/Textures/Cars/car_classic.jpg");
    mCars[0]->mTexture = texture;
}

MaterialInfo Screen_Game::_loadReplayCarMaterial() const
{
    std::ifstream file(GameSettings::UserStoreBasePath + "/Replays/" + GameSettings::SelectedReplay + ".carinfo",
                       std::ios::binary);
    if (!file) return GameSettings::SelectedMaterial;
    try {
        Orvane::BinaryReader reader(file);
        reader.ReadString();
        const std::string skin = reader.ReadString();
        bool builtIn = false;
        reader.Read(builtIn);
        return MaterialInfo(skin, builtIn, false);
    } catch (const std::exception& e) {
        Orvane::Log::warning(std::string("Game screen: replay car record unreadable: ") + e.what());
        return GameSettings::SelectedMaterial;
    }
}

std::string Screen_Game::_loadReplayCarPath() const
{
    std::ifstream file(GameSettings::UserStoreBasePath + "/Replays/" + GameSettings::SelectedReplay + ".carinfo",
                       std::ios::binary);
    if (!file) return GameSettings::SelectedCar;
    try {
        Orvane::BinaryReader reader(file);
        return reader.ReadString();
    } catch (const std::exception& e) {
        Orvane::Log::warning(std::string("Game screen: replay car record unreadable: ") + e.what());
        return GameSettings::SelectedCar;
    }
}

} // namespace Plonko
