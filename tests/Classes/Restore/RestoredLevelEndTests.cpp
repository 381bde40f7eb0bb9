// A level whose end was on screen when the game went away comes back at that
// end after a restart. The rebuild is not a new play: the level's record in
// the progress database, the achievements and the level events reported keep
// what the run itself counted, while a run resumed after a restart still
// counts its own finish.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Classes/SuspendFile.h"
#include "Orvane/Replay/ReplayManager.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Platform/MainThreadQueue.h"
#include "Plonko/Achievements/AchievementManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/Message_AnalyticsLevelEvent.h"
#include "Plonko/PlonkoMessageID.h"
#include "Plonko/Screens/Screen_Game.h"
#include "Plonko/Screens/Screen_PauseGameOver.h"
#include "Plonko/World/GameSoftBody.h"
#include "QuivoPhysics/Body.h"
#include "GameScreenPeer.h"
#include "ScreenHarness.h"

namespace RestoredLevelEndTests {

namespace {

namespace fs = std::filesystem;
using Orvane::ScreenManager;
using Plonko::GameScreenPeer;
using Plonko::GameSettings;
using Plonko::Message_AnalyticsLevelEvent;
using Plonko::Screen_Game;
using Plonko::Screen_PauseGameOver;

const std::string kLevel = "outcome_finish.scene";

class RestoredLevelEndTest : public PlonkoTest::ScreenHarness {
protected:
    void SetUp() override
    {
        ScreenHarness::SetUp();
        path = userPath("restore.bin");
        GameSettings::ReplayManager = &mReplays;
        GameSettings::IgnoreScoring = false;
        GameSettings::SelectedCar = "8.car";
        GameSettings::SelectedLevel = kLevel;
        GameSettings::SelectedLevelName = "Finish";
        GameSettings::GhostCarsToLoad.clear();
        fs::copy_file(std::string(PLONKO_TEST_FIXTURES_DIR) + "/scenes/" + kLevel, userPath("Scenes/" + kLevel));
        mDatabase->level(kLevel, "z_fixture", 0, 0);
        auto* achievements = Orvane::AchievementManager::getInstancePtr();
        achievements->setDatabase(GameSettings::Database);
        achievements->loadAchievements("Achievements");
        // Every level event as the platform layer receives it, by its type.
        mPlatform.answer(QuivoConstant::MID_ANALYTICS_LEVEL, [this](const Orvane::Message& msg) {
            if (const auto* event = dynamic_cast<const Message_AnalyticsLevelEvent*>(&msg))
                mLevelEvents.push_back(event->mEventType);
            return false;
        });
        // A new best time's ghost reports through the main-thread queue, as the shell drains it.
        mPerFrame.push_back([](float) { Platform::MainThreadQueue::getShared().drain(); });
    }
    void TearDown() override
    {
        ScreenHarness::TearDown();
        Platform::MainThreadQueue::getShared().drain();
        SuspendFile::closeInput();
        GameSettings::ReplayManager = nullptr;
        GameSettings::GhostCarsToLoad.clear();
    }

    Screen_Game* play()
    {
        auto* game = new Screen_Game();
        ScreenManager::prepPushScreen(game);
        ScreenManager::flushPrepScreens();
        ScreenManager::update(0.0f);
        return game;
    }

    // The level's counts, the achievements and the game's running counters, as one text.
    std::string record() const
    {
        return mDatabase->query("SELECT TimesPlayed || ',' || TimesFinished || ',' || TimesSecretFound || ',' || "
                                "NoBrakesFinishes || ',' || BestTime FROM LevelInfo WHERE Filename='" +
                                kLevel + "'") +
               " achievements " + mDatabase->query("SELECT group_concat(PercentComplete) FROM Achievements") +
               " counters " + std::to_string(GameSettings::LevelsFinishedBig) + "," +
               std::to_string(GameSettings::LevelsFinishedUpsideDown) + "," +
               std::to_string(GameSettings::SignificantEventsCount);
    }
    std::string field(const std::string& column) const
    {
        return mDatabase->query("SELECT " + column + " FROM LevelInfo WHERE Filename='" + kLevel + "'");
    }

    // The collision filters mark the goal; here the mark is set by hand.
    static void touchExit(Screen_Game& game, bool secret)
    {
        (secret ? game.level().mTouchedSecretExit : game.level().mTouchedExit) = true;
        for (std::size_t i = 0; i < game.level().objects().size(); ++i) {
            if (game.level().objects()[i]->mBody->mTag == Plonko::Level::TAG_GOAL)
                game.level().mExitObjectIndex = static_cast<int>(i);
        }
    }

    // Saved, the stack emptied as at a quit, restored as at the next start.
    bool restart(const std::vector<unsigned int>& expected)
    {
        if (!SuspendFile::save(path)) return false;
        emptyStack();
        if (!SuspendFile::restore(path)) return false;
        if (!framesUntil([&expected] { return stackIds() == expected; }, 900)) return false;
        frames(10);
        return true;
    }

    std::string path;
    Orvane::ReplayManager mReplays;
    std::vector<std::int32_t> mLevelEvents;
};

TEST_F(RestoredLevelEndTest, TheRebuiltEndCountsNoPlayAndReportsNoOutcomeAgain)
{
    enum Kind { EXIT, NEW_BEST, SECRET, BROKEN };
    struct Case {
        const char* name;
        Kind kind;
        std::vector<unsigned int> stack;
        int setup;
        std::int32_t event;
    };
    const Case cases[] = {
        {"finished", EXIT, {Plonko::SID_GAME, Plonko::SID_PAUSE_GAME_OVER}, Screen_PauseGameOver::SD_LEVEL_FINISHED,
         Message_AnalyticsLevelEvent::ET_WON},
        {"finished with a new best, the stars on top", NEW_BEST,
         {Plonko::SID_GAME, Plonko::SID_PAUSE_GAME_OVER, Plonko::SID_STAR_REWARDS},
         Screen_PauseGameOver::SD_LEVEL_FINISHED, Message_AnalyticsLevelEvent::ET_WON},
        {"secret exit", SECRET, {Plonko::SID_GAME, Plonko::SID_PAUSE_GAME_OVER}, Screen_PauseGameOver::SD_SECRET_EXIT,
         Message_AnalyticsLevelEvent::ET_FOUND_SECRET},
        {"car broken", BROKEN, {Plonko::SID_GAME, Plonko::SID_PAUSE_GAME_OVER}, Screen_PauseGameOver::SD_CAR_BROKEN,
         Message_AnalyticsLevelEvent::ET_CAR_BROKEN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A best of 30 s: the 41 s finish is no new best unless the case wants one.
        mDatabase->exec(std::string("UPDATE LevelInfo SET TimesPlayed=0, TimesSecretFound=0, TimesFinished=") +
                        (c.kind == NEW_BEST ? "0, BestTime=0" : "1, BestTime=30000") + " WHERE Filename='" + kLevel +
                        "'");
        mLevelEvents.clear();
        Screen_Game* game = play();
        frames(2);
        GameScreenPeer(game).levelTimeMs() = 41000;
        if (c.kind == BROKEN) {
            GameScreenPeer(game).levelLost(Screen_PauseGameOver::SD_CAR_BROKEN);
        } else {
            touchExit(*game, c.kind == SECRET);
            GameScreenPeer(game).updateOutcome(kStep);
        }
        ASSERT_TRUE(framesUntil([&c] { return stackIds() == c.stack; }, 900));
        frames(10);
        ASSERT_EQ(mLevelEvents, std::vector<std::int32_t>{c.event});
        const std::string before = record();
        EXPECT_EQ(field("TimesPlayed"), "1");

        ASSERT_TRUE(restart(c.stack));
        EXPECT_EQ(record(), before) << "the rebuild counts nothing";
        EXPECT_EQ(mLevelEvents, std::vector<std::int32_t>{c.event}) << "the outcome was reported once";
        // What the player sees is the same end.
        auto* overlay = dynamic_cast<Screen_PauseGameOver*>(ScreenManager::getScreenWithName(Plonko::SID_PAUSE_GAME_OVER));
        ASSERT_NE(overlay, nullptr);
        EXPECT_EQ(overlay->mSetup, c.setup);

        // A second restart at the same end counts nothing either.
        ASSERT_TRUE(restart(c.stack));
        EXPECT_EQ(record(), before);
        EXPECT_EQ(mLevelEvents, std::vector<std::int32_t>{c.event});
        emptyStack();
    }
}

TEST_F(RestoredLevelEndTest, ARunResumedAfterARestartCountsItsFinishOnce)
{
    mDatabase->exec("UPDATE LevelInfo SET TimesPlayed=0, TimesFinished=1, BestTime=30000 WHERE Filename='" + kLevel +
                    "'");
    Screen_Game* game = play();
    frames(3);
    ASSERT_TRUE(restart({Plonko::SID_GAME, Plonko::SID_PAUSE_GAME_OVER}));
    EXPECT_EQ(field("TimesPlayed"), "1") << "the paused run is the same play";
    EXPECT_TRUE(mLevelEvents.empty());

    tapWidget(Screen_PauseGameOver::PB_RESUME);
    frame();
    game = dynamic_cast<Screen_Game*>(ScreenManager::peekTop());
    ASSERT_NE(game, nullptr);
    GameScreenPeer(game).levelTimeMs() = 41000;
    touchExit(*game, false);
    GameScreenPeer(game).updateOutcome(kStep);
    ASSERT_TRUE(framesUntil([] { return stackIds().size() == 2; }, 900));
    frames(10);
    EXPECT_EQ(field("TimesFinished"), "2");
    EXPECT_EQ(field("TimesPlayed"), "1");
    EXPECT_EQ(mLevelEvents, std::vector<std::int32_t>{Message_AnalyticsLevelEvent::ET_WON});
}

} // namespace

} // namespace RestoredLevelEndTests
