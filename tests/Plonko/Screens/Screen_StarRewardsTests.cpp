// Star rewards at a fixed step: the count-down and its stars, the counter,
// the rating words, the captions that say what the time and the goal are,
// skip and close, dragging, tilt in the walled box, the physics at every
// frame rate, and the six saved values.
#include <cmath>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GUI/Widget_Label.h"
#include "Orvane/IO/BinaryReader.h"
#include "Orvane/IO/BinaryWriter.h"
#include "Orvane/ScreenManagement/GameCommand.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Orvane/Text/TextManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/Screens/DrawOnTop.h"
#include "Plonko/Screens/Screen_StarRewards.h"
#include "QuivoPhysics/SpringBody.h"
#include "ScreenHarness.h"

namespace Screen_StarRewardsTests {

namespace {

using Orvane::ScreenManager;
using Orvane::Vector2;
using Plonko::DrawOnTop;
using Plonko::GameSettings;
using Plonko::Screen_StarRewards;

class StarRewardsTest : public PlonkoTest::ScreenHarness {
protected:
    void SetUp() override
    {
        ScreenHarness::SetUp();
        mDatabase->exec("DELETE FROM LevelInfo");
        // One level finished with three stars: the total is 3.
        mDatabase->level("a.scene", "p", 29000, 1);
        mOverlay = DrawOnTop::getInstancePtr();
        mOverlay->init();
        mOverlay->mStarCountShown = false;
        mOverlay->mStarCount = 0;
        mSavedOrientation = GameSettings::CurrentDeviceOrientation;
    }
    void TearDown() override
    {
        ScreenHarness::TearDown();
        GameSettings::CurrentDeviceOrientation = mSavedOrientation;
    }

    // Star times 60 s, 45 s and 30 s.
    Screen_StarRewards* open(int levelTime, int starsBefore = 0)
    {
        auto* rewards = new Screen_StarRewards();
        rewards->mLevelTime = levelTime;
        rewards->mOneStarTime = 60000;
        rewards->mTwoStarTime = 45000;
        rewards->mThreeStarTime = 30000;
        rewards->mStarsBefore = starsBefore;
        ScreenManager::prepPushScreen(rewards);
        ScreenManager::flushPrepScreens();
        frame();
        return rewards;
    }

    static std::string label(Screen_StarRewards* s, int id)
    {
        auto* l = dynamic_cast<Orvane::Widget_Label*>(s->mWidgetMgr->getWidget(id));
        return l == nullptr || l->getTextLines().empty() ? std::string() : l->getTextLines().front().mText;
    }

    // The id of the label whose one line is the text; -1 when none is.
    static int labelReading(Orvane::WidgetManager& widgets, const std::string& text)
    {
        for (Orvane::Widget* w = widgets.getFirstWidget(); w != nullptr; w = widgets.getNextWidget()) {
            auto* l = dynamic_cast<Orvane::Widget_Label*>(w);
            if (l != nullptr && l->getTextLines().size() == 1 && l->getTextLines().front().mText == text) return w->getId();
        }
        return -1;
    }

    static bool finishCountdown(Screen_StarRewards* s, PlonkoTest::ScreenHarness* h)
    {
        (void)h;
        for (int i = 0; i < 2000 && s->isCounting(); ++i) ScreenManager::update(1.0f / 60.0f);
        return !s->isCounting();
    }

    DrawOnTop* mOverlay = nullptr;
    int mSavedOrientation = 3;
};

TEST_F(StarRewardsTest, TheCountDownMakesOneStarPerStarTimeEarned)
{
    struct Case {
        int levelTime;
        int stars;
        const char* word;
    };
    for (const Case& c : {Case{75000, 0, "Nice"}, Case{60000, 1, "Great!"}, Case{45000, 2, "Awesome!"},
                          Case{30000, 3, "Fantastic!"}, Case{12345, 3, "Fantastic!"}}) {
        SCOPED_TRACE(c.levelTime);
        emptyStack();
        Screen_StarRewards* s = open(c.levelTime);
        EXPECT_EQ(s->mDisplayTime, std::max(c.levelTime, 60000) + 60000 - 417) << "one frame of 25 s per second";
        EXPECT_EQ(mOverlay->mStarCountShown, c.stars > 0);
        ASSERT_TRUE(finishCountdown(s, this));
        frame();
        EXPECT_EQ(static_cast<int>(s->mStars.size()), c.stars);
        EXPECT_EQ(s->mDisplayTime, c.levelTime);
        EXPECT_EQ(label(s, Screen_StarRewards::W_TIME), GameSettings::timeToString(c.levelTime, false));
        EXPECT_EQ(label(s, Screen_StarRewards::W_RATING), c.word);
    }
}

TEST_F(StarRewardsTest, AtTheOneStarTimeTheWordIsGreatWhileTheGoalStillShowsThatTime)
{
    Screen_StarRewards* s = open(60000);
    ASSERT_TRUE(finishCountdown(s, this));
    frame();
    EXPECT_EQ(label(s, Screen_StarRewards::W_RATING), "Great!");
    EXPECT_EQ(label(s, Screen_StarRewards::W_GOAL_TIME), "1:00.000");
    auto* icon = dynamic_cast<Orvane::Widget_Label*>(s->mWidgetMgr->getWidget(Screen_StarRewards::W_GOAL_ICON));
    EXPECT_EQ(icon->getBGTexture(), s->mStarGoalTextures[0]);
}

// A run that earns no star: the card must not read as one star won. The
// clock is captioned as the time driven, and the star and time under the box
// as the next goal; each caption is drawn beside its own figure.
TEST_F(StarRewardsTest, TheClockReadsAsTheTimeAndTheStarUnderTheBoxAsTheGoal)
{
    Screen_StarRewards* s = open(75000);
    ASSERT_TRUE(finishCountdown(s, this));
    frame();
    snapshot("star_rewards_no_star");
    Orvane::WidgetManager& widgets = *s->mWidgetMgr;
    const int time = labelReading(widgets, "Time");
    const int goal = labelReading(widgets, "Goal");
    ASSERT_GE(time, 0) << "no label reads Time";
    ASSERT_GE(goal, 0) << "no label reads Goal";

    const Orvane::AABB timeInk = footprint(widgets, {time});
    const Orvane::AABB clockCard = footprint(widgets, {0});
    const Orvane::AABB clockInk = footprint(widgets, {Screen_StarRewards::W_TIME});
    const Orvane::AABB goalInk = footprint(widgets, {goal});
    const Orvane::AABB iconInk = footprint(widgets, {Screen_StarRewards::W_GOAL_ICON});
    const Orvane::AABB goalTimeInk = footprint(widgets, {Screen_StarRewards::W_GOAL_TIME});
    for (const Orvane::AABB* box : {&timeInk, &clockCard, &clockInk, &goalInk, &iconInk, &goalTimeInk}) {
        ASSERT_TRUE(box->isValid()) << "every figure and caption is drawn";
    }
    // Time on the clock's card, clear of the clock's figures.
    EXPECT_TRUE(clockCard.contains(timeInk.Min) && clockCard.contains(timeInk.Max));
    EXPECT_FALSE(timeInk.intersects(clockInk));
    // Goal leads the goal's row, before its star, level with it and its time.
    EXPECT_LT(goalInk.Max.X, iconInk.Min.X);
    for (const Orvane::AABB* figure : {&iconInk, &goalTimeInk}) {
        EXPECT_LT(goalInk.Min.Y, figure->Max.Y);
        EXPECT_GT(goalInk.Max.Y, figure->Min.Y);
    }
}

// How to Play has no star times: its finish shows the time driven and no
// goal, where a goal of 0:00.000 would be one nobody can drive for.
TEST_F(StarRewardsTest, ALevelWithoutStarTimesShowsTheTimeAndNoGoal)
{
    auto* s = new Screen_StarRewards();
    s->mLevelTime = 19760;
    ScreenManager::prepPushScreen(s);
    ScreenManager::flushPrepScreens();
    frame();
    tap(Vector2(10.0f, 310.0f));
    frame();
    snapshot("star_rewards_no_star_times");
    Orvane::WidgetManager& widgets = *s->mWidgetMgr;
    EXPECT_EQ(label(s, Screen_StarRewards::W_TIME), "0:19.760");
    const int time = labelReading(widgets, "Time");
    ASSERT_GE(time, 0);
    EXPECT_TRUE(footprint(widgets, {time, Screen_StarRewards::W_TIME}).isValid());
    const int goal = labelReading(widgets, "Goal");
    ASSERT_GE(goal, 0);
    EXPECT_FALSE(footprint(widgets, {goal, Screen_StarRewards::W_GOAL_ICON, Screen_StarRewards::W_GOAL_TIME}).isValid())
        << "nothing of a goal is drawn";
}

TEST_F(StarRewardsTest, TwoStarTimesPassedInOneFrameGiveTwoStarsAndTwoCounterSteps)
{
    // The total after the run is 3 (the level row); before it the player had 1.
    auto* s = new Screen_StarRewards();
    s->mLevelTime = 20000;
    s->mOneStarTime = 60000;
    s->mTwoStarTime = 59990;
    s->mThreeStarTime = 30000;
    s->mStarsBefore = 1;
    ScreenManager::prepPushScreen(s);
    ScreenManager::flushPrepScreens();
    frame();
    ASSERT_EQ(s->mStarsAfter, 3);
    // Run to just above the one-star time, then one frame passes both.
    while (s->mDisplayTime - s->mCountSpeed / 60 > 60000) ScreenManager::update(kStep);
    ASSERT_TRUE(s->mStars.empty());
    mOverlay->mStarCount = 1;
    ScreenManager::update(kStep);
    EXPECT_LE(s->mDisplayTime, 59990);
    EXPECT_EQ(s->mStars.size(), 2u);
    // Counter: 3 - (3 - 1) = 1 (not above 1: unchanged), then 3 - (3 - 2) = 2.
    EXPECT_EQ(mOverlay->mStarCount, 2);
    ASSERT_TRUE(finishCountdown(s, this));
    EXPECT_EQ(s->mStars.size(), 3u);
    EXPECT_EQ(mOverlay->mStarCount, 3);
}

TEST_F(StarRewardsTest, ATapSkipsToTheEndAndASecondTapCloses)
{
    Screen_StarRewards* s = open(40000, 1);
    frames(5);
    ASSERT_TRUE(s->isCounting());
    ASSERT_TRUE(s->mStars.empty());
    mSounds->take();
    // A tap in a corner, away from any star.
    tap(Vector2(10.0f, 310.0f));
    EXPECT_FALSE(s->isCounting());
    EXPECT_EQ(s->mDisplayTime, 40000);
    EXPECT_EQ(s->mStars.size(), 2u);
    EXPECT_EQ(mOverlay->mStarCount, 3) << "the real total";
    frames(40);
    snapshot("star_rewards");
    EXPECT_EQ(s->mStars.size(), 2u);
    EXPECT_EQ(ScreenManager::peekTop(), s);

    tap(Vector2(10.0f, 310.0f));
    frame();
    EXPECT_EQ(ScreenManager::getScreenCount(), 0);
    EXPECT_FALSE(mOverlay->mStarCountShown);
}

// Counted, the card waits for the player: it names what goes on, Return
// and the controller's A before the word, on key pictures at its lower
// right, clear of its own figures and words; while it counts (where a key
// skips the count) it names nothing. Return then closes it.
TEST_F(StarRewardsTest, CountedTheCardNamesReturnAndPadAToGoOn)
{
    EXPECT_EQ(Orvane::TextManager::getString("KEYCAP_CONTINUE"), "Return");
    EXPECT_EQ(Orvane::TextManager::getString("KEYCAP_PAD_CONTINUE"), "Pad A");
    Screen_StarRewards* s = open(40000, 1);
    // What the hint draws: the pixels that change without it.
    const auto hintDrawn = [&] {
        redraw();
        const std::vector<Orvane::Color> with = context().readImage(0, 0, kWidth, kHeight);
        std::unique_ptr<Plonko::ContinueHint> hint = std::move(s->mContinueHint);
        redraw();
        const std::vector<Orvane::Color> without = context().readImage(0, 0, kWidth, kHeight);
        s->mContinueHint = std::move(hint);
        return changedBox(with, without);
    };
    ASSERT_TRUE(s->isCounting());
    EXPECT_FALSE(hintDrawn().isValid()) << "nothing named while it counts";
    EXPECT_TRUE(s->getReadoutBoxes().empty());

    pressCommand(Orvane::GameCommand::Confirm);
    ASSERT_FALSE(s->isCounting()) << "Return skipped the count";
    frames(40);
    const Orvane::AABB hint = hintDrawn();
    redraw();
    snapshot("star_rewards_continue");
    ASSERT_TRUE(hint.isValid()) << "named once counted";
    EXPECT_GT(hint.Min.X, kWidth / 2.0f) << "at the lower right";
    EXPECT_GT(hint.Min.Y, kHeight * 0.8f);
    EXPECT_LT(hint.Max.X, static_cast<float>(kWidth));
    EXPECT_LT(hint.Max.Y, static_cast<float>(kHeight));
    ASSERT_EQ(s->getReadoutBoxes().size(), 1u) << "a banner keeps clear of it";
    const Orvane::AABB said = s->getReadoutBoxes()[0];
    EXPECT_TRUE(said.contains(hint.Min) && said.contains(hint.Max)) << "drawn where it says";
    // Its keys' paper faces and the ink of their names and the word.
    int paper = 0, ink = 0;
    for (int y = static_cast<int>(hint.Min.Y); y <= static_cast<int>(hint.Max.Y); ++y) {
        for (int x = static_cast<int>(hint.Min.X); x <= static_cast<int>(hint.Max.X); ++x) {
            const Orvane::Color c = pixel(x, y);
            if (c.R > 225 && c.G > 220 && c.B > 200) ++paper;
            if (c.R < 80 && c.G < 80 && c.B < 90) ++ink;
        }
    }
    EXPECT_GT(paper, 100) << "the keys";
    EXPECT_GT(ink, 60) << "their names and the word";
    // Clear of what the card itself shows.
    std::vector<int> ids;
    for (Orvane::Widget* w = s->mWidgetMgr->getFirstWidget(); w != nullptr; w = s->mWidgetMgr->getNextWidget()) {
        if (w->isVisible()) ids.push_back(w->getId());
    }
    const Orvane::AABB card = footprint(*s->mWidgetMgr, ids);
    ASSERT_TRUE(card.isValid());
    for (int id : ids) {
        const Orvane::AABB own = footprint(*s->mWidgetMgr, {id});
        if (!own.isValid()) continue;
        const bool apart = own.Max.X < hint.Min.X || own.Min.X > hint.Max.X || own.Max.Y < hint.Min.Y ||
                           own.Min.Y > hint.Max.Y;
        EXPECT_TRUE(apart) << "widget " << id << " drawn under the hint";
    }

    pressCommand(Orvane::GameCommand::Confirm);
    EXPECT_EQ(ScreenManager::getScreenCount(), 0) << "Return goes on, as it says";
}

TEST_F(StarRewardsTest, ADragOnAStarNeitherSkipsNorCloses)
{
    // While counting: the first star, grown, dragged; the clock goes on.
    Screen_StarRewards* s = open(20000);
    ASSERT_TRUE(framesUntil([s] { return !s->mStars.empty(); }, 600));
    // Slow the clock down so that the drag happens while it counts.
    s->mCountSpeed = 0;
    for (int i = 0; i < 40; ++i) ScreenManager::update(kStep);
    auto grab = [this, s](int star) {
        const Vector2 centre = s->mStars[static_cast<std::size_t>(star)]->mBody->mDerivedPosition;
        const Vector2 at((centre.X / s->mCamSize.X + 0.5f) * kWidth, (0.5f - centre.Y / s->mCamSize.Y) * kHeight);
        EXPECT_NEAR(s->screenToWorld(at).X, centre.X, 1e-3f);
        touchDown(at);
        frame();
        EXPECT_EQ(s->mDraggedBody, s->mStars[static_cast<std::size_t>(star)]->mBody.get());
        // Towards the middle of the box, whichever side the star is on.
        const Vector2 target(kWidth * 0.5f, kHeight * 0.5f);
        touchMoved(target, at);
        frames(30);
        EXPECT_LT(s->mStars[static_cast<std::size_t>(star)]->mBody->mDerivedPosition.length(), centre.length());
        touchUp(target);
        frame();
        EXPECT_EQ(s->mDraggedBody, nullptr);
    };
    grab(0);
    EXPECT_TRUE(s->isCounting());
    EXPECT_GT(s->mDisplayTime, 45000) << "not skipped";
    EXPECT_EQ(s->mStars.size(), 1u);

    // After the count-down: a drag does not close.
    s->mCountSpeed = 25000;
    ASSERT_TRUE(finishCountdown(s, this));
    for (int i = 0; i < 40; ++i) ScreenManager::update(kStep);
    grab(2);
    EXPECT_EQ(ScreenManager::peekTop(), s);
}

TEST_F(StarRewardsTest, AfterTenSecondsOfTiltEveryStarPointIsInsideTheBox)
{
    for (int orientation : {2, 3}) {
        SCOPED_TRACE(orientation);
        emptyStack();
        GameSettings::CurrentDeviceOrientation = orientation;
        Screen_StarRewards* s = open(20000);
        tap(Vector2(10.0f, 310.0f));
        ASSERT_EQ(s->mStars.size(), 3u);
        // Tilt one way, then the other, hard.
        for (int i = 0; i < 600; ++i) {
            const float phase = i < 300 ? 1.0f : -1.0f;
            if (i % 2 == 0) tilt(phase, phase * 0.7f, 0.0f);
            ScreenManager::update(kStep);
        }
        for (const auto& star : s->mStars) {
            for (const auto& point : star->mBody->mPointMasses) {
                ASSERT_TRUE(std::isfinite(point.Position.X) && std::isfinite(point.Position.Y));
                EXPECT_GT(point.Position.X, -3.75f - 0.3f);
                EXPECT_LT(point.Position.X, 3.75f + 0.3f);
                EXPECT_GT(point.Position.Y, -1.75f - 0.3f);
                EXPECT_LT(point.Position.Y, 1.75f + 0.3f);
            }
        }
    }
}

TEST_F(StarRewardsTest, StarsGrowInHalfASecondAtEveryFrameRate)
{
    for (float dt : {1.0f / 60.0f, 1.0f / 30.0f, 1.0f / 45.0f}) {
        SCOPED_TRACE(dt);
        emptyStack();
        Screen_StarRewards* s = open(20000);
        tap(Vector2(10.0f, 310.0f));
        ASSERT_FALSE(s->mStars.empty());
        const float scaleT = s->mStars[0]->mScaleT;
        // About 0.45 s of updates, not yet fully grown. Dropping what is left
        // below one sub-step each frame would lose up to a fifth of the time.
        const int updates = static_cast<int>(std::lround(0.45f / dt));
        for (int i = 0; i < updates; ++i) ScreenManager::update(dt);
        // Growth 2 per second, counted in whole sub-steps: within one sub-step
        // of the time passed.
        EXPECT_NEAR(s->mStars[0]->mScaleT - scaleT, static_cast<float>(updates) * dt * 2.0f, 2.0f / 130.0f + 1e-4f);
    }
}

TEST_F(StarRewardsTest, TheSixValuesAreSavedAndTheCountDownStartsOverOnRestore)
{
    Screen_StarRewards* s = open(40000, 2);
    frames(30);
    std::stringstream bytes;
    Orvane::BinaryWriter writer(bytes);
    s->saveState(writer);
    // Six 32-bit values after the writer's own header.
    ASSERT_GE(bytes.str().size(), 24u);

    auto* restored = new Screen_StarRewards();
    Orvane::BinaryReader reader(bytes);
    restored->restoreState(reader);
    EXPECT_EQ(restored->mLevelTime, 40000);
    EXPECT_EQ(restored->mOneStarTime, 60000);
    EXPECT_EQ(restored->mTwoStarTime, 45000);
    EXPECT_EQ(restored->mThreeStarTime, 30000);
    EXPECT_EQ(restored->mStarsBefore, 2);
    EXPECT_EQ(restored->mStarsAfter, 3);
    EXPECT_EQ(restored->mDisplayTime, 120000);
    emptyStack();
    ScreenManager::prepPushScreen(restored);
    ScreenManager::flushPrepScreens();
    frame();
    EXPECT_TRUE(restored->isCounting());
    EXPECT_TRUE(restored->mStars.empty());
}

// Both the star sound (the game's "PICKUP_GET", group 20 unless the player
// recorded one) and the skip sound are group 20: a recorder with that group
// tells one sound from two by the rendered sample.
TEST_F(StarRewardsTest, EachStarMadeByTheClockSoundsAndASkipSoundsOnce)
{
    mSounds.reset();
    mSounds = std::make_unique<PlonkoTest::SoundRecorder>(mFolder.path(), 21);
    const float one = static_cast<float>(PlonkoTest::SoundRecorder::valueOfGroup(20));

    // Two star times passed in one frame: two sounds at once.
    auto* s = new Screen_StarRewards();
    s->mLevelTime = 20000;
    s->mOneStarTime = 60000;
    s->mTwoStarTime = 59990;
    s->mThreeStarTime = 30000;
    ScreenManager::prepPushScreen(s);
    ScreenManager::flushPrepScreens();
    frame();
    while (s->mDisplayTime - s->mCountSpeed / 60 > 60000) ScreenManager::update(kStep);
    mSounds->take();
    ScreenManager::update(kStep);
    ASSERT_EQ(s->mStars.size(), 2u);
    auto played = mSounds->take();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].group, -1) << "not one sound";
    EXPECT_FLOAT_EQ(played[0].volume, 2.0f * one);

    // The third star alone: one sound.
    while (s->mStars.size() < 3u) ScreenManager::update(kStep);
    played = mSounds->take();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].group, 20);
    EXPECT_FLOAT_EQ(played[0].volume, 1.0f);

    // A skip places the two earned stars with one sound, not one per star.
    emptyStack();
    Screen_StarRewards* skipped = open(40000);
    frames(5);
    mSounds->take();
    tap(Vector2(10.0f, 310.0f));
    ASSERT_EQ(skipped->mStars.size(), 2u);
    played = mSounds->take();
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].group, 20);
    EXPECT_FLOAT_EQ(played[0].volume, 1.0f);
}

} // namespace

} // namespace Screen_StarRewardsTests
