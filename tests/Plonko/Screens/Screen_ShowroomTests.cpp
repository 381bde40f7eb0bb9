// The showroom: camera and logo from the scene's markers, the car at the
// scene's start in the selected car and skin, the post request sent once in
// the first update past five seconds together with the hand-over to a new
// chooser through the loading screen, and the picture it shows.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/PlonkoMessageID.h"
#include "Plonko/Screens/Screen_CarChooser.h"
#include "Plonko/Screens/Screen_Loading.h"
#include "Plonko/Screens/Screen_Showroom.h"
#include "Plonko/World/Car.h"
#include "Plonko/World/CarChassis.h"
#include "QuivoPhysics/Body.h"
#include "GarageScreenFixture.h"

namespace Screen_ShowroomTests {

namespace {

using Orvane::ScreenManager;
using Orvane::Vector2;
using Plonko::GameSettings;
using Plonko::MaterialInfo;
using Plonko::Screen_Showroom;

class ShowroomTest : public PlonkoTest::GarageScreenFixture {
protected:
    void SetUp() override
    {
        GarageScreenFixture::SetUp();
        GameSettings::SelectedCar = "stretch.car";
        GameSettings::SelectedMaterial = MaterialInfo("car_lime.jpg", true, false);
    }

    Screen_Showroom* open()
    {
        auto* showroom = new Screen_Showroom();
        ScreenManager::prepPushScreen(showroom);
        ScreenManager::flushPrepScreens();
        return showroom;
    }

};

TEST_F(ShowroomTest, CameraLogoAndCarComeFromTheScene)
{
    Screen_Showroom* showroom = open();
    EXPECT_EQ(showroom->mStage.mCamPos, Vector2(0.0f, 1.6f));
    EXPECT_FLOAT_EQ(showroom->mStage.mCamSize.X, 16.0f);
    EXPECT_FLOAT_EQ(showroom->mStage.mCamSize.Y, 16.0f / 1.5f);
    EXPECT_EQ(showroom->mLogoPos, Vector2(0.0f, 5.0f));
    EXPECT_EQ(showroom->mLogoSize, Vector2(9.0f, 2.25f));
    EXPECT_EQ(showroom->mStage.mObjects.size(), 2u) << "markers build nothing";
    ASSERT_NE(showroom->mStage.mCar, nullptr);
    EXPECT_NEAR(showroom->mStage.mCar->mChassis->mDerivedPosition.X, 0.0f, 0.3f);
    EXPECT_EQ(GameSettings::SelectedCar, "stretch.car") << "unchanged";
}

TEST_F(ShowroomTest, PostIsRequestedOnceInTheFirstUpdatePastFiveSecondsThenTheChooserLoads)
{
    Screen_Showroom* showroom = open();
    float before = 0.0f;
    int frame_ = 0;
    while (mPlatform.count(QuivoConstant::MID_SOCIAL_POST_CAR) == 0 && frame_ < 400) {
        before = showroom->mTimer;
        frame();
        ++frame_;
    }
    ASSERT_EQ(mPlatform.count(QuivoConstant::MID_SOCIAL_POST_CAR), 1);
    EXPECT_LE(before, 5.0f);
    EXPECT_GT(before + kStep, 5.0f);
    EXPECT_GE(frame_, 300);

    frame();
    ASSERT_EQ(ScreenManager::getScreenCount(), 1);
    auto* loading = dynamic_cast<Plonko::Screen_Loading*>(ScreenManager::peekTop());
    ASSERT_NE(loading, nullptr);
    ASSERT_EQ(loading->mLoadScreens.size(), 1u);
    EXPECT_NE(dynamic_cast<Plonko::Screen_CarChooser*>(loading->mLoadScreens[0]), nullptr);
    frames(10);
    EXPECT_EQ(mPlatform.count(QuivoConstant::MID_SOCIAL_POST_CAR), 1);
}

TEST_F(ShowroomTest, PictureShowsTheLogoAndTheSkinnedCar)
{
    Screen_Showroom* showroom = open();
    frames(120);
    snapshot("showroom");
    const Vector2 screen(kWidth, kHeight);
    // The red disc of the logo's "3" (the middle of the picture), beside its
    // ink figure; the upper rear of the car below is the green of the lime skin.
    const Vector2 three = showroom->mStage.worldToScreen(showroom->mLogoPos + Vector2(0.26f, 0.14f), screen);
    Orvane::Color c = pixel(static_cast<int>(three.X), static_cast<int>(three.Y));
    EXPECT_GT(c.R, c.B + 80) << "red disc " << int(c.R) << "," << int(c.G) << "," << int(c.B);
    const Vector2 body = showroom->mStage.worldToScreen(
        showroom->mStage.mCar->mChassis->mDerivedPosition + Vector2(-0.9f, 0.2f), screen);
    c = area(body, 3);
    EXPECT_GT(c.G, c.R + 30) << "green car " << int(c.R) << "," << int(c.G) << "," << int(c.B);
    EXPECT_GT(c.G, c.B + 30);
}

} // namespace

} // namespace Screen_ShowroomTests
