// The game screen's level loading: the preload job lists, the load states,
// the physics world and its material pairs, the scene, the car and its skin.
#include <cstdlib>

#include "Orvane/Graphics/GUI/WidgetHelper.h"
#include "Orvane/Graphics/TextureManager.h"
#include "Orvane/IO/BinaryReader.h"
#include "Orvane/IO/FileHelper.h"
#include "Orvane/IO/Log.h"
#include "Orvane/Replay/ReplayManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/QuivoConstant.h"
#include "Plonko/ReplayCarRecord.h"
#include "Plonko/Screens/Screen_Game.h"
#include "Plonko/World/Car.h"

#include <sstream>

namespace Plonko {

using Orvane::Vector2;

namespace {

// A saved replay's car record, read whole (a FIFO in its place is refused,
// not waited on); empty when it cannot be read.
std::string replayCarRecord(const std::string& replayId)
{
    // The read's own result is not looked at, because callers test the returned string for being
    // empty and fall back to the selected car or skin.
    std::string bytes;
    Orvane::FileHelper::readWholeFile(GameSettings::UserStoreBasePath + "/Replays/" + replayId + ".carinfo", bytes);
    return bytes;
}

// Cuts at the last dot, so "car.v2.png" becomes "car.v2"; a name without a dot comes back
// unchanged. _textureCar uses it to swap a skin's extension.
std::string withoutExtension(const std::string& name)
{
    const std::size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}


} // namespace

// Only fills the job lists that preloadStep later works through; no curve or texture is loaded
// here. Each job pairs the address of a member with a path, so those members must stay where they
// are until their step has run.
void Screen_Game::prepPreload()
{
    mCurvesToLoad.clear();
    mCurvesToLoad.emplace_back(&mViewZoomCurve, "/Curves/ViewZoomCurve.xml");
    mCurvesToLoad.emplace_back(&mViewZoomSmoothingCurve, "/Curves/ViewZoomSmoothing.xml");
    mCurvesToLoad.emplace_back(&mViewLeadCurve, "/Curves/ViewLeadCurve.xml");
    mCurvesToLoad.emplace_back(&mBestTimeTextCurve, "/Curves/BestTimeTextFallIn.xml");
    mCurvesToLoad.emplace_back(&mNotifyCurve, "/Curves/NotifyFallIn.xml");

    mTexturesToLoad.clear();
    // The remainder is 0, 1 or 2, so BGTextures needs at least three entries.
    mTexturesToLoad.emplace_back(&mBGTexture, QuivoConstant::BGTextures[std::rand() % 3]);
    // The vector gets its full size before addresses of its elements go into the job list. Growing
    // it afterwards could move the elements and leave the jobs writing to freed memory.
    mFillTextures.assign(3, nullptr);
    const char* fills[3] = {"fill2", "fill3", "fill4"};
    for (int i = 0; i < 3; ++i) {
        mTexturesToLoad.emplace_back(&mFillTextures[static_cast<std::size_t>(i)],
                                     std::string("Content/Textures/Fill/") + fills[i] + ".pvr4");
    }
    // Sized first for the same reason as the fill textures above.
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
    // _loadTexturesStep resumes from this index, so it has to go back to 0 together with a newly
    // filled list.
    mTextureLoadIndex = 0;

    mUITextureNames.clear();
    Orvane::WidgetHelper::getTextureNames(GameSettings::ContentBasePath + "/Data/SN_Game.xml", mUITextureNames);
    _prepGhosts();
}

// Each state runs one loader and hands back its progress, with 1.0 for done. The order matters: a
// curve error from state 0 is already in mLoadError when state 3 loads the level, and _loadScene
// then keeps that first message.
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
    // All curves are read in a single call, each written straight into the member its job points
    // to.
    for (auto& job : mCurvesToLoad) {
        *job.first = Orvane::Curve::loadFromXml(GameSettings::ContentBasePath + job.second);
        // An empty view curve would give the camera a size of 0: the level is refused instead.
        const bool viewCurve =
            job.first == &mViewZoomCurve || job.first == &mViewZoomSmoothingCurve || job.first == &mViewLeadCurve;
        // Only the three view curves refuse the level; the best-time and notification curves may
        // be empty. The test on mLoadError keeps the first failure when several curves are
        // missing.
        if (viewCurve && job.first->getKeys().empty() && mLoadError.empty()) {
            mLoadError = "view curve " + job.second + " is missing or empty";
            Orvane::Log::error("Game screen: " + mLoadError + "; the level cannot be played");
        }
    }
    return 1.0f;
}

// Loads at most four textures per call and remembers its place in mTextureLoadIndex, so the
// progress can be shown between calls. With 17 jobs the calls return 4/17, 8/17, 12/17, 16/17 and
// then 1.0.
float Screen_Game::_loadTexturesStep()
{
    const int count = static_cast<int>(mTexturesToLoad.size());
    // A call made after the list was finished and cleared also ends here, and reports done again.
    if (count == 0) return 1.0f;
    float progress = 0.0f;
    for (int i = 0; i < 4; ++i) {
        if (mTextureLoadIndex < count) {
            auto& job = mTexturesToLoad[static_cast<std::size_t>(mTextureLoadIndex)];
            *job.first = loadTexture(job.second);
            ++mTextureLoadIndex;
        }
        // Tested after each texture, not only at the end of a batch, so the last batch may be
        // shorter than four. Clearing the list also drops its pointers into this screen.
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
    // The returned textures are not kept here; the call to loadTexture is all this step needs.
    for (const std::string& name : mUITextureNames) loadTexture(name);
    return 1.0f;
}

float Screen_Game::_loadPhysicsStep()
{
    // A repeated call must not load the level, or count it as played, a second time.
    if (mLevel->isLoaded()) return 1.0f;
    // Reset before the level is built, because levelSource hands this same manager to the level.
    if (GameSettings::ReplayManager != nullptr) GameSettings::ReplayManager->reset();
    _loadScene(GameSettings::SelectedLevel);
    // Has to follow _loadScene, which is what sets mCars[0].
    _textureCar();
    return 1.0f;
}

void Screen_Game::_loadScene(const std::string& levelFile)
{
    // A level rebuilt after a restart goes on with the play that was saved.
    // (A game screen loads its level once: a new level or a reload is a new screen.)
    if (!GameSettings::IgnoreScoring && !mRebuilt) {
        GameSettings::incLevelFieldInt(GameSettings::SelectedLevel, QuivoConstant::TimesPlayed);
    }

    // Registered before load, so the listener is in place for whatever the level does from then
    // on. It captures this screen by pointer and must not be called once the screen is gone.
    mLevel->setPickupListener([this](int tag) { _pickupTaken(tag); });
    mLevel->load(levelSource(levelFile, GameSettings::PlayingReplay ? &GameSettings::SelectedReplay : nullptr));

    mCarStartPositions[0] = mLevel->carStart();
    mCars[0] = mLevel->car();
    // No car means the level did not load. An earlier message, such as one about a view curve, is
    // kept in preference to the level's own.
    if (mCars[0] == nullptr) {
        if (mLoadError.empty()) mLoadError = mLevel->loadError();
    } else {
        mCars[0]->mOwner = this;
        mCars[0]->mDrawer = this;
    }
    // Comes last because the tutorial is built around mCars[0] and is left out when there is none.
    _createTutorial(levelFile);
}

// Gathers the paths a level is loaded from. A watched replay names its own car under the content
// folder; otherwise the selected car is looked for there first and then in the user folder.
// Passing null for watchedReplay means that no replay is being watched.
Level::Source Screen_Game::levelSource(const std::string& levelFile, const std::string* watchedReplay)
{
    Level::Source source;
    source.mContentBase = GameSettings::ContentBasePath;
    source.mUserBase = GameSettings::UserStoreBasePath;
    source.mLevelFile = levelFile;
    source.mCarFile = GameSettings::ContentBasePath + "/Cars/" + GameSettings::SelectedCar;
    if (watchedReplay != nullptr) {
        source.mCarFile = GameSettings::ContentBasePath + "/Cars/" + _loadReplayCarPath(*watchedReplay);
    } else if (!Orvane::FileHelper::fileExists(source.mCarFile)) {
        source.mCarFile = GameSettings::UserStoreBasePath + "/Cars/" + GameSettings::SelectedCar;
    }
    source.mFallbackCarFile = GameSettings::ContentBasePath + "/Cars/8.car";
    source.mReplays = GameSettings::ReplayManager;
    return source;
}

// Picks the car's skin from the replay record or the current selection, then turns it into a
// texture. The picture path stays empty unless the record supplies one, and an empty path for a
// painted skin leads to the Materials folder.
void Screen_Game::_textureCar()
{
    if (mCars[0] == nullptr) return;
    // A painted skin's picture: where the replay's record says in the user
    // folder, else the chosen skin's in its Materials.
    std::string picture;
    const MaterialInfo skin = GameSettings::PlayingReplay ? _loadReplayCarMaterial(picture)
                                                          : GameSettings::SelectedMaterial;
    if (!skin.mBuiltIn && picture.empty()) picture = GameSettings::UserStoreBasePath + "/Materials/" + skin.mFilename;
    std::shared_ptr<Orvane::Texture> texture;
    if (skin.mBuiltIn) {
        const std::string rel = "Content/Textures/Cars/" + skin.mFilename;
        // "Content/" is eight characters long, so the substr turns "Content/Textures/Cars/x.png"
        // into "Textures/Cars/x.png", which is then looked up below ContentBasePath. loadTexture
        // itself is given the name with the prefix.
        if (Orvane::FileHelper::fileExists(GameSettings::ContentBasePath + "/" + rel.substr(8))) {
            texture = loadTexture(rel);
        } else {
            // A built-in skin whose file is absent is tried as a jpg: "red.png" becomes "red.jpg".
            texture = loadTexture(withoutExtension(rel) + ".jpg");
        }
    } else {
        texture = loadTexture(picture);
    }
    // A skin that cannot be found leaves the car painted with the default paint.
    if (texture == nullptr) texture = loadTexture("Content/Textures/Cars/car_classic.jpg");
    mCars[0]->mTexture = texture;
}

// Returns the skin stored with the selected replay, and sets picture only for a painted skin. When
// the record is missing or unreadable, the player's selected material stands in for it.
MaterialInfo Screen_Game::_loadReplayCarMaterial(std::string& picture) const
{
    picture.clear();
    const std::string record = replayCarRecord(GameSettings::SelectedReplay);
    if (record.empty()) return GameSettings::SelectedMaterial;
    std::istringstream file(record);
    try {
        Orvane::BinaryReader reader(file);
        // The record starts with the car file, which _loadReplayCarPath uses. It must be read past
        // here to reach the skin name and the built-in flag behind it.
        reader.ReadString();
        const std::string skin = reader.ReadString();
        bool builtIn = false;
        reader.Read(builtIn);
        if (!builtIn) {
            picture = ReplayCarRecord::pictureIn(GameSettings::UserStoreBasePath, skin);
            // One that names no place of the folder's is not looked for outside it.
            if (picture.empty()) {
                Orvane::Log::warningf("Game screen: the replay's skin {%s} is no place in the user folder; the "
                                      "default paint is used",
                                      skin.c_str());
                // Marked as built in, so that _textureCar looks in the game's own textures and
                // does not build a user folder path for it.
                return MaterialInfo("car_classic.jpg", true, false);
            }
        }
        return MaterialInfo(skin, builtIn, false);
    } catch (const std::exception& e) {
        Orvane::Log::warning(std::string("Game screen: replay car record unreadable: ") + e.what());
        return GameSettings::SelectedMaterial;
    }
}

// Reads just the first string of the record, the car's file name, which levelSource joins to the
// content folder's Cars path. A missing or unreadable record gives the selected car.
std::string Screen_Game::_loadReplayCarPath(const std::string& replayId)
{
    const std::string record = replayCarRecord(replayId);
    if (record.empty()) return GameSettings::SelectedCar;
    std::istringstream file(record);
    try {
        Orvane::BinaryReader reader(file);
        return reader.ReadString();
    } catch (const std::exception& e) {
        Orvane::Log::warning(std::string("Game screen: replay car record unreadable: ") + e.what());
        return GameSettings::SelectedCar;
    }
}

} // namespace Plonko
