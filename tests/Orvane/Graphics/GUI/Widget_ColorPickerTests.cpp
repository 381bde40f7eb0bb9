// Colour pickers: the swatch colours against the closed form of hue,
// saturation and value and read back at every cell centre; picks by touch
// scripts through the screen stack; selection by nearest colour.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/LogCapture.h"
#include "GUIDrawingTest.h"
#include "Orvane/Graphics/GUI/Widget_ColorPicker.h"

namespace Widget_ColorPickerTests {

using namespace Orvane;
using namespace GUIColors;
using WidgetScript::Journal;

namespace {


// The six pure hues at 0, 60, ... 300 degrees as 0/1 channels.
const int kPure[6][3] = {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}, {1, 0, 1}};

// 7 columns by 5 rows, edge amount 1: row 0 white, row 1 half saturated,
// row 2 pure, row 3 half value, row 4 black; the last column grey from 1 to
// 0 in quarters. Channels truncated from x 255.
Color expected7x5(int column, int row)
{
    if (column == 6) {
        const int levels[5] = {255, 191, 127, 63, 0};
        return Color(levels[row], levels[row], levels[row], 255);
    }
    int c[3];
    for (int i = 0; i < 3; ++i) {
        const int p = kPure[column][i];
        const int byRow[5] = {255, p ? 255 : 127, p ? 255 : 0, p ? 127 : 0, 0};
        c[i] = byRow[row];
    }
    return Color(c[0], c[1], c[2], 255);
}

::testing::AssertionResult close(const Color& a, const Color& b)
{
    const int d[4] = {a.R - b.R, a.G - b.G, a.B - b.B, a.A - b.A};
    for (int v : d) {
        if (v > 1 || v < -1) {
            return ::testing::AssertionFailure() << "got (" << int(a.R) << ", " << int(a.G) << ", " << int(a.B) << ", "
                                                 << int(a.A) << ") expected (" << int(b.R) << ", " << int(b.G) << ", "
                                                 << int(b.B) << ", " << int(b.A) << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(ColorPickerTest, SwatchesRunFromPaleThroughPureToDarkWithAGreyColumnLast)
{
    Widget_ColorPicker p(1, Vector2(0, 0), Vector2(140, 100), 7, 5, 1.0f, 0, nullptr, nullptr, nullptr);
    ASSERT_EQ(p.getSwatchColors().size(), 35u);
    for (int row = 0; row < 5; ++row) {
        for (int column = 0; column < 7; ++column) {
            EXPECT_TRUE(close(p.getSwatchColor(row * 7 + column), expected7x5(column, row))) << column << "," << row;
        }
    }
    EXPECT_EQ(p.getCellSize(), Vector2(20, 20));
    EXPECT_EQ(p.getSelectedIndex(), 0);

    // Edge amount 0.5: the first row at half saturation, the last at half
    // value; the grey column does not care.
    Widget_ColorPicker half(1, Vector2(0, 0), Vector2(140, 100), 7, 5, 0.5f, 0, nullptr, nullptr, nullptr);
    EXPECT_TRUE(close(half.getSwatchColor(0), Color(255, 127, 127, 255)));
    EXPECT_TRUE(close(half.getSwatchColor(4 * 7 + 2), Color(0, 127, 0, 255)));
    EXPECT_TRUE(close(half.getSwatchColor(4 * 7 + 6), Color(0, 0, 0, 255)));
    // Edge amount 0: every row of a colour column is its pure hue.
    Widget_ColorPicker flat(1, Vector2(0, 0), Vector2(140, 100), 7, 5, 0.0f, 0, nullptr, nullptr, nullptr);
    for (int row = 0; row < 5; ++row) EXPECT_TRUE(close(flat.getSwatchColor(row * 7 + 4), Color(0, 0, 255, 255)));
}

TEST(ColorPickerTest, FewerThanTwoRowsOrColumnsStillGiveColours)
{
    struct Case {
        int columns, rows;
        std::vector<Color> colours;
        bool logs;
    };
    const Case cases[] = {
        {1, 1, {Color(127, 127, 127, 255)}, false},
        {1, 3, {Color(255, 255, 255, 255), Color(127, 127, 127, 255), Color(0, 0, 0, 255)}, false},
        {3, 1, {Color(255, 0, 0, 255), Color(0, 255, 255, 255), Color(127, 127, 127, 255)}, false},
        {0, 1, {Color(127, 127, 127, 255)}, true},
        {-1, -1, {Color(127, 127, 127, 255)}, true},
    };
    for (const Case& c : cases) {
        TestSupport::captureLog();
        Widget_ColorPicker p(1, Vector2(0, 0), Vector2(100, 100), c.columns, c.rows, 1.0f, 0, nullptr, nullptr,
                             nullptr);
        const std::string printed = TestSupport::capturedLog();
        EXPECT_EQ(!printed.empty(), c.logs) << printed;
        ASSERT_EQ(p.getSwatchColors().size(), c.colours.size()) << c.columns << " x " << c.rows;
        for (std::size_t i = 0; i < c.colours.size(); ++i) {
            EXPECT_TRUE(close(p.getSwatchColors()[i], c.colours[i])) << c.columns << " x " << c.rows << " #" << i;
        }
    }
}

TEST(ColorPickerTest, SetSelectionFindsTheNearestSwatchWithinASquaredDistanceBelow1000)
{
    Widget_ColorPicker p(1, Vector2(0, 0), Vector2(140, 100), 7, 5, 1.0f, 0, nullptr, nullptr, nullptr);
    struct Case {
        Color colour;
        int column, row;
    };
    const Case cases[] = {
        {Color(0, 255, 255, 255), 3, 2},   // exactly a swatch
        {Color(0, 250, 240, 0), 3, 2},     // alpha ignored
        {Color(200, 100, 50, 255), -1, -1}, // nothing near
        {Color(5, 5, 5, 255), 0, 4},        // black in every column: the lowest column wins
        {Color(250, 250, 250, 255), 0, 0},  // white likewise
        {Color(191, 191, 191, 255), 6, 1},
        {Color(161, 191, 191, 255), 6, 1},  // 900 away
        {Color(161, 181, 191, 255), -1, -1}, // exactly 1000 away: not near enough
    };
    Widget::WidgetActionRet ret;
    for (const Case& c : cases) {
        p.setSelection(c.colour, false);
        EXPECT_EQ(p.getSelectedColumn(), c.column) << int(c.colour.R) << "," << int(c.colour.G);
        EXPECT_EQ(p.getSelectedRow(), c.row) << int(c.colour.R) << "," << int(c.colour.G);
        EXPECT_FALSE(p.update(0.1f, ret));
    }
    // With a report: no selection is reported as -1.
    p.setSelection(Color(200, 100, 50, 255), true);
    ASSERT_TRUE(p.update(0.1f, ret));
    EXPECT_EQ(ret.mInt, -1);
    EXPECT_FALSE(ret.mFlag);
    p.setSelection(Color(0, 0, 255, 255), true);
    ret.clear();
    ASSERT_TRUE(p.update(0.1f, ret));
    EXPECT_EQ(ret.mInt, 2 * 7 + 4);
}

class ColorPickerScriptTest : public WidgetScript::ScriptTest {
protected:
    // 7 x 5 swatches in 140 x 100 at (100, 100), no padding: x 30..170,
    // y 50..150, cells 20 x 20; swatch (k, r) is centred at
    // (40 + 20k, 60 + 20r).
    Widget_ColorPicker* picker(bool fireOnUp, int padding = 0)
    {
        auto* p = new Widget_ColorPicker(4, Vector2(100, 100), Vector2(140, 100), 7, 5, 1.0f, padding, nullptr, nullptr,
                                         nullptr);
        p->setFireOnUp(fireOnUp);
        manager().addWidget(p, 0);
        return p;
    }
    // (flag, index) of each report since the last call.
    std::vector<std::pair<bool, int>> picks()
    {
        std::vector<std::pair<bool, int>> out;
        for (const auto& e : screen().events) out.emplace_back(e.mFlag, e.mInt);
        screen().events.clear();
        return out;
    }
    using Picks = std::vector<std::pair<bool, int>>;
};

TEST_F(ColorPickerScriptTest, EveryFrameOfMotionOverTheGridReportsAFinalPick)
{
    Widget_ColorPicker* p = picker(false);
    down(0, 80, 80); // (2, 1)
    frame();
    EXPECT_EQ(picks(), (Picks{{true, 9}}));
    frame(); // resting: nothing more
    EXPECT_TRUE(picks().empty());
    move(0, 85, 82); // the same swatch: reported again
    frame();
    move(0, 165, 145); // (6, 4)
    frame();
    EXPECT_EQ(picks(), (Picks{{true, 9}, {true, 34}}));
    up(0, 165, 145);
    frame();
    EXPECT_TRUE(picks().empty());
    EXPECT_EQ(p->getSelectedColumn(), 6);
    EXPECT_EQ(p->getSelectedRow(), 4);
}

TEST_F(ColorPickerScriptTest, InFireOnUpModeTheLiftGivesTheFinalReportAndSlidingOffNone)
{
    picker(true);
    down(0, 40, 60);
    frame();
    move(0, 60, 60);
    frame();
    up(0, 60, 60);
    frame();
    EXPECT_EQ(picks(), (Picks{{false, 0}, {false, 1}, {true, 1}}));

    down(1, 40, 60);
    frame();
    move(1, 40, 200); // off the widget: let go, no final report
    frame();
    up(1, 40, 200);
    frame();
    EXPECT_EQ(picks(), (Picks{{false, 0}}));
    EXPECT_EQ(focuses(), (Journal{"focus w4 DOWN", "focus w4 UP", "focus w4 DOWN", "focus w4 LEFT"}));
}

TEST_F(ColorPickerScriptTest, ThePaddingTakesTheFingerButOnlyNearTheGridsStartPicks)
{
    // Padding 10: the grid x 40..160, y 60..140, cells 120/7 x 16.
    Widget_ColorPicker* p = picker(false, 10);
    p->setSelection(Color(255, 255, 0, 255), false); // (1, 2)
    down(0, 165, 100); // right padding: taken, nothing picked
    frame();
    up(0, 165, 100);
    down(1, 100, 145); // bottom padding
    frame();
    up(1, 100, 145);
    frame();
    EXPECT_TRUE(picks().empty());
    EXPECT_EQ(focuses(), (Journal{"focus w4 DOWN", "focus w4 UP", "focus w4 DOWN", "focus w4 UP"}));
    EXPECT_EQ(p->getSelectedIndex(), 2 * 7 + 1);
    // Less than a cell left of or above the grid counts as its first column or row.
    down(2, 35, 55);
    frame();
    EXPECT_EQ(picks(), (Picks{{true, 0}}));
}

TEST_F(ColorPickerScriptTest, TheFingerIsMeasuredInTheOrientationsFrame)
{
    Widget_ColorPicker* p = picker(false);
    p->setOrientation(WO_PORTRAIT_DOWN); // turned half round: (0, 0) at the bottom right
    down(0, 165, 145);
    frame();
    EXPECT_EQ(picks(), (Picks{{true, 0}}));
}

class ColorPickerDrawingTest : public GUIDrawingTest {};

TEST_F(ColorPickerDrawingTest, EachCellCentreShowsItsSwatchColour)
{
    // At (80, 60): x 10..150, y 10..110; swatch (k, r) centred at (20 + 20k, 20 + 20r).
    for (bool textured : {false, true}) {
        SCOPED_TRACE(textured ? "swatch texture" : "untextured");
        manager().clearAndDestroyAllWidgets();
        auto* p = new Widget_ColorPicker(1, Vector2(80, 60), Vector2(140, 100), 7, 5, 1.0f, 0, nullptr,
                                         textured ? solid(kWhite) : nullptr, nullptr);
        manager().addWidget(p, 0);
        gl().clear(kNone);
        drawWidgets();
        for (int row = 0; row < 5; ++row) {
            for (int column = 0; column < 7; ++column) {
                EXPECT_TRUE(near(at(20 + 20 * column, 20 + 20 * row), expected7x5(column, row), 2))
                    << column << "," << row;
            }
        }
    }
}

TEST_F(ColorPickerDrawingTest, TheSelectionIsFramedInWhiteOrNotAtAll)
{
    auto* p = new Widget_ColorPicker(1, Vector2(80, 60), Vector2(140, 100), 7, 5, 1.0f, 0, nullptr, nullptr, nullptr);
    manager().addWidget(p, 0);
    p->setSelection(Color(0, 0, 255, 255), false); // (4, 2): x 90..110, y 50..70
    drawWidgets();
    EXPECT_TRUE(near(at(89, 60), kWhite));
    EXPECT_TRUE(near(at(100, 49), kWhite));
    EXPECT_TRUE(near(at(111, 60), kWhite));
    EXPECT_TRUE(near(at(100, 60), Color(0, 0, 255, 255)));
    EXPECT_TRUE(near(at(87, 60), expected7x5(3, 2)));

    p->setSelection(Color(200, 100, 50, 255), false); // none
    gl().clear(kNone);
    drawWidgets();
    EXPECT_TRUE(near(at(89, 60), expected7x5(3, 2)));
    EXPECT_TRUE(near(at(111, 60), expected7x5(5, 2)));
}

TEST_F(ColorPickerDrawingTest, TexturesAreTintedAndTheHighlightTakesTheSwatchColour)
{
    const auto pictures = sheet({plain(Color(40, 40, 40, 255)), plain(kWhite), plain(kWhite)});
    auto* p = new Widget_ColorPicker(1, Vector2(80, 60), Vector2(140, 100), 7, 5, 1.0f, 10, pictures[0], pictures[1],
                                     pictures[2]);
    manager().addWidget(p, 0);
    drawWidgets();
    EXPECT_TRUE(near(at(12, 12), Color(40, 40, 40, 255))); // the background in the padding
    EXPECT_TRUE(near(at(25, 25), kWhite));                  // the selected (0, 0), highlighted
    EXPECT_TRUE(near(at(131, 92), Color(0, 0, 0, 255)));    // (6, 4): x 122.9..140, y 84..100
    EXPECT_TRUE(near(at(131, 102), Color(40, 40, 40, 255)));
}

TEST_F(ColorPickerScriptTest, KeysPickASwatchAsAFingerDoesAndReturnGivesTheFinalReport)
{
    // Fire on up: a move reports as a drag does, Return as the lift. The
    // top-left swatch is selected at first.
    Widget_ColorPicker* p = picker(true);
    EXPECT_TRUE(p->keyMove(KeyMove::Right));
    EXPECT_TRUE(p->keyMove(KeyMove::Down));
    frame();
    EXPECT_EQ(picks(), (Picks{{false, 8}}));
    EXPECT_FALSE(p->keyMove(KeyMove::Down) && p->keyMove(KeyMove::Down) && p->keyMove(KeyMove::Down) &&
                 p->keyMove(KeyMove::Down))
        << "past the last row the focus goes on";
    EXPECT_EQ(p->getSelectedRow(), 4);
    EXPECT_TRUE(p->keyPress());
    frame();
    EXPECT_EQ(picks(), (Picks{{true, 29}}));
    // The focus frame goes round the selected swatch (1, 4), centred at (60, 140).
    EXPECT_EQ(p->getKeyFocusBox().getCenter(), Vector2(60, 140));
    EXPECT_EQ(p->getKeyFocusBox().getSize(), Vector2(20, 20));
    // Otherwise every move is a final pick, as every finger's is.
    p->setFireOnUp(false);
    EXPECT_TRUE(p->keyMove(KeyMove::Left));
    frame();
    EXPECT_EQ(picks(), (Picks{{true, 28}}));
}
} // namespace Widget_ColorPickerTests
