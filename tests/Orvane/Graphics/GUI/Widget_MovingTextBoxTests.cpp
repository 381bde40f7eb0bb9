// Moving text boxes: where each string starts and when the next one takes
// over, taps by touch scripts, and the box and its clipped text by pixels.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/LogCapture.h"
#include "GUIDrawingTest.h"
#include "Orvane/Graphics/GUI/Widget_MovingTextBox.h"

namespace Widget_MovingTextBoxTests {

using namespace Orvane;
using namespace GUIColors;
using WidgetScript::Journal;

namespace {


} // namespace

// The tiny font, measuring only: "BB" is 12 x 14, ten A's 100 x 14.
class MovingTextBoxTest : public ::testing::Test {
protected:
    void SetUp() override { mFont = std::make_unique<BitmapFont>(TinyFont::write(mDir)); }

    std::unique_ptr<Widget_MovingTextBox> box(Widget_MovingTextBox::MovementDirection direction, float paddingLeft = 0,
                                              float speed = 80)
    {
        return std::make_unique<Widget_MovingTextBox>(1, Vector2(0, 0), Vector2(200, 40), nullptr, mFont.get(),
                                                      direction, paddingLeft, 0.0f, 0.0f, 0.0f, speed);
    }

    TestFiles::TempDir mDir;
    std::unique_ptr<BitmapFont> mFont;
};

TEST_F(MovingTextBoxTest, EachStringStartsJustOutsideTheEdgeItEntersFrom)
{
    struct Case {
        Widget_MovingTextBox::MovementDirection direction;
        Vector2 start;
        Vector2 afterQuarterSecond;
    };
    const Case cases[] = {
        {Widget_MovingTextBox::MOVE_LEFT, {106, -7}, {86, -7}},
        {Widget_MovingTextBox::MOVE_RIGHT, {-106, -7}, {-86, -7}},
        {Widget_MovingTextBox::MOVE_UP, {-6, 27}, {-6, 7}},
        {Widget_MovingTextBox::MOVE_DOWN, {-6, -27}, {-6, -7}},
    };
    for (const Case& c : cases) {
        auto b = box(c.direction);
        b->addString("BB");
        EXPECT_EQ(b->getTextOffset(), c.start) << c.direction;
        Widget::WidgetActionRet ret;
        for (int i = 0; i < 2; ++i) EXPECT_FALSE(b->update(0.125f, ret));
        EXPECT_EQ(b->getTextOffset(), c.afterQuarterSecond) << c.direction;
    }
    // An unknown direction neither places nor moves the string.
    auto odd = box(static_cast<Widget_MovingTextBox::MovementDirection>(7));
    odd->addString("BB");
    Widget::WidgetActionRet ret;
    odd->update(1.0f, ret);
    EXPECT_EQ(odd->getTextOffset(), Vector2(0, 0));
}

TEST_F(MovingTextBoxTest, TheNextStringTakesOverOnceTheLastOneHasLeftTheTextArea)
{
    // Width 200 centred at 0 with a left padding of 10: the area starts at
    // -90. A string 100 wide starts centred at 150 and moves 10 per update.
    auto b = box(Widget_MovingTextBox::MOVE_LEFT, 10);
    b->addString(std::string(10, 'A'));
    b->addString("BB");
    EXPECT_EQ(b->getTextOffset().X, 150.0f);
    Widget::WidgetActionRet ret;
    for (int i = 0; i < 29; ++i) b->update(0.125f, ret);
    EXPECT_EQ(b->getTextOffset().X, -140.0f); // its right edge on the area's edge: still there
    EXPECT_EQ(b->getCurrentStringIndex(), 0);
    b->update(0.125f, ret);
    EXPECT_EQ(b->getCurrentStringIndex(), 1);
    EXPECT_EQ(b->getTextOffset(), Vector2(106, -7));
    // After the last string the first comes again: "BB" leaves once its
    // right edge passes -90, at -104 + 6.
    for (int i = 0; i < 20; ++i) b->update(0.125f, ret);
    EXPECT_EQ(b->getCurrentStringIndex(), 1);
    b->update(0.125f, ret);
    EXPECT_EQ(b->getCurrentStringIndex(), 0);
    EXPECT_EQ(b->getTextOffset().X, 150.0f);

    // A queue of one restarts its string.
    auto one = box(Widget_MovingTextBox::MOVE_RIGHT, 0, 200);
    one->addString("BB");
    for (int i = 0; i < 5; ++i) one->update(0.125f, ret); // -106 + 125: its left edge at 13
    EXPECT_EQ(one->getTextOffset().X, 19.0f);
    for (int i = 0; i < 4; ++i) one->update(0.125f, ret); // past 100
    EXPECT_EQ(one->getCurrentStringIndex(), 0);
    EXPECT_EQ(one->getTextOffset().X, -106.0f);
}

TEST_F(MovingTextBoxTest, AddingToAMovingQueueDoesNotRestartItAndClearingDoes)
{
    auto b = box(Widget_MovingTextBox::MOVE_LEFT);
    Widget::WidgetActionRet ret;
    b->update(1.0f, ret); // nothing to move
    EXPECT_EQ(b->getCurrentStringIndex(), -1);
    b->addString("BB");
    b->update(0.5f, ret);
    b->addString("AA");
    EXPECT_EQ(b->getTextOffset().X, 66.0f);
    EXPECT_EQ(b->getCurrentStringIndex(), 0);
    b->clearText();
    EXPECT_EQ(b->getCurrentStringIndex(), -1);
    b->update(0.5f, ret);
    b->addString(std::string(10, 'A'));
    EXPECT_EQ(b->getTextOffset(), Vector2(150, -7));
    ASSERT_EQ(b->getStrings().size(), 1u);
    EXPECT_EQ(b->getStrings()[0].mSize, Vector2(100, 14));
    // Strings are measured at the scale in force when they are added.
    b->setTextScale(0.5f);
    b->addString("BB");
    EXPECT_EQ(b->getStrings()[1].mSize, Vector2(6, 7));
}

TEST_F(MovingTextBoxTest, TheTextAreaFollowsTheBoxButTheHitBoxStays)
{
    Widget_MovingTextBox b(1, Vector2(100, 50), Vector2(200, 40), nullptr, mFont.get(),
                           Widget_MovingTextBox::MOVE_LEFT, 10, 20, 3, 4, 30);
    EXPECT_EQ(b.getTextArea().UpperLeft, Vector2(10, 33));
    EXPECT_EQ(b.getTextArea().Size, Vector2(170, 33));
    b.setPosition(Vector2(200, 60));
    b.setSize(Vector2(100, 20));
    EXPECT_EQ(b.getTextArea().UpperLeft, Vector2(160, 53));
    EXPECT_EQ(b.getTextArea().Size, Vector2(70, 13));
    EXPECT_EQ(b.getAABB().Min, Vector2(0, 30));
    EXPECT_EQ(b.getAABB().Max, Vector2(200, 70));
}

TEST_F(MovingTextBoxTest, WithoutAFontStringsAreKeptUnmeasured)
{
    Widget_MovingTextBox b(1, Vector2(0, 0), Vector2(200, 40), nullptr, nullptr, Widget_MovingTextBox::MOVE_LEFT, 0,
                           0, 0, 0, 30);
    b.addString("BB");
    EXPECT_EQ(b.getStrings()[0].mSize, Vector2(0, 0));
    EXPECT_EQ(b.getTextOffset(), Vector2(100, 0));
}

class MovingTextBoxScriptTest : public WidgetScript::ScriptTest {
protected:
    Widget_MovingTextBox* box()
    {
        auto* b = new Widget_MovingTextBox(4, Vector2(100, 100), Vector2(200, 40), nullptr, nullptr,
                                           Widget_MovingTextBox::MOVE_LEFT, 0, 0, 0, 0, 30);
        manager().addWidget(b, 0);
        return b;
    }
};

TEST_F(MovingTextBoxScriptTest, ATapIsReportedOnceAndAFingerSlidingOutMakesNone)
{
    Widget_MovingTextBox* b = box();
    TestSupport::captureLog();
    down(0, 100, 100);
    frame();
    EXPECT_TRUE(b->isHeld());
    down(1, 110, 100); // a second finger is refused
    frame();
    up(1, 110, 100);
    up(0, 100, 100);
    frame();
    frame();
    const std::string printed = TestSupport::capturedLog();
    ASSERT_EQ(screen().events.size(), 1u);
    EXPECT_TRUE(screen().events[0].mFlag);
    EXPECT_EQ(printed, "DEBUG MovinxBox::acceptfinger( 0 )  mFingerId[-1]\nDEBUG accepted.\n"
                       "DEBUG MovinxBox::acceptfinger( 1 )  mFingerId[0]\n"
                       "DEBUG MovinxBox::releaseFingerUp( 0 )  mFingerId[0]\nDEBUG setting touched flag!\n"
                       "DEBUG firing touch event\n");
    screen().events.clear();

    TestSupport::captureLog();
    down(2, 100, 100);
    frame();
    move(2, 100, 300);
    frame();
    up(2, 100, 300);
    frame();
    const std::string slid = TestSupport::capturedLog();
    EXPECT_NE(slid.find("MovinxBox::releaseFingerLeft( 2 )  mFingerId[2]\nDEBUG released!\n"), std::string::npos);
    EXPECT_TRUE(screen().events.empty());
    EXPECT_FALSE(b->isHeld());
}

TEST_F(MovingTextBoxScriptTest, ClearingFingersLetsGoButKeepsAWaitingTap)
{
    Widget_MovingTextBox* b = box();
    TestSupport::captureLog();
    down(0, 100, 100);
    frame();
    up(0, 100, 100);
    manager()._clearFingers();
    EXPECT_FALSE(b->isHeld());
    frame();
    TestSupport::capturedLog();
    EXPECT_EQ(screen().events.size(), 1u);
}

class MovingTextBoxDrawingTest : public GUIDrawingTest {};

TEST_F(MovingTextBoxDrawingTest, TheBackgroundIsTintedAndGreyWhileAFingerHoldsTheBox)
{
    auto* b = new Widget_MovingTextBox(1, Vector2(80, 60), Vector2(100, 40), solid(kWhite), nullptr,
                                       Widget_MovingTextBox::MOVE_LEFT, 0, 0, 0, 0, 30);
    b->setBGColor(kGreen);
    manager().addWidget(b, 0);
    drawWidgets();
    EXPECT_TRUE(near(at(80, 60), kGreen));
    EXPECT_TRUE(near(at(31, 41), kGreen));
    EXPECT_TRUE(near(at(29, 60), kNone));
    TestSupport::captureLog();
    down(0, 80, 60);
    frame();
    TestSupport::capturedLog();
    drawWidgets();
    EXPECT_TRUE(near(at(80, 60), Color(128, 128, 128, 255)));

    // The background moves twice the draw offset.
    gl().clear(kNone);
    SpriteBatch batch;
    batch.start(SpriteBatch::BM_LAYERED);
    b->drawMe(batch, Vector2(5, 0));
    batch.flush();
    EXPECT_TRUE(near(at(39, 60), kNone));
    EXPECT_TRUE(near(at(41, 60), Color(128, 128, 128, 255)));
}

TEST_F(MovingTextBoxDrawingTest, TheTextIsClippedToTheAreaAndDrawnOverTheBackground)
{
    // Box x 30..130 with paddings 10 and 20: the area x 40..110. "BBBBBBBBBB"
    // is 60 wide; moving right at 20 per second it starts centred at
    // 80 - 80 = 0 and after 3 s is centred at 60: x 30..90.
    auto* b = new Widget_MovingTextBox(1, Vector2(80, 60), Vector2(100, 40), solid(Color(0, 0, 255, 255)), tinyFont(),
                                       Widget_MovingTextBox::MOVE_RIGHT, 10, 20, 0, 0, 20);
    b->setTextColor(kRed);
    manager().addWidget(b, 0);
    b->addString(std::string(10, 'B'));
    for (int i = 0; i < 3; ++i) frame(1.0f);
    drawWidgets();
    // The string's top at 60 - 7; each B lit from (pen + 1, top + 4).
    const int row = 60 - 7 + 6;
    EXPECT_TRUE(near(at(32, row), Color(0, 0, 255, 255))); // cut off left of the area
    EXPECT_TRUE(near(at(43, row), kRed));                  // the 3rd B: 43..46
    EXPECT_TRUE(near(at(86, row), kRed));                  // the 10th B: 85..88
    EXPECT_TRUE(near(at(89, row), Color(0, 0, 255, 255)));

    b->setEnabled(false);
    gl().clear(kNone);
    drawWidgets();
    EXPECT_TRUE(near(at(86, row), Color(0, 0, 159, 255), 2)); // black at alpha 96 over blue
}

} // namespace Widget_MovingTextBoxTests
