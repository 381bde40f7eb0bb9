// The achievement banner over the garage: a skin saved in the paint editor
// unlocks an achievement whose banner shows over the car chooser. It must
// hide none of the chooser's widgets (read from the widgets themselves and in
// the pixels drawn) and leave the chooser's buttons working. In play, a
// banner hides nothing of what the game screen draws over the level.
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
#include "Orvane/Text/TextManager.h"
#include "Plonko/Screens/Screen_DialogueBox.h"
#include "Plonko/Screens/Screen_Game.h"
#include "AchievementOverlay.h"
#include "GameScreenFixture.h"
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

    AABB drawnBanner() const { return PlonkoTest::drawnBanner(*mOverlay, Vector2(kWidth, kHeight)); }
    static bool meets(const AABB& a, const AABB& b) { return PlonkoTest::boxesMeet(a, b); }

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

// An unlock while the level runs: the banner keeps clear of everything the
// game screen draws over the level (its buttons, the timer and the star
// beside it, the tilt meter), found in the pixels as the parts of the frame
// that change when it is drawn again the way a covered game screen draws it,
// without that display.
class AchievementBannerInPlayTest : public PlonkoTest::GameScreenFixture {
protected:
    void SetUp() override
    {
        GameScreenFixture::SetUp();
        mOverlay = PlonkoTest::quietOverlay();
    }
    void TearDown() override
    {
        PlonkoTest::stopCelebrating(mOverlay);
        GameScreenFixture::TearDown();
    }

    // The boxes of the pieces the head-up display adds to the last frame:
    // the changed pixels grouped by touching (within two pixels, so a
    // figure's strokes stay one piece).
    std::vector<AABB> displayPieces(Plonko::Screen_Game& game)
    {
        const std::vector<Color> with = context().readImage(0, 0, kWidth, kHeight);
        Plonko::GameScreenPeer(game).isTopmost() = false;
        redraw();
        const std::vector<Color> without = context().readImage(0, 0, kWidth, kHeight);
        Plonko::GameScreenPeer(game).isTopmost() = true;
        std::vector<int> piece(with.size(), -1);
        std::vector<AABB> pieces;
        for (int start = 0; start < kWidth * kHeight; ++start) {
            const auto s = static_cast<std::size_t>(start);
            if (with[s] == without[s] || piece[s] >= 0) continue;
            AABB box;
            std::vector<int> open{start};
            piece[s] = static_cast<int>(pieces.size());
            while (!open.empty()) {
                const int at = open.back();
                open.pop_back();
                const int x = at % kWidth, y = at / kWidth;
                box.expandToInclude(Vector2(static_cast<float>(x), static_cast<float>(y)));
                for (int ny = std::max(y - 2, 0); ny <= std::min(y + 2, kHeight - 1); ++ny) {
                    for (int nx = std::max(x - 2, 0); nx <= std::min(x + 2, kWidth - 1); ++nx) {
                        const auto n = static_cast<std::size_t>(ny * kWidth + nx);
                        if (piece[n] >= 0 || with[n] == without[n]) continue;
                        piece[n] = piece[s];
                        open.push_back(ny * kWidth + nx);
                    }
                }
            }
            pieces.push_back(box);
        }
        return pieces;
    }

    DrawOnTop* mOverlay = nullptr;
};

TEST_F(AchievementBannerInPlayTest, AnUnlockWhileDrivingShowsItsBannerClearOfTheTimerTheTiltMeterAndTheButtons)
{
    Plonko::Screen_Game* game = play();
    drive(*game, 90);
    const std::vector<AABB> display = displayPieces(*game);
    // The timer at the top and the tilt meter at the bottom are among them.
    ASSERT_TRUE(std::any_of(display.begin(), display.end(), [](const AABB& b) {
        return b.Max.Y < 0.12f * kHeight && b.Min.X > 0.55f * kWidth && b.Max.X < 0.95f * kWidth;
    })) << "the timer is drawn at the top right";
    ASSERT_TRUE(std::any_of(display.begin(), display.end(), [](const AABB& b) {
        return b.Min.Y > 0.7f * kHeight && b.Min.X > 0.4f * kWidth && b.Max.X < 0.6f * kWidth;
    })) << "the tilt meter is drawn at the bottom";

    mOverlay->achievementCelebration(Orvane::TextManager::getString("ACHIEVEMENT_UNLOCKED_PREFIX") + "Star Pupil");
    ASSERT_GT(mOverlay->mCelebrationTime, 1.0f);
    int shown = 0;
    while (mOverlay->mCelebrationTime > 0.0f) {
        drive(*game, 1);
        const AABB banner = PlonkoTest::drawnBanner(*mOverlay, Vector2(kWidth, kHeight));
        for (const AABB& piece : display) {
            EXPECT_FALSE(PlonkoTest::boxesMeet(banner, piece))
                << "the banner " << banner.Min.X << "," << banner.Min.Y << " .. " << banner.Max.X << ","
                << banner.Max.Y << " covers " << piece.Min.X << "," << piece.Min.Y << " .. " << piece.Max.X << ","
                << piece.Max.Y << " at frame " << mFrameCount;
        }
        if (++shown == 60) snapshot("achievement_banner_in_play");
    }
    EXPECT_GT(shown, 60);
}

} // namespace

} // namespace AchievementBannerTests
