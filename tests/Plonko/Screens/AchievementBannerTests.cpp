// The achievement banner over the garage: a skin saved in the paint editor
// unlocks an achievement whose banner shows over the car chooser. It must
// hide none of the chooser's widgets (read from the widgets themselves and in
// the pixels drawn) and leave the chooser's buttons working.
#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Orvane/Graphics/GUI/Widget.h"
#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/ImageFile.h"
#include "Orvane/Math/AABB.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/Screens/DrawOnTop.h"
#include "Plonko/Screens/ScreenId.h"
#include "Plonko/Screens/Screen_CarChooser.h"
#include "Plonko/Screens/Screen_CarCustomize.h"
#include "Plonko/Screens/Screen_DialogueBox.h"
#include "AchievementOverlay.h"
#include "GarageScreenFixture.h"

namespace AchievementBannerTests {

namespace {

using Orvane::AABB;
using Orvane::Color;
using Orvane::ScreenManager;
using Orvane::Vector2;
using Plonko::DrawOnTop;
using Plonko::Screen_CarChooser;
using Plonko::Screen_CarCustomize;

class AchievementBannerTest : public PlonkoTest::GarageScreenFixture {
protected:
    void SetUp() override
    {
        GarageScreenFixture::SetUp();
        // Unlocks celebrate on top, as the shell sets them up.
        mOverlay = PlonkoTest::quietOverlay();
        PlonkoTest::celebrateAchievements(mOverlay, mPerFrame);
    }
    void TearDown() override
    {
        PlonkoTest::stopCelebrating(mOverlay);
        GarageScreenFixture::TearDown();
    }

    Screen_CarChooser* chooser() const { return dynamic_cast<Screen_CarChooser*>(ScreenManager::peekTop()); }

    // Paints a stroke on a new skin, saves it and waits for the chooser: the
    // first save unlocks the garage's achievement, whose banner shows on top.
    void saveASkin()
    {
        auto* editor = new Screen_CarCustomize();
        editor->mNewDrawing = true;
        ScreenManager::prepPushScreen(editor);
        ScreenManager::flushPrepScreens();
        frame();
        drag(Vector2(160, 80), Vector2(300, 160));
        tapWidget(Screen_CarCustomize::W_FINISH);
        frame();
        ASSERT_EQ(ScreenManager::peekTop()->getName(), Plonko::Screen_DialogueBox::kScreenId);
        tapWidget(1);
        ASSERT_TRUE(framesUntil([this] { return chooser() != nullptr; }, 60)) << "the editor went back to the garage";
        frame();
        ASSERT_GT(mOverlay->mCelebrationTime, 1.0f) << "the saved skin's achievement is celebrated";
        ASSERT_FALSE(mOverlay->mCelebrationText.empty());
    }

    // Everything the banner draws this frame: its bar and, around each of its
    // stars, the cloud (72 x 36) and the spring up to its anchor.
    AABB drawnBanner() const
    {
        const Vector2 screen(kWidth, kHeight);
        const DrawOnTop::BannerPlace& place = mOverlay->mBannerPlace;
        const float barTop = place.bottom ? screen.Y * 0.9f : 0.0f;
        AABB box(Vector2(place.left, barTop), Vector2(place.left + place.width, barTop + screen.Y * 0.1f));
        for (int i = 0; i < place.stars; ++i) {
            const auto& star = mOverlay->mCelebrationStars[static_cast<std::size_t>(i)];
            const Vector2 at = star.mPointMass.Position;
            box.expandToInclude(AABB(at - Vector2(36.0f, 18.0f), at + Vector2(36.0f, 18.0f)));
            box.expandToInclude(AABB(star.mAnchor, star.mAnchor));
        }
        // Only what lies on the screen can hide anything.
        box.Min = Vector2(std::max(box.Min.X, 0.0f), std::max(box.Min.Y, 0.0f));
        box.Max = Vector2(std::min(box.Max.X, screen.X), std::min(box.Max.Y, screen.Y));
        return box;
    }

    static bool meets(const AABB& a, const AABB& b)
    {
        return a.Min.X < b.Max.X && b.Min.X < a.Max.X && a.Min.Y < b.Max.Y && b.Min.Y < a.Max.Y;
    }

    // The pixels of a widget's box in the last frame.
    std::vector<Color> pixelsOf(const AABB& box) const
    {
        std::vector<Color> out;
        for (int y = static_cast<int>(box.Min.Y); y < static_cast<int>(box.Max.Y); ++y) {
            for (int x = static_cast<int>(box.Min.X); x < static_cast<int>(box.Max.X); ++x) out.push_back(pixel(x, y));
        }
        return out;
    }

    DrawOnTop* mOverlay = nullptr;
};

TEST_F(AchievementBannerTest, TheBannerHidesNoneOfTheGaragesWidgetsAndLeavesTheirPixelsAlone)
{
    saveASkin();
    Screen_CarChooser* garage = chooser();
    ASSERT_NE(garage, nullptr);
    const int watched[] = {Screen_CarChooser::W_BACK, Screen_CarChooser::W_CAR_COUNT, Screen_CarChooser::W_SKINS};
    std::vector<std::vector<Color>> during(std::size(watched));
    bool captured = false;
    // Through the whole banner, bounces and slide-out included.
    while (mOverlay->mCelebrationTime > 0.0f) {
        const AABB banner = drawnBanner();
        for (Orvane::Widget* w = garage->mWidgetMgr->getFirstWidget(); w != nullptr;
             w = garage->mWidgetMgr->getNextWidget()) {
            if (!w->isVisible()) continue;
            EXPECT_FALSE(meets(banner, w->getAABB()))
                << "widget " << w->getId() << " under the banner at frame " << mFrameCount << ", banner "
                << banner.Min.X << "," << banner.Min.Y << " .. " << banner.Max.X << "," << banner.Max.Y;
        }
        if (!captured && mOverlay->mCelebrationTime < 3.5f) {
            for (std::size_t i = 0; i < std::size(watched); ++i) {
                during[i] = pixelsOf(garage->mWidgetMgr->getWidget(watched[i])->getAABB());
            }
            captured = true;
            snapshot("achievement_banner_garage");
        }
        frame();
    }
    ASSERT_TRUE(captured);
    frames(2);
    // The banner has gone: the watched widgets look as they did under it.
    for (std::size_t i = 0; i < std::size(watched); ++i) {
        const std::vector<Color> after = pixelsOf(garage->mWidgetMgr->getWidget(watched[i])->getAABB());
        ASSERT_EQ(after.size(), during[i].size());
        int changed = 0;
        for (std::size_t p = 0; p < after.size(); ++p) {
            const Color a = after[p], d = during[i][p];
            if (std::abs(a.R - d.R) > 8 || std::abs(a.G - d.G) > 8 || std::abs(a.B - d.B) > 8) ++changed;
        }
        EXPECT_EQ(changed, 0) << "pixels of widget " << watched[i] << " changed by the banner";
    }
}

TEST_F(AchievementBannerTest, BackAnswersWhileTheBannerShows)
{
    saveASkin();
    ASSERT_NE(chooser(), nullptr);
    frames(30);
    ASSERT_GT(mOverlay->mCelebrationTime, 1.0f);
    tapWidget(Screen_CarChooser::W_BACK);
    EXPECT_TRUE(framesUntil([this] { return chooser() == nullptr; }, 60)) << "Back left the garage";
}

} // namespace

} // namespace AchievementBannerTests
