// The tutorial hints: learning to accelerate and brake by holding a half of
// the screen, the hold that starts over when the finger changes sides, the
// grow and shrink regions of the tutorial level, and the learnt flags kept
// across a snapshot.
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Orvane/IO/BinaryReader.h"
#include "Orvane/IO/BinaryWriter.h"
#include "Orvane/Replay/ReplayManager.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Orvane/Text/TextManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/Screens/DesktopVariant.h"
#include "Plonko/Screens/DrawOnTop.h"
#include "Plonko/Screens/Screen_Game.h"
#include "Plonko/Screens/TutorialHelper.h"
#include "Plonko/World/Car.h"
#include "Plonko/World/CarChassis.h"
#include "ScreenHarness.h"
#include "GameScreenPeer.h"

namespace TutorialHelperTests {

namespace {

using Orvane::ScreenManager;
using Orvane::Vector2;
using Plonko::Car;
using Plonko::DrawOnTop;
using Plonko::GameScreenPeer;
using Plonko::GameSettings;
using Plonko::Screen_Game;
using Plonko::TutorialHelper;

class TutorialHelperTest : public PlonkoTest::ScreenHarness {
protected:
    void SetUp() override
    {
        ScreenHarness::SetUp();
        GameSettings::ReplayManager = &mReplays;
        GameSettings::SelectedLevel = "playground.scene";
        GameSettings::SelectedCar = "8.car";
        GameSettings::PlayingReplay = false;
        GameSettings::PlayingAll = false;
        GameSettings::IgnoreScoring = true;
        GameSettings::CurrentGameMode = 0;
        DrawOnTop::getInstancePtr()->init();
        DrawOnTop::getInstancePtr()->mNotifyTime = -1.0f;
        mGame = new Screen_Game();
        ScreenManager::prepPushScreen(mGame);
        ScreenManager::flushPrepScreens();
        ScreenManager::update(0.0f);
        ASSERT_NE(GameScreenPeer(mGame).cars()[0], nullptr);
        mCar = GameScreenPeer(mGame).cars()[0];
        mHelper = std::make_unique<TutorialHelper>(mCar, mGame);
        chassis().mDerivedVelocity = Vector2(0.0f, 0.0f);
        chassis().mDerivedPosition = Vector2(-500.0f, -500.0f);
    }
    void TearDown() override
    {
        mHelper.reset();
        ScreenHarness::TearDown();
        GameSettings::ReplayManager = nullptr;
    }

    Plonko::CarChassis& chassis() { return *mCar->mChassis; }

    // Frames of game time with the drive finger at x (none when x < 0).
    void hold(float x, int steps)
    {
        for (int i = 0; i < steps; ++i) {
            if (x >= 0.0f) mHelper->notifyDriveFinger(Vector2(x, 250.0f));
            mHelper->update(kStep);
            mHelper->mDriveFingerDown = false;  // as the foreground pass ends
        }
    }

    Orvane::ReplayManager mReplays;
    Screen_Game* mGame = nullptr;
    Car* mCar = nullptr;
    std::unique_ptr<TutorialHelper> mHelper;
};

TEST_F(TutorialHelperTest, HoldingAHalfForFourSecondsOrDrivingFastLearnsIt)
{
    struct Case {
        float x;
        float velocityX;
        int stepsToLearn;  // at 1/60
        bool accelerate;
    };
    const Case cases[] = {
        {400.0f, 0.0f, 241, true},    // held past 4 s without moving
        {400.0f, 10.5f, 1, true},     // faster than 10 to the right at once
        {400.0f, -20.0f, 241, true},  // moving back does not count for accelerating
        {80.0f, 0.0f, 241, false},
        {80.0f, -10.5f, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + " " + std::to_string(c.velocityX));
        mHelper->reset();
        mHelper->mDriveHoldTime = 0.0f;
        mHelper->mDriveFingerPos = Vector2(c.x, 250.0f);
        chassis().mDerivedVelocity = Vector2(c.velocityX, 0.0f);
        hold(c.x, c.stepsToLearn - 1);
        const bool& learnt = c.accelerate ? mHelper->mAccelerateLearnt : mHelper->mBrakeLearnt;
        const bool& other = c.accelerate ? mHelper->mBrakeLearnt : mHelper->mAccelerateLearnt;
        EXPECT_FALSE(learnt);
        mSounds->take();
        hold(c.x, 1);
        EXPECT_TRUE(learnt);
        EXPECT_FALSE(other);
        const auto played = mSounds->take();
        ASSERT_EQ(played.size(), 1u);
        EXPECT_EQ(played[0].group, TutorialHelper::kLearntSoundGroup);
    }
}

TEST_F(TutorialHelperTest, TheHoldStartsOverWhenTheFingerCrossesTheQuarterLineOrLifts)
{
    struct Case {
        float from;
        float to;
        bool restarts;
    };
    // W = 480: the hold restarts across x = 120, a quarter of the width.
    const Case cases[] = {
        {300.0f, 460.0f, false}, // within the right half
        {200.0f, 300.0f, false}, // between the halves, away from the quarter line
        {300.0f, 200.0f, false},
        {100.0f, 140.0f, true},  // across the quarter line
        {140.0f, 100.0f, true},
        {20.0f, 460.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        mHelper->reset();
        mHelper->mDriveHoldTime = 0.0f;
        mHelper->mDriveFingerPos = Vector2(c.from, 250.0f);
        hold(c.from, 60);
        EXPECT_NEAR(mHelper->mDriveHoldTime, 1.0f, 0.02f);
        hold(c.to, 1);
        EXPECT_NEAR(mHelper->mDriveHoldTime, c.restarts ? kStep : 1.0f + kStep, 0.02f);
    }
    // A frame without the finger starts the hold over.
    hold(400.0f, 30);
    hold(-1.0f, 1);
    EXPECT_FLOAT_EQ(mHelper->mDriveHoldTime, 0.0f);
}

TEST_F(TutorialHelperTest, RegionsAskForTheirShapeUntilTheCarHasIt)
{
    mHelper->setInflateRegion(Vector2(25.0f, -46.0f), Vector2(77.0f, -19.0f));
    mHelper->setDeflateRegion(Vector2(85.0f, -42.0f), Vector2(108.0f, -19.0f));
    DrawOnTop* top = DrawOnTop::getInstancePtr();
    struct Case {
        Vector2 position;
        Car::TransformState state;
        bool hintRuns;
    };
    const Case cases[] = {
        {Vector2(50.0f, -30.0f), Car::TransformState_Shape1, true},   // grow here, still small
        {Vector2(50.0f, -30.0f), Car::TransformState_Shape2, false},  // grown: done
        {Vector2(100.0f, -30.0f), Car::TransformState_Shape2, true},  // shrink here, still big
        {Vector2(100.0f, -30.0f), Car::TransformState_Shape1, false},
        {Vector2(80.0f, -30.0f), Car::TransformState_Shape1, false},  // between the regions
        {Vector2(50.0f, -10.0f), Car::TransformState_Shape1, false},  // above the region
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.position.X) + "," + std::to_string(c.position.Y));
        mHelper->mRegionTime = 0.0f;
        top->mNotifyTime = -1.0f;
        chassis().mDerivedPosition = c.position;
        mCar->mTransformState = c.state;
        hold(-1.0f, 10);
        EXPECT_EQ(mHelper->mRegionTime > 0.1f, c.hintRuns);
        const bool shown = top->mNotifyId == TutorialHelper::kNotificationId && top->mNotifyTime > 0.5f;
        EXPECT_EQ(shown, c.hintRuns);
        if (c.hintRuns) {
            EXPECT_EQ(top->mNotifyText, Orvane::TextManager::getString("TUTORIAL_GROWSHRINK"));
        }
    }
}

// The region's ask names a tap on a touch screen and a click on a desktop
// with none, and Space and the controller's Y on both.
TEST_F(TutorialHelperTest, TheAskForAShapeSaysTapOnATouchScreenAndClickWithoutOne)
{
    mHelper->setInflateRegion(Vector2(25.0f, -46.0f), Vector2(77.0f, -19.0f));
    DrawOnTop* top = DrawOnTop::getInstancePtr();
    for (const bool touchScreen : {true, false}) {
        SCOPED_TRACE(touchScreen ? "a touch screen" : "none");
        Plonko::DesktopVariant::setTouchScreen(touchScreen);
        top->mNotifyTime = -1.0f;
        chassis().mDerivedPosition = Vector2(50.0f, -30.0f);
        mCar->mTransformState = Car::TransformState_Shape1;
        hold(-1.0f, 10);
        ASSERT_EQ(top->mNotifyId, TutorialHelper::kNotificationId);
        const std::string& ask = top->mNotifyText;
        EXPECT_EQ(ask.find("Tap") != std::string::npos, touchScreen) << ask;
        EXPECT_EQ(ask.find("Click") != std::string::npos, !touchScreen) << ask;
        EXPECT_NE(ask.find("Space (Pad Y)"), std::string::npos) << ask;
    }
}

TEST_F(TutorialHelperTest, HelpersWithoutRegionsNeverAskForAShape)
{
    chassis().mDerivedPosition = Vector2(0.0f, 0.0f);
    for (auto state : {Car::TransformState_Shape1, Car::TransformState_Shape2}) {
        mCar->mTransformState = state;
        hold(-1.0f, 30);
        EXPECT_FLOAT_EQ(mHelper->mRegionTime, 0.0f);
    }
}

TEST_F(TutorialHelperTest, LearntFlagsSurviveASnapshotAndTheThumbsGo)
{
    // Pixels of the lower right of the screen the helper's drawing changes
    // over a drawn frame (the right thumb lies there).
    auto thumbPixels = [&]() {
        frame();
        std::vector<Orvane::Color> before;
        for (int x = 300; x < 480; x += 3) {
            for (int y = 100; y < 320; y += 3) before.push_back(pixel(x, y));
        }
        mHelper->draw();
        int changed = 0;
        std::size_t i = 0;
        for (int x = 300; x < 480; x += 3) {
            for (int y = 100; y < 320; y += 3) {
                const Orvane::Color c = pixel(x, y);
                const Orvane::Color& b = before[i++];
                if (c.R != b.R || c.G != b.G || c.B != b.B) ++changed;
            }
        }
        return changed;
    };
    mHelper->mAccelerateLearnt = true;
    mHelper->mBrakeLearnt = false;
    std::stringstream block;
    {
        Orvane::BinaryWriter writer(block);
        mHelper->saveState(writer);
    }
    // After the archive header: the two flags, one byte each.
    ASSERT_GE(block.str().size(), 2u);
    EXPECT_EQ(block.str().substr(block.str().size() - 2), std::string("\x01\x00", 2));

    TutorialHelper restored(mCar, mGame);
    Orvane::BinaryReader reader(block);
    restored.restoreState(reader);
    EXPECT_TRUE(restored.mAccelerateLearnt);
    EXPECT_FALSE(restored.mBrakeLearnt);

    mHelper->reset();
    EXPECT_FALSE(mHelper->mAccelerateLearnt);
    mHelper->mAccelerateLearnt = true;
    mHelper->mBrakeLearnt = true;
    const int without = thumbPixels();
    mHelper->mAccelerateLearnt = false;
    const int with = thumbPixels();
    snapshot("tutorial_thumbs");
    EXPECT_GT(with, without + 30) << "the accelerate thumb shows until it is learnt";
}

} // namespace

} // namespace TutorialHelperTests
