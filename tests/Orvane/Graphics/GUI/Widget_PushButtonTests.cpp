// Push buttons: presses and releases by touch scripts through the screen
// stack, text fitting, and what they draw, read back as pixels.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "GUIDrawingTest.h"
#include "Orvane/Graphics/GUI/Widget_PushButton.h"

namespace Widget_PushButtonTests {

using namespace Orvane;
using namespace GUIColors;
using WidgetScript::Journal;

namespace {


} // namespace

// Every touch in these tests is judged against the box from 80 to 120 on both axes: (110, 105)
// lies inside it, while x 200 lies well outside.
class PushButtonScriptTest : public WidgetScript::ScriptTest {
protected:
    // An image-only button (no texture: nothing to draw) at (100, 100), 40 x 40.
    Widget_PushButton* button(bool reactOnDown, int id = 1)
    {
        // Handed to the manager, which destroys it in clearAndDestroyAllWidgets, so a test must
        // not delete the returned pointer.
        auto* b = new Widget_PushButton(id, Vector2(100, 100), Vector2(40, 40), nullptr, reactOnDown);
        manager().addWidget(b, 0);
        return b;
    }
    // The flags of the events reported since the last call.
    std::vector<bool> presses()
    {
        // Reading empties the screen's event list, so a second call sees only what was reported in
        // between. In the flags, true is a press and false is a release.
        std::vector<bool> flags;
        for (const auto& e : screen().events) flags.push_back(e.mFlag);
        screen().events.clear();
        return flags;
    }
};

TEST_F(PushButtonScriptTest, ANormalButtonPressesOnceWhenTheFingerThatPressedItLiftsInside)
{
    Widget_PushButton* b = button(false);
    down(0, 100, 100);
    frame();
    EXPECT_TRUE(b->isHighlighted());
    EXPECT_EQ(presses(), std::vector<bool>{});
    move(0, 110, 105); // moving inside keeps it pressed
    frame();
    up(0, 110, 105);
    // The lift reaches the button within up() itself, so the highlight is gone before the next
    // frame. The press it causes is only pending until a frame reports it.
    EXPECT_FALSE(b->isHighlighted());
    // The second frame would expose a press that was reported again instead of being used up by
    // the first.
    frame();
    frame();
    EXPECT_EQ(presses(), std::vector<bool>{true});
    EXPECT_EQ(focuses(), (Journal{"focus w1 DOWN", "focus w1 UP"}));
}

// Two ways to lift inside without a press: the finger left in between, or it first touched down
// outside. Leaving ends the hold for good, so coming back adds neither a focus line nor a
// highlight that a lift could turn into a press.
TEST_F(PushButtonScriptTest, ANormalButtonIsNotPressedByAFingerThatSlidesOffOrOnto)
{
    Widget_PushButton* b = button(false);
    down(0, 100, 100);
    frame();
    move(0, 200, 100);
    frame();
    EXPECT_FALSE(b->isHighlighted());
    move(0, 100, 100); // back onto it: not taken again
    frame();
    up(0, 100, 100);
    frame();
    EXPECT_EQ(take(), (Journal{"focus w1 DOWN", "focus w1 LEFT"}));

    // A new finger that lands beside the button and slides on. The journal was emptied by the
    // take() above, so an empty one here means this finger was never accepted.
    down(1, 200, 100);
    frame();
    move(1, 100, 100);
    frame();
    up(1, 100, 100);
    frame();
    EXPECT_EQ(presses(), std::vector<bool>{});
    EXPECT_EQ(take(), Journal{});
}

// In this mode both edges are reported, true on touch and false on lift or slide off. A normal
// button reports just the true, and not before the lift.
TEST_F(PushButtonScriptTest, AReactOnDownButtonPressesOnTouchAndReleasesOnLiftOrSlideOff)
{
    button(true);
    down(0, 100, 100);
    frame();
    EXPECT_EQ(presses(), std::vector<bool>{true});
    up(0, 100, 100);
    frame();
    EXPECT_EQ(presses(), std::vector<bool>{false});

    down(1, 100, 100);
    frame();
    move(1, 200, 100);
    frame();
    EXPECT_EQ(presses(), (std::vector<bool>{true, false}));
}

// An enabled button accepts both fingers, hence two DOWN lines, but the presses of one frame merge
// into a single event. Both lifts also come before the next frame, so the test fixes one release
// for the pair, not which of the lifts causes it.
TEST_F(PushButtonScriptTest, TwoFingersLandingInOneFrameGiveOnePressAndOneRelease)
{
    button(true);
    down(0, 100, 100);
    down(1, 105, 100);
    frame();
    EXPECT_EQ(presses(), std::vector<bool>{true});
    EXPECT_EQ(focuses(), (Journal{"focus w1 DOWN", "focus w1 DOWN"}));
    up(0, 100, 100);
    up(1, 105, 100);
    frame();
    frame();
    EXPECT_EQ(presses(), std::vector<bool>{false});
}

TEST_F(PushButtonScriptTest, APressAndAReleasePendingTogetherGoOutInTwoFramesPressFirst)
{
    button(true);
    down(0, 100, 100);
    frame();
    // Drops the first press, so that the flags checked below come from the overlapping release and
    // press alone.
    presses();
    up(0, 100, 100); // a release pending...
    down(1, 100, 100);
    // Finger 0 lifted before finger 1 landed, yet the press is reported first: one event goes out
    // per frame, and a waiting press takes precedence over a waiting release.
    frame(); // ...and a press taken in this frame
    EXPECT_EQ(presses(), std::vector<bool>{true});
    frame();
    EXPECT_EQ(presses(), std::vector<bool>{false});
}

TEST_F(PushButtonScriptTest, ADisabledButtonHoldsOneFingerAndNeverReports)
{
    for (bool reactOnDown : {false, true}) {
        // Both passes use id 1 at the same place, so the button of the first pass has to go before
        // the second one is added.
        manager().clearAndDestroyAllWidgets();
        Widget_PushButton* b = button(reactOnDown);
        b->setEnabled(false);
        // Discards journal lines from before this pass; the single DOWN expected below must come
        // from this button.
        take();
        down(0, 100, 100);
        down(1, 100, 100);
        frame();
        EXPECT_TRUE(b->isHighlighted());
        // One line for two fingers: disabled, the button refuses the second, where an enabled one
        // takes both.
        EXPECT_EQ(take(), (Journal{"focus w1 DOWN"})) << reactOnDown;
        up(1, 100, 100);
        up(0, 100, 100);
        frame();
        EXPECT_EQ(presses(), std::vector<bool>{}) << reactOnDown;
    }
}

TEST_F(PushButtonScriptTest, ClearingFingersDropsAPendingPress)
{
    Widget_PushButton* b = button(false);
    down(0, 100, 100);
    frame();
    up(0, 100, 100);
    // The lift has already made a press pending, but no frame has sent it yet. Clearing fingers
    // discards it, unlike the waiting tap of a moving text box, which survives the same call.
    manager()._clearFingers();
    frame();
    EXPECT_EQ(presses(), std::vector<bool>{});
    EXPECT_FALSE(b->isHighlighted());
    // And it can be pressed again.
    down(1, 100, 100);
    frame();
    up(1, 100, 100);
    frame();
    EXPECT_EQ(presses(), std::vector<bool>{true});
}

// The scale is (width - 20) / text width, held between 0 and 1. For "AB" in a width of 10 the room
// is -10, which gives 0 rather than a negative, mirrored scale. Lack of room decides even for an
// empty text, which otherwise gets 1.
TEST(PushButtonTest, TheTextShrinksToTheWidthLessTwentyAndNeverGrows)
{
    TestFiles::TempDir dir;
    BitmapFont font(TinyFont::write(dir)); // 'A' advances 10, 'B' 6
    struct Case {
        std::string text;
        float width;
        float scale;
    };
    const Case cases[] = {
        {std::string(20, 'A'), 120, 0.5f}, // (120 - 20) / 200
        {std::string(8, 'A'), 120, 1.0f},
        {std::string(10, 'A'), 120, 1.0f}, // exactly fits
        {"", 120, 1.0f},
        {"AB", 10, 0.0f}, // narrower than the padding: no room at all
        {"", 10, 0.0f},
    };
    for (const Case& c : cases) {
        Widget_PushButton b(1, Vector2(), Vector2(c.width, 30), nullptr, nullptr, false, c.text, &font);
        EXPECT_FLOAT_EQ(b.getTextScale(), c.scale) << c.text << " in " << c.width;
    }
    Widget_PushButton b(1, Vector2(), Vector2(120, 30), nullptr, nullptr, false, "AA", &font);
    b.setText(std::string(20, 'A'));
    // The scale is read after this call, so the test does not show whether setText alone would
    // refit the text.
    b._resizeFont();
    EXPECT_FLOAT_EQ(b.getTextScale(), 0.5f);
    b.setText("A");
    b._resizeFont();
    // Back from 0.5 to 1: the fit starts afresh each time, whereas a label keeps its reduced scale
    // until its text is cleared. Never growing means never above 1.
    EXPECT_FLOAT_EQ(b.getTextScale(), 1.0f);
    // Built in code, the highlight is dark grey and the text black.
    EXPECT_EQ(b.getHighlightColor(), Color(51, 51, 51, 255));
    EXPECT_EQ(b.getTextColor(), Color::Black);
}

class PushButtonDrawingTest : public GUIDrawingTest {};

TEST_F(PushButtonDrawingTest, APressedButtonShowsItsHighlightTextureTinted)
{
    auto* b = new Widget_PushButton(1, Vector2(40, 40), Vector2(40, 30), solid(kBlue), solid(kGreen), false, "", nullptr);
    manager().addWidget(b, 0);
    drawWidgets();
    EXPECT_TRUE(near(at(40, 40), kBlue));
    EXPECT_TRUE(near(at(21, 26), kBlue)); // the corners of 40 x 30
    EXPECT_TRUE(near(at(59, 54), kBlue));
    EXPECT_TRUE(near(at(61, 40), Color(0, 0, 0, 0)));

    down(0, 40, 40);
    frame();
    gl().clear(Color(0, 0, 0, 0));
    drawWidgets();
    // The default highlight colour of 51 is a fifth of 255, so full green comes out as 51. White,
    // set next, leaves the texture's own colour.
    EXPECT_TRUE(near(at(40, 40), Color(0, 51, 0, 255)));
    b->setHighlightColor(Color::White);
    drawWidgets();
    EXPECT_TRUE(near(at(40, 40), kGreen));

    up(0, 40, 40);
    frame();
    drawWidgets();
    EXPECT_TRUE(near(at(40, 40), kBlue));
}

TEST_F(PushButtonDrawingTest, ADisabledButtonIsDrawnHalfGreyAndShowsItsHighlightWhenHeld)
{
    auto* b = new Widget_PushButton(1, Vector2(40, 40), Vector2(40, 30), solid(kBlue), solid(kGreen), false, "", nullptr);
    manager().addWidget(b, 0);
    b->setEnabled(false);
    drawWidgets();
    // Colour and alpha are both halved, 255 to 127, and land unchanged on the empty target.
    EXPECT_TRUE(near(at(40, 40), Color(0, 0, 127, 127)));
    down(0, 40, 40);
    frame();
    gl().clear(Color(0, 0, 0, 0));
    drawWidgets();
    // The highlight texture is used but not its dark tint, which would have left green near 25
    // instead of 127.
    EXPECT_TRUE(near(at(40, 40), Color(0, 127, 0, 127)));
}

TEST_F(PushButtonDrawingTest, TheTextIsCentredOverTheButtonInItsColours)
{
    // "BB" measures 12 x 14: drawn from (44, 33); each B is lit 4 x 8 at
    // (pen + 1, pen + 4), so rows 37..44 and columns 45..48 and 51..54.
    auto* b = new Widget_PushButton(1, Vector2(50, 40), Vector2(60, 30), solid(kBlue), nullptr, false, "BB",
                                    tinyFont());
    b->setTextColor(kRed);
    manager().addWidget(b, 0);
    drawWidgets();
    EXPECT_TRUE(near(at(46, 40), kRed));
    EXPECT_TRUE(near(at(53, 44), kRed));
    EXPECT_TRUE(near(at(50, 40), kBlue)); // between the letters
    EXPECT_TRUE(near(at(46, 36), kBlue));

    down(0, 50, 40);
    frame();
    // There is no highlight texture here, so the press tints the ordinary one: blue 255 becomes
    // 51. The red text colour is replaced, not multiplied, or the letters would show no green or
    // blue.
    drawWidgets(); // highlighted: quad and text both in the highlight colour
    EXPECT_TRUE(near(at(46, 40), Color(51, 51, 51, 255)));
    EXPECT_TRUE(near(at(50, 40), Color(0, 0, 51, 255)));

    up(0, 50, 40);
    frame();
    b->setEnabled(false);
    gl().clear(Color(0, 0, 0, 0));
    drawWidgets(); // text colour halved over the half-grey quad
    // Half red (127, 0, 0, 127) over the quad's (0, 0, 127, 127) lets about half of the quad
    // through: blue 127 x 0.5 = 64, alpha 127 + 64 = 191.
    EXPECT_TRUE(near(at(46, 40), Color(127, 0, 64, 191), 2));
}

// The button is held and has a highlight texture and a text, yet the missing ordinary texture
// suppresses them all. The draw call count also rules out a quad that was submitted but invisible.
TEST_F(PushButtonDrawingTest, AButtonWithoutATextureDrawsNeitherQuadNorText)
{
    manager().addWidget(new Widget_PushButton(1, Vector2(50, 40), Vector2(60, 30), nullptr, solid(kGreen), false,
                                              "BB", tinyFont()),
                        0);
    down(0, 50, 40);
    frame();
    GraphicsGL::resetDrawCallCount();
    drawWidgets();
    EXPECT_EQ(litPixelCount(), 0);
    EXPECT_EQ(GraphicsGL::getDrawCallCount(), 0u);
}

TEST_F(PushButtonDrawingTest, TheDrawOffsetMovesTheQuadTwiceAndTheTextNot)
{
    auto* b = new Widget_PushButton(1, Vector2(50, 40), Vector2(60, 30), solid(kBlue), nullptr, false, "BB",
                                    tinyFont());
    b->setTextColor(kRed);
    SpriteBatch batch;
    batch.start(SpriteBatch::BM_LAYERED);
    // Drawn directly because the offset is an argument of drawMe. The quad moves by 2 x 10, from x
    // 20..80 to 40..100, while the text still starts at 44.
    b->drawMe(batch, Vector2(10, 0));
    batch.flush();
    // This button was never given to the manager, so the test frees it, after the flush that ends
    // its drawing.
    delete b;
    EXPECT_TRUE(near(at(39, 40), Color(0, 0, 0, 0))); // the quad now spans x 40..100
    EXPECT_TRUE(near(at(40, 40), kBlue));
    EXPECT_TRUE(near(at(46, 40), kRed));
}

TEST_F(PushButtonDrawingTest, SetTextureTakesTheNewPictureAndANullKeepsTheOldRectangle)
{
    auto* b = new Widget_PushButton(1, Vector2(40, 40), Vector2(40, 30), solid(kBlue), false);
    manager().addWidget(b, 0);
    b->setTexture(solid(kRed));
    drawWidgets();
    EXPECT_TRUE(near(at(40, 40), kRed));
    b->setTexture(nullptr);
    // Without this clear, the red pixels of the previous draw would still be counted as lit.
    gl().clear(Color(0, 0, 0, 0));
    drawWidgets();
    EXPECT_EQ(litPixelCount(), 0);
}

} // namespace Widget_PushButtonTests
