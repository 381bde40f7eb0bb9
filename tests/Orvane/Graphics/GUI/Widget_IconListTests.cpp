// Icon lists: rows and scrolling limits, taps, drags, flings, spring-back
// and revealing the selection by touch scripts through the screen stack;
// clipping, highlight and scroll bar read back as pixels.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/LogCapture.h"
#include "GUIDrawingTest.h"
#include "Orvane/Graphics/GUI/Widget_IconList.h"

namespace Widget_IconListTests {

using namespace Orvane;
using namespace GUIColors;
using WidgetScript::Journal;

namespace {

const Color kShade(0, 0, 0, 153);

} // namespace

class IconListScriptTest : public WidgetScript::ScriptTest {
protected:
    // Icons 20 x 20, 3 per row, 100 high, edge padding 6, icon padding 4:
    // 80 wide at (100, 100), x 60..140, y 50..150. At scroll 0 the icon
    // centres lie at x 76, 100, 124 and y 66, 90, 114, ...; the visible
    // height is 88 and each row takes 24. Icon i has id 10 + i.
    Widget_IconList* list(int icons, int iconsPerRow = 3)
    {
        auto* l = new Widget_IconList(7, Vector2(100, 100), Vector2(20, 20), iconsPerRow, 100, 6, 4, nullptr, nullptr,
                                      nullptr);
        for (int i = 0; i < icons; ++i) l->addIcon(nullptr, 10 + i);
        manager().addWidget(l, 0);
        return l;
    }
    std::vector<int> taps()
    {
        std::vector<int> ids;
        for (const auto& e : screen().events) {
            EXPECT_TRUE(e.mFlag);
            ids.push_back(e.mInt);
        }
        screen().events.clear();
        return ids;
    }
    void tap(float x, float y)
    {
        down(0, x, y);
        frame();
        up(0, x, y);
        frame();
    }
};

TEST_F(IconListScriptTest, RowsRoundUpAndTheListScrollsOnlyAsFarAsItsLastRow)
{
    struct Case {
        int icons;
        int perRow;
        int rows;
        float minScroll;
    };
    const Case cases[] = {
        {0, 3, 0, 0}, {1, 3, 1, 0},   {6, 3, 2, 0},    {7, 3, 3, 0},     // 7 / 3 + 0.999 truncates to 3
        {9, 3, 3, 0}, {10, 3, 4, -8}, {21, 3, 7, -80}, {5, 1, 5, -32},
    };
    for (const Case& c : cases) {
        manager().clearAndDestroyAllWidgets();
        Widget_IconList* l = list(c.icons, c.perRow);
        EXPECT_EQ(l->getRowCount(), c.rows) << c.icons << " by " << c.perRow;
        EXPECT_FLOAT_EQ(l->getMinScroll(), c.minScroll) << c.icons << " by " << c.perRow;
    }
    EXPECT_EQ(list(0)->getSize(), Vector2(80, 100));
    EXPECT_EQ(list(0, 1)->getSize(), Vector2(32, 100));
}

TEST_F(IconListScriptTest, ATapWithoutMovementReportsTheIconOnceAndSelectsIt)
{
    Widget_IconList* l = list(9);
    down(0, 100, 90);
    frame();
    EXPECT_TRUE(taps().empty());
    up(0, 100, 90);
    frame();
    EXPECT_EQ(taps(), std::vector<int>{14});
    EXPECT_EQ(l->getSelectedIcon(), 4);
    frame();
    EXPECT_TRUE(taps().empty());

    // Any movement cancels the tap, however small.
    down(1, 76, 66);
    frame();
    move(1, 76, 67);
    frame();
    up(1, 76, 67);
    frame();
    EXPECT_TRUE(taps().empty());
    EXPECT_EQ(l->getSelectedIcon(), 4);
    // A finger leaving the list is let go and cannot tap.
    down(2, 76, 66);
    frame();
    move(2, 300, 66);
    frame();
    up(2, 300, 66);
    frame();
    EXPECT_TRUE(taps().empty());
    EXPECT_EQ(focuses(), (Journal{"focus w7 DOWN", "focus w7 UP", "focus w7 DOWN", "focus w7 UP", "focus w7 DOWN",
                                  "focus w7 LEFT"}));
}

TEST_F(IconListScriptTest, AGapBelongsToTheIconBeforeItAndTheMarginsToNone)
{
    list(9);
    tap(88, 66); // between columns 0 and 1
    EXPECT_EQ(taps(), std::vector<int>{10});
    tap(76, 78); // between rows 0 and 1
    EXPECT_EQ(taps(), std::vector<int>{10});
    tap(138, 66); // the right margin: not the next row's first icon
    EXPECT_TRUE(taps().empty());
    tap(100, 147); // below the last row
    EXPECT_TRUE(taps().empty());
}

TEST_F(IconListScriptTest, ATapIsReportedAsTappedEvenWhenAnotherFingerLandsBeforeTheReport)
{
    Widget_IconList* l = list(9);
    down(0, 124, 90);
    frame();
    up(0, 124, 90);
    down(1, 62, 148); // on no icon, before the report
    frame();
    EXPECT_EQ(taps(), std::vector<int>{15});
    up(1, 62, 148);
    frame();
    EXPECT_TRUE(taps().empty());
    EXPECT_EQ(l->getSelectedIcon(), 5);
}

TEST_F(IconListScriptTest, PulledPastAnEndItResistsAndSpringsBack)
{
    Widget_IconList* l = list(9); // all rows fit: minimum scroll 0
    down(0, 100, 100);
    frame();
    move(0, 100, 110); // down by 10: half of it
    frame();
    EXPECT_FLOAT_EQ(l->getScrollOffset(), 5.0f);
    frame(); // resting: no velocity to carry on with
    up(0, 100, 110);
    frame();
    EXPECT_FLOAT_EQ(l->getScrollOffset(), 3.0f); // 4 away: half way
    frame();
    EXPECT_FLOAT_EQ(l->getScrollOffset(), 1.0f); // then onto the limit
    frame();
    EXPECT_FLOAT_EQ(l->getScrollOffset(), 1.0f);

    l->setScrollOffset(0.0f);
    down(1, 100, 100);
    frame();
    move(1, 100, 80); // up by 20: a twentieth of it
    frame();
    EXPECT_FLOAT_EQ(l->getScrollOffset(), -1.0f);
    frame();
    up(1, 100, 80);
    frame();
    EXPECT_FLOAT_EQ(l->getScrollOffset(), 0.0f);
}

TEST_F(IconListScriptTest, AFlingSlowsToNinetyPercentPerUpdateThenSpringsBackInHalves)
{
    Widget_IconList* l = list(21); // minimum scroll -80
    down(0, 100, 100);
    frame(0.1f);
    move(0, 100, 90);
    frame(0.1f);
    EXPECT_FLOAT_EQ(l->getScrollVelocity(), -100.0f);
    up(0, 100, 90);
    frame(0.1f);
    EXPECT_FLOAT_EQ(l->getScrollOffset(), -20.0f);
    EXPECT_FLOAT_EQ(l->getScrollVelocity(), -90.0f);
    frame(0.1f);
    EXPECT_FLOAT_EQ(l->getScrollOffset(), -29.0f);
    EXPECT_FLOAT_EQ(l->getScrollVelocity(), -81.0f);

    l->setScrollVelocity(0.0f);
    l->setScrollOffset(10.0f);
    std::vector<float> offsets;
    for (int i = 0; i < 4; ++i) {
        frame();
        offsets.push_back(l->getScrollOffset());
    }
    EXPECT_EQ(offsets, (std::vector<float>{5.5f, 3.25f, 1.0f, 1.0f}));
    l->setScrollOffset(-90.0f); // below the last row: back to -80
    offsets.clear();
    for (int i = 0; i < 3; ++i) {
        frame();
        offsets.push_back(l->getScrollOffset());
    }
    EXPECT_EQ(offsets, (std::vector<float>{-85.0f, -82.5f, -80.0f}));
}

TEST_F(IconListScriptTest, AFrameWithoutTimeKeepsTheVelocityItHad)
{
    Widget_IconList* l = list(21);
    down(0, 100, 100);
    frame(0.1f);
    move(0, 100, 90);
    frame(0.1f);
    move(0, 100, 80);
    frame(0.0f);
    EXPECT_FLOAT_EQ(l->getScrollVelocity(), -100.0f);
    frame(-0.1f);
    EXPECT_FLOAT_EQ(l->getScrollVelocity(), -100.0f);
}

TEST_F(IconListScriptTest, ASelectedIconOutOfViewScrollsInAtTwoIconHeightsPerSecond)
{
    Widget_IconList* l = list(21);
    for (int i = 0; i < 21; ++i) l->addIcon(nullptr, i == 18 ? 99 : 100 + i); // ids again, after the first 21
    l->selectIconWithID(28);                                                   // icon 18 (the first with id 28)
    EXPECT_EQ(l->getSelectedIcon(), 18);
    EXPECT_TRUE(l->isRevealingSelection());
    // Icon 18 (row 6) has its bottom at 120 below the centre; the inner box
    // ends at 44: it moves up 4 per update of 0.1 s until it is inside.
    for (int i = 0; i < 19; ++i) frame(0.1f);
    EXPECT_FLOAT_EQ(l->getScrollOffset(), -76.0f);
    EXPECT_TRUE(l->isRevealingSelection());
    frame(0.1f);
    EXPECT_FALSE(l->isRevealingSelection());
    EXPECT_FLOAT_EQ(l->getScrollOffset(), -76.0f);

    // An id nobody has changes nothing.
    l->selectIconWithID(5);
    EXPECT_EQ(l->getSelectedIcon(), 18);
    EXPECT_FALSE(l->isRevealingSelection());

    // Back up to the first icon; a touch stops the reveal where it is.
    l->selectIconWithID(10);
    for (int i = 0; i < 5; ++i) frame(0.1f);
    EXPECT_FLOAT_EQ(l->getScrollOffset(), -56.0f);
    down(0, 100, 100);
    frame(0.1f);
    EXPECT_FALSE(l->isRevealingSelection());
    up(0, 100, 100);
    frame(0.1f);
    EXPECT_FLOAT_EQ(l->getScrollOffset(), -56.0f);
}

TEST_F(IconListScriptTest, FewerThanOneIconPerRowIsReadAsOne)
{
    TestSupport::captureLog();
    Widget_IconList* l = list(4, 0);
    const std::string printed = TestSupport::capturedLog();
    EXPECT_NE(printed.find("0 icons per row"), std::string::npos);
    EXPECT_EQ(l->getIconsPerRow(), 1);
    EXPECT_EQ(l->getRowCount(), 4);
    EXPECT_EQ(l->getSize(), Vector2(32, 100));
    tap(100, 90); // the second row
    EXPECT_EQ(taps(), std::vector<int>{11});
}

class IconListDrawingTest : public GUIDrawingTest {
protected:
    // Icons 20 x 20, 2 per row, 80 high, edge padding 6, icon padding 4: 56
    // wide at (70, 60), x 42..98, y 20..100; the clip box x 48..92, y 26..94;
    // the scroll bar's track x 98..110. Icon 0 is centred at (58, 36 + scroll).
    Widget_IconList* list(int icons, std::shared_ptr<Texture> icon, std::shared_ptr<Texture> background = nullptr,
                          std::shared_ptr<Texture> highlight = nullptr)
    {
        auto* l = new Widget_IconList(1, Vector2(70, 60), Vector2(20, 20), 2, 80, 6, 4, background, nullptr, highlight);
        for (int i = 0; i < icons; ++i) l->addIcon(icon, i);
        manager().addWidget(l, 0);
        return l;
    }
};

TEST_F(IconListDrawingTest, AnIconUnderTheTopEdgeShowsItsLowerHalfAndItsHighlightShrinksWithIt)
{
    Widget_IconList* l = list(4, halves(kRed, kGreen, false));
    l->selectIconWithID(0);
    l->setScrollOffset(-10.0f); // icon 0 spans y 16..36: cut at 26
    drawWidgets();
    EXPECT_TRUE(near(at(58, 27), kGreen));
    EXPECT_TRUE(near(at(58, 34), kGreen));
    // The red highlight frames the cut icon: 28 x 18 around (58, 31).
    EXPECT_TRUE(near(at(58, 24), kRed));
    EXPECT_TRUE(near(at(58, 21), kShade));
    EXPECT_TRUE(near(at(45, 23), kRed));
    EXPECT_TRUE(near(at(45, 39), kRed));
    EXPECT_TRUE(near(at(45, 21), kShade));
    EXPECT_TRUE(near(at(43, 30), kShade));
    // Icon 2 lies whole inside, at 40..60; right of the list is the track.
    EXPECT_TRUE(near(at(58, 45), kRed));
    EXPECT_TRUE(near(at(58, 55), kGreen));
    EXPECT_TRUE(near(at(109, 97), kShade));
    EXPECT_TRUE(near(at(112, 60), kNone));
}

TEST_F(IconListDrawingTest, AnIconOverTheBottomEdgeShowsItsUpperPart)
{
    Widget_IconList* l = list(8, halves(kRed, kGreen, false));
    // Row 3 spans y 98..118 at scroll 0, wholly outside the clip (26..94).
    l->setScrollOffset(-12.0f); // at 86..106: cut at 94, its upper 8 of 20 kept
    drawWidgets();
    EXPECT_TRUE(near(at(58, 88), kRed));
    EXPECT_TRUE(near(at(58, 93), kRed)); // only the red half shows, not squeezed
    EXPECT_TRUE(near(at(58, 96), kShade));
    EXPECT_TRUE(near(at(58, 80), kGreen)); // row 2, whole
}

TEST_F(IconListDrawingTest, TheThumbShowsTheVisibleShareAndWhereItIs)
{
    // Nothing to scroll: the thumb fills the visible height, 68.
    list(4, solid(kBlue));
    drawWidgets();
    EXPECT_TRUE(near(at(104, 27), kWhite));
    EXPECT_TRUE(near(at(104, 92), kWhite));
    EXPECT_TRUE(near(at(104, 24), kShade));
    EXPECT_TRUE(near(at(100, 60), kShade));

    // 10 icons: 5 rows of 24 in 68, minimum scroll -52; the thumb is
    // trunc(68 * 68 / 120) = 38 high and travels 29.47.
    manager().clearAndDestroyAllWidgets();
    Widget_IconList* l = list(10, solid(kBlue));
    gl().clear(kNone);
    drawWidgets(); // at the top: y 26.3..64.3
    EXPECT_TRUE(near(at(104, 27), kWhite));
    EXPECT_TRUE(near(at(104, 63), kWhite));
    EXPECT_TRUE(near(at(104, 66), kShade));
    l->setScrollOffset(-52.0f); // at the bottom: y 56.7..94.7
    gl().clear(kNone);
    drawWidgets();
    EXPECT_TRUE(near(at(104, 54), kShade));
    EXPECT_TRUE(near(at(104, 58), kWhite));
    EXPECT_TRUE(near(at(104, 93), kWhite));
    // Pulled past the top, it stays at the top.
    l->setScrollOffset(30.0f);
    gl().clear(kNone);
    drawWidgets();
    EXPECT_TRUE(near(at(104, 27), kWhite));
    EXPECT_TRUE(near(at(104, 66), kShade));
}

TEST_F(IconListDrawingTest, ABackgroundPictureCoversTheScrollBarStripAndReplacesTheTrack)
{
    list(1, solid(kBlue), solid(kGreen));
    drawWidgets();
    EXPECT_TRUE(near(at(37, 60), kGreen));  // from 42 - 6
    EXPECT_TRUE(near(at(117, 60), kGreen)); // to 98 + 6 + 14
    EXPECT_TRUE(near(at(70, 15), kGreen));
    EXPECT_TRUE(near(at(70, 104), kGreen));
    EXPECT_TRUE(near(at(119, 60), kNone));
    EXPECT_TRUE(near(at(58, 36), kBlue));
}

TEST_F(IconListDrawingTest, OnLayer255TheIconsWrapToLayer0UnderTheHighlight)
{
    Widget_IconList* l = list(1, solid(kBlue), nullptr, solid(kWhite));
    l->selectIconWithID(0);
    drawWidgets();
    EXPECT_TRUE(near(at(58, 36), kBlue)); // the icon, one layer above its highlight
    EXPECT_TRUE(near(at(47, 36), kRed));
    l->setLayer(255);
    gl().clear(kNone);
    drawWidgets();
    EXPECT_TRUE(near(at(58, 36), kRed));
}

TEST_F(IconListScriptTest, KeysWalkTheGridFromTheSelectedIconAndScrollItIntoView)
{
    // Three a row, a last row of two; keys stand on the selected icon first.
    Widget_IconList* l = list(11);
    l->selectIconWithID(14);
    l->keyFocusEntered();
    EXPECT_EQ(l->getKeyIcon(), 4);
    struct Step {
        KeyMove move;
        bool used;
        int icon;
    };
    const std::vector<Step> steps = {
        {KeyMove::Right, true, 5},  {KeyMove::Right, false, 5}, {KeyMove::Down, true, 8},
        {KeyMove::Down, true, 10},  // into the shorter last row: its last icon
        {KeyMove::Down, false, 10}, {KeyMove::Left, true, 9},   {KeyMove::Up, true, 6},
        {KeyMove::Left, false, 6},  // never past the row's start into the row above
    };
    for (const Step& s : steps) {
        EXPECT_EQ(l->keyMove(s.move), s.used);
        EXPECT_EQ(l->getKeyIcon(), s.icon);
    }
    // Row 3 lies below the 88 visible: standing on it scrolls it into view.
    l->keyMove(KeyMove::Right);
    l->keyMove(KeyMove::Down);
    ASSERT_EQ(l->getKeyIcon(), 10);
    for (int i = 0; i < 60; ++i) frame();
    const AABB cell = l->getKeyFocusBox();
    EXPECT_FLOAT_EQ(cell.getSize().X, 20.0f);
    EXPECT_GE(cell.Min.Y, 56.0f);
    EXPECT_LE(cell.Max.Y, 144.0f);
    EXPECT_LT(l->getScrollOffset(), -1.0f);
    EXPECT_NEAR(cell.getCenter().X, 100.0f, 0.01f) << "the middle column";
}
} // namespace Widget_IconListTests
