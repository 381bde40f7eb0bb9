// The game screen's ghost cars: which recorded runs are raced, the fetch of
// a friend's run from the leaderboard service, loading them one a frame,
// moving and drawing them, and writing the player's best-time ghost.
#include <GLES/gl.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "Orvane/Graphics/BitmapFont.h"
#include "Orvane/Graphics/GraphicsGL.h"
#include "Orvane/Graphics/ScreenCoord.h"
#include "Orvane/Graphics/TextureManager.h"
#include "Orvane/IO/BinaryOutputFile.h"
#include "Orvane/IO/BinaryWriter.h"
#include "Orvane/IO/FileHelper.h"
#include "Orvane/IO/Log.h"
#include "Orvane/Messaging/BroadcastManager.h"
#include "Orvane/Replay/ReplayManager.h"
#include "Orvane/Text/StringHelper.h"
#include "Orvane/Text/TextManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/GhostFileSet.h"
#include "Plonko/GhostCarDescription.h"
#include "Plonko/Message_NotifyLeaderboardFailed.h"
#include "Plonko/Message_NotifyLeaderboardForLevel.h"
#include "Plonko/Message_NotifyNetworkConnection.h"
#include "Plonko/Message_RequestLeaderboardForLevel.h"
#include "Plonko/Message_SendURL.h"
#include "Plonko/QuivoConstant.h"
#include "Plonko/Screens/Screen_Game.h"
#include "Plonko/World/Car.h"
#include "Plonko/World/CarChassis.h"
#include "Plonko/World/GhostCar.h"

namespace Plonko {

using Orvane::Vector2;
namespace fs = std::filesystem;

namespace {

enum FriendGhostState : int {
    FG_NONE = 0,
    FG_ASK_LEADERBOARD = 1,
    FG_WAIT_LEADERBOARD = 2,
    FG_URL_KNOWN = 3,
    FG_WAIT_DOWNLOAD = 4,
    FG_DONE = 5,
};

constexpr unsigned int kFriendsList = 1;
constexpr unsigned int kNotListed = 999;

void broadcastGhostNews(const Orvane::Message& message)
{
    if (auto* bus = Orvane::BroadcastManager::getInstancePtr()) bus->messageTx(message);
}

std::string withExtension(const std::string& path, const char* extension)
{
    return fs::path(path).replace_extension(extension).string();
}

bool isInside(const fs::path& file, const fs::path& folder)
{
    const fs::path f = file.lexically_normal();
    const fs::path d = folder.lexically_normal();
    return f.parent_path() == d;
}

// Only the game's own copy of a ghost may go when it fails to load: the
// downloaded friend's ghost. Saved replays watched together and the ghosts
// that come with the content are the player's or the game's, and a bad read
// must not destroy them.
bool isDownloadedGhost(const GhostCarDescription& desc)
{
    return !desc.mLocal &&
           fs::path(desc.mFile).lexically_normal() ==
               fs::path(GameSettings::UserStoreBasePath + "/" + QuivoConstant::GhostDownloadFile).lexically_normal();
}

// The player's best-time ghost: the player's own run, kept aside rather than
// deleted when it cannot be shown.
bool isBestTimeGhost(const GhostCarDescription& desc)
{
    return desc.mLocal && isInside(fs::path(desc.mFile), fs::path(GameSettings::UserStoreBasePath + "/GhostReplays"));
}

// A recorded run ends at its last keyframe: the level time of a frame or two
// before the finish (the finish frame takes none, and a keyframe may wait out
// its 0.03 s), a frame being at most 45 ms of level time, and a delta key's
// time is cut to whole 1/4096 s. So the replay of a best run is a little
// shorter than the best time and never longer; these bounds hold that with room.
constexpr float kRunShortOfBestTime = 0.25f; // seconds
constexpr float kRunPastBestTime = 0.01f;    // seconds, rounding

// A best-time ghost whose manifest refuses its files (a damaged manifest, a
// folder or FIFO at its name, one naming other files) is shown, and its
// manifest made anew, only when its files vouch for themselves: GhostCar read
// from the replay a run of the car its information names, and that run ends
// where the level's best time says the best run ended. The manifest can only
// say the files belong together, and these say it as well; a set that passes
// is the player's best run, so keeping it aside would take the ghost away for
// a fault of the bookkeeping alone. Anything else throws, and the set is kept
// aside unseen. (Two cars of one build cannot be told apart, nor can a painted
// skin's picture be checked: at worst the ghost, its run right, wears the
// other's name or paint.)
void vouchForBestTimeGhost(const GhostCar& ghost, const std::string& base)
{
    const std::string& level = GameSettings::SelectedLevel;
    const std::string levelBase =
        GameSettings::UserStoreBasePath + "/GhostReplays/" + Orvane::StringHelper::changeExtension(level, "");
    if (fs::path(base).lexically_normal() != fs::path(levelBase).lexically_normal()) {
        throw std::runtime_error("the ghost's files do not belong together, and it is not the ghost of " + level);
    }
    const float best = GameSettings::getLevelFieldFloat(level, QuivoConstant::BestTime) / 1000.0f;
    const float end = std::min(best, Screen_Game::kMaxReplaySeconds);
    const float length = ghost.mReplayManager->getLength();
    char times[96];
    std::snprintf(times, sizeof(times), "its run of %.3f s, the best time %.3f s", static_cast<double>(length),
                  static_cast<double>(best));
    if (!(best > 0.0f) || length > end + kRunPastBestTime || length < end - kRunShortOfBestTime) {
        throw std::runtime_error("the ghost's files do not belong together, and they are not the best run of " +
                                 level + " (" + times + ")");
    }
    Orvane::Log::warningf("the best-time ghost %s agrees with its car and the best run of %s (%s): shown",
                          base.c_str(), level.c_str(), times);
    GhostFileSet::rebuildManifest(base);
}

void removeQuietly(const std::string& path)
{
    std::error_code error;
    fs::remove(path, error);
}

} // namespace

void Screen_Game::_prepGhosts()
{
    mGhostLoadIndex = 0;
    mFriendGhostState = FG_NONE;
    mFriendGhostWaitSteps = 0;
    GameSettings::IsRacingFriendGhost = false;
    if (GameSettings::PlayingReplay || !GameSettings::DownloadFriendGhosts) return;
    for (const GhostCarDescription& desc : GameSettings::GhostCarsToLoad) {
        if (!desc.mLocal) return; // a downloaded ghost was chosen already
    }
    const std::string& level = GameSettings::SelectedLevel;
    if (GameSettings::friendGhostListHasURLForLevel(level)) {
        mFriendGhostState = GameSettings::friendGhostForLevelIsMe(level) ? FG_NONE : FG_URL_KNOWN;
    } else {
        mFriendGhostState = FG_ASK_LEADERBOARD;
    }
}

float Screen_Game::_loadGhostCarsStep()
{
    const std::string& level = GameSettings::SelectedLevel;
    switch (mFriendGhostState) {
    case FG_ASK_LEADERBOARD:
        mFriendGhostState = FG_WAIT_LEADERBOARD;
        mFriendGhostWaitSteps = 0;
        broadcastGhostNews(Message_RequestLeaderboardForLevel(level));
        return 0.2f;
    case FG_WAIT_LEADERBOARD:
    case FG_WAIT_DOWNLOAD:
        // An answer that never comes must not hold the level: after the limit
        // the ghosts already chosen are raced, and a late answer is ignored.
        if (++mFriendGhostWaitSteps > kFriendGhostWaitLimit) {
            Orvane::Log::warning("Game screen: no answer about the friend's ghost; racing without it");
            mFriendGhostState = FG_DONE;
            return 0.7f;
        }
        return mFriendGhostState == FG_WAIT_LEADERBOARD ? 0.25f : 0.7f;
    case FG_URL_KNOWN:
        if (GameSettings::friendGhostListHasURLForLevel(level) && !GameSettings::friendGhostForLevelIsMe(level)) {
            mFriendGhostState = FG_WAIT_DOWNLOAD;
            mFriendGhostWaitSteps = 0;
            broadcastGhostNews(
                Message_SendURL(GameSettings::friendGhostURLForLevel(level), QuivoConstant::MID_DOWNLOAD_GHOST));
        } else {
            mFriendGhostState = FG_DONE;
        }
        return 0.6f;
    default: break;
    }
    const int count = static_cast<int>(GameSettings::GhostCarsToLoad.size());
    if (mGhostLoadIndex >= count) return 1.0f;
    _loadGhostCar(mGhostLoadIndex);
    ++mGhostLoadIndex;
    return mGhostLoadIndex == count ? 1.0f : static_cast<float>(mGhostLoadIndex) / static_cast<float>(count);
}

bool Screen_Game::_ghostMessageRx(const Orvane::Message& message)
{
    const bool waitingBoard = mFriendGhostState == FG_WAIT_LEADERBOARD;
    const bool waitingGhost = mFriendGhostState == FG_WAIT_DOWNLOAD;
    const std::string& level = GameSettings::SelectedLevel;
    switch (message.mID) {
    case QuivoConstant::MID_NETWORK_STATUS:
    {
        const auto* status = dynamic_cast<const Message_NotifyNetworkConnection*>(&message);
        if ((waitingBoard || waitingGhost) && status != nullptr && !status->mNetworkReachable) {
            mFriendGhostState = FG_DONE;
            Orvane::Log::info("connection error while downloading ghosts!");
        }
        return false;
    }
    case QuivoConstant::MID_LEADERBOARD_RESULT: {
        // A board that arrives after the wait ended (or for an earlier load) is not ours.
        const auto* board = dynamic_cast<const Message_NotifyLeaderboardForLevel*>(&message);
        if (!waitingBoard || board == nullptr) return false;
        mFriendGhostState = FG_DONE;
        const auto& result = board->mResult;
        static const std::multimap<unsigned int, LeaderboardEntry> kNoFriends;
        const std::multimap<unsigned int, LeaderboardEntry>* friends = &kNoFriends;
        if (result != nullptr) {
            auto list = result->find(static_cast<int>(kFriendsList));
            if (list != result->end()) friends = &list->second;
        }
        Orvane::Log::infof("got leaderboard, friend size [%d]\n", static_cast<int>(friends->size()));
        if (friends->empty()) {
            Orvane::Log::info(" --> no friends, aborting!");
            GameSettings::setFriendGhostURLForLevel(level, true, "ME", "ME");
            return true;
        }
        unsigned int myRank = kNotListed;
        for (const auto& [rank, entry] : *friends) {
            if (entry.mPlayerName == GameSettings::UserName) {
                myRank = rank;
                break;
            }
        }
        Orvane::Log::infof(" --> got my rank, it is [%d]\n", static_cast<int>(myRank));
        if (myRank == 1) {
            Orvane::Log::info(" --> and I am the leader, so aborting!");
            GameSettings::setFriendGhostURLForLevel(level, true, "ME", "ME");
            return true;
        }
        bool found = false;
        std::string url;
        std::string name;
        for (const auto& [rank, entry] : *friends) {
            if (rank >= myRank) break;
            url = entry.mGhostURL;
            name = entry.mPlayerName;
            found = true;
        }
        Orvane::Log::infof(" --> after search for next best friend, foundURL[%d] , URL is [%s]\n", found ? 1 : 0,
                           url.c_str());
        if (found) {
            GameSettings::setFriendGhostURLForLevel(level, false, url, name);
            mFriendGhostState = FG_URL_KNOWN;
        }
        return true;
    }
    case QuivoConstant::MID_LEADERBOARD_FAILED: {
        const auto* failed = dynamic_cast<const Message_NotifyLeaderboardFailed*>(&message);
        if (!waitingBoard || failed == nullptr || failed->mLevel != level) return false;
        Orvane::Log::infof("Error from leaderboard for level(%s) ErrorString:%s\n", failed->mLevel.c_str(),
                           failed->mFailureText.c_str());
        mFriendGhostState = FG_DONE;
        return false;
    }
    case QuivoConstant::MID_GHOST_DOWNLOADED: {
        if (!waitingGhost) return false;
        Orvane::Log::info("Ghost download successful!");
        mFriendGhostState = FG_DONE;
        GhostCarDescription desc;
        desc.mLocal = false;
        desc.mFile = GameSettings::UserStoreBasePath + "/" + QuivoConstant::GhostDownloadFile;
        desc.mMetaDataFile = GameSettings::UserStoreBasePath + "/" + QuivoConstant::GhostDownloadMetaDataFile;
        desc.mName = GameSettings::friendGhostNameForLevel(level);
        GameSettings::GhostCarsToLoad.clear();
        GameSettings::GhostCarsToLoad.push_back(desc);
        GameSettings::IsRacingFriendGhost = true;
        return false;
    }
    case QuivoConstant::MID_GHOST_DOWNLOAD_FAILED:
        if (!waitingGhost) return false;
        Orvane::Log::info("Error downloading ghost car data...");
        mFriendGhostState = FG_DONE;
        return false;
    default: return false;
    }
}

void Screen_Game::_loadGhostCar(int index)
{
    if (index < 0 || index >= static_cast<int>(GameSettings::GhostCarsToLoad.size())) return;
    GhostCarDescription& desc = GameSettings::GhostCarsToLoad[static_cast<std::size_t>(index)];
    const bool bestTimeGhost = isBestTimeGhost(desc);
    const std::string base = withExtension(desc.mFile, "");
    auto ghost = std::make_unique<GhostCar>();
    try {
        // The best-time ghost is read even when its manifest refuses it, to be checked another way.
        ghost->load(desc, mCarStartPositions[0],
                    bestTimeGhost ? GhostCar::RefusedSet::Read : GhostCar::RefusedSet::Throw);
        if (ghost->mSetRefused) vouchForBestTimeGhost(*ghost, base);
    } catch (const std::exception& e) {
        Orvane::Log::error(std::string("ABORTING THIS GHOST CAR! ") + e.what());
        ghost.reset();
        // A broken ghost is not tried again: the player's own run is kept
        // aside, never deleted; a download is only a copy.
        if (bestTimeGhost) {
            GhostFileSet::keepAside(base, "a best-time ghost that cannot be shown");
        } else if (isDownloadedGhost(desc)) {
            removeQuietly(desc.mFile);
            removeQuietly(withExtension(desc.mFile, ".carinfo"));
            removeQuietly(withExtension(desc.mFile, ".png"));
        }
        return;
    }
    if (ghost->mCar != nullptr) ghost->mCar->mDrawer = this;
    mGhostCars.push_back(ghost.release());
}

void Screen_Game::_destroyGhostCars()
{
    while (!mGhostCars.empty()) {
        delete mGhostCars.back();
        mGhostCars.pop_back();
    }
}

void Screen_Game::helperGhostPromptResult(int button)
{
    if (button == 1) {
        GhostCarDescription desc;
        desc.mLocal = true;
        GameSettings::getHelperGhostFilenameForLevel(GameSettings::SelectedLevel, desc.mFile);
        desc.mName = Orvane::TextManager::getString("GHOST_HELPER_DISPLAYNAME");
        GameSettings::GhostCarsToLoad.clear();
        GameSettings::GhostCarsToLoad.push_back(desc);
        mReloadGhostsOnRetry = true;
    }
    if (GameSettings::ReplayManager != nullptr) {
        GameSettings::ReplayManager->clearAllKeyframes();
        GameSettings::ReplayManager->mMode = Orvane::ReplayManager::MODE_RECORD;
    }
    _restoreFromRetry();
}

void Screen_Game::_updateGhostCars()
{
    const float time = static_cast<float>(mLevelTimeMs) / 1000.0f;
    for (GhostCar* ghost : mGhostCars) {
        if (ghost->mReplayManager != nullptr) ghost->mReplayManager->playbackSetTime(time);
    }
}

void Screen_Game::_drawGhostCars()
{
    const Vector2 screen = Orvane::ScreenCoord::sScreenSize;
    for (GhostCar* ghost : mGhostCars) {
        if (ghost->mCar == nullptr) continue;
        mBatch.clear();
        mBatch.setTiled(false); // the skin is one picture, not a tile
        ghost->mCar->batchDraw(mBatch.verts(), mBatch.vertCount(), mBatch.indices(), mBatch.indexCount(),
                               GameSettings::LineWidth, 0.5f, 96);
        _setWorldProjection();
        Orvane::GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        _flushBatch(ghost->mCar->mTexture);
        mBatch.setTiled(true);

        Orvane::GraphicsGL::setOrthoProjection(0.0f, screen.X, screen.Y, 0.0f);
        if (mFontNormal == nullptr || ghost->mName.empty()) continue;
        const CarChassis* chassis = ghost->mCar->mChassis;
        const Vector2 anchor = worldToScreen(Vector2(chassis->mDerivedPosition.X, chassis->mAABB.Max.Y + 0.5f));
        const Vector2 size = mFontNormal->measureString(ghost->mName, 1.0f) * 0.6667f;
        mSpriteBatch.drawString(2, mFontNormal, ghost->mName, Vector2(anchor.X - size.X * 0.5f, anchor.Y - size.Y * 0.9f),
                                0.0f, 0.6667f, Orvane::Color::Grey, Orvane::BitmapFont::JUSTIFY_LEFT);
    }
    mSpriteBatch.flush();
    mSpriteBatch.start(Orvane::SpriteBatch::BM_LAYERED);
    _setWorldProjection();
}

void Screen_Game::_drawGhostBalloons()
{
    if (mGhostCars.empty()) return;
    mBatch.clear();
    for (GhostCar* ghost : mGhostCars) {
        if (ghost->mCar == nullptr) continue;
        ghost->mCar->batchBalloonAndStickyTires(mBatch.verts(), mBatch.vertCount(), mBatch.indices(),
                                                mBatch.indexCount(), GameSettings::LineWidth, 0.5f, 96);
    }
    if (mBatch.vertCount() == 0) return;
    Orvane::GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    _flushBatch(mFillTextures.empty() ? nullptr : mFillTextures[static_cast<std::size_t>(mFillFrame) % mFillTextures.size()]);
    Orvane::GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

} // namespace Plonko
