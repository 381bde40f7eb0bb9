// The on-top overlay: notification priorities, the celebration, the star
// counter with its curves, and what each draws.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Orvane/Graphics/GUI/Widget.h"
#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GUI/WidgetType.h"
#include "Orvane/Graphics/GUI/Widget_Label.h"
#include "Orvane/Graphics/GUI/TextLineInfo.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Plonko/Screens/DrawOnTop.h"
#include "Plonko/Screens/PlonkoScreen.h"
#include "AchievementOverlay.h"
#include "ScreenHarness.h"
#include "StubScreen.h"

namespace DrawOnTopTests {

namespace {

using Orvane::Vector2;
using Plonko::DrawOnTop;

class DrawOnTopTest : public PlonkoTest::ScreenHarness {
protected:
    void SetUp() override
    {
        ScreenHarness::SetUp();
        mDatabase->exec("DELETE FROM LevelInfo");
        // 3 + 2 + 1 stars; the unfinished level gives none.
        mDatabase->level("a.scene", "p", 29000, 1)
            .level("b.scene", "p", 44000, 2)
            .level("c.scene", "p", 59000, 1)
            .level("d.scene", "p", 10000, 0);
        // Every test starts from a quiet overlay.
        mOverlay = PlonkoTest::quietOverlay();
        mOverlay->mStarCountPulseTime = 1.0f;
    }

    std::string counterText() const
    {
        const auto& lines = mOverlay->mStarCountLabel->getTextLines();
        return lines.empty() ? std::string() : lines.front().mText;
    }

    DrawOnTop* mOverlay = nullptr;
};

TEST_F(DrawOnTopTest, ARunningNotificationYieldsOnlyToAHigherId)
{
    struct Case {
        int running; // -1: none running
        int incoming;
        bool replaces;
    };
    const Case cases[] = {
        {-1, 0, true}, {-1, 2, true}, {2, 1, false}, {2, 2, false}, {2, 3, true}, {0, 1, true}, {1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "running " << c.running << " incoming " << c.incoming);
        mOverlay->mNotifyTime = -1.0f;
        if (c.running >= 0) mOverlay->goNotification(c.running, 6.0f, "running", 0.5f);
        mOverlay->goNotification(c.incoming, 3.0f, "incoming", 0.5f);
        EXPECT_EQ(mOverlay->mNotifyText, c.replaces ? "incoming" : "running");
        EXPECT_EQ(mOverlay->mNotifyId, c.replaces ? c.incoming : c.running);
        EXPECT_FLOAT_EQ(mOverlay->mNotifyTime, c.replaces ? 3.0f : 6.0f);
    }
}

TEST_F(DrawOnTopTest, AnEndedNotificationLetsAnyIdShowAndKillStartsTheSlideOut)
{
    mOverlay->goNotification(2, 0.1f, "saving", 0.05f);
    frames(10);
    EXPECT_LE(mOverlay->mNotifyTime, 0.0f);
    mOverlay->goNotification(0, 6.0f, "tilt", 0.5f);
    EXPECT_EQ(mOverlay->mNotifyText, "tilt");

    mOverlay->killNotification(1);
    EXPECT_FLOAT_EQ(mOverlay->mNotifyTime, 6.0f);
    mOverlay->killNotification(0);
    EXPECT_FLOAT_EQ(mOverlay->mNotifyTime, 0.5f);
    frame();
    const float sliding = mOverlay->mNotifyTime;
    mOverlay->killNotification(0);
    EXPECT_FLOAT_EQ(mOverlay->mNotifyTime, sliding);
}

TEST_F(DrawOnTopTest, ACelebrationRestartsOnlyWhenForced)
{
    mOverlay->goCelebration(3.0f, "Pack unlocked", false);
    ASSERT_EQ(mOverlay->mCelebrationStars.size(), 9u);
    frames(30);
    const Vector2 hanging = mOverlay->mCelebrationStars[4].mPointMass.Position;
    // The stars have dropped from the top edge towards their rest points.
    EXPECT_GT(hanging.Y, 30.0f);

    mOverlay->goCelebration(5.0f, "Other", false);
    EXPECT_EQ(mOverlay->mCelebrationText, "Pack unlocked");
    EXPECT_EQ(mOverlay->mCelebrationStars[4].mPointMass.Position.Y, hanging.Y);

    mOverlay->goCelebration(5.0f, "Forced", true);
    EXPECT_EQ(mOverlay->mCelebrationText, "Forced");
    EXPECT_FLOAT_EQ(mOverlay->mCelebrationTime, 5.0f);
    // Over no screen the banner takes the top edge: the stars hang from just
    // above it and start again a little above their rest.
    for (int i = 0; i < 9; ++i) {
        const auto& star = mOverlay->mCelebrationStars[i];
        EXPECT_FLOAT_EQ(star.mAnchor.X, 0.125f * i * kWidth);
        EXPECT_FLOAT_EQ(star.mAnchor.Y, -0.05f * kHeight);
        EXPECT_FLOAT_EQ(star.mPointMass.Position.X, star.mAnchor.X + star.mOffset.X);
        EXPECT_NEAR(star.mPointMass.Position.Y, star.mAnchor.Y + star.mOffset.Y - 0.04f * kHeight, 1e-3f);
    }
}

// A level's finish celebrates without a text bar over the level-finished
// card: through the whole celebration, bounces included, no cloud reaches
// down to the card's title.
TEST_F(DrawOnTopTest, AFinishCelebrationsCloudsStayAboveTheLevelFinishedTitle)
{
    Orvane::WidgetManager widgets(nullptr, Vector2(kWidth, kHeight));
    ASSERT_TRUE(Plonko::PlonkoScreen::loadLayout("/Data/SN_LevelFinished.xml", &widgets));
    const Orvane::Widget* title = widgets.getWidget(10);
    ASSERT_NE(title, nullptr);
    const float titleTop = title->getPosition().Y - title->getSize().Y * 0.5f;
    const float cloudHalfHeight = 18.0f;  // the cloud is 36 points tall
    mOverlay->goCelebration(5.0f, "", true);
    float lowest = -1000.0f;
    float highestRest = 1000.0f;
    for (int f = 0; f < 300; ++f) {
        frame();
        for (const auto& star : mOverlay->mCelebrationStars) lowest = std::max(lowest, star.mPointMass.Position.Y);
    }
    for (const auto& star : mOverlay->mCelebrationStars) {
        highestRest = std::min(highestRest, star.mAnchor.Y + star.mOffset.Y);
    }
    EXPECT_LT(lowest + cloudHalfHeight, titleTop) << "a cloud crosses the title";
    EXPECT_GT(highestRest + cloudHalfHeight, 0.0f) << "every cloud shows at rest";
}

TEST_F(DrawOnTopTest, TheStarsMoveAsMuchPerFrameAtThirtyAsAtSixtyFrames)
{
    std::vector<Vector2> at60, at30;
    for (float dt : {1.0f / 60.0f, 1.0f / 30.0f}) {
        mOverlay->goCelebration(10.0f, "", true);
        frames(20, dt);
        auto& out = dt < 0.02f ? at60 : at30;
        for (const auto& star : mOverlay->mCelebrationStars) out.push_back(star.mPointMass.Position);
    }
    ASSERT_EQ(at60.size(), at30.size());
    for (std::size_t i = 0; i < at60.size(); ++i) {
        EXPECT_EQ(at60[i].X, at30[i].X) << i;
        EXPECT_EQ(at60[i].Y, at30[i].Y) << i;
    }
    // The timer does follow the frame time: 20 frames of each.
    EXPECT_NEAR(mOverlay->mCelebrationTime, 10.0f - 20.0f / 30.0f, 1e-4f);
}

TEST_F(DrawOnTopTest, TheStarCounterShowsTheDatabaseTotalAndPulsesOnlyWhenItRises)
{
    EXPECT_EQ(mOverlay->mStarCount, 6);
    EXPECT_EQ(counterText(), "6");

    mOverlay->updateStarCount(4);
    EXPECT_EQ(counterText(), "4");
    EXPECT_FLOAT_EQ(mOverlay->mStarCountPulseTime, 1.0f);

    mDatabase->exec("UPDATE LevelInfo SET TimesFinished = 1 WHERE Filename = 'd.scene'");
    mOverlay->updateStarCount(-1);
    EXPECT_EQ(counterText(), "9");
    EXPECT_FLOAT_EQ(mOverlay->mStarCountPulseTime, 0.0f);

    // The pulse scales the text by the curve, and ends at the base scale.
    const float base = mOverlay->mStarCountBaseScale;
    frames(9);
    EXPECT_NEAR(mOverlay->mStarCountLabel->getTextScale(),
                mOverlay->mStarCountPulseCurve.Evaluate(9.0f / 60.0f) * base, 1e-4f);
    EXPECT_GT(mOverlay->mStarCountLabel->getTextScale(), base * 1.2f);
    frames(60);
    EXPECT_NEAR(mOverlay->mStarCountLabel->getTextScale(), base, 1e-3f);
}

TEST_F(DrawOnTopTest, ShowingTheCounterTwiceSlidesOnce)
{
    mOverlay->showHideStarCount(true);
    EXPECT_FLOAT_EQ(mOverlay->mStarCountSlideTime, 0.5f);
    frames(6);
    const float left = mOverlay->mStarCountSlideTime;
    mOverlay->showHideStarCount(true);
    EXPECT_FLOAT_EQ(mOverlay->mStarCountSlideTime, left);
    mOverlay->showHideStarCount(false);
    EXPECT_FLOAT_EQ(mOverlay->mStarCountSlideTime, 0.5f);
}

TEST_F(DrawOnTopTest, InitTwiceKeepsOneWorkingCounter)
{
    mOverlay->init();
    ASSERT_NE(mOverlay->mStarCountLabel, nullptr);
    EXPECT_EQ(counterText(), "6");
    EXPECT_EQ(mOverlay->mCelebrationStars.size(), 9u);
    EXPECT_TRUE(loggedProblems().empty()) << loggedProblems().front();
}

TEST_F(DrawOnTopTest, DrawsTheCelebrationTheNotificationAndTheCounter)
{
    mOverlay->goCelebration(4.0f, "A caption", false);
    mOverlay->goNotification(1, 4.0f, "Hold the phone flat", 0.5f);
    mOverlay->showHideStarCount(true);
    frames(60);
    snapshot("on_top");
    // The notification bar at the bottom is the clear colour (magenta) under
    // 175/255 black; the caption bar darkens the top edge (the spring bands
    // run under it).
    const Orvane::Color bottom = pixel(2, kHeight - 6);
    EXPECT_NEAR(bottom.R, 80, 4);
    EXPECT_LE(bottom.G, 4);
    const Orvane::Color top = pixel(30, 6);
    EXPECT_LT(top.R, 110);
    EXPECT_LT(top.B, 110);
    // A spring band hangs between the top edge and the first star.
    const Vector2 first = mOverlay->mCelebrationStars[0].mPointMass.Position;
    int band = 0;
    for (int y = 0; y < static_cast<int>(first.Y) - 20; ++y) {
        const Orvane::Color c = pixel(static_cast<int>(first.X) + 4, y);
        if (c.G > 10) ++band;
    }
    EXPECT_GT(band, 0);
    // A star hangs at its point mass, yellow.
    const Vector2 star = mOverlay->mCelebrationStars[4].mPointMass.Position;
    const Orvane::Color yellow = pixel(static_cast<int>(star.X), static_cast<int>(star.Y));
    EXPECT_GT(yellow.R, 200);
    EXPECT_GT(yellow.G, 150);
    EXPECT_LT(yellow.B, 140);
    // The counter's card has slid in at the top right: paper, not magenta.
    const Orvane::Color card = pixel(static_cast<int>(0.86f * kWidth + 20), static_cast<int>(0.1f * kHeight));
    EXPECT_GT(card.G, 200);
    EXPECT_TRUE(loggedProblems().empty()) << loggedProblems().front();
}

TEST_F(DrawOnTopTest, TheStarsHangTheSameWhateverTheSharedGeneratorHasDrawn)
{
    // Other code drawing from std::rand must not change how the stars hang,
    // or the celebration's picture differs from run to run.
    struct Hang {
        float k;
        float damp;
        Vector2 offset;
    };
    const auto hangs = [this](unsigned seed, int draws) {
        std::srand(seed);
        for (int i = 0; i < draws; ++i) (void)std::rand();
        mOverlay->init();
        std::vector<Hang> out;
        for (const auto& star : mOverlay->mCelebrationStars) out.push_back({star.mSpringK, star.mSpringDamp, star.mOffset});
        return out;
    };
    const std::vector<Hang> first = hangs(1, 0);
    const std::vector<Hang> second = hangs(977, 13);
    ASSERT_EQ(first.size(), second.size());
    bool scattered = false;
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].k, second[i].k) << i;
        EXPECT_EQ(first[i].damp, second[i].damp) << i;
        EXPECT_EQ(first[i].offset.X, second[i].offset.X) << i;
        EXPECT_EQ(first[i].offset.Y, second[i].offset.Y) << i;
        if (first[i].k != first[0].k) scattered = true;
    }
    // Still scattered: not every star on the same spring.
    EXPECT_TRUE(scattered);
}

// Where a banner goes over the widgets of the screen on top: the top edge
// when that hides nothing, else the bottom edge, else the widest free stretch
// of an edge, else the place hiding least (controls first, then labels).
TEST_F(DrawOnTopTest, ABannerTakesAPlaceThatHidesNoWidgetOfTheScreenOnTop)
{
    struct Box {
        float x, y, w, h;
        unsigned type;
    };
    struct Case {
        const char* name;
        std::vector<Box> widgets;
        bool bottom;
        bool fullWidth;
        bool hidesNothing;
    };
    const unsigned button = Orvane::WT_PUSH_BUTTON, label = Orvane::WT_LABEL;
    const std::vector<Case> cases = {
        {"no widgets", {}, false, true, true},
        {"a button at the top", {{240, 20, 60, 30, button}}, true, true, true},
        {"buttons at both edges' left ends",
         {{30, 20, 50, 30, button}, {30, 300, 50, 30, button}},
         false,
         false,
         true},
        {"a button row along the top, two at the bottom's ends",
         {{240, 20, 480, 30, button}, {40, 300, 60, 30, button}, {440, 300, 60, 30, button}},
         true,
         false,
         true},
        {"a wide label at the top, a wide button at the bottom",
         {{240, 20, 480, 30, label}, {240, 300, 480, 30, button}},
         false,
         true,
         false},
        {"a wide button at the top, two at the bottom",
         {{240, 20, 480, 30, button}, {100, 300, 190, 30, button}, {380, 300, 190, 30, button}},
         true,
         true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emptyStack();
        mOverlay->init();  // the empty stack unhooked it
        auto* screen = new PlonkoTest::StubScreen(900);
        for (std::size_t i = 0; i < c.widgets.size(); ++i) {
            const Box& b = c.widgets[i];
            screen->mWidgetMgr->addWidget(new Orvane::Widget(static_cast<int>(i), b.type, Vector2(b.x, b.y),
                                                             Vector2(b.w, b.h), Orvane::WO_PORTRAIT_UP, 1),
                                          0);
        }
        pushScreen(screen);
        mOverlay->mCelebrationTime = -1.0f;
        mOverlay->goCelebration(5.0f, "Achievement unlocked", false);
        const DrawOnTop::BannerPlace& place = mOverlay->mBannerPlace;
        EXPECT_EQ(place.bottom, c.bottom);
        EXPECT_EQ(place.width >= kWidth, c.fullWidth) << place.left << " + " << place.width;
        const Orvane::AABB rect = mOverlay->bannerRect(place);
        bool hides = false;
        for (Orvane::Widget* w = screen->mWidgetMgr->getFirstWidget(); w != nullptr;
             w = screen->mWidgetMgr->getNextWidget()) {
            hides = hides || rect.intersects(w->getAABB());
        }
        EXPECT_EQ(!hides, c.hidesNothing);
        // The stars of a narrower banner hang within its stretch.
        for (int i = 0; i < place.stars && !c.fullWidth; ++i) {
            const float x = mOverlay->mCelebrationStars[static_cast<std::size_t>(i)].mAnchor.X;
            EXPECT_GT(x - 36.0f, place.left);
            EXPECT_LT(x + 36.0f, place.left + place.width);
        }
        // Drawn, the bar is where the place says: dark over the clear colour.
        frames(30);
        const int barY = c.bottom ? kHeight - 4 : 3;
        const Orvane::Color bar = pixel(static_cast<int>(place.left + 3.0f), barY);
        EXPECT_LT(bar.R, 120) << "bar at its place";
        const Orvane::Color elsewhere = pixel(kWidth / 2, c.bottom ? 3 : kHeight - 4);
        EXPECT_GT(elsewhere.R, 200) << "no bar along the other edge";
    }
    emptyStack();
}

TEST_F(DrawOnTopTest, ACaptionWiderThanTheScreenIsShrunkToFit)
{
    mOverlay->goCelebration(4.0f, std::string(120, 'W'), false);
    frames(2);
    snapshot("on_top_long_caption");
    // The text stays inside the screen: the bar's two ends show no white glyph pixels.
    for (int x : {0, 1, kWidth - 2, kWidth - 1}) {
        const Orvane::Color edge = pixel(x, static_cast<int>(0.05f * kHeight));
        EXPECT_LT(edge.G, 100) << x;
    }
    // And it is drawn: white pixels somewhere along the bar's middle row.
    int white = 0;
    for (int x = 0; x < kWidth; ++x) {
        if (pixel(x, static_cast<int>(0.05f * kHeight)).G > 200) ++white;
    }
    EXPECT_GT(white, 10);
}

} // namespace

namespace {

class DrawOnTopBeforeInitTest : public PlonkoTest::ScreenHarness {};

TEST_F(DrawOnTopBeforeInitTest, CallsBeforeInitDoNothing)
{
    // The overlay lives for the whole program, so a fresh process is the only
    // place where it has not been initialised yet.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            DrawOnTop* overlay = DrawOnTop::getInstancePtr();
            if (overlay->isInitialised()) std::exit(2);
            overlay->goNotification(1, 5.0f, "note", 0.5f);
            overlay->killNotification(1);
            overlay->goCelebration(3.0f, "party", true);
            overlay->achievementCelebration("unlocked");
            overlay->showHideStarCount(true);
            overlay->updateStarCount(-1);
            const bool quiet = overlay->mNotifyTime < 0.0f && overlay->mCelebrationTime < 0.0f &&
                               !overlay->mStarCountShown && overlay->mStarCountWidgets == nullptr &&
                               overlay->mStarCountLabel == nullptr && overlay->mFillTexture == nullptr &&
                               overlay->mCelebrationStars.empty();
            std::exit(quiet ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace

} // namespace DrawOnTopTests
