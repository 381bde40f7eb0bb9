// The paper cards of the overlays are opaque: inside a card nothing of the
// screen beneath shows, however bright its text. Each card is drawn over a
// screen of black with white text and over plain black, and its inner
// rectangle must come out the same; the sharing card also over the real main
// menu with its captions, the pause card over a level being played.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Orvane/Graphics/BitmapFont.h"
#include "Orvane/Graphics/Color.h"
#include "Orvane/Graphics/FontManager.h"
#include "Orvane/Graphics/GUI/Widget.h"
#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/QuadHelper.h"
#include "Orvane/Graphics/SpriteBatch.h"
#include "Orvane/Math/AABB.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Plonko/Screens/Screen_MainMenu.h"
#include "Plonko/Screens/Screen_OptionsSharing.h"
#include "Plonko/Screens/Screen_PauseGameOver.h"
#include "GameScreenFixture.h"
#include "StubScreen.h"

namespace CardFaceTests {

namespace {

using Orvane::Color;
using Orvane::ScreenManager;
using Orvane::Vector2;

// Black, with rows of white text over the whole screen when asked: the
// brightest captions or hints a card could lie on.
class TextBeneath : public PlonkoTest::StubScreen {
public:
    explicit TextBeneath(bool text) : StubScreen(901), mText(text) {}
    void draw(int layer) override
    {
        if (layer != 1) return;
        mSpriteBatch.start(Orvane::SpriteBatch::BM_LAYERED);
        setScreenProjection();
        const Vector2 screen(480.0f, 320.0f);
        Orvane::QuadHelper::drawQuadColored(screen * 0.5f, 0.0f, screen, Color::Black);
        Orvane::BitmapFont* font = Orvane::FontManager::getInstancePtr()->getFont("title");
        if (mText && font != nullptr) {
            for (float y = 0.0f; y < screen.Y; y += 18.0f) {
                mSpriteBatch.drawString(1, font, "HOLD HOLD WWWW MMMM HOLD HOLD WWWW", Vector2(0.0f, y), 0.0f, 1.0f,
                                        Color::White, Orvane::SpriteBatch::JUSTIFY_LEFT);
            }
        }
        mSpriteBatch.flush();
    }

private:
    bool mText;
};

class CardFaceTest : public PlonkoTest::GameScreenFixture {
protected:
    // The card's face: its box less the outline, the shadow and the round corners.
    static Orvane::AABB innerOf(const Orvane::Widget& card)
    {
        const Orvane::AABB& box = card.getAABB();
        const Vector2 inset = (box.Max - box.Min) * 0.08f;
        return Orvane::AABB(box.Min + inset, box.Max - inset);
    }
    std::vector<Color> pixelsIn(const Orvane::AABB& box) const
    {
        std::vector<Color> out;
        for (int y = static_cast<int>(box.Min.Y); y < static_cast<int>(box.Max.Y); ++y) {
            for (int x = static_cast<int>(box.Min.X); x < static_cast<int>(box.Max.X); ++x) out.push_back(pixel(x, y));
        }
        return out;
    }
    // Pixels that differ by more than a rounding step in any channel.
    static int differing(const std::vector<Color>& a, const std::vector<Color>& b)
    {
        EXPECT_EQ(a.size(), b.size());
        int count = 0;
        for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
            if (std::abs(a[i].R - b[i].R) > 1 || std::abs(a[i].G - b[i].G) > 1 || std::abs(a[i].B - b[i].B) > 1) {
                ++count;
            }
        }
        return count;
    }
    // Bright pixels down the screen's left edge, outside every card: text is drawn beneath.
    int brightAtTheLeftEdge() const
    {
        int bright = 0;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < 12; ++x) bright += pixel(x, y).G > 90;
        }
        return bright;
    }

    // The card's face with `beneath` under it: the screen beneath, then the card's screen on top.
    std::vector<Color> cardFaceOver(Plonko::PlonkoScreen* beneath, const std::function<Plonko::PlonkoScreen*()>& card,
                                    int panelId, const std::string& shot, int* bright = nullptr)
    {
        emptyStack();
        pushScreen(beneath);
        Plonko::PlonkoScreen* top = pushScreen(card());
        frames(5);
        snapshot(shot);
        if (bright != nullptr) *bright = brightAtTheLeftEdge();
        const Orvane::Widget* panel = top->mWidgetMgr->getWidget(panelId);
        EXPECT_NE(panel, nullptr);
        return panel != nullptr ? pixelsIn(innerOf(*panel)) : std::vector<Color>();
    }
};

struct Card {
    const char* name;
    std::function<Plonko::PlonkoScreen*()> make;
    int panelId;
};

const Card kCards[] = {
    {"sharing", [] { return new Plonko::Screen_OptionsSharing(); }, 10},
    {"pause",
     [] {
         auto* pause = new Plonko::Screen_PauseGameOver();
         pause->setupWithDefault(Plonko::Screen_PauseGameOver::SD_PAUSE);
         return pause;
     },
     11},
};

TEST_F(CardFaceTest, NoTextBeneathShowsThroughACard)
{
    for (const Card& card : kCards) {
        SCOPED_TRACE(card.name);
        int bright = 0;
        const std::vector<Color> overText =
            cardFaceOver(new TextBeneath(true), card.make, card.panelId, std::string("card_over_text_") + card.name,
                         &bright);
        ASSERT_GT(bright, 20) << "white text lies beneath, dimmed, beside the card";
        const std::vector<Color> overBlack =
            cardFaceOver(new TextBeneath(false), card.make, card.panelId, std::string("card_over_black_") + card.name);
        ASSERT_FALSE(overText.empty());
        EXPECT_EQ(differing(overText, overBlack), 0);
    }
    emptyStack();
}

TEST_F(CardFaceTest, TheMainMenusCaptionsDoNotShowThroughTheSharingCard)
{
    const Card& sharing = kCards[0];
    const std::vector<Color> overMenu =
        cardFaceOver(new Plonko::Screen_MainMenu(), sharing.make, sharing.panelId, "sharing_over_main_menu");
    const std::vector<Color> overBlack =
        cardFaceOver(new TextBeneath(false), sharing.make, sharing.panelId, "sharing_over_black");
    ASSERT_FALSE(overMenu.empty());
    EXPECT_EQ(differing(overMenu, overBlack), 0);
    emptyStack();
}

TEST_F(CardFaceTest, ThePlayedLevelDoesNotShowThroughThePauseCard)
{
    const Card& pause = kCards[1];
    const std::vector<Color> overBlack =
        cardFaceOver(new TextBeneath(false), pause.make, pause.panelId, "pause_over_black");
    emptyStack();
    play();
    frames(20);
    Plonko::PlonkoScreen* top = pushScreen(pause.make());
    frames(5);
    snapshot("pause_over_level");
    const Orvane::Widget* panel = top->mWidgetMgr->getWidget(pause.panelId);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(differing(pixelsIn(innerOf(*panel)), overBlack), 0);
    emptyStack();
}

} // namespace

} // namespace CardFaceTests
