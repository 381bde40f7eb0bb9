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
#include "Orvane/Graphics/GUI/WidgetType.h"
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
#include "Plonko/Screens/TutorialHelper.h"
#include "Plonko/World/Car.h"
#include "Plonko/World/CarChassis.h"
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

    // The pixels the head-up display changes, drawn again now.
    std::vector<bool> displayPixels(Plonko::Screen_Game& game)
    {
        // The level's fill steps with every draw: pinned, so that only the
        // display differs (its thumbs lie over the hatched ground).
        const auto pinnedRedraw = [&game, this] {
            Plonko::GameScreenPeer(game).fillFrame() = 0;
            Plonko::GameScreenPeer(game).fillFrameDelay() = 4;
            redraw();
        };
        pinnedRedraw();
        const std::vector<Color> with = context().readImage(0, 0, kWidth, kHeight);
        Plonko::GameScreenPeer(game).isTopmost() = false;
        pinnedRedraw();
        const std::vector<Color> without = context().readImage(0, 0, kWidth, kHeight);
        Plonko::GameScreenPeer(game).isTopmost() = true;
        std::vector<bool> changed(with.size());
        for (std::size_t i = 0; i < with.size(); ++i) changed[i] = with[i] != without[i];
        return changed;
    }

    // The boxes of the pieces the head-up display adds to the last frame:
    // the changed pixels grouped by touching (within two pixels, so a
    // figure's strokes stay one piece).
    std::vector<AABB> displayPieces(Plonko::Screen_Game& game)
    {
        std::vector<AABB> boxes;
        for (const std::vector<int>& piece : piecesOf(displayPixels(game))) {
            AABB box;
            for (const int at : piece) {
                box.expandToInclude(Vector2(static_cast<float>(at % kWidth), static_cast<float>(at / kWidth)));
            }
            boxes.push_back(box);
        }
        return boxes;
    }

    // The changed pixels (their indices) grouped by touching.
    static std::vector<std::vector<int>> piecesOf(const std::vector<bool>& changed)
    {
        std::vector<int> piece(changed.size(), -1);
        std::vector<std::vector<int>> pieces;
        for (int start = 0; start < kWidth * kHeight; ++start) {
            const auto s = static_cast<std::size_t>(start);
            if (!changed[s] || piece[s] >= 0) continue;
            std::vector<int> pixels;
            std::vector<int> open{start};
            piece[s] = static_cast<int>(pieces.size());
            while (!open.empty()) {
                const int at = open.back();
                open.pop_back();
                pixels.push_back(at);
                const int x = at % kWidth, y = at / kWidth;
                for (int ny = std::max(y - 2, 0); ny <= std::min(y + 2, kHeight - 1); ++ny) {
                    for (int nx = std::max(x - 2, 0); nx <= std::min(x + 2, kWidth - 1); ++nx) {
                        const auto n = static_cast<std::size_t>(ny * kWidth + nx);
                        if (piece[n] >= 0 || !changed[n]) continue;
                        piece[n] = piece[s];
                        open.push_back(ny * kWidth + nx);
                    }
                }
            }
            pieces.push_back(std::move(pixels));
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

// What the game screen says it draws for the player to read (the timer, the
// star beside it, the tilt meter at every size of its pulse and every lean)
// holds every pixel of it: each piece of the display that reaches into one
// of those boxes lies wholly within them.
TEST_F(AchievementBannerInPlayTest, TheReadoutBoxesHoldTheTimerTheStarAndTheTiltMeterAsDrawn)
{
    Plonko::Screen_Game* game = play();
    drive(*game, 30);
    Plonko::GameScreenPeer peer(*game);
    peer.starTimes() = {60000, 45000, 30000};
    struct Readouts {
        int timeMs;
        float tilt;
        float fullTiltTime;  // the meter pulses with |sin(8 t)|
    };
    const float widest = 3.14159265f / 16.0f;
    const std::vector<Readouts> cases = {
        {1234, 0.0f, 0.0f},           {25000, 1.0f, widest}, {44000, -1.0f, widest},
        {59000, 1.0f, 0.5f * widest}, {599990, -0.6f, 0.0f}, {9000, 1.0f, 3.0f * widest},
    };
    for (const Readouts& c : cases) {
        SCOPED_TRACE(std::to_string(c.timeMs) + " ms, tilt " + std::to_string(c.tilt) + ", full tilt for " +
                     std::to_string(c.fullTiltTime) + " s");
        peer.levelTimeMs() = c.timeMs;
        peer.cars()[0]->mChassis->mTiltInput = c.tilt;
        peer.fullTiltTime() = c.fullTiltTime;
        redraw();
        const std::vector<AABB> readouts = game->getReadoutBoxes();
        const auto& tutorial = peer.tutorial();
        const std::size_t thumbs = tutorial ? tutorial->shownBoxes().size() : 0u;
        ASSERT_EQ(readouts.size(), 3u + thumbs) << "the timer, its star, the tilt meter and the thumbs still to learn";
        // A pixel's centre, with a pixel's margin for the edge's blend.
        const auto inReadout = [&readouts](int at) {
            const Vector2 p(static_cast<float>(at % kWidth) + 0.5f, static_cast<float>(at / kWidth) + 0.5f);
            return std::any_of(readouts.begin(), readouts.end(), [&p](const AABB& b) {
                return p.X > b.Min.X - 1.0f && p.X < b.Max.X + 1.0f && p.Y > b.Min.Y - 1.0f && p.Y < b.Max.Y + 1.0f;
            });
        };
        // Each piece of the display that reaches into a readout's box is that
        // readout (the buttons' pieces lie elsewhere): wholly inside the boxes.
        int readoutPieces = 0;
        for (const std::vector<int>& piece : piecesOf(displayPixels(*game))) {
            if (std::none_of(piece.begin(), piece.end(), inReadout)) continue;
            ++readoutPieces;
            AABB stray;
            for (const int at : piece) {
                if (inReadout(at)) continue;
                stray.expandToInclude(Vector2(static_cast<float>(at % kWidth), static_cast<float>(at / kWidth)));
            }
            EXPECT_EQ(stray.Validity, 0) << "drawn outside the readouts' boxes: " << stray.Min.X << "," << stray.Min.Y
                                         << " .. " << stray.Max.X << "," << stray.Max.Y;
        }
        EXPECT_GE(readoutPieces, 2) << "the timer and the tilt meter are drawn";
    }
}

// A layout whose buttons take the whole top edge leaves the bottom edge free
// but for the tilt meter in its middle: only the meter's box keeps the banner
// off it, so the banner takes a stretch beside the meter.
TEST_F(AchievementBannerInPlayTest, WithButtonsAlongTheTopTheBannerTakesTheBottomBesideTheTiltMeter)
{
    Plonko::Screen_Game* game = play();
    drive(*game, 30);
    // The meter at the widest of its pulse, as the player holds a full lean.
    Plonko::GameScreenPeer peer(*game);
    peer.cars()[0]->mChassis->mTiltInput = 1.0f;
    peer.fullTiltTime() = 3.14159265f / 16.0f;
    redraw();
    const std::vector<AABB> before = displayPieces(*game);
    // Every button along the top edge, side by side, and the drive area
    // (over the lower screen, where it would keep the banner off the bottom
    // edge by itself) from the top edge down.
    std::vector<Orvane::Widget*> buttons;
    for (Orvane::Widget* w = game->mWidgetMgr->getFirstWidget(); w != nullptr; w = game->mWidgetMgr->getNextWidget()) {
        buttons.push_back(w);
    }
    ASSERT_GE(buttons.size(), 2u);
    const float width = static_cast<float>(kWidth) / static_cast<float>(buttons.size());
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        const Vector2 size = buttons[i]->getAABB().Max - buttons[i]->getAABB().Min;
        buttons[i]->setPosition(Vector2((static_cast<float>(i) + 0.5f) * width, 0.5f * size.Y + 2.0f));
    }
    for (Orvane::Widget* w : buttons) {
        const AABB box = w->getAABB();
        if (w->getType() == Orvane::WT_CLASSIC_CONTROLS) {
            w->setPosition(Vector2(0.5f * kWidth, 0.5f * (box.Max.Y - box.Min.Y)));
        }
        EXPECT_LT(w->getAABB().Max.Y, 0.65f * kHeight) << "widget " << w->getId() << " moved to the top";
    }
    // The meter, found in the pixels: the piece at the bottom's middle.
    const auto meter = std::find_if(before.begin(), before.end(), [](const AABB& b) {
        return b.Min.Y > 0.7f * kHeight && b.Min.X > 0.35f * kWidth && b.Max.X < 0.65f * kWidth;
    });
    ASSERT_NE(meter, before.end()) << "the tilt meter is drawn at the bottom";

    mOverlay->achievementCelebration(Orvane::TextManager::getString("ACHIEVEMENT_UNLOCKED_PREFIX") + "Star Pupil");
    ASSERT_GT(mOverlay->mCelebrationTime, 1.0f);
    const DrawOnTop::BannerPlace place = mOverlay->mBannerPlace;
    EXPECT_TRUE(place.bottom) << "the top is all buttons";
    EXPECT_LT(place.width, static_cast<float>(kWidth)) << "a stretch beside the meter";
    for (int i = 0; i < 60; ++i) {
        peer.cars()[0]->mChassis->mTiltInput = 1.0f;
        frame();
        const AABB banner = PlonkoTest::drawnBanner(*mOverlay, Vector2(kWidth, kHeight));
        ASSERT_FALSE(PlonkoTest::boxesMeet(banner, *meter))
            << "the banner " << banner.Min.X << "," << banner.Min.Y << " .. " << banner.Max.X << ","
            << banner.Max.Y << " covers the tilt meter at frame " << mFrameCount;
    }
    snapshot("achievement_banner_beside_the_tilt_meter");
}

} // namespace

} // namespace AchievementBannerTests
