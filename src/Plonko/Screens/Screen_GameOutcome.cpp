// How a level ends: the finish through the exit or the secret exit, the two
// losses, what a finish writes to the progress database and reports as
// achievements, the in-game notification line, and the finish sequence that
// runs every frame after a finish until the result overlays are pushed.
#include <algorithm>
#include <cmath>

#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/IO/ArchiveException.h"
#include "Orvane/IO/Log.h"
#include "Orvane/Messaging/BroadcastManager.h"
#include "Orvane/Replay/ReplayManager.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Orvane/Text/StringHelper.h"
#include "Orvane/Text/TextFormat.h"
#include "Orvane/Text/TextManager.h"
#include "Platform/MainThreadQueue.h"
#include "Plonko/Achievements/AchievementManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/GhostFileSet.h"
#include "Plonko/Message_PostLevelTime.h"
#include "Plonko/ProgressTransaction.h"
#include "Plonko/QuivoConstant.h"
#include "Plonko/Screens/BestTimeGhostWriter.h"
#include "Plonko/Screens/DrawOnTop.h"
#include "Plonko/Screens/Screen_DialogueBox.h"
#include "Plonko/Screens/Screen_Game.h"
#include "Plonko/Screens/Screen_PauseGameOver.h"
#include "Plonko/Screens/Screen_StarRewards.h"
#include "Plonko/Screens/TutorialHelper.h"
#include "Plonko/World/Car.h"
#include "Plonko/World/CarChassis.h"
#include "Plonko/World/GameSoftBody.h"
#include "Plonko/World/GhostCar.h"

namespace Plonko {

using Orvane::Vector2;

namespace {

constexpr int kProgressGoal = 15;   // big and upside-down finishes
constexpr int kNoBrakesGoal = 3;    // levels finished without braking
constexpr float kHighSpeed = 40.0f;
// The largest width or height of the chassis box, in world units, before the car counts as broken.
constexpr float kOversize = 17.0f;
// The count has to exceed this, so a car is broken on its sixth stuck frame in a row.
constexpr int kStuckFrames = 5;
// The same number must be used to show and to kill the notification, or the saving line would stay
// up.
constexpr int kSavingGhostNotification = 2;

// Always passes 100.0, so an achievement is reported whole and never in part. Without an
// achievement manager the call does nothing.
void report(const char* id)
{
    if (auto* achievements = Orvane::AchievementManager::getInstancePtr()) achievements->reportAchievement(id, 100.0f);
}


// The best-time ghost of the player's car in the level selected; false, with
// the failure logged and told, when its replay cannot be had.
bool bestTimeGhostInput(Car* car, BestTimeGhostWriter::Input& input)
{
    // The level name without its extension is the common base of the ghost's files. _updateOutcome
    // builds the same path to drop staged files, so the two must be changed together.
    input.mBase = GameSettings::UserStoreBasePath + "/GhostReplays/" +
                  Orvane::StringHelper::changeExtension(GameSettings::SelectedLevel, "");
    try {
        if (car != nullptr) input.mReplayBytes = BestTimeGhostWriter::serializeReplay(car->getReplayObjects());
    } catch (const std::exception& e) {
        // The finish goes on without a new ghost; the last one stays.
        Orvane::Log::error(std::string("Best-time ghost not saved: ") + e.what());
        GameSettings::saveFailed(GameSettings::SavedFile::Ghost, Orvane::ArchiveException::systemErrorOf(e));
        return false;
    }
    input.mCarFile = GameSettings::SelectedCar;
    input.mSkin = GameSettings::SelectedMaterial;
    input.mUserFolder = GameSettings::UserStoreBasePath;
    return true;
}

// The text behind the key is a pattern that receives the count first and the goal second, such as
// 4 and 15.
std::string progressLine(const char* key, int count, int goal)
{
    return Orvane::TextFormat::format(Orvane::TextManager::getString(key),
                                      {Orvane::TextFormat::Arg(count), Orvane::TextFormat::Arg(goal)});
}

} // namespace

// A refused line is dropped, not queued. A quick line may replace one that has been up for more
// than 2.0, any other only after 4.5: at 3.0 a quick line gets through and a normal one does not.
void Screen_Game::goNotification(const std::string& text, bool quick)
{
    // A line still being read is not replaced.
    if (mNotificationActive && mNotificationTime <= (quick ? 2.0f : 4.5f)) return;
    mNotificationText = text;
    mNotificationActive = true;
    mNotificationTime = 0.0f;
}

// Looks for a finish first, then a fall, then a broken car, so a finish wins when several happen
// in one frame. It returns true for a finish or a fall; a broken car pushes its overlay but
// returns false.
bool Screen_Game::_updateOutcome(float dt)
{
    // Touching both exits in one frame finishes through the exit.
    const bool viaExit = mLevel->mTouchedExit && !mLevelOver;
    if (viaExit || (mLevel->mTouchedSecretExit && !mLevelOver)) {
        // Everything one finish writes lands together or not at all.
        ProgressTransaction finish(GameSettings::Database);
        // Worked out before the exit methods run, because they set mFinishCounted. Taken
        // afterwards it would be false and the commit below would be skipped.
        const bool scoring = !GameSettings::IgnoreScoring && !mFinishCounted;
        if (viaExit) {
            if (scoring) _finishChecks();
            _reachedExit();
        } else {
            _reachedSecretExit();
        }
        // Any of its writes or reads refused fails it whole; the player hears
        // of it from the transaction. Without a database there is nothing to
        // store it in, as the start said.
        if (scoring && GameSettings::Database != nullptr) {
            // The new best time's ghost waits on the disk for the finish to be
            // stored, so that a kill from here on never leaves a best time
            // without its ghost (the next start makes it count).
            if (mNewBestTime) _stageBestTimeGhost();
            if (!finish.commit()) {
                Orvane::Log::error("Game screen: the finish could not be stored");
                // Files were staged only for a new best time. They are dropped so that the ghost
                // of a time that was not stored is not made to count later.
                if (mNewBestTime) {
                    GhostFileSet::dropStaged(GameSettings::UserStoreBasePath + "/GhostReplays/" +
                                             Orvane::StringHelper::changeExtension(GameSettings::SelectedLevel, ""));
                }
                mNewBestTime = false; // nothing was stored, so there is no new best to keep a ghost of
            }
        }
        // Returned even when the commit failed: the level is over for the player and the finish
        // sequence still runs.
        return true;
    }
    _highSpeedTest(dt);

    Car* player = mCars[0];
    // Y grows upwards, so a chassis below the fall line has dropped out of the level.
    if (player != nullptr && player->mChassis->mDerivedPosition.Y < mLevel->fallLine() && !mLevelOver) {
        _levelLost(Screen_PauseGameOver::SD_OUT_OF_BOUNDS);
        return true;
    }
    // Several cars may break in one frame; one overlay says so.
    bool broken = false;
    for (int i = 0; i < kCarSlots; ++i) {
        Car* car = mCars[i];
        if (car == nullptr) continue;
        // More than 10 penetrations count as stuck for this frame. One frame at 10 or fewer sets
        // the count back to 0, so brief hard contacts do not break the car.
        if (car->getPenetrationCount() > 10) {
            if (++mStuckFrames[i] > kStuckFrames && !mLevelOver) broken = true;
        } else {
            mStuckFrames[i] = 0;
        }
        const Orvane::AABB& box = car->mChassis->mAABB;
        if ((std::fabs(box.Max.X - box.Min.X) > kOversize || std::fabs(box.Max.Y - box.Min.Y) > kOversize) &&
            !mLevelOver) {
            broken = true;
        }
        // The sign is dropped, so spinning either way is treated alike. Damping is set anew in
        // each frame that gets here, and goes back to normal once the spin is 12 or less.
        const float w = std::fabs(car->mChassis->mDerivedOmega);
        if (w > 12.0f) {
            car->setVelDamping(spinDamping(w));
        } else {
            car->resetVelDamping();
        }
    }
    if (broken) _levelLost(Screen_PauseGameOver::SD_CAR_BROKEN);
    return false;
}

// Judges how the car crossed the line, so it runs before _reachedExit and while the finish
// transaction is open. One finish can satisfy several of these checks at once.
void Screen_Game::_finishChecks()
{
    Car* car = mCars[0];
    if (car == nullptr) return;
    // Below the goal the progress line shows (count of goal); from the goal on the achievement is reported.
    auto progress = [this](int count, int goal, const char* key, const char* achievement) {
        if (count < goal) {
            goNotification(progressLine(key, count, goal), true);
        } else {
            report(achievement);
        }
    };
    if (car->isMostlyTransformed(Car::TransformState_Shape2)) {
        ++GameSettings::LevelsFinishedBig;
        // Turned back only after the test above, which needs the shape the car finished in.
        car->forceTransform(Car::TransformState_Shape1);
        progress(GameSettings::LevelsFinishedBig, kProgressGoal, "BIG_FINISH_PROGRESS_NOTIFICATION",
                 "ACH_BIG_FINISH_NAME");
    }
    if (mNoBrakesStarted && !mDriveReleased) {
        GameSettings::incLevelFieldInt(GameSettings::SelectedLevel, QuivoConstant::NoBrakesFinishes);
        // Counts levels, not finishes: three finishes without braking on one level still give one
        // row. The field is raised first, so that this finish is included.
        const int n = GameSettings::getRowCountForQuery(
            "SELECT * FROM LevelInfo WHERE " + QuivoConstant::LevelInfoFieldNames[QuivoConstant::NoBrakesFinishes] +
            ">0");
        progress(n, kNoBrakesGoal, "NOBRAKES_PROGRESS", "ACH_NO_BRAKES_NAME");
    }
    const float a = car->mChassis->mDerivedAngle;
    const Vector2 up(-std::sin(a), std::cos(a));
    // Measures the angle between the car's up vector and straight down; 0.785398 is 45 degrees. At
    // an angle of 2.5 the cosine is about -0.80 and acos gives about 0.64, which passes; an
    // upright car gives about 3.14. The clamp keeps a rounding error from pushing the value
    // outside the range of acos, which would give NaN.
    if (std::acos(std::clamp(-up.Y, -1.0f, 1.0f)) <= 0.785398f) {
        ++GameSettings::LevelsFinishedUpsideDown;
        progress(GameSettings::LevelsFinishedUpsideDown, kProgressGoal, "UPSIDE_DOWN_FINISH_PROGRESS",
                 "ACH_UPSIDE_DOWN_NAME");
    }
    if (!mUsedTorque && !mLevel->hasSnowboard()) report("ACH_ROLLING_ALONG_NAME");
}

// The car must hold kHighSpeed for half a second without a break. Nothing is measured while the
// cooldown runs, which _resetOutcome sets to 5.0, so the start of a try does not count.
void Screen_Game::_highSpeedTest(float dt)
{
    mHighSpeedCooldown -= dt;
    if (mHighSpeedCooldown >= 0.0f || mCars[0] == nullptr) return;
    if (mCars[0]->mChassis->mDerivedVelocity.length() < kHighSpeed) {
        // Any slower frame refills the timer, so short bursts do not add up.
        mHighSpeedTimer = 0.5f;
        return;
    }
    mHighSpeedTimer -= dt;
    if (mHighSpeedTimer <= 0.0f) {
        report("ACH_HIGH_SPEED_NAME");
        mHighSpeedCooldown = 5.0f;
    }
}

// The scoring part runs once per try and only when scoring is on; the rest starts the finish
// sequence either way. The order within the scoring part matters, since later steps read what
// earlier ones wrote.
void Screen_Game::_reachedExit()
{
    if (!GameSettings::IgnoreScoring && !mFinishCounted) {
        mFinishCounted = true;
        const std::string& level = GameSettings::SelectedLevel;
        const int finishes = GameSettings::incLevelFieldInt(level, QuivoConstant::TimesFinished);
        // Taken before the new best time is written, since the star rewards screen needs the total
        // from before this finish.
        mStarCountBefore = GameSettings::getTotalStarCount();
        if (GameSettings::updateLevelFieldWithLowerNumber(level, QuivoConstant::BestTime,
                                                          static_cast<float>(mLevelTimeMs))) {
            // A first finish also sets a best time but beats nothing, so this is reported from the
            // second finish on.
            if (finishes > 1) report("ACH_BEAT_PERSONAL_BEST_NAME");
            mNewBestTime = true;
        }
        // Beating the friend whose ghost was raced: that ghost is forgotten
        // and a retry loads the level anew with the player's own.
        if (!mGhostCars.empty() && GameSettings::IsRacingFriendGhost &&
            mGhostCars[0]->mReplayManager != nullptr &&
            static_cast<float>(mLevelTimeMs) / 1000.0f < mGhostCars[0]->mReplayManager->getLength()) {
            // The level time is in milliseconds and is divided by 1000 to compare it with the
            // replay's length: 61500 counts as 61.5.
            report("ACH_BEAT_FRIEND_TIME_NAME");
            if (GameSettings::DownloadFriendGhosts) {
                mReloadOnRetry = true;
                GameSettings::removeGhostListEntryForLevel(level);
            }
        }
        // Queries the level table, so it must follow the writes of the finish count and the best
        // time.
        _checkLevelCompletionAchievements();
        if (Orvane::StringHelper::stringContains(level, "spiral.scene") && !mUsedSticky) report("ACH_NO_STICKY_NAME");
    }
    // Holds back the result overlays until the ghost is written, or until _updateFinishSequence
    // finds that there is no new best time.
    mBestTimeGhostSaved = false;
    _placeHappyStars();
    // From here on _updateOutcome accepts no further exit, fall or broken car for this try.
    mLevelOver = true;
    mEndSetup = Screen_PauseGameOver::SD_LEVEL_FINISHED;
    mLevelEndTimer = 5.0f;
    _commonLevelCompleteTasks();
    GameSettings::playCustomizableSound("SPROING", 1.0f);
}

// Raises the secret count instead of the finish count and leaves the best time alone. As in
// _reachedExit, the scoring part runs once per try and the rest always.
void Screen_Game::_reachedSecretExit()
{
    if (!GameSettings::IgnoreScoring && !mFinishCounted) {
        mFinishCounted = true;
        GameSettings::incLevelFieldInt(GameSettings::SelectedLevel, QuivoConstant::TimesSecretFound);
        // Follows the increment, so that the very first secret is seen with a count of 1.
        _checkLevelCompletionAchievements();
    }
    mBestTimeGhostSaved = true; // no ghost to write
    _placeHappyStars();
    mLevelOver = true;
    mEndSetup = Screen_PauseGameOver::SD_SECRET_EXIT;
    mLevelEndTimer = 5.0f;
    _commonLevelCompleteTasks();
    GameSettings::playCustomizableSound("SPROING", 1.0f);
}

// Pushes the overlay at once, unlike a finish, which counts down first. The setup value is an int
// cast back to SetupDefault, so callers must pass one of its values.
void Screen_Game::_levelLost(int setup)
{
    if (Orvane::Widget* pause = mWidgetMgr->getWidget(W_PAUSE)) pause->setEnabled(false);
    GameSettings::playCustomizableSound("LOSE", 1.0f);
    auto* overlay = new Screen_PauseGameOver();
    overlay->setupWithDefault(static_cast<Screen_PauseGameOver::SetupDefault>(setup));
    // The screen manager owns queued screens and deletes those it drops.
    Orvane::ScreenManager::clearPrepScreens();
    Orvane::ScreenManager::prepPushScreen(overlay);
    Orvane::ScreenManager::flushPrepScreens();
}

// Adds up finishes, stars and secrets pack by pack from the database, then reports what the totals
// reach. It runs after either exit, inside the finish transaction.
void Screen_Game::_checkLevelCompletionAchievements()
{
    struct Pack {
        const char* name;
        const char* threeStar;
        bool counts; // toward the complete and all-secrets packs
    };
    // Only three packs have counts set, which is the 3 tested further down. The classic pack still
    // adds to the finished and secret totals. A change to these flags needs a matching change to
    // both tests.
    static const Pack packs[] = {
        {"d_classic", "ACH_THREESTAR_CLASSIC_NAME", false},
        {"c_machines", "ACH_THREESTAR_MACHINE_NAME", true},
        {"b_adventure", "ACH_THREESTAR_ADVENTURE_NAME", true},
        {"a_introduction", "ACH_THREESTAR_INTRO_NAME", true},
    };
    int finishedTotal = 0, secretsTotal = 0, completePacks = 0, secretPacks = 0;
    for (const Pack& pack : packs) {
        int finished = 0, stars = 0, secrets = 0;
        const int rows = GameSettings::getRowCountAndCompletionDataForLevelInfoWhereQuery(
            QuivoConstant::LevelInfoFieldNames[QuivoConstant::PackName] + "=?", {pack.name}, finished, stars,
            secrets);
        // Without this an empty pack would pass the tests below, since 0 equals 0.
        if (rows == 0) continue;
        // All levels must be finished with three stars each: a pack of 12 needs 12 finishes and 36
        // stars.
        if (finished == rows && stars == 3 * rows) report(pack.threeStar);
        finishedTotal += finished;
        secretsTotal += secrets;
        if (pack.counts) {
            if (finished == rows) ++completePacks;
            if (secrets == rows) ++secretPacks;
        }
    }
    // Only the higher of the two is reported. More than 2 means three finished levels, from any of
    // the packs.
    if (completePacks == 3) {
        report("ACH_COMPLETE_ALL_NAME");
    } else if (finishedTotal > 2) {
        report("ACH_COMPLETE_3_LEVELS_NAME");
    }
    // Tested from the hardest down, so each finish reports at most one of the three secret
    // achievements.
    if (secretPacks == 3) {
        report("ACH_FIND_ALL_SECRETS_NAME");
    } else if (secretsTotal >= 15) {
        report("ACH_FIND_SECRETS_LEV1_NAME");
    } else if (secretsTotal >= 1) {
        report("ACH_FIND_A_SECRET_NAME");
        // One secret in total, found once and on this level, means the player has just met the
        // first one. A normal finish of that level can pass this test too, which is why the finish
        // sequence also checks for SD_SECRET_EXIT before explaining.
        if (secretsTotal == 1 &&
            GameSettings::getLevelFieldInt(GameSettings::SelectedLevel, QuivoConstant::TimesSecretFound) == 1) {
            mFirstSecretFound = 1;
        }
    }
    // The limit is in milliseconds, and exactly 15 seconds still counts.
    if (Orvane::StringHelper::stringContains(GameSettings::SelectedLevel, "DropBox") && mLevelTimeMs <= 15000) {
        report("ACH_DROPBOX_SHORTCUT_NAME");
    }
}

void Screen_Game::_placeHappyStars()
{
    const int exit = mLevel->mExitObjectIndex;
    // The index must name an object of the level; with a negative or too large one the stars stay
    // where they are.
    if (exit < 0 || exit >= static_cast<int>(mLevel->objects().size())) return;
    QuivoPhysics::Body* goal = mLevel->objects()[static_cast<std::size_t>(exit)]->mBody;
    for (HappyStar& star : mHappyStars) {
        star.setPosition(goal->mDerivedPosition);
        // The stars start at the goal body and keep a raw pointer to it, so they must not outlive
        // the level's objects.
        star.mAnchorBody = goal;
    }
}

void Screen_Game::_commonLevelCompleteTasks()
{
    ++GameSettings::SignificantEventsCount;
    // Keeps the player from pausing during the finish sequence; _resetOutcome enables the button
    // again for the next try. A layout without the button is accepted.
    if (Orvane::Widget* pause = mWidgetMgr->getWidget(W_PAUSE)) pause->setEnabled(false);
}

// True when there was nothing to write or when the writer has finished. _updateFinishSequence
// polls it each frame instead of blocking on the writer.
bool Screen_Game::_bestTimeGhostSaved() const
{
    return mBestTimeGhostSaved || (mGhostWriter != nullptr && mGhostWriter->isDone());
}

// Runs after the best time has been written but before the commit, on the calling thread. A
// failure here is logged and does not stop the finish from being stored.
void Screen_Game::_stageBestTimeGhost()
{
    BestTimeGhostWriter::Input input;
    if (!bestTimeGhostInput(mCars[0], input)) return;
    try {
        GhostFileSet::stage(input.mBase, BestTimeGhostWriter::members(input),
                            {GameSettings::SelectedLevel, mLevelTimeMs});
    } catch (const GhostFileSet::LeftAsItIs& e) {
        // Another user's files, which the start named.
        Orvane::Log::error(std::string("Best-time ghost not staged: ") + e.what());
    } catch (const std::exception& e) {
        // The writer tries again after the flag; the last ghost stays.
        Orvane::Log::error(std::string("Best-time ghost not staged: ") + e.what());
        GameSettings::saveFailed(GameSettings::SavedFile::Ghost, Orvane::ArchiveException::systemErrorOf(e));
    }
}

// Writes the ghost through a writer that reports back by posting to the main thread, while the
// finish sequence goes on. mBestTimeGhostSaved is cleared first, so _bestTimeGhostSaved depends on
// the new writer alone.
void Screen_Game::_startBestTimeGhostWriter()
{
    mBestTimeGhostSaved = false;
    // An earlier writer is waited for before it is replaced, so that two of them never write the
    // ghost files at the same time.
    if (mGhostWriter != nullptr) mGhostWriter->join();
    mGhostWriter.reset();
    BestTimeGhostWriter::Input input;
    if (!bestTimeGhostInput(mCars[0], input)) {
        // With no replay to write there will be no writer to finish, so the ghost is marked as
        // dealt with. Otherwise the finish sequence would wait for it without end.
        mBestTimeGhostSaved = true;
        return;
    }
    mGhostWriter = std::make_unique<BestTimeGhostWriter>();
    mGhostWriter->start(std::move(input), [](std::function<void()> work) {
        Platform::MainThreadQueue::getShared().post(std::move(work));
    });
}

// Counts down from the 5.0 set at the finish: the ghost is started at 1.5, the secret exit is
// explained at 1.0 and the overlays follow below 0.
void Screen_Game::_updateFinishSequence(float dt)
{
    const float old = mLevelEndTimer;
    mLevelEndTimer -= dt;
    // Comparing the old and new values makes this run in the one frame that crosses the mark,
    // whatever its length: from 1.51 a step of 0.02 gives 1.49 and triggers it.
    if (old > 1.5f && mLevelEndTimer <= 1.5f) {
        if (mNewBestTime) {
            _startBestTimeGhostWriter();
            GhostCarDescription own;
            own.mLocal = true;
            own.mFile = GameSettings::UserStoreBasePath + "/GhostReplays/" +
                        Orvane::StringHelper::changeExtension(GameSettings::SelectedLevel, ".carreplay");
            own.mName = GameSettings::UserName;
            // The player's new ghost replaces whatever list was raced before, and the flag below
            // asks for the ghosts to be loaded again on a retry.
            GameSettings::GhostCarsToLoad.clear();
            GameSettings::GhostCarsToLoad.push_back(own);
            mReloadGhostsOnRetry = true;
            if (auto* broadcast = Orvane::BroadcastManager::getInstancePtr()) {
                broadcast->messageTx(Message_PostLevelTime(mLevelTimeMs));
            }
        } else {
            // There is no ghost to wait for, so the overlays can follow as soon as the countdown
            // ends.
            mBestTimeGhostSaved = true;
        }
    } else if (old > 1.0f && mLevelEndTimer <= 1.0f) {
        if (mEndSetup == Screen_PauseGameOver::SD_SECRET_EXIT && mFirstSecretFound != 0) {
            // Cleared so that the explanation is shown once.
            mFirstSecretFound = 0;
            auto* dialogue = new Screen_DialogueBox();
            dialogue->mKind = Screen_DialogueBox::DK_ONE_BUTTON;
            dialogue->setText(Orvane::TextManager::getString("SECRET_EXIT_EXPLANATION1"),
                              Orvane::TextManager::getString("SECRET_EXIT_EXPLANATION2"));
            Orvane::ScreenManager::prepPushScreen(dialogue);
            Orvane::ScreenManager::flushPrepScreens();
        }
    }
    if (mLevelEndTimer >= 0.0f) return;

    DrawOnTop* onTop = DrawOnTop::getInstancePtr();
    // The timer stays below zero while the ghost is being written, so this branch is taken every
    // frame and shows the same notification again until the writer is done.
    if (!_bestTimeGhostSaved()) {
        if (onTop != nullptr) {
            onTop->goNotification(kSavingGhostNotification, 100.0f,
                                  Orvane::TextManager::getString("SAVING_GHOST_REPLAY"), 0.5f);
        }
        return;
    }
    // Recorded as settled, whether the writer finished or there was nothing to write.
    mBestTimeGhostSaved = true;
    if (mNewBestTime) GameSettings::queueNewGhost(GameSettings::SelectedLevel, false);
    if (onTop != nullptr) onTop->killNotification(kSavingGhostNotification);
    const bool finished = mEndSetup == Screen_PauseGameOver::SD_LEVEL_FINISHED;
    auto* overlay = new Screen_PauseGameOver();
    overlay->setupWithDefault(static_cast<Screen_PauseGameOver::SetupDefault>(mEndSetup));
    // A finish without a new best time is celebrated by the overlay itself. With a new best time
    // the star rewards screen is pushed after it instead, and a secret exit gets neither.
    if (!mNewBestTime && finished) overlay->mCelebrateOnEnter = true;
    Orvane::ScreenManager::prepPushScreen(overlay);
    if (mNewBestTime && finished) {
        auto* rewards = new Screen_StarRewards();
        rewards->mLevelTime = mLevelTimeMs;
        GameSettings::getStarTimesForLevel(GameSettings::SelectedLevel, rewards->mOneStarTime,
                                           rewards->mTwoStarTime, rewards->mThreeStarTime);
        // Lets the rewards screen tell the stars held before this finish from those it has just
        // earned.
        rewards->mStarsBefore = mStarCountBefore;
        Orvane::ScreenManager::prepPushScreen(rewards);
    }
    Orvane::ScreenManager::flushPrepScreens();
    // The queued ghost is sent only after the overlays have been pushed, so the results do not
    // wait for it.
    if (mNewBestTime) GameSettings::uploadQueuedGhost();
}

// Puts the outcome state back for another try. Clearing mFinishCounted is what lets the next
// finish be scored; left set, it would run its sequence without storing anything.
void Screen_Game::_resetOutcome()
{
    mLevelEndTimer = 0.0f;
    mNewBestTime = false;
    mBestTimeGhostSaved = false;
    mFirstSecretFound = 0;
    mFinishCounted = false;
    mHighSpeedTimer = 0.5f;
    mHighSpeedCooldown = 5.0f;
    if (Orvane::Widget* pause = mWidgetMgr->getWidget(W_PAUSE)) pause->setEnabled(true);
    if (mTutorial != nullptr) mTutorial->reset();
}

// The tutorial is made on a how-to-play level, or on any level while the database shows none
// finished yet. It needs the player's car, so _loadScene calls this after mCars[0] has been set.
void Screen_Game::_createTutorial(const std::string& levelFile)
{
    mTutorial.reset();
    if (mCars[0] == nullptr) return;
    const bool tutorialLevel = GameSettings::isHowToPlayLevel(levelFile);
    // On a how-to-play level the first test already settles the matter and the database is not
    // asked.
    if (!tutorialLevel &&
        GameSettings::getRowCountForQuery("SELECT * FROM LevelInfo WHERE " +
                                          QuivoConstant::LevelInfoFieldNames[QuivoConstant::TimesFinished] + ">0") !=
            0) {
        return;
    }
    mTutorial = std::make_unique<TutorialHelper>(mCars[0], this);
    // Each region is given by two opposite corners in world coordinates that fit the how-to-play
    // level alone; the first spans 52 by 27 units. Other levels get the tutorial without them.
    if (tutorialLevel) {
        mTutorial->setInflateRegion(Vector2(25.0f, -46.0f), Vector2(77.0f, -19.0f));
        mTutorial->setDeflateRegion(Vector2(85.0f, -42.0f), Vector2(108.0f, -19.0f));
    }
}

} // namespace Plonko
