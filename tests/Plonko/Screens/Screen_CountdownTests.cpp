// The countdown over a level: its beeps and numbers second by second, the
// tap that skips it, and that it only ever removes itself.
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GUI/Widget_Label.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/SQLStatement.h"
#include "Plonko/Screens/Screen_Countdown.h"
#include "Plonko/Screens/Screen_DialogueBox.h"
#include "ScreenHarness.h"

namespace Screen_CountdownTests {

namespace {

using Orvane::ScreenManager;
using Orvane::Vector2;
using Plonko::GameSettings;
using Plonko::Screen_Countdown;

// Stands in for the level below the countdown.
class LevelStub : public Plonko::PlonkoScreen {
public:
    // Screen_Game reports the same id, 3, through getName().
    LevelStub() : PlonkoScreen(3) {}
    void exit() override {}
    void update(float, bool) override {}
    void draw(int) override {}
    // Counts the lifts that get through to the level; the skip test expects none while the overlay
    // lies above.
    void touchUp(int, Vector2) override { ++mTouches; }
    void saveState(Orvane::BinaryWriter&) override {}
    void restoreState(Orvane::BinaryReader&) override {}
    int mTouches = 0;
};

// Each test calls start() for a fresh level stub with a countdown above it. A test that calls it
// in a loop clears the stack with emptyStack() between rounds, and mLevel points at the stub of
// the latest round.
class CountdownTest : public PlonkoTest::ScreenHarness {
protected:
    void SetUp() override
    {
        ScreenHarness::SetUp();
        // Groups up to the last-second beep.
        const std::string folder = mFolder.path() + "/sounds20";
        std::filesystem::create_directories(folder);
        // The old recorder goes before the new one is built; a plain assignment would build the
        // second while the first was still alive.
        mSounds.reset();
        mSounds = std::make_unique<PlonkoTest::SoundRecorder>(folder, 20);
        // Fixed here because the star time test writes its times to the row with this file name.
        GameSettings::SelectedLevel = "intro_first_roll.scene";
        GameSettings::IgnoreScoring = false;
    }

    void TearDown() override
    {
        // The setting is static and outlives the test. The star time test turns it on, and a
        // failing ASSERT there would leave it on for whatever runs next.
        GameSettings::IgnoreScoring = false;
        ScreenHarness::TearDown();
    }

    // The level stub with the countdown over it, entered and on screen.
    Screen_Countdown* start()
    {
        // Both pushes are only queued here, and their order is the stacking order: the level
        // first, so that it lies below. The flush asks for the queue to be carried out, and the
        // frame does it.
        mLevel = new LevelStub();
        ScreenManager::prepPushScreen(mLevel);
        auto* countdown = new Screen_Countdown();
        ScreenManager::prepPushScreen(countdown);
        ScreenManager::flushPrepScreens();
        frame();
        // Throws away what sounded during entry, so that a test sees only the sounds it causes
        // itself.
        mSounds->take();
        return countdown;
    }

    // Gives the first line only, and "" for a missing widget, a widget that is no label or a label
    // without lines. An empty result therefore does not tell these apart.
    static std::string label(Screen_Countdown* c, int id)
    {
        auto* widget = dynamic_cast<Orvane::Widget_Label*>(c->mWidgetMgr->getWidget(id));
        if (widget == nullptr || widget->getTextLines().empty()) return "";
        return widget->getTextLines()[0].mText;
    }

    // Empties the recorder as it reads: each call gives the groups played since the last one, in
    // order.
    std::vector<int> groupsPlayed()
    {
        std::vector<int> groups;
        for (const auto& played : mSounds->take()) groups.push_back(played.group);
        return groups;
    }

    LevelStub* mLevel = nullptr;
};

TEST_F(CountdownTest, CountsFiveSecondsWithBeepsAndPopsItselfAtZero)
{
    Screen_Countdown* countdown = start();
    EXPECT_EQ(label(countdown, Screen_Countdown::W_NUMBER), "5");
    std::vector<std::pair<int, int>> beeps;  // frame, group
    // Starts with the number already on screen, since the loop adds a number only when it changes.
    std::vector<std::string> shown = {"5"};
    int poppedAt = -1;
    // The limit of 400 frames ends the loop if the pop never comes; poppedAt is then still -1 and
    // the check below fails.
    for (int i = 1; i <= 400 && poppedAt < 0; ++i) {
        const std::string before = label(countdown, Screen_Countdown::W_NUMBER);
        frame();
        // Collected before the check for the pop, so that a beep in the popping frame would be
        // counted too.
        for (int group : groupsPlayed()) beeps.emplace_back(i, group);
        // One screen left means only the level. The loop leaves before it reads the label again,
        // because the countdown is no longer on the stack.
        if (ScreenManager::getScreenCount() == 1) {
            poppedAt = i;
            break;
        }
        const std::string now = label(countdown, Screen_Countdown::W_NUMBER);
        if (now != before) shown.push_back(now);
    }
    // The frame that carries out the pop is the one after the countdown asked for it.
    ASSERT_NEAR(poppedAt, 300, 2);
    EXPECT_EQ(ScreenManager::peekTop(), mLevel);
    EXPECT_EQ(shown, (std::vector<std::string>{"5", "4", "3", "2", "1"}));
    // One beep for each change of number, at about frames 60, 120, 180 and 240. Neither the
    // opening 5 nor the pop near frame 300 has one.
    ASSERT_EQ(beeps.size(), 4u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(beeps[i].second, Screen_Countdown::kBeepGroup);
    EXPECT_EQ(beeps[3].second, Screen_Countdown::kLastBeepGroup);
    // A second apart: 60 frames at 1/60.
    for (int i = 1; i < 4; ++i) EXPECT_NEAR(beeps[i].first - beeps[i - 1].first, 60, 1);
}

TEST_F(CountdownTest, LongFramesBeepOnceAndPopInTheSameUpdate)
{
    struct Case {
        float from;
        float dt;
        // -2 stands for no sound at all.
        int group;
        std::string shown;
        bool pops;
    };
    // The number is the time left rounded up: 4.99 - 1.0 = 3.99 shows 4, and 1.5 - 1.0 = 0.5 shows
    // 1. 3.5 - 3.7 = -0.2 runs past 3, 2, 1 and 0 at once, yet gives only the last beep, keeps the
    // 1 and asks for the pop. 4.5 less a thirtieth is still 5, so nothing sounds.
    const Case cases[] = {
        {4.99f, 1.0f, Screen_Countdown::kBeepGroup, "4", false},
        {3.5f, 3.7f, Screen_Countdown::kLastBeepGroup, "1", true},
        {1.5f, 1.0f, Screen_Countdown::kLastBeepGroup, "1", false},
        {4.5f, 1.0f / 30.0f, -2, "5", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        Screen_Countdown* countdown = start();
        countdown->mTimeLeft = c.from;
        // Called on the screen itself and not through frame(), so a pop it asks for stays in the
        // queue, where getPrepCount() can see it.
        countdown->update(c.dt, false);
        const std::vector<int> groups = groupsPlayed();
        if (c.group == -2) {
            EXPECT_TRUE(groups.empty());
        } else {
            EXPECT_EQ(groups, std::vector<int>{c.group});
        }
        EXPECT_EQ(label(countdown, Screen_Countdown::W_NUMBER), c.shown);
        EXPECT_EQ(ScreenManager::getPrepCount(), c.pops ? 1u : 0u);
        emptyStack();
    }
}

TEST_F(CountdownTest, OnlyTheFirstFingerLiftingSkipsAndOnlyOneScreenGoes)
{
    Screen_Countdown* countdown = start();
    // A finger that was down before the overlay came lifts on it: no skip.
    touchUp(Vector2(100, 100), 5);
    frame();
    EXPECT_EQ(ScreenManager::getScreenCount(), 2);
    touchDown(Vector2(100, 100), 0);
    // Goes down while finger 0 is still held, which makes it the second finger; its lift below
    // must leave both screens in place.
    touchDown(Vector2(300, 100), 1);
    frame();
    touchUp(Vector2(300, 100), 1);
    frame();
    EXPECT_EQ(ScreenManager::getScreenCount(), 2) << "the second finger does not count";
    // Clears earlier sounds, so that the check below finds the skip sound alone, and once.
    mSounds->take();
    touchUp(Vector2(100, 100), 0);
    // Both fingers lift again in the same frame: still one pop.
    touchDown(Vector2(300, 100), 1);
    touchUp(Vector2(300, 100), 1);
    frame();
    EXPECT_EQ(groupsPlayed(), std::vector<int>{Screen_Countdown::kSkipGroup});
    // The skip was asked for in the frame before; this one carries it out.
    frame();
    EXPECT_EQ(ScreenManager::getScreenCount(), 1);
    EXPECT_EQ(ScreenManager::peekTop(), mLevel);
    EXPECT_EQ(mLevel->mTouches, 0) << "the overlay keeps the touches from the level";
    (void)countdown;
}

TEST_F(CountdownTest, ADialogueOverTheCountdownIsNeverPoppedByIt)
{
    Screen_Countdown* countdown = start();
    auto* dialogue = new Plonko::Screen_DialogueBox();
    dialogue->setText("A", "B");
    ScreenManager::prepPushScreen(dialogue);
    ScreenManager::flushPrepScreens();
    frame();
    // 0.1 seconds are 6 frames, so the 20 below run well past zero while the dialogue is on top.
    // All three screens must still be there.
    countdown->mTimeLeft = 0.1f;
    frames(20);
    ASSERT_EQ(ScreenManager::getScreenCount(), 3);
    EXPECT_EQ(ScreenManager::peekTop(), dialogue);
    tapWidget(1);
    // Enough for two pops in turn: the dialogue's own, then the countdown's.
    frames(2);
    EXPECT_EQ(ScreenManager::getScreenCount(), 1) << "the countdown goes once it is on top again";
    EXPECT_EQ(ScreenManager::peekTop(), mLevel);
}

TEST_F(CountdownTest, StarTimesShowOnlyForScoredLevels)
{
    // The level's own star times, whatever the seed gives it.
    Plonko::SQLStatement times(GameSettings::Database,
                               "UPDATE LevelInfo SET OneStarTime = ?, TwoStarTime = ?, ThreeStarTime = ? WHERE Filename = ?",
                               40000, 30000, 20000, GameSettings::SelectedLevel);
    // Written before start(), so that the times are there when the countdown fills its labels.
    // They are milliseconds: 40000 shows as 0:40.
    ASSERT_TRUE(times.run());
    Screen_Countdown* countdown = start();
    EXPECT_EQ(label(countdown, Screen_Countdown::W_TIME_ONE), "0:40");
    EXPECT_EQ(label(countdown, Screen_Countdown::W_TIME_TWO), "0:30");
    EXPECT_EQ(label(countdown, Screen_Countdown::W_TIME_THREE), "0:20");
    // Over the magenta clear colour the dimming quad leaves a greyer magenta
    // (a second frame: the harness's GL state cache is settled after one).
    frame();
    const Orvane::Color corner = pixel(5, kHeight - 5);
    // Magenta has no green, so green above 40 comes from the quad, and below 200 it is still far
    // from white.
    EXPECT_GT(corner.G, 40);
    EXPECT_LT(corner.G, 200);
    snapshot("countdown");
    emptyStack();

    // Unscored, or a level without star times (the tutorial has no row):
    // no stars and no "0:00" goals.
    struct Unscored {
        bool ignoreScoring;
        const char* level;
    };
    for (const Unscored& c : {Unscored{true, "intro_first_roll.scene"}, Unscored{false, "no_star_times.scene"}}) {
        // Both settings must be in place before start() builds the countdown. The first case has
        // star times but ignores scoring; the second is scored but has no times.
        GameSettings::IgnoreScoring = c.ignoreScoring;
        GameSettings::SelectedLevel = c.level;
        countdown = start();
        for (int id : {Screen_Countdown::W_STAR_ONE, Screen_Countdown::W_STAR_TWO, Screen_Countdown::W_STAR_THREE}) {
            // An ASSERT, because the next line calls through the pointer.
            ASSERT_NE(countdown->mWidgetMgr->getWidget(id), nullptr);
            EXPECT_FALSE(countdown->mWidgetMgr->getWidget(id)->isVisible()) << c.level;
        }
        for (int id : {Screen_Countdown::W_TIME_ONE, Screen_Countdown::W_TIME_TWO, Screen_Countdown::W_TIME_THREE}) {
            EXPECT_EQ(label(countdown, id), "") << c.level;
        }
        emptyStack();
    }
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(loggedProblems().empty()) << loggedProblems().front();
}

} // namespace

} // namespace Screen_CountdownTests
