// The splash: one load step a frame, the bar in fifths, the 1.5 s floor on an
// injected clock, the overlay started and start-up announced once.
#include <vector>

#include "ScreenHarness.h"

#include "Orvane/Graphics/BitmapFont.h"
#include "Orvane/Graphics/FontManager.h"
#include "Orvane/Graphics/GUI/Widget_ProgressBar.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Orvane/Text/TextManager.h"
#include "Plonko/PlonkoMessageID.h"
#include "Plonko/Screens/DrawOnTop.h"
#include "Plonko/Screens/Screen_Splash.h"

namespace Screen_SplashTests {

using namespace Plonko;
using Orvane::ScreenManager;

namespace {

class SplashTest : public PlonkoTest::ScreenHarness {
protected:
    void SetUp() override
    {
        ScreenHarness::SetUp();
        Screen_Splash::setClock([this] { return mNow; });
        mSplash = new Screen_Splash();
        ScreenManager::prepPushScreen(mSplash);
        ScreenManager::flushPrepScreens();
    }
    void TearDown() override
    {
        ScreenHarness::TearDown();
        Screen_Splash::setClock(nullptr);
        Orvane::TextManager::mCurrentLanguage = mLanguage;
    }
    // A frame of dt on the screen and dt more on the clock.
    void step(double dt)
    {
        frame(static_cast<float>(dt));
        mNow += dt;
    }
    int doneCount() const { return mPlatform.count(QuivoConstant::MID_SPLASH_DONE); }

    double mNow = 100.0;
    Screen_Splash* mSplash = nullptr;
    Orvane::Language mLanguage = Orvane::TextManager::mCurrentLanguage;
};

TEST_F(SplashTest, LoadsOneStepAFrameWithTheBarInFifthsThenWaitsForTheFloor)
{
    // Frame by frame: what has been loaded after it, and the bar's value (-1: no bar).
    struct Expected {
        int atlases;
        int fonts;
        bool sounds;
        float bar;
    };
    const std::vector<Expected> expected = {
        {0, 0, false, -1.0f}, // the picture
        {1, 0, false, -1.0f}, // atlas 1
        {2, 0, false, 0.0f},  // the bar is made empty, atlas 2
        {3, 0, false, 0.4f},  // atlas 3
        {3, 1, false, 0.6f},  // font 1
        {3, 2, false, 0.8f},  // font 2
        {3, 2, true, 1.0f},   // sounds
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        step(1.0 / 60.0);
        SCOPED_TRACE(i);
        EXPECT_EQ(mSplash->mAtlasesLoaded, expected[i].atlases);
        EXPECT_EQ(mSplash->mFontsLoaded, expected[i].fonts);
        EXPECT_EQ(mSplash->mSoundsReady, expected[i].sounds);
        if (expected[i].bar < 0.0f) {
            EXPECT_EQ(mSplash->mProgressBar, nullptr);
        } else {
            ASSERT_NE(mSplash->mProgressBar, nullptr);
            EXPECT_FLOAT_EQ(mSplash->mProgressBar->getValue(), expected[i].bar);
        }
    }
    EXPECT_TRUE(mSplash->mSplashTexture) << "the splash picture is built content";
    EXPECT_NE(Orvane::FontManager::getInstancePtr()->getFont("title"), nullptr);

    // Everything is loaded after seven frames; nothing is said until 1.5 s have passed.
    while (mNow - 100.0 <= 1.5) {
        EXPECT_EQ(doneCount(), 0) << "at " << (mNow - 100.0) << " s";
        step(1.0 / 60.0);
    }
    step(1.0 / 60.0);
    EXPECT_EQ(doneCount(), 1);
    EXPECT_TRUE(DrawOnTop::getInstancePtr()->isInitialised());
    frames(10);
    EXPECT_EQ(doneCount(), 1) << "start-up is announced once, however long the splash stays";
}

TEST_F(SplashTest, AFastClockStillTakesEveryStepFirst)
{
    // Each frame takes a second: the floor has passed long before the steps are done.
    for (int i = 0; i < 7; ++i) {
        step(1.0);
        EXPECT_EQ(doneCount(), 0) << "frame " << i;
    }
    step(1.0);
    EXPECT_EQ(doneCount(), 1) << "seven steps, then the message";
}

TEST_F(SplashTest, JapaneseTakesTheBrushFonts)
{
    Orvane::TextManager::mCurrentLanguage = static_cast<Orvane::Language>(9);
    Orvane::FontManager* fonts = Orvane::FontManager::getInstancePtr();
    for (int i = 0; i < 6; ++i) step(1.0 / 60.0);
    Orvane::BitmapFont* normal = fonts->getFont("normal");
    ASSERT_NE(normal, nullptr);
    ASSERT_FALSE(normal->getPageFileNames().empty());
    EXPECT_NE(normal->getPageFileNames()[0].find("DFPBrushRD"), std::string::npos);
    // The game's own fonts come back for the next tests.
    Orvane::TextManager::mCurrentLanguage = mLanguage;
    auto* again = new Screen_Splash();
    ScreenManager::prepPopAllScreens();
    ScreenManager::prepPushScreen(again);
    ScreenManager::flushPrepScreens();
    for (int i = 0; i < 6; ++i) step(1.0 / 60.0);
    EXPECT_NE(fonts->getFont("normal")->getPageFileNames()[0].find("FeltTip"), std::string::npos);
}

} // namespace

} // namespace Screen_SplashTests
