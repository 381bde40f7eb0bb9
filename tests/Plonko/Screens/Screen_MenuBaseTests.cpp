// The block menu base: camera conversions, tap timing, axis lock, coasting
// and settling on a column, the hanging blocks under weight and tilt, and
// the drawn blocks read back from the offscreen context.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/Screens/Screen_MenuBase.h"
#include "ScreenHarness.h"

namespace Screen_MenuBaseTests {

namespace {

using Orvane::ScreenManager;
using Orvane::Vector2;
using Plonko::GameSettings;
using Plonko::Screen_MenuBase;
using MenuBlock = Plonko::Screen_MenuBase::MenuBlock;

// A menu of columns 26.4 apart, each a fixed header root with `depth` level
// blocks hanging below it; records the blocks it is asked to act on.
class TestMenu : public Screen_MenuBase {
public:
    // The counts are only stored here; the columns are built in enter(), once the screen is put on
    // the stack.
    TestMenu(int columns, int depth) : Screen_MenuBase(200), mColumnCount(columns), mDepth(depth) {}

    void enter() override
    {
        // The height follows from the screen's aspect, so a unit covers the same number of pixels
        // both ways: an aspect of 1.5 gives 29.6.
        mCamSize = Vector2(44.4f, 44.4f / mScreenAspect);
        for (int c = 0; c < mColumnCount; ++c) {
            Vector2 at(26.4f * static_cast<float>(c), 0.0f);
            auto* root = new MenuBlock("root", "", MenuBlock::HeaderID, at, mBlockShape, mWorld, 0.0f, 300.0f, 1.0f,
                                       nullptr);
            addBlock(c, root, nullptr);
            MenuBlock* parent = root;
            for (int i = 1; i <= mDepth; ++i) {
                // Blocks start at the root's own position and fall until their ropes hold them.
                // Tests that need them hanging therefore run frames first. The numbered id and
                // data tell the blocks of a column apart.
                auto* block = new MenuBlock("block", "data" + std::to_string(i), i, at, mBlockShape, mWorld, 3.0f,
                                            300.0f, 1.0f, parent);
                addBlock(c, block, parent);
                parent = block;
            }
        }
    }
    // Taps are recorded and not acted on, so a test can see which block was pressed and how often.
    void _buttonTouched(MenuBlock* block) override { mTouched.push_back(block); }
    void saveState(Orvane::BinaryWriter&) override {}
    void restoreState(Orvane::BinaryReader&) override {}

    std::vector<MenuBlock*> mTouched;

private:
    int mColumnCount;
    int mDepth;
};

// Tests here push a TestMenu, let its blocks settle and then feed it touches, moves, tilts or
// frames of a chosen length, reading the results from the menu and the static camera.
class MenuBaseTest : public PlonkoTest::ScreenHarness {
protected:
    void SetUp() override
    {
        ScreenHarness::SetUp();
        // These settings and the camera are static, and a tap or drag in one test changes them, so
        // they are set again before the next.
        GameSettings::BlockMenuRootPosition = Vector2(0.0f, 0.0f);
        GameSettings::BlockMenuRootColor = Orvane::Color(255, 255, 255, 255);
        GameSettings::CurrentDeviceOrientation = 3;
        Screen_MenuBase::mCamPos = Vector2(0.0f, -8.0f);
    }

    TestMenu* push(int columns, int depth)
    {
        auto* menu = new TestMenu(columns, depth);
        ScreenManager::prepPushScreen(menu);
        ScreenManager::flushPrepScreens();
        frame();
        return menu;
    }

    // Index 0 is the fixed header and 1 onwards are the blocks hanging below it. The index is not
    // checked, so it must not exceed the depth given to push().
    static MenuBlock* block(TestMenu* menu, int column, int index)
    {
        return menu->mColumns[static_cast<std::size_t>(column)][static_cast<std::size_t>(index)];
    }
};

TEST_F(MenuBaseTest, WorldAndScreenConversionsRoundTrip)
{
    TestMenu* menu = push(1, 1);
    Screen_MenuBase::mCamPos = Vector2(10.0f, 5.0f);
    // 48 by 32 units over a screen of 480 by 320 give ten pixels a unit.
    Screen_MenuBase::mCamSize = Vector2(48.0f, 32.0f);
    // Ten pixels a unit; the screen's y runs down.
    EXPECT_EQ(menu->_worldToScreen(Vector2(10.0f, 5.0f)), Vector2(240.0f, 160.0f));
    // The top left corner lies half a view from the camera: 10 - 24 = -14 across and 5 + 16 = 21
    // up. The bottom right corner on the next line is 34 and -11 in the same way.
    EXPECT_EQ(menu->_worldToScreen(Vector2(-14.0f, 21.0f)), Vector2(0.0f, 0.0f));
    EXPECT_EQ(menu->_screenToWorld(Vector2(480.0f, 320.0f)), Vector2(34.0f, -11.0f));
    EXPECT_EQ(menu->_worldSizeToScreenSize(Vector2(2.0f, 3.0f)), Vector2(20.0f, 30.0f));
    // The two size conversions are not inverses: this one turns Y over, so 30 pixels down the
    // screen become -3 units in the world, while the other keeps Y positive.
    EXPECT_EQ(menu->_screenToWorldSize(Vector2(20.0f, 30.0f)), Vector2(2.0f, -3.0f));
    for (const Vector2 p : {Vector2(0.0f, 0.0f), Vector2(-3.25f, 17.5f), Vector2(31.0f, -9.0f)}) {
        const Vector2 back = menu->_screenToWorld(menu->_worldToScreen(p));
        EXPECT_NEAR(back.X, p.X, 1e-4f);
        EXPECT_NEAR(back.Y, p.Y, 1e-4f);
    }
}

TEST_F(MenuBaseTest, CoastingKeepsAShareOfTheSpeedThatNeverExceedsIt)
{
    struct Case {
        float dt;
        float factor;
    };
    // At 60 frames a second the factor is 0.95, and a frame twice as long halves it to 0.475.
    // Shorter frames stay at 0.95 and do not rise above it. A time step of zero or less leaves the
    // speed as it is.
    const Case cases[] = {{1.0f / 60.0f, 0.95f}, {1.0f / 30.0f, 0.475f}, {1.0f / 120.0f, 0.95f},
                          {1.0f / 1000.0f, 0.95f}, {0.0f, 1.0f},          {-0.01f, 1.0f}};
    for (const Case& c : cases) EXPECT_NEAR(Screen_MenuBase::coastFactor(c.dt), c.factor, 1e-5f) << c.dt;
}

TEST_F(MenuBaseTest, ATapUnderHalfASecondPressesTheBlockAndAHeaderNever)
{
    TestMenu* menu = push(1, 2);
    // The blocks need time to drop and come to rest, or the target would move away from under the
    // touch.
    frames(120);
    mSounds->take();
    MenuBlock* target = block(menu, 0, 1);

    struct Case {
        float held;
        bool pressed;
    };
    // The limit itself is out: 0.49 s presses, 0.5 s does not.
    for (const Case c : {Case{0.49f, true}, Case{0.5f, false}, Case{0.8f, false}}) {
        menu->mTouched.clear();
        const Vector2 at = menu->_worldToScreen(target->mDerivedPosition);
        touchDown(at);
        EXPECT_TRUE(target->mPressed);
        const auto played = mSounds->take();
        ASSERT_EQ(played.size(), 1u);
        EXPECT_EQ(played[0].group, 0);
        // The hold time is the difference between these two clocks. Both are written after
        // touchDown so that the case's exact value counts and not the time that really passed.
        menu->mTouchDownTime = 0.0f;
        menu->mTime = c.held;
        touchUp(at);
        EXPECT_EQ(menu->mTouched.size(), c.pressed ? 1u : 0u) << "held " << c.held;
        if (c.pressed) {
            EXPECT_EQ(menu->mTouched[0], target);
            // A tap also stores where the block was, in the setting for the root position.
            EXPECT_EQ(GameSettings::BlockMenuRootPosition, target->mDerivedPosition);
        }
        // The pressed look ends with the touch whether or not it counted as a tap.
        EXPECT_FALSE(target->mPressed);
        frame();
    }

    // The header: no press, no sound, but the finger still drags the view.
    menu->mTouched.clear();
    const Vector2 header = menu->_worldToScreen(block(menu, 0, 0)->mDerivedPosition);
    touchDown(header);
    EXPECT_EQ(menu->mTouchedBlock, nullptr);
    EXPECT_TRUE(mSounds->take().empty());
    const Vector2 before = Screen_MenuBase::mCamPos;
    // The first point is where the finger is now, the second where it was before.
    touchMoved(header + Vector2(0.0f, 10.0f), header);
    EXPECT_NE(Screen_MenuBase::mCamPos, before);
    touchUp(header + Vector2(0.0f, 10.0f));
    EXPECT_TRUE(menu->mTouched.empty());
}

TEST_F(MenuBaseTest, TheFourthMoveLocksTheDragAxis)
{
    struct Case {
        int columns;
        Vector2 step;     // screen pixels per move
        Vector2 axis;     // after the fourth move
    };
    // A mostly sideways drag locks to X and a mostly vertical one to Y, while an even diagonal
    // leaves both free. With one column there is nowhere to go sideways, so even a level drag
    // locks to Y.
    const Case cases[] = {{2, Vector2(-6.0f, 0.5f), Vector2(1.0f, 0.0f)},
                          {2, Vector2(0.5f, -6.0f), Vector2(0.0f, 1.0f)},
                          {2, Vector2(-5.0f, -5.0f), Vector2(1.0f, 1.0f)},
                          {1, Vector2(-6.0f, 0.0f), Vector2(0.0f, 1.0f)}};
    for (const Case& c : cases) {
        emptyStack();
        TestMenu* menu = push(c.columns, 1);
        Vector2 at(240.0f, 300.0f);
        touchDown(at);
        for (int i = 0; i < 4; ++i) {
            // Checked before each of the four moves, so the axis must still be free after the
            // third.
            EXPECT_EQ(menu->mDragAxis, Vector2(1.0f, 1.0f)) << "move " << i;
            touchMoved(at + c.step, at);
            at += c.step;
        }
        EXPECT_EQ(menu->mDragAxis, c.axis) << c.columns << " columns, step " << c.step.X << "," << c.step.Y;
        // From then on a drag across the lock does not move the view that way.
        const Vector2 before = Screen_MenuBase::mCamPos;
        // A diagonal move tries both directions at once, so a locked one shows by its camera value
        // standing still.
        touchMoved(at + Vector2(-9.0f, -9.0f), at);
        if (c.axis.X == 0.0f) {
            EXPECT_FLOAT_EQ(Screen_MenuBase::mCamPos.X, before.X);
        }
        if (c.axis.Y == 0.0f) {
            EXPECT_FLOAT_EQ(Screen_MenuBase::mCamPos.Y, before.Y);
        }
        touchUp(at);
        // Lifting the finger frees both axes again for the next drag.
        EXPECT_EQ(menu->mDragAxis, Vector2(1.0f, 1.0f));
    }
}

TEST_F(MenuBaseTest, AFlickCoastsThenSettlesOnTheNearestColumn)
{
    // At 60 and at 30 frames a second.
    for (const float dt : {kStep, 1.0f / 30.0f}) {
        emptyStack();
        Screen_MenuBase::mCamPos = Vector2(0.0f, -8.0f);
        TestMenu* menu = push(4, 2);
        Vector2 at(400.0f, 200.0f);
        touchDown(at);
        // Six quick moves of 25 pixels to the left, past the four that settle the axis. The view
        // travels the other way, so the camera's X grows.
        for (int i = 0; i < 6; ++i) {
            touchMoved(at - Vector2(25.0f, 0.0f), at);
            at -= Vector2(25.0f, 0.0f);
        }
        touchUp(at);
        const float released = Screen_MenuBase::mCamPos.X;
        // The flick must leave more speed than the 5 units checked at the end, or there would be
        // no coasting to test.
        ASSERT_GT(menu->mCamVelocity.X, 5.0f);
        frame(dt);
        EXPECT_GT(Screen_MenuBase::mCamPos.X, released) << "the view slides on";
        frames(300, dt);
        // At least column 1, so the flick really left the first column; it also keeps a negative
        // index out of the lookup below.
        ASSERT_GE(menu->mNearestColumn, 1);
        EXPECT_LT(menu->mCamVelocity.length(), 5.0f);
        // Near is not enough: the camera must end within 0.01 of the column's own X.
        EXPECT_NEAR(Screen_MenuBase::mCamPos.X, block(menu, menu->mNearestColumn, 0)->mDerivedPosition.X, 0.01f);
        // The column is the nearest one to where the view came to rest.
        const auto offset = [menu](int column) {
            return std::fabs(block(menu, column, 0)->mDerivedPosition.X - Screen_MenuBase::mCamPos.X);
        };
        for (int c = 0; c < static_cast<int>(menu->mColumns.size()); ++c) {
            EXPECT_LE(offset(menu->mNearestColumn), offset(c));
        }
    }
}

TEST_F(MenuBaseTest, BlocksHangOnTheirRopesAndTiltSwingsThem)
{
    TestMenu* menu = push(2, 5);
    frames(600);
    for (auto& column : menu->mColumns) {
        // Starts at 1 because the header at index 0 has no parent to hang from.
        for (std::size_t i = 1; i < column.size(); ++i) {
            MenuBlock* b = column[i];
            ASSERT_TRUE(b->hasFinitePositions());
            ASSERT_EQ(b->mParent, column[i - 1]);
            EXPECT_LT(b->mDerivedPosition.Y, b->mParent->mDerivedPosition.Y);
            // Corners 0 and 3 are measured against the same corners of the parent. The gap must
            // lie between 4.5 * 0.95 = 4.275 and 4.5 * 1.3 = 5.85, which leaves room for ropes
            // stretched by the weight below.
            for (int pm : {0, 3}) {
                const float hang =
                    (b->mPointMasses[static_cast<std::size_t>(pm)].Position -
                     b->mParent->mPointMasses[static_cast<std::size_t>(pm)].Position)
                        .length();
                EXPECT_GT(hang, 4.5f * 0.95f) << "block " << i;
                EXPECT_LT(hang, 4.5f * 1.3f) << "block " << i;
            }
            // The ropes run between the same corners.
            EXPECT_EQ(b->mRopes.size(), 2u);
        }
    }

    // Taken before the tilt, from the lowest block of the column, so the swing is measured against
    // its own rest position.
    const float restX = menu->mColumns[0].back()->mDerivedPosition.X;
    tilt(0.0f, 0.5f, 0.0f);
    frames(120);
    // Orientation 3 pushes along +x.
    EXPECT_GT(menu->mColumns[0].back()->mDerivedPosition.X, restX + 1.0f);
    // Finite positions are checked again because a simulation pushed hard can run off into
    // infinities or NaN.
    for (auto& column : menu->mColumns) {
        for (MenuBlock* b : column) EXPECT_TRUE(b->hasFinitePositions());
    }
}

TEST_F(MenuBaseTest, BlocksAreDrawnInTheirColourAndDarkenedWhilePressed)
{
    TestMenu* menu = push(1, 2);
    frames(240);
    MenuBlock* target = block(menu, 0, 1);
    // A strong blue with little red and green, so the block's own colour is easy to tell from a
    // white or grey pixel.
    target->mColor = Orvane::Color(40, 60, 230, 255);
    frame();
    const Vector2 centre = menu->_worldToScreen(target->mDerivedPosition);
    const Orvane::Color shown = pixel(static_cast<int>(centre.X), static_cast<int>(centre.Y));
    EXPECT_GT(shown.B, 150);
    EXPECT_LT(shown.R, 70);
    EXPECT_LT(shown.G, 90);

    touchDown(centre);
    frame();
    const Orvane::Color pressed = pixel(static_cast<int>(centre.X), static_cast<int>(centre.Y));
    // Pressing halves the brightness, measured against the pixel drawn before and not the colour
    // set: a blue of 230 should come out near 115, give or take 12.
    EXPECT_NEAR(pressed.B, shown.B / 2, 12);
    touchUp(centre);
    snapshot("menu_base_blocks");
}

} // namespace

} // namespace Screen_MenuBaseTests
