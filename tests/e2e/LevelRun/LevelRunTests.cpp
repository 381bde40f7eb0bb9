// A level played end to end from a fresh user folder, as a player plays it:
// started from the level list's goPlayLevel, through the loading screen and
// the countdown, the drive control held until the car reaches the goal, the
// finish sequence, the best-time ghost and the result overlays; and the two
// ways of losing.
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/IO/BinaryWriter.h"
#include "Orvane/IO/FileHelper.h"
#include "Orvane/Replay/ReplayManager.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Platform/MainThreadQueue.h"
#include "Plonko/GameSettings.h"
#include "Plonko/GhostCarDescription.h"
#include "Plonko/Screens/Screen_Countdown.h"
#include "Plonko/Screens/Screen_Game.h"
#include "Plonko/Screens/Screen_LevelList.h"
#include "Plonko/Screens/Screen_PauseGameOver.h"
#include "Plonko/World/Car.h"
#include "Plonko/World/GameSoftBody.h"
#include "Plonko/World/GhostCar.h"
#include "QuivoPhysics/Body.h"
#include "ScreenHarness.h"
#include "Classes/BackendBridge.h"
#include "Orvane/Graphics/GUI/Widget_Label.h"
#include "Platform/HttpClient.h"
#include "Platform/UserDefaults.h"
#include "Plonko/PlonkoMessageID.h"
#include "Plonko/Screens/Screen_LevelLeaderboards.h"
#include "Vexo/Network/BackendPeer.h"
#include "Vexo/Network/VexoAppSettings.h"
#include "Vexo/Network/VexoBackendConnectionManager.h"
#include "Vexo/Network/VexoBackendResponse.h"
#include "support/WaitFor.h"
#include "GameScreenPeer.h"

namespace LevelRunTests {

namespace {

namespace fs = std::filesystem;
using Orvane::ScreenManager;
using Orvane::Vector2;
using Plonko::GameScreenPeer;
using Plonko::GameSettings;
using Plonko::Screen_Game;

// Plays fixture levels through the game's real screens and reads the results back from the level
// table, the user folder and the screen stack. start() brings a level to the point where the
// player may drive; finishRun() builds on it and drives the finish level to its result overlays.
// Both expect an empty stack, so a test that plays a second level calls emptyStack() first.
// finishRun() also leaves two pixel samples in mGoalProbe and mBesideProbe, overwritten by each
// run.
class LevelRun : public PlonkoTest::ScreenHarness {
protected:
    void SetUp() override
    {
        ScreenHarness::SetUp();
        // A global pointer to a member of this fixture, so TearDown has to clear it before the
        // fixture goes away.
        GameSettings::ReplayManager = &mReplays;
        GameSettings::SelectedCar = "8.car";
        GameSettings::CurrentGameMode = 0;
        GameSettings::UserName = "Tester";
        for (const char* level : {"outcome_finish.scene", "outcome_pit.scene", "outcome_crusher.scene"}) {
            fs::copy_file(std::string(PLONKO_TEST_FIXTURES_DIR) + "/scenes/" + level,
                          userPath(std::string("Scenes/") + level));
            // The level's row in LevelInfo is where the tests read TimesPlayed, TimesFinished and
            // BestTime back, looked up by file name.
            mDatabase->level(level, "z_fixture", 0, 0, 20000, 10000, 5000);
        }
        // Work posted to the main-thread queue runs as the frames go by, so waiting on frames also
        // lets that work finish.
        mPerFrame.push_back([](float) { Platform::MainThreadQueue::getShared().drain(); });
    }
    void TearDown() override
    {
        ScreenHarness::TearDown();
        // Runs whatever is still queued once the screens are torn down, so nothing carries over
        // into the next test. The replay manager is cleared only after this.
        Platform::MainThreadQueue::getShared().drain();
        GameSettings::ReplayManager = nullptr;
    }

    // Screen ids from the bottom of the stack to the top: {3, 13} is the level with its countdown
    // above it.
    std::vector<unsigned> stack() const
    {
        std::vector<unsigned> names;
        for (int i = 0; i < ScreenManager::getScreenCount(); ++i) names.push_back(ScreenManager::getScreenAt(i)->getName());
        return names;
    }
    // Waits for the whole stack to match, order included, for at most limit frames: {3} is not met
    // while {3, 13} is still up.
    bool untilStack(const std::vector<unsigned>& wanted, int limit)
    {
        return framesUntil([&] { return stack() == wanted; }, limit);
    }
    std::string field(const std::string& level, const std::string& column) const
    {
        return mDatabase->query("SELECT " + column + " FROM LevelInfo WHERE Filename='" + level + "'");
    }
    static std::string snapshotOf(Screen_Game& game)
    {
        std::stringstream out;
        {
            // The inner block destroys the writer before the string is taken, so anything its
            // destructor does to the stream is part of the snapshot.
            Orvane::BinaryWriter writer(out);
            game.saveState(writer);
        }
        return out.str();
    }

    // Starts the level as the level list does and waits out the countdown;
    // the game screen, on top and running.
    Screen_Game* start(const std::string& level)
    {
        // The call gets a local copy, so the caller's name stays as it is.
        std::string file = level;
        Plonko::Screen_LevelList::goPlayLevel(file, false, false);
        frame();
        EXPECT_EQ(stack(), (std::vector<unsigned>{18})) << "the loading screen first";
        EXPECT_TRUE(untilStack({3, 13}, 120)) << "then the level under its countdown";
        // Index 0 is the bottom of the stack: the countdown lies over the game screen at this
        // moment, so peeking at the top would give the wrong screen.
        auto* game = dynamic_cast<Screen_Game*>(ScreenManager::getScreenAt(0));
        // The EXPECT checks above do not stop this function, so a failed start can get here.
        // Callers must check for null.
        if (game == nullptr) return nullptr;
        EXPECT_TRUE(GameScreenPeer(game).loadError().empty()) << GameScreenPeer(game).loadError();
        // Thirty frames pass with the level clock still at 0, so waiting under the countdown adds
        // nothing to the time that is later compared with the table.
        frames(30);
        EXPECT_EQ(GameScreenPeer(game).levelTimeMs(), 0) << "the level stands under the countdown";
        EXPECT_TRUE(untilStack({3}, 400)) << "the countdown pops itself";
        return game;
    }
    // The drive control, right of the middle and clear of the buttons: full speed ahead.
    void holdDrive() { touchDown(Vector2(360.0f, 305.0f)); }
    // Lifts the finger at the same point where holdDrive() put it down; the two must stay paired.
    void releaseDrive() { touchUp(Vector2(360.0f, 305.0f)); }

    // timeMs stays 0 when the run never started, which is why the tests check that it is above 0
    // before relying on the rest.
    struct Finish {
        int timeMs = 0;
        std::string snapshot;
    };
    // One whole run of the finish level with all the checks along the way.
    Finish finishRun()
    {
        Finish result;
        Screen_Game* game = start("outcome_finish.scene");
        if (game == nullptr) {
            // gtest's ASSERT macros only work in functions returning void, so the failure is
            // recorded here and an empty result returned.
            ADD_FAILURE() << "no game screen";
            return result;
        }
        // The play is counted at the start, before any driving. The exact 1 needs a row whose
        // counters begin at 0.
        EXPECT_EQ(field("outcome_finish.scene", "TimesPlayed"), "1");
        holdDrive();
        EXPECT_TRUE(framesUntil([&] { return GameScreenPeer(game).levelOver(); }, 1200)) << "the car reaches the goal";
        // Time and state are taken as soon as the level is over, before the closing sequence runs
        // further frames, so two runs can be compared at the same moment.
        result.timeMs = GameScreenPeer(game).levelTimeMs();
        result.snapshot = snapshotOf(*game);
        EXPECT_GT(result.timeMs, 0);
        EXPECT_EQ(field("outcome_finish.scene", "TimesFinished"), "1");
        // Equal to this run's time only because the row held no earlier best time.
        EXPECT_EQ(std::stoi(field("outcome_finish.scene", "BestTime")), result.timeMs);
        EXPECT_EQ(stack(), (std::vector<unsigned>{3}));

        // The camera settles on the goal, where the flag stands.
        EXPECT_TRUE(framesUntil([&] { return GameScreenPeer(game).levelEndTimer() < 0.5f; }, 400));
        EXPECT_EQ(stack(), (std::vector<unsigned>{3}));
        // Found through the level's exit index, so the level played here must have an exit object.
        const Plonko::GameSoftBody* goal = game->level().objects()[static_cast<std::size_t>(game->level().mExitObjectIndex)].get();
        // Both probes are world offsets from the goal's body, turned into screen points: a goal at
        // (10, 2) is sampled at (10, 3) and, beside it, at (7, 5).
        const Vector2 goalAt = game->worldToScreen(goal->mBody->mDerivedPosition + Vector2(0.0f, 1.0f));
        const Vector2 besideAt = game->worldToScreen(goal->mBody->mDerivedPosition + Vector2(-3.0f, 3.0f));
        // Read before the result overlays come up and cover the level.
        mGoalProbe = pixel(static_cast<int>(goalAt.X), static_cast<int>(goalAt.Y));
        mBesideProbe = pixel(static_cast<int>(besideAt.X), static_cast<int>(besideAt.Y));
        snapshot("level_run_goal");
        releaseDrive();

        EXPECT_TRUE(untilStack({3, 8, 15}, 600)) << "the overlay with the star rewards on top";
        snapshot("level_run_finished");
        return result;
    }

    // GameSettings::ReplayManager points here from SetUp to TearDown.
    Orvane::ReplayManager mReplays;
    Orvane::Color mGoalProbe;
    Orvane::Color mBesideProbe;
};

TEST_F(LevelRun, AFinishedLevelIsCountedTimedAndLeavesItsGhost)
{
    const Finish first = finishRun();
    ASSERT_GT(first.timeMs, 0);
    // The goal's flag, not the sky beside it, is under the probe.
    EXPECT_NE(mGoalProbe, mBesideProbe);

    const std::string base = userPath("GhostReplays/outcome_finish");
    ASSERT_TRUE(fs::exists(base + ".carreplay"));
    ASSERT_TRUE(fs::exists(base + ".carinfo"));
    Plonko::GhostCarDescription desc;
    desc.mLocal = true;
    desc.mFile = base + ".carreplay";
    desc.mName = "Tester";
    Plonko::GhostCar ghost;
    Vector2 at(-7.0f, 2.0f);
    ASSERT_NO_THROW(ghost.load(desc, at));
    ASSERT_NE(ghost.mReplayManager, nullptr);
    // The replay's length is in seconds and the level time in milliseconds: a run of 12340 ms
    // needs a replay between 12.29 and 12.39 s.
    EXPECT_NEAR(ghost.mReplayManager->getLength(), static_cast<float>(first.timeMs) / 1000.0f, 0.05f)
        << "the ghost's run is as long as the level time";
    ASSERT_EQ(GameSettings::GhostCarsToLoad.size(), 1u);
    EXPECT_EQ(GameSettings::GhostCarsToLoad[0].mFile, desc.mFile);

    // The same run again from the same start gives the same time and the same state.
    emptyStack();
    // finishRun() expects both counters to read exactly 1 and the best time to be its own, so the
    // row goes back to zeros before the second run.
    mDatabase->exec("UPDATE LevelInfo SET TimesPlayed=0, TimesFinished=0, BestTime=0 WHERE Filename='outcome_finish.scene'");
    const Finish second = finishRun();
    EXPECT_EQ(second.timeMs, first.timeMs);
    // Compared byte for byte, so any difference in the saved state fails, even where the times
    // agree.
    EXPECT_EQ(second.snapshot, first.snapshot);
}

// The best-time ghost of a real finish, its manifest then damaged: the next
// start of the level races it, with a manifest made anew; after a better best
// time whose ghost was never saved it is not raced, and its files are kept
// aside, not deleted.
TEST_F(LevelRun, ABestTimeGhostWithADamagedManifestIsRacedOnlyAsTheBestRun)
{
    const Finish first = finishRun();
    ASSERT_GT(first.timeMs, 0);
    emptyStack();
    const std::string base = userPath("GhostReplays/outcome_finish");
    std::string replay;
    std::string manifest;
    ASSERT_TRUE(Orvane::FileHelper::readWholeFile(base + ".carreplay", replay));
    ASSERT_TRUE(Orvane::FileHelper::readWholeFile(base + ".ghostset", manifest));
    // The order matters: the first pass leaves the replay at its own name, while the second ends
    // with it moved aside.
    for (const bool beaten : {false, true}) {
        SCOPED_TRACE(beaten ? "a better best time since" : "the best time of the run");
        // Damaged again in each pass, since the start in the first pass writes a good manifest.
        ASSERT_TRUE(Orvane::FileHelper::replaceWholeFile(base + ".ghostset", "damaged"));
        if (beaten) {
            // Half the run's time, so 12000 ms becomes 6000: the table now holds a better time
            // than the replay on disk belongs to.
            mDatabase->exec("UPDATE LevelInfo SET BestTime=" + std::to_string(first.timeMs / 2) +
                            " WHERE Filename='outcome_finish.scene'");
        }
        Screen_Game* game = start("outcome_finish.scene");
        ASSERT_NE(game, nullptr);
        ASSERT_EQ(GameScreenPeer(game).ghostCars().size(), beaten ? 0u : 1u);
        std::string now;
        if (!beaten) {
            EXPECT_EQ(GameScreenPeer(game).ghostCars()[0]->mName, "Tester");
            EXPECT_TRUE(Orvane::FileHelper::readWholeFile(base + ".ghostset", now) && now == manifest)
                << "the manifest the finish wrote, made anew";
        } else {
            EXPECT_FALSE(fs::exists(base + ".carreplay"));
        }
        int replays = 0;
        for (const fs::directory_entry& entry : fs::directory_iterator(userPath("GhostReplays"))) {
            const std::string name = entry.path().filename().string();
            // Matches the replay's own name and any name that continues it, then compares the
            // contents with the bytes read after the finish. A count of one means the run was
            // neither lost nor duplicated.
            replays += name.rfind("outcome_finish.carreplay", 0) == 0 &&
                               Orvane::FileHelper::readWholeFile(entry.path().string(), now) && now == replay
                           ? 1
                           : 0;
        }
        EXPECT_EQ(replays, 1) << "the run's replay, at its name or kept aside";
        emptyStack();
    }
}

TEST_F(LevelRun, APitEndsOutOfBoundsAndAPressBreaksTheCar)
{
    const std::vector<std::pair<std::string, int>> losses = {
        {"outcome_pit.scene", Plonko::Screen_PauseGameOver::SD_OUT_OF_BOUNDS},
        {"outcome_crusher.scene", Plonko::Screen_PauseGameOver::SD_CAR_BROKEN}};
    for (const auto& [level, setup] : losses) {
        SCOPED_TRACE(level);
        Screen_Game* game = start(level);
        ASSERT_NE(game, nullptr);
        // Only the pit needs the car to drive; in the other level the car is left standing and the
        // press comes to it.
        if (level == "outcome_pit.scene") holdDrive();
        ASSERT_TRUE(untilStack({3, 8}, 900)) << "the loss overlay";
        auto* overlay = dynamic_cast<Plonko::Screen_PauseGameOver*>(ScreenManager::peekTop());
        ASSERT_NE(overlay, nullptr);
        EXPECT_EQ(overlay->mSetup, setup);
        // A loss puts up the overlay without setting levelOver(), which is how finishRun() can
        // take that flag for reaching the goal.
        EXPECT_FALSE(GameScreenPeer(game).levelOver());
        EXPECT_EQ(field(level, "TimesFinished"), "0");
        EXPECT_EQ(field(level, "BestTime"), "0");
        // A few more frames give a repeated loss the chance to show: a second overlay would make
        // the stack {3, 8, 8}.
        frames(5);
        EXPECT_EQ(stack(), (std::vector<unsigned>{3, 8})) << "one overlay";
        // Cuts the 8 characters of "outcome_" and the 6 of ".scene": the 17 characters of
        // "outcome_pit.scene" leave 3, giving "level_run_pit".
        snapshot("level_run_" + level.substr(8, level.size() - 14));
        if (level == "outcome_pit.scene") releaseDrive();
        emptyStack();
    }
}

} // namespace

// The finished time travels to the loopback backend (which keeps a
// scoreboard) through the shell's backend bridge, and the level's
// leaderboard screen then shows it, fetched from that backend.
TEST_F(LevelRun, AFinishedTimeReachesTheBackendAndItsLeaderboardShowsIt)
{
    BackendTestSupport::BackendPeer peer;
    peer.command("scoreboard name=Tester");
    VexoAppSettings::Values v;
    v.apiHost = peer.apiHost();
    v.webHost = peer.webHost();
    v.apiKey = BackendTestSupport::BackendPeer::kApiKey;
    v.apiSecret = BackendTestSupport::BackendPeer::kApiSecret;
    v.scoreHashText = "run score hash text";
    v.queueSignatureText = "run queue\nsignature";
    ASSERT_TRUE(VexoAppSettings::configure(v));
    // Dropped after the new settings are in place, so the shared manager does not carry on from an
    // earlier test.
    VexoBackendConnectionManager::resetShared();

    Platform::UserDefaults defaults(userPath("defaults.plist"));
    BackendBridge::Environment env;
    // The bridge is given a pointer to defaults, which is declared first and so outlives it.
    env.defaults = &defaults;
    env.networkStatus = [] { return 2; };
    env.userStorePath = mUserPath;
    BackendBridge bridge(env);
    bridge.start();
    for (int id : {QuivoConstant::MID_POST_LEVEL_TIME, QuivoConstant::MID_LEADERBOARD_REQUEST}) {
        // Hands these two messages from the game to the bridge; a reply without a value counts as
        // false.
        mPlatform.answer(id, [&bridge](const Orvane::Message& m) { return bridge.messageRx(m).value_or(false); });
    }
    // Moves HTTP requests along with every frame, so the time can be posted while the level is
    // still being played.
    mPerFrame.push_back([](float) { Platform::HttpClient::getShared().pump(); });

    const Finish run = finishRun();
    ASSERT_GT(run.timeMs, 0);
    // Has to equal a whole line of the peer's "scores" answer, so the run's exact milliseconds
    // must arrive under the right level and name.
    const std::string stored = "score level=outcome_finish.scene name=Tester score=" + std::to_string(run.timeMs);
    EXPECT_TRUE(BackendTestSupport::pumpUntil([&] {
        const auto lines = peer.command("scores");
        return std::find(lines.begin(), lines.end(), stored) != lines.end();
    })) << "the backend keeps the new time";

    emptyStack();
    auto* board = new Plonko::Screen_LevelLeaderboards();
    board->setLevelNameKey("outcome_finish.scene", "Finish");
    ScreenManager::prepPushScreen(board);
    ScreenManager::flushPrepScreens();
    // The board shows formatted text, so the time goes through the game's own formatter before the
    // comparison.
    const std::string timeText = GameSettings::timeToString(run.timeMs, false);
    auto shows = [&] {
        for (const auto& [widget, centre] : board->mRowWidgets) {
            auto* label = dynamic_cast<Orvane::Widget_Label*>(widget);
            // Widgets that are not labels come out of the cast as null, and a label may have no
            // lines yet; both are passed over before the first line is read.
            if (label != nullptr && !label->getTextLines().empty() && label->getTextLines()[0].mText == timeText)
                return true;
        }
        return false;
    };
    // The backend's answer comes when it comes; frames run meanwhile.
    EXPECT_TRUE(TestSupport::waitFor(
        [&] {
            // Waits briefly for network activity before each frame, so the loop does not spin
            // while the answer is on its way.
            Platform::HttpClient::getShared().waitForActivity(5);
            frame();
            return shows();
        },
        "the leaderboard shows " + timeText));
    snapshot("level_run_leaderboard");

    // The board pointer is not used beyond this point. The settings and the shared manager are
    // then reset so later tests do not inherit this test's backend.
    emptyStack();
    VexoAppSettings::reset();
    VexoBackendConnectionManager::resetShared();
}

} // namespace LevelRunTests
