// How a level ends on the game screen: the finish, the secret exit and the
// two losses against the progress database, the stars a finish earns, the
// finish sequence with its best-time ghost and result overlays, and where the
// tutorial helper is made.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/IO/BinaryReader.h"
#include "Orvane/IO/BinaryWriter.h"
#include "Orvane/Replay/ReplayManager.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Platform/MainThreadQueue.h"
#include "Plonko/Achievements/AchievementManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/GhostCarDescription.h"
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
#include "Plonko/World/HappyStar.h"
#include "Plonko/World/SoftBodyReplay.h"
#include "QuivoPhysics/Body.h"
#include "ScreenHarness.h"
#include "GameScreenPeer.h"

namespace Screen_GameOutcomeTests {

namespace {

namespace fs = std::filesystem;
using Orvane::ScreenManager;
using Orvane::Vector2;
using Plonko::GameScreenPeer;
using Plonko::GameSettings;
using Plonko::Screen_Game;
using Plonko::Screen_PauseGameOver;
using Plonko::Screen_StarRewards;

// The ghost paths checked in the tests, such as GhostReplays/outcome_finish.carreplay, are built
// on this name without its extension, so a new name here has to be carried over to them.
const std::string kLevel = "outcome_finish.scene";

// Each test starts the level with play(), sets the level clock, marks the exit with touch() and
// calls updateOutcome() directly instead of driving to the goal. untilCovered() then runs frames
// through the finish sequence until an overlay lies on the game. Tests that play several rounds
// call emptyStack() between them, because stack() and getScreenAt(1) count from the bottom of the
// screen stack.
class OutcomeTest : public PlonkoTest::ScreenHarness {
protected:
    // The GameSettings values are static and outlive a test, so the ones that steer scoring and
    // ghosts are set here again. The harness comes first because the database and the user folder
    // used below are its own.
    void SetUp() override
    {
        ScreenHarness::SetUp();
        GameSettings::ReplayManager = &mReplays;
        GameSettings::PlayingReplay = false;
        GameSettings::PlayingAll = false;
        GameSettings::IgnoreScoring = false;
        GameSettings::CurrentGameMode = 0;
        GameSettings::SelectedCar = "8.car";
        GameSettings::SelectedLevel = kLevel;
        GameSettings::GhostCarsToLoad.clear();
        // copy_file without options throws when the target exists, so this relies on a user folder
        // that does not hold the scene yet.
        fs::copy_file(std::string(PLONKO_TEST_FIXTURES_DIR) + "/scenes/" + kLevel, userPath("Scenes/" + kLevel));
        // A level of its own pack, so the pack achievements stay quiet.
        mDatabase->level(kLevel, "z_fixture", 0, 0);
        // The manager is a single shared instance, so it is pointed at this test's database before
        // it loads its achievements.
        auto* achievements = Orvane::AchievementManager::getInstancePtr();
        achievements->setDatabase(GameSettings::Database);
        achievements->loadAchievements("Achievements");
        // The best-time ghost reports through the main-thread queue, as the shell drains it.
        mPerFrame.push_back([](float) { Platform::MainThreadQueue::getShared().drain(); });
    }
    void TearDown() override
    {
        // The harness goes down while the replay manager is still set. Draining afterwards runs
        // any report a ghost writer left in the shared queue, which would otherwise be counted by
        // the next test's drain(). The pointer is cleared last because mReplays dies with the
        // fixture.
        ScreenHarness::TearDown();
        Platform::MainThreadQueue::getShared().drain();
        GameSettings::ReplayManager = nullptr;
        GameSettings::GhostCarsToLoad.clear(); // a finish leaves its ghost listed
    }

    // Pushes the game screen as a prepared screen and flushes at once, then updates by zero
    // seconds so that no game time passes. Tests do not delete the returned screen; it is left to
    // the stack.
    Screen_Game* play()
    {
        auto* game = new Screen_Game();
        ScreenManager::prepPushScreen(game);
        ScreenManager::flushPrepScreens();
        ScreenManager::update(0.0f);
        return game;
    }

    // Gives the value as text, hence the comparisons with strings such as "1"; callers that want a
    // number convert it themselves.
    std::string field(const std::string& column) const
    {
        return mDatabase->query("SELECT " + column + " FROM LevelInfo WHERE Filename='" + kLevel + "'");
    }
    double achievement(const std::string& id) const
    {
        // std::stod throws on text that is not a number, so a missing value fails the test and
        // does not pass for 0.
        return std::stod(mDatabase->query("SELECT PercentComplete FROM Achievements WHERE ID='" + id + "'"));
    }
    // Lists the screen ids from the bottom up: {3, 8, 15} is the game, the pause and game-over
    // card on it, and the star rewards on top.
    std::vector<unsigned> stack() const
    {
        std::vector<unsigned> names;
        for (int i = 0; i < ScreenManager::getScreenCount(); ++i) names.push_back(ScreenManager::getScreenAt(i)->getName());
        return names;
    }
    // Frames until the game screen is no longer on top (the result overlays came).
    bool untilCovered(Screen_Game* game, int limit = 600)
    {
        // At 60 frames a second the usual limit of 600 is ten seconds, well past the five of the
        // finish sequence.
        return framesUntil([&] { return ScreenManager::peekTop() != game; }, limit);
    }
    // The writer's scope ends before the text is taken, so the stream is complete by then whatever
    // the writer does when it is destroyed.
    static std::string snapshotOf(Screen_Game& game)
    {
        std::stringstream out;
        {
            Orvane::BinaryWriter writer(out);
            game.saveState(writer);
        }
        return out.str();
    }
    // Finds the first object tagged as the goal, or -1 when there is none; touch() passes the
    // result on unchecked, so a level used with it needs a goal.
    static int goalIndex(const Screen_Game& game)
    {
        for (std::size_t i = 0; i < game.level().objects().size(); ++i) {
            if (game.level().objects()[i]->mBody->mTag == Plonko::Level::TAG_GOAL) return static_cast<int>(i);
        }
        return -1;
    }
    // The collision filters mark the goal; here the mark is set by hand.
    static void touch(Screen_Game& game, bool secret)
    {
        (secret ? game.level().mTouchedSecretExit : game.level().mTouchedExit) = true;
        game.level().mExitObjectIndex = goalIndex(game);
    }

    Orvane::ReplayManager mReplays;
};

TEST_F(OutcomeTest, EachEndingWritesWhatItShouldAndShowsItsOverlay)
{
    // EXIT and SECRET are set off by touch() and OUT by the place of the chassis, all three seen
    // by updateOutcome(); BROKEN calls levelLost() itself.
    enum Kind { EXIT, SECRET, BROKEN, OUT };
    struct Case {
        const char* name;
        Kind kind;
        // In milliseconds like the level clock; 0 stands for no best time yet, so the first finish
        // at 41000 becomes the best although 41000 is more than 0.
        int storedBest;
        int finishedBefore;
        int time;
        // Expected afterwards.
        int finished;
        int best;
        int secrets;
        // Differs from personalBest on a first finish: that sets a best time but beats none, so
        // the achievement stays at 0.
        bool newBest;
        bool personalBest;
        std::vector<unsigned> stack;
        // The card's mSetup: 1 for a broken car, 2 for out of bounds, 3 for a finish and 4 for the
        // secret exit.
        int setup;
        // True for a finish without a new best, where the card is the last overlay to come; with a
        // new best the star rewards lie over it.
        bool celebrateOnEnter;
    };
    // Take "slower than the best": 30000 stored after 2 finishes, then a run of 41000. The finish
    // counts, giving 3, but the best stays 30000 and no star rewards come. An equal time is
    // treated the same way. The secret exit adds to its own count alone: even with no best stored,
    // its 41000 leaves BestTime and TimesFinished at 0.
    const std::vector<Case> cases = {
        {"first finish", EXIT, 0, 0, 41000, 1, 41000, 0, true, false, {3, 8, 15}, 3, false},
        {"better than the best", EXIT, 50000, 2, 41000, 3, 41000, 0, true, true, {3, 8, 15}, 3, false},
        {"slower than the best", EXIT, 30000, 2, 41000, 3, 30000, 0, false, false, {3, 8}, 3, true},
        {"equal to the best", EXIT, 41000, 1, 41000, 2, 41000, 0, false, false, {3, 8}, 3, true},
        {"secret, never finished", SECRET, 0, 0, 41000, 0, 0, 1, false, false, {3, 8}, 4, false},
        {"secret, with a best time", SECRET, 30000, 1, 41000, 1, 30000, 1, false, false, {3, 8}, 4, false},
        {"car broken", BROKEN, 30000, 1, 41000, 1, 30000, 0, false, false, {3, 8}, 1, false},
        {"out of bounds", OUT, 0, 0, 41000, 0, 0, 0, false, false, {3, 8}, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All rounds share one row, so every count is put back; the TimesPlayed of 1 expected
        // below is then this round's own attempt.
        mDatabase->exec("UPDATE LevelInfo SET BestTime=" + std::to_string(c.storedBest) + ", TimesFinished=" +
                        std::to_string(c.finishedBefore) + ", TimesPlayed=0, TimesSecretFound=0 WHERE Filename='" +
                        kLevel + "'");
        mDatabase->exec("UPDATE Achievements SET PercentComplete=0");
        // Loaded again after the update so that the manager starts the round from the zeroed rows
        // and not from an achievement earned in the round before.
        Orvane::AchievementManager::getInstancePtr()->loadAchievements("Achievements");
        // The round checks whether a ghost file exists, so one left by an earlier new best must be
        // gone.
        fs::remove_all(userPath("GhostReplays"));
        fs::create_directories(userPath("GhostReplays"));
        Screen_Game* game = play();
        ASSERT_TRUE(GameScreenPeer(game).loadError().empty()) << GameScreenPeer(game).loadError();
        frames(2);
        // Set after the frames, which would move the clock on. updateOutcome() is then called
        // without a frame between, so the time judged is exactly 41000; the row with an equal best
        // depends on that.
        GameScreenPeer(game).levelTimeMs() = c.time;
        if (c.kind == EXIT || c.kind == SECRET) {
            touch(*game, c.kind == SECRET);
            EXPECT_TRUE(GameScreenPeer(game).updateOutcome(kStep));
            EXPECT_TRUE(GameScreenPeer(game).levelOver());
            EXPECT_FALSE(game->mWidgetMgr->getWidget(Screen_Game::W_PAUSE)->isEnabled());
        } else if (c.kind == OUT) {
            // The car's derived place below the fall line, as the frame would leave it.
            GameScreenPeer(game).cars()[0]->mChassis->mDerivedPosition.Y = game->level().fallLine() - 1.0f;
            EXPECT_TRUE(GameScreenPeer(game).updateOutcome(kStep));
            EXPECT_FALSE(GameScreenPeer(game).levelOver()) << "a loss does not finish the level";
        } else {
            GameScreenPeer(game).levelLost(Screen_PauseGameOver::SD_CAR_BROKEN);
        }
        ASSERT_TRUE(untilCovered(game));
        frame();
        EXPECT_EQ(stack(), c.stack);
        EXPECT_EQ(GameScreenPeer(game).newBestTime(), c.newBest);
        EXPECT_EQ(field("TimesFinished"), std::to_string(c.finished));
        EXPECT_EQ(std::stoi(field("BestTime")), c.best);
        EXPECT_EQ(field("TimesSecretFound"), std::to_string(c.secrets));
        // An attempt counts as played however it ends, the two losses included.
        EXPECT_EQ(field("TimesPlayed"), "1");
        EXPECT_EQ(achievement("ACH_BEAT_PERSONAL_BEST_NAME"), c.personalBest ? 100.0 : 0.0);
        auto* overlay = dynamic_cast<Screen_PauseGameOver*>(ScreenManager::getScreenAt(1));
        ASSERT_NE(overlay, nullptr);
        EXPECT_EQ(overlay->mSetup, c.setup);
        EXPECT_EQ(overlay->mCelebrateOnEnter, c.celebrateOnEnter);
        if (c.kind == EXIT && !c.newBest) snapshot("outcome_level_finished");
        if (c.kind == SECRET) snapshot("outcome_secret_exit");
        if (c.kind == BROKEN) snapshot("outcome_car_broken");
        const bool ghost = fs::exists(userPath("GhostReplays/outcome_finish.carreplay"));
        EXPECT_EQ(ghost, c.newBest) << "the best-time ghost is written for a new best time only";
        if (c.newBest) {
            auto* rewards = dynamic_cast<Screen_StarRewards*>(ScreenManager::peekTop());
            ASSERT_NE(rewards, nullptr);
            EXPECT_EQ(rewards->mLevelTime, c.time);
            // The level's star times reach the rewards screen unchanged. With 60 s for one star,
            // 45 s for two and 30 s for three, the 41 s of these rows earn two.
            EXPECT_EQ(rewards->mOneStarTime, 60000);
            EXPECT_EQ(rewards->mThreeStarTime, 30000);
            // The loop does not clear this list, yet the second row with a new best must also find
            // one entry: the new ghost takes the place of the old one and is not added to it.
            ASSERT_EQ(GameSettings::GhostCarsToLoad.size(), 1u);
            EXPECT_EQ(GameSettings::GhostCarsToLoad[0].mFile, userPath("GhostReplays/outcome_finish.carreplay"));
            EXPECT_TRUE(GameScreenPeer(game).reloadGhostsOnRetry());
        }
        emptyStack();
    }
}

// A finish better than the best time that the database refuses at its
// commit (another program reads it; the wait for it left out): nothing of it
// is stored, so it is no new best. The level-finished card comes without the
// star rewards or the best-time line, and the earlier best's ghost stays as
// it was, the one a retry races.
TEST_F(OutcomeTest, AFinishTheDatabaseRefusesShowsNoNewBestAndKeepsTheEarlierBestsGhost)
{
    mDatabase->exec("UPDATE LevelInfo SET BestTime=50000, TimesFinished=2 WHERE Filename='" + kLevel + "'");
    fs::create_directories(userPath("GhostReplays"));
    const std::string ghost = userPath("GhostReplays/outcome_finish.carreplay");
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // level starts. It is no real replay, just a mark that shows below whether the file was
    // written over.
    std::ofstream(ghost, std::ios::binary) << "the earlier best's ghost";
    Screen_Game* game = play();
    ASSERT_TRUE(GameScreenPeer(game).loadError().empty()) << GameScreenPeer(game).loadError();
    frames(2);
    GameScreenPeer(game).levelTimeMs() = 41000;
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(mDatabase->path().c_str(), &other), SQLITE_OK);
    // The SELECT inside an open transaction leaves this second connection holding SQLite's shared
    // lock. With a rollback journal another connection can still prepare its writes, but its
    // commit needs the exclusive lock and fails as busy.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN; SELECT COUNT(*) FROM LevelInfo", nullptr, nullptr, nullptr), SQLITE_OK);
    // Set on the game's own connection: without a timeout the commit is refused at once.
    sqlite3_busy_timeout(GameSettings::Database, 0);
    touch(*game, false);
    EXPECT_TRUE(GameScreenPeer(game).updateOutcome(kStep));
    // Closing the connection ends its transaction and frees the lock, so the finish is the one
    // step that meets it; the sequence and the queries after it find the database open to them.
    sqlite3_close(other);
    ASSERT_TRUE(untilCovered(game));
    frame();
    EXPECT_EQ(stack(), (std::vector<unsigned>{3, 8})) << "the star rewards of a new best time are shown";
    EXPECT_FALSE(GameScreenPeer(game).newBestTime());
    // Both values are the old ones. A best of 50000 beside a count of 3 would mean that half of
    // the refused finish had been stored.
    EXPECT_EQ(field("BestTime") + " " + field("TimesFinished"), "50000 2");
    std::ifstream in(ghost, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
              "the earlier best's ghost");
    EXPECT_TRUE(GameSettings::GhostCarsToLoad.empty());
    EXPECT_FALSE(GameScreenPeer(game).reloadGhostsOnRetry());
    emptyStack();
}

// Draws the same moment with and without the stars and counts the pixels that differ. Beside the
// card that count must be 0, for the level-finished card and for the secret exit's card alike.
TEST_F(OutcomeTest, TheEndsCardHidesEveryFinishStarHangingBehindIt)
{
    // Slower than the best: the card alone comes, without the star rewards over it.
    mDatabase->exec("UPDATE LevelInfo SET BestTime=30000, TimesFinished=1 WHERE Filename='" + kLevel + "'");
    // The row is set once for both rounds: 41000 does not beat 30000, and the secret exit leaves
    // the best time alone.
    for (bool secret : {false, true}) {
        SCOPED_TRACE(secret ? "the secret exit's card" : "the level-finished card");
        Screen_Game* game = play();
        frames(2);
        GameScreenPeer(game).levelTimeMs() = 41000;
        touch(*game, secret);
        ASSERT_TRUE(GameScreenPeer(game).updateOutcome(kStep));
        // The pixels the finish stars add around the goal (their pictures and
        // the bands they hang from): the last frame drawn again without them.
        const auto starPixels = [&] {
            const GameScreenPeer peer(game);
            const Vector2 camera = peer.cameraPos();
            const Vector2 size = peer.cameraSize();
            // World to pixels: the camera looks at the middle of the image, and Y is turned over
            // because it grows upwards in the world and downwards in the image. A point half a
            // view right of and above the camera lands at x = kWidth, y = 0.
            const auto toScreen = [&](Vector2 p) {
                return Vector2((p.X - camera.X + size.X * 0.5f) / size.X * kWidth,
                               (camera.Y + size.Y * 0.5f - p.Y) / size.Y * kHeight);
            };
            // The box of pixels to compare, grown over each star's picture and the body it hangs
            // from, so that the band between them is inside too. A star may have no anchor body.
            Orvane::AABB ring;
            for (const Plonko::HappyStar& star : peer.happyStars()) {
                const Vector2 half(0.75f, 0.75f);  // the star's picture is 1.5 units a side
                ring.expandToInclude(toScreen(star.mPointMass.Position - half));
                ring.expandToInclude(toScreen(star.mPointMass.Position + half));
                if (star.mAnchorBody != nullptr) ring.expandToInclude(toScreen(star.mAnchorBody->mDerivedPosition));
            }
            // Reads the last frame drawn, so it must come before the redraw below.
            const std::vector<Orvane::Color> with = context().readImage(0, 0, kWidth, kHeight);
            std::vector<Plonko::HappyStar> stars;
            // The stars are swapped out, not cleared: after the redraw the very same ones go back
            // with their positions and speeds, and the swing goes on undisturbed for the next
            // sample.
            std::swap(stars, peer.happyStars());
            redraw();
            std::swap(stars, peer.happyStars());
            const std::vector<Orvane::Color> without = context().readImage(0, 0, kWidth, kHeight);
            int differ = 0;
            // Two spare pixels on each side take in soft edges, and the clamp keeps the index
            // inside the image. A box from 100.7 to 200.2 is read from pixel 98 to 202. A box
            // wholly off the screen compares nothing and gives 0.
            for (int y = std::max(0, int(ring.Min.Y) - 2); y < std::min(kHeight, int(ring.Max.Y) + 3); ++y) {
                for (int x = std::max(0, int(ring.Min.X) - 2); x < std::min(kWidth, int(ring.Max.X) + 3); ++x) {
                    const std::size_t i = static_cast<std::size_t>(y * kWidth + x);
                    differ += !(with[i] == without[i]);
                }
            }
            return differ;
        };
        frames(30);
        // Shows that the count does see the stars; without this, a wrong box or an empty list
        // would let the checks for 0 below pass.
        EXPECT_GT(starPixels(), 500) << "the stars hang around the goal before the card comes";
        ASSERT_TRUE(untilCovered(game));
        ASSERT_EQ(stack(), (std::vector<unsigned>{Plonko::SID_GAME, Plonko::SID_PAUSE_GAME_OVER}));
        // They keep swinging behind it; three seconds of it.
        for (int sample = 0; sample < 12; ++sample) {
            // Twelve looks fifteen frames apart catch the stars at different points of their
            // swing, as one might stick out beside the card at some of them and not at others.
            frames(15);
            EXPECT_EQ(starPixels(), 0) << "a finish star shows beside the card at frame " << mFrameCount;
        }
        emptyStack();
    }
}

TEST_F(OutcomeTest, AFinishEarnsTheStarsOfItsTimeAtEachThreshold)
{
    // Star times 60 s, 45 s and 30 s: a time equal to a threshold earns it.
    const std::vector<std::pair<int, int>> cases = {
        {29995, 3}, {30000, 3}, {30005, 2}, {45000, 2}, {45005, 1}, {60000, 1}, {60005, 0}};
    // Each threshold is tried at its exact time and 5 ms past it: 30000 still earns three stars,
    // 30005 two. 60005 is a finish that earns none.
    for (const auto& [time, stars] : cases) {
        SCOPED_TRACE(time);
        // Every time has to be a first finish. With the 29995 of the round before still stored,
        // 30000 would be no better and the total would not grow.
        mDatabase->exec("UPDATE LevelInfo SET BestTime=0, TimesFinished=0 WHERE Filename='" + kLevel + "'");
        Screen_Game* game = play();
        frame();
        GameScreenPeer(game).levelTimeMs() = time;
        touch(*game, false);
        GameScreenPeer(game).updateOutcome(kStep);
        // The stars are checked twice: as the growth of the player's total through the database,
        // and straight from the function that turns a time into stars.
        EXPECT_EQ(GameSettings::getTotalStarCount() - GameScreenPeer(game).starCountBefore(), stars);
        EXPECT_EQ(GameSettings::getStarsForTimeAndStars(time, 60000, 45000, 30000), stars);
        emptyStack();
    }
}

// A finish is counted, then the state from just before it is restored and the exit touched again.
// That second finish must run without being counted, while one after a retry must count.
TEST_F(OutcomeTest, APauseRestoredFromBeforeTheFinishDoesNotCountItTwice)
{
    Screen_Game* game = play();
    frames(3);
    // The pause snapshot of the finish frame is taken before the finish is known.
    const std::string before = snapshotOf(*game);
    GameScreenPeer(game).levelTimeMs() = 41000;
    touch(*game, false);
    GameScreenPeer(game).updateOutcome(kStep);
    EXPECT_EQ(field("TimesFinished"), "1");

    std::stringstream in(before);
    // Raised for the restore alone, so that it is taken as a return from a pause; the retry
    // further down goes through restoreFromRetry() instead.
    GameScreenPeer(game).snapshotInProgress() = true;
    {
        Orvane::BinaryReader reader(in);
        game->restoreState(reader);
    }
    GameScreenPeer(game).snapshotInProgress() = false;
    // Cleared by hand so that the second touch meets a level still being played. Otherwise the
    // count could stay at 1 simply because nothing ran, and the check of levelOver() below would
    // prove nothing.
    GameScreenPeer(game).levelOver() = false;
    touch(*game, false);
    GameScreenPeer(game).updateOutcome(kStep);
    EXPECT_EQ(field("TimesFinished"), "1");
    EXPECT_TRUE(GameScreenPeer(game).levelOver()) << "the finish itself still runs";

    // A retry starts a new attempt, which counts again.
    GameScreenPeer(game).restoreFromRetry();
    EXPECT_TRUE(game->mWidgetMgr->getWidget(Screen_Game::W_PAUSE)->isEnabled());
    touch(*game, false);
    GameScreenPeer(game).updateOutcome(kStep);
    EXPECT_EQ(field("TimesFinished"), "2");
}

// One finish earns two progress lines at once, for finishing big and for finishing without brakes.
// There is room for one, so the first stays on show while both are counted.
TEST_F(OutcomeTest, ProgressLinesAreFilledSafelyAndTheFirstOneStays)
{
    Screen_Game* game = play();
    frame();
    GameSettings::LevelsFinishedBig = 13;
    GameScreenPeer(game).cars()[0]->forceTransform(Plonko::Car::TransformState_Shape2);
    // The change of shape takes some frames, and the finish looks at the car's state when the exit
    // is touched, so the test waits until the car is mostly changed.
    ASSERT_TRUE(framesUntil([&] { return game->playerCar()->isMostlyTransformed(Plonko::Car::TransformState_Shape2); }, 120));
    GameScreenPeer(game).noBrakesStarted() = true;
    GameScreenPeer(game).driveReleased() = false;
    touch(*game, false);
    GameScreenPeer(game).updateOutcome(kStep);
    EXPECT_EQ(GameSettings::LevelsFinishedBig, 14);
    const std::string& notification = GameScreenPeer(game).notificationText();
    // From 13 the count goes to 14 of the 15 needed. Both numbers must stand in the line, and no
    // '%' may remain, which would be a placeholder left unfilled. One short of 15, the achievement
    // stays at 0.
    EXPECT_NE(notification.find("14"), std::string::npos) << notification;
    EXPECT_NE(notification.find("15"), std::string::npos) << notification;
    EXPECT_EQ(notification.find('%'), std::string::npos) << notification;
    EXPECT_EQ(field("NoBrakesFinishes"), "1") << "counted, though its line waits behind the first";
    EXPECT_EQ(achievement("ACH_BIG_FINISH_NAME"), 0.0);
    // The count is static and would carry over into later tests.
    GameSettings::LevelsFinishedBig = 0;
}

TEST_F(OutcomeTest, AFirstSecretExplainsItselfOnce)
{
    // Secrets count in the four packs of the game.
    mDatabase->exec("UPDATE LevelInfo SET TimesSecretFound=0");
    // The fixture's own pack is not among those counted, so the level is moved into one that is.
    // With all secrets zeroed before, the one found here is the first.
    mDatabase->exec("UPDATE LevelInfo SET PackName='a_introduction' WHERE Filename='" + kLevel + "'");
    Screen_Game* game = play();
    frame();
    touch(*game, true);
    GameScreenPeer(game).updateOutcome(kStep);
    EXPECT_EQ(GameScreenPeer(game).firstSecretFound(), 1);
    ASSERT_TRUE(untilCovered(game, 300));
    frame();
    // The explanation lies directly on the game, with no result card between them.
    EXPECT_EQ(stack(), (std::vector<unsigned>{3, Plonko::Screen_DialogueBox::kScreenId}));
}

// Holds back the main-thread queue to separate two moments: the ghost being written by the worker,
// and the game hearing of it. The overlays may come after the second alone.
TEST_F(OutcomeTest, TheOverlaysWaitForTheGhostWritersReport)
{
    mPerFrame.clear(); // the main-thread queue is drained by hand here
    Plonko::DrawOnTop* onTop = Plonko::DrawOnTop::getInstancePtr();
    onTop->init();
    // A time below zero means no line is showing, so the positive time checked later comes from
    // this finish.
    onTop->mNotifyTime = -1.0f;
    Screen_Game* game = play();
    frame();
    GameScreenPeer(game).levelTimeMs() = 41000;
    touch(*game, false);
    GameScreenPeer(game).updateOutcome(kStep);
    frames(330); // past the 5 s of the finish
    ASSERT_NE(GameScreenPeer(game).ghostWriter(), nullptr);
    // Waits for the worker, so from here on the file is written and the report lies in the queue.
    // The next check then does not depend on how fast the thread was.
    GameScreenPeer(game).ghostWriter()->join();
    frames(3);
    EXPECT_EQ(ScreenManager::peekTop(), game) << "written is not reported";
    EXPECT_EQ(onTop->mNotifyId, 2);
    EXPECT_GT(onTop->mNotifyTime, 0.0f) << "the player is told the ghost is being saved";
    EXPECT_EQ(Platform::MainThreadQueue::getShared().drain(), 1u);
    // Three frames are enough now, which shows that the report was the last thing the overlays
    // waited for.
    ASSERT_TRUE(untilCovered(game, 3));
    frame();
    EXPECT_EQ(stack(), (std::vector<unsigned>{3, 8, 15}));
    EXPECT_LE(onTop->mNotifyTime, onTop->mNotifyFade) << "the saving line fades once the ghost is in";
    // This object is shared between tests, so both of its timers are put out before the next one.
    onTop->mNotifyTime = -1.0f;
    onTop->mCelebrationTime = -1.0f;
}

// Whatever stops the ghost, the failure is logged and the finish goes on:
// a folder that cannot take it (on the worker), a recording that cannot be
// written out (on the main thread, before the worker starts).
TEST_F(OutcomeTest, AGhostThatCannotBeWrittenIsLoggedAndTheFinishGoesOn)
{
    for (const bool folderBlocked : {true, false}) {
        // remove_all takes away a plain file as well as a folder, which the second round needs:
        // the first leaves a file under this name.
        fs::remove_all(userPath("GhostReplays"));
        // A file where the ghost folder should be: nothing can be written there.
        if (folderBlocked) std::ofstream(userPath("GhostReplays")) << "not a folder";
        else fs::create_directories(userPath("GhostReplays"));
        // Marks the end of the log so far, so that the second round cannot pass on the message of
        // the first.
        const std::size_t seen = loggedProblems().size();
        Screen_Game* game = play();
        frame();
        if (!folderBlocked) {
            // A keyframe that does not fit the chassis: the record refuses to be written.
            auto* chassis = dynamic_cast<Plonko::SoftBodyReplay*>(game->playerCar()->getReplayObjects().front());
            ASSERT_NE(chassis, nullptr);
            chassis->mKeyframes.emplace_back();
        }
        // A new best time each round, so each writes a ghost.
        GameScreenPeer(game).levelTimeMs() = folderBlocked ? 41000 : 40000;
        touch(*game, false);
        GameScreenPeer(game).updateOutcome(kStep);
        ASSERT_TRUE(untilCovered(game)) << folderBlocked;
        frame();
        const std::vector<unsigned> shown = stack();
        ASSERT_GE(shown.size(), 2u) << folderBlocked;
        EXPECT_EQ(shown[1], 8u) << folderBlocked << ": the finish overlay";
        bool logged = false;
        for (std::size_t i = seen; i < loggedProblems().size(); ++i) {
            // A result of 0 means that the line starts with these words, not just that it holds
            // them somewhere.
            logged = logged || loggedProblems()[i].find("Best-time ghost not saved") == 0;
        }
        EXPECT_TRUE(logged) << folderBlocked;
        EXPECT_FALSE(fs::exists(userPath("GhostReplays/outcome_finish.carreplay"))) << folderBlocked;
        emptyStack();
    }
}

TEST_F(OutcomeTest, TheGhostWriterOutlivesNothingItDoesNotOwn)
{
    // The writer goes before its report is drained: the report still runs, on the job alone.
    {
        Plonko::BestTimeGhostWriter writer;
        Plonko::BestTimeGhostWriter::Input input;
        input.mBase = userPath("GhostReplays/gone");
        input.mReplayBytes = "bytes";
        input.mCarFile = "8.car";
        input.mSkin = Plonko::MaterialInfo("car_classic.jpg", true, false);
        // The writer does not know the queue; it hands its report to whatever function it is
        // given. One job is found by drain() right after the scope, so the writer's destructor
        // must have waited for the worker to post it.
        writer.start(input, [](std::function<void()> work) {
            Platform::MainThreadQueue::getShared().post(std::move(work));
        });
    }
    EXPECT_EQ(Platform::MainThreadQueue::getShared().drain(), 1u);
    EXPECT_TRUE(fs::exists(userPath("GhostReplays/gone.carreplay")));
    std::ifstream info(userPath("GhostReplays/gone.carinfo"), std::ios::binary);
    Orvane::BinaryReader reader(info);
    // The strings come back in the order they were written, the car's file first and then the
    // skin.
    EXPECT_EQ(reader.ReadString(), "8.car");
    EXPECT_EQ(reader.ReadString(), "car_classic.jpg") << "a built-in skin is named, not copied";
}

TEST_F(OutcomeTest, TheTutorialComesWithTheTutorialLevelOrANewPlayer)
{
    // The tutorial level: the helper with its two regions.
    GameSettings::SelectedLevel = "tut.scene";
    Screen_Game* game = play();
    ASSERT_NE(GameScreenPeer(game).tutorial(), nullptr);
    Plonko::TutorialHelper& tut = *GameScreenPeer(game).tutorial();
    // The number is the region a point belongs to: 1 to inflate, 2 to deflate, 0 for neither. The
    // first runs over x 25 to 77 and y -46 to -19, the second over x 85 to 108 and y -42 to -19.
    // Their corners count as inside, a tenth of a unit beyond an edge is outside, and x = 81 falls
    // in the gap between them.
    const std::vector<std::pair<Vector2, int>> points = {
        {Vector2(25.0f, -46.0f), 1}, {Vector2(77.0f, -19.0f), 1}, {Vector2(50.0f, -30.0f), 1},
        {Vector2(24.9f, -30.0f), 0}, {Vector2(77.1f, -30.0f), 0}, {Vector2(81.0f, -30.0f), 0},
        {Vector2(85.0f, -42.0f), 2}, {Vector2(108.0f, -19.0f), 2}, {Vector2(100.0f, -18.9f), 0},
        {Vector2(100.0f, -42.1f), 0}};
    for (const auto& [p, region] : points) {
        EXPECT_EQ(tut.mInflateRegion.contains(p), region == 1) << p.X << "," << p.Y;
        EXPECT_EQ(tut.mDeflateRegion.contains(p), region == 2) << p.X << "," << p.Y;
    }
    emptyStack();

    // Another level for a player who has finished nothing: thumbs, no regions.
    GameSettings::SelectedLevel = kLevel;
    // Every level is set to unfinished, because a finish anywhere makes the player no longer new.
    mDatabase->exec("UPDATE LevelInfo SET TimesFinished=0");
    game = play();
    ASSERT_NE(GameScreenPeer(game).tutorial(), nullptr);
    EXPECT_FALSE(GameScreenPeer(game).tutorial()->mInflateRegion.contains(Vector2(0.0f, 0.0f)));
    // A Validity of 0 marks a region that was not set, which is why it holds no point at all.
    EXPECT_EQ(GameScreenPeer(game).tutorial()->mInflateRegion.Validity, 0);
    emptyStack();

    // Once any level is finished, other levels have no helper.
    mDatabase->exec("UPDATE LevelInfo SET TimesFinished=1 WHERE Filename='" + kLevel + "'");
    game = play();
    EXPECT_EQ(GameScreenPeer(game).tutorial(), nullptr);
}

} // namespace

} // namespace Screen_GameOutcomeTests
