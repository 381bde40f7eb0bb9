// Labels: fitting the text into the box, placing it, and drawing it, read
// back as pixels.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "GUIDrawingTest.h"
#include "Orvane/Graphics/GUI/Widget_Label.h"

namespace Widget_LabelTests {

using namespace Orvane;
using namespace GUIColors;

namespace {


} // namespace

// The tiny font without its page: measuring only. 'A' is 10 x 14, 'B' 6 x 14.
class LabelTest : public ::testing::Test {
protected:
    void SetUp() override { mFont = std::make_unique<BitmapFont>(TinyFont::write(mDir)); }

    // A font whose single line is 20.6 high.
    std::unique_ptr<BitmapFont> tallFont()
    {
        std::string xml = TinyFont::xml("tiny.png");
        xml.replace(xml.find("lineHeight=\"14\""), 15, "lineHeight=\"20.6\"");
        TestFiles::writeText(mDir.path("tall.fnt"), xml);
        return std::make_unique<BitmapFont>(mDir.path("tall.fnt"));
    }

    Widget_Label label(const Vector2& size, float padding, const std::string& text = "",
                       Widget_Label::VAlign v = Widget_Label::VALIGN_CENTER,
                       Widget_Label::HAlign h = Widget_Label::HALIGN_CENTER)
    {
        return Widget_Label(1, Vector2(100, 100), size, nullptr, text, mFont.get(), padding, v, h);
    }

    TestFiles::TempDir mDir;
    std::unique_ptr<BitmapFont> mFont;
};

TEST_F(LabelTest, TheTextShrinksToFitTheWidestAndTallestLineInsideThePadding)
{
    struct Case {
        const char* text;
        Vector2 size;
        float padding;
        float scale;
    };
    const Case cases[] = {
        {"AAAAAAAAAA", {60, 40}, 5, 0.5f},     // 100 wide into 50
        {"AAAAA", {60, 40}, 5, 1.0f},          // 50 into 50
        {"A", {60, 20}, 3, 1.0f},              // 14 high into 14
        {"A", {60, 20}, 5, 10.0f / 14.0f},     // 14 high into 10
        {"AAAAAAAAAA", {60, 20}, 5, 0.5f},     // width asks 0.5, height 0.714: the smaller wins
        {"AAAAAAAAAA", {200, 12}, 2, 8.0f / 14.0f},
        {"", {60, 40}, 5, 1.0f},
        {"A", {6, 40}, 5, 0.0f},               // no room: not drawn rather than mirrored
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(label(c.size, c.padding, c.text).getTextScale(), c.scale) << c.text << " " << c.size.X;
    }
}

TEST_F(LabelTest, OnlyClearingTheTextBringsTheScaleBackToOne)
{
    Widget_Label l = label(Vector2(60, 40), 5, "AAAAAAAAAA");
    l.addTextLine("B");
    EXPECT_FLOAT_EQ(l.getTextScale(), 0.5f); // a short second line raises nothing
    l.clearText();
    EXPECT_FLOAT_EQ(l.getTextScale(), 1.0f);
    EXPECT_TRUE(l.getTextLines().empty());
    l.addTextLine("B");
    EXPECT_FLOAT_EQ(l.getTextScale(), 1.0f);
    // A wider box while the widest line still overflows raises the scale.
    l.addTextLine("AAAAAAAAAA");
    EXPECT_FLOAT_EQ(l.getTextScale(), 0.5f);
    l.setSize(Vector2(90, 40));
    EXPECT_FLOAT_EQ(l.getTextScale(), 0.8f);
    l.setSize(Vector2(200, 40));
    EXPECT_FLOAT_EQ(l.getTextScale(), 0.8f);
}

TEST_F(LabelTest, TheTextBlockIsPlacedByItsVerticalAlignmentWithWholeLineHeights)
{
    auto tall = tallFont();
    struct Case {
        Widget_Label::VAlign align;
        float y;
    };
    // Two lines of 20.6 at scale 1 count 20 + 20 = 40 (each sum truncated);
    // the box is 200 high around y 100 with padding 3.
    const Case cases[] = {
        {Widget_Label::VALIGN_TOP, 3},
        {Widget_Label::VALIGN_CENTER, 80},
        {Widget_Label::VALIGN_BOTTOM, 157},
    };
    for (const Case& c : cases) {
        Widget_Label l(1, Vector2(100, 100), Vector2(200, 200), nullptr, "B", tall.get(), 3, c.align,
                       Widget_Label::HALIGN_LEFT);
        l.addTextLine("B");
        EXPECT_EQ(l.getTextTopLeft(), Vector2(100, c.y)) << c.align;
        // Moving the label moves its text, not its hit box.
        l.setPosition(Vector2(50, 60));
        EXPECT_EQ(l.getTextTopLeft(), Vector2(50, c.y - 40)) << c.align;
        EXPECT_EQ(l.getAABB().Min, Vector2(0, 0));
    }
    // clearText leaves the placement where it was.
    Widget_Label l(1, Vector2(100, 100), Vector2(200, 200), nullptr, "B", tall.get(), 0,
                   Widget_Label::VALIGN_CENTER, Widget_Label::HALIGN_LEFT);
    const Vector2 before = l.getTextTopLeft();
    l.clearText();
    EXPECT_EQ(l.getTextTopLeft(), before);
}

TEST_F(LabelTest, ALabelWithoutAFontKeepsItsLinesUnmeasured)
{
    Widget_Label l(1, Vector2(100, 100), Vector2(60, 40), nullptr, "AB", nullptr, 5, Widget_Label::VALIGN_TOP,
                   Widget_Label::HALIGN_LEFT);
    l.addTextLine("more");
    ASSERT_EQ(l.getTextLines().size(), 2u);
    EXPECT_EQ(l.getTextLines()[1].mSize, Vector2::Zero);
    EXPECT_FLOAT_EQ(l.getTextScale(), 1.0f);

    // The short form: no font, no padding, centred.
    Widget_Label bare(2, Vector2(10, 10), Vector2(20, 20), nullptr);
    EXPECT_EQ(bare.getFont(), nullptr);
    EXPECT_EQ(bare.getTextPadding(), 0.0f);
    EXPECT_EQ(bare.getVAlign(), Widget_Label::VALIGN_CENTER);
    EXPECT_EQ(bare.getHAlign(), Widget_Label::HALIGN_CENTER);
    bare.addTextLine("x");
    Widget::WidgetActionRet ret;
    EXPECT_FALSE(bare.update(0.1f, ret));
    EXPECT_EQ(bare.getType(), WT_LABEL);
}

class LabelDrawingTest : public GUIDrawingTest {};

TEST_F(LabelDrawingTest, EachLineIsAlignedInsideThePadding)
{
    struct Case {
        Widget_Label::HAlign align;
        std::pair<int, int> lit; // of a 'B' (lit from pen + 1 to pen + 4)
    };
    // Box 80 wide around x 80 with padding 5: inner edges 45 and 115.
    const Case cases[] = {
        {Widget_Label::HALIGN_LEFT, {46, 49}},
        {Widget_Label::HALIGN_CENTER, {78, 81}},
        {Widget_Label::HALIGN_RIGHT, {110, 113}}, // pen at 115 - 6: the advance ends on the edge
    };
    for (const Case& c : cases) {
        manager().clearAndDestroyAllWidgets();
        gl().clear(kNone);
        auto* l = new Widget_Label(1, Vector2(80, 50), Vector2(80, 60), nullptr, "B", tinyFont(), 5,
                                   Widget_Label::VALIGN_TOP, c.align);
        l->setTextColor(kWhite);
        manager().addWidget(l, 0);
        drawWidgets();
        // Top: the line starts at 50 - (30 - 5) = 25; 'B' is lit from row 29 to 36.
        EXPECT_EQ(litRuns(30), (std::vector<std::pair<int, int>>{c.lit})) << c.align;
        EXPECT_TRUE(litRuns(28).empty());
        EXPECT_EQ(litRuns(36).size(), 1u);
        EXPECT_TRUE(litRuns(37).empty());
    }
}

TEST_F(LabelDrawingTest, LinesRunDownwardAtTheScaleAndIgnoreRotationAndOffset)
{
    auto* l = new Widget_Label(1, Vector2(80, 50), Vector2(80, 60), nullptr, "B", tinyFont(), 5,
                               Widget_Label::VALIGN_TOP, Widget_Label::HALIGN_LEFT);
    l->addTextLine("B");
    l->setTextColor(kWhite);
    l->setRotation(90.0f);
    l->setTextScale(2.0f); // drawn at 2, placed as it was
    SpriteBatch batch;
    batch.start(SpriteBatch::BM_LAYERED);
    l->drawMe(batch, Vector2(7, 7));
    batch.flush();
    delete l;
    // Lines at y 25 and 25 + 14 x 2; 'B' lit from pen + 2 to pen + 9 across
    // and from 8 to 23 down.
    EXPECT_EQ(litRuns(40), (std::vector<std::pair<int, int>>{{47, 54}}));
    EXPECT_EQ(litRuns(70), (std::vector<std::pair<int, int>>{{47, 54}}));
    EXPECT_TRUE(litRuns(50).empty());
}

TEST_F(LabelDrawingTest, ADisabledLabelDrawsItsTextBlackAtAlpha96)
{
    gl().clear(kWhite);
    auto* l = new Widget_Label(1, Vector2(80, 50), Vector2(80, 60), nullptr, "B", tinyFont(), 5,
                               Widget_Label::VALIGN_TOP, Widget_Label::HALIGN_LEFT);
    l->setTextColor(kRed);
    manager().addWidget(l, 0);
    drawWidgets();
    EXPECT_TRUE(near(at(47, 30), kRed));
    l->setEnabled(false);
    gl().clear(kWhite);
    drawWidgets();
    EXPECT_TRUE(near(at(47, 30), Color(159, 159, 159, 255)));
    EXPECT_TRUE(near(at(44, 30), kWhite));
}

TEST_F(LabelDrawingTest, TheTextLiesOverTheBackgroundWhichMovesTwiceTheOffset)
{
    auto* l = new Widget_Label(1, Vector2(80, 50), Vector2(80, 60), solid(kBlue), "B", tinyFont(), 5,
                               Widget_Label::VALIGN_TOP, Widget_Label::HALIGN_LEFT);
    l->setTextColor(kRed);
    manager().addWidget(l, 0);
    drawWidgets();
    EXPECT_TRUE(near(at(47, 30), kRed));
    EXPECT_TRUE(near(at(45, 30), kBlue));
    EXPECT_TRUE(near(at(40, 20), kBlue)); // box 40..120 x 20..80
    EXPECT_TRUE(near(at(39, 20), kNone));

    gl().clear(kNone);
    SpriteBatch batch;
    batch.start(SpriteBatch::BM_LAYERED);
    l->drawMe(batch, Vector2(5, 0));
    batch.flush();
    EXPECT_TRUE(near(at(49, 20), kNone));
    EXPECT_TRUE(near(at(50, 20), kBlue));
    EXPECT_TRUE(near(at(47, 30), kRed));

    l->setBGTexture(nullptr);
    gl().clear(kNone);
    drawWidgets();
    EXPECT_TRUE(near(at(45, 30), kNone));
    EXPECT_TRUE(near(at(47, 30), kRed));
    l->setBGTexture(solid(kWhite));
    drawWidgets();
    EXPECT_TRUE(near(at(45, 30), kWhite));
}

TEST_F(LabelDrawingTest, ALabelWithoutLinesOrBackgroundOrFontDrawsNothing)
{
    manager().addWidget(new Widget_Label(1, Vector2(80, 50), Vector2(80, 60), nullptr, "", tinyFont(), 5,
                                         Widget_Label::VALIGN_TOP, Widget_Label::HALIGN_LEFT),
                        0);
    manager().addWidget(new Widget_Label(2, Vector2(80, 50), Vector2(80, 60), nullptr, "B", nullptr, 5,
                                         Widget_Label::VALIGN_TOP, Widget_Label::HALIGN_LEFT),
                        0);
    GraphicsGL::resetDrawCallCount();
    drawWidgets();
    EXPECT_EQ(litPixelCount(), 0);
    EXPECT_EQ(GraphicsGL::getDrawCallCount(), 0u);
}

} // namespace Widget_LabelTests
