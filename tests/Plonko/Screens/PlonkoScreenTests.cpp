// The screen base: touches reach the widgets, a covered screen lets go of its
// fingers, and push buttons make the interface sounds.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GUI/Widget_Label.h"
#include "Orvane/Graphics/GUI/Widget_PushButton.h"
#include "Orvane/Messaging/BroadcastManager.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Plonko/Screens/PlonkoScreen.h"
#include "ScreenHarness.h"

namespace PlonkoScreenTests {

namespace {

using Orvane::FocusEvent;
using Orvane::ScreenManager;
using Orvane::Vector2;
using PlonkoTest::SoundRecorder;

// A screen with one push button (id 1) at (100, 100), 80 x 40, that counts
// the button's events.
class ButtonScreen : public Plonko::PlonkoScreen {
public:
    explicit ButtonScreen(bool reactOnDown = false) : PlonkoScreen(100)
    {
        mWidgetMgr->addWidget(
            new Orvane::Widget_PushButton(1, Vector2(100.0f, 100.0f), Vector2(80.0f, 40.0f), nullptr, reactOnDown), 0);
    }
    void exit() override {}
    void update(float dt, bool) override { mWidgetMgr->update(dt); }
    void draw(int) override {}
    void saveState(Orvane::BinaryWriter&) override {}
    void restoreState(Orvane::BinaryReader&) override {}
    void handleEvent(int id, const Orvane::Widget::WidgetActionRet& ret, Orvane::Widget*) override
    {
        // Events without the flag are ignored, so mPresses counts actual presses and not other
        // reports from the button.
        if (id == 1 && ret.mFlag) ++mPresses;
    }
    int mPresses = 0;
};

// A screen that covers another without widgets of its own.
class CoverScreen : public ButtonScreen {
public:
    // The base constructor has already added the button, so it is removed again here. Otherwise
    // the cover would have a button at the same place, which would take the touch and make its own
    // sounds.
    CoverScreen() { mWidgetMgr->clearAndDestroyAllWidgets(); }
};

class PlonkoScreenTest : public PlonkoTest::ScreenHarness {};

TEST_F(PlonkoScreenTest, FocusSoundsFollowTheTable)
{
    // An enabled push button sounds on down, on up and, more quietly, when the finger slides off.
    // A disabled one sounds on down alone, with a different group. Buttons that react on down are
    // silent here whatever their state, and so are widgets that aren't push buttons.
    struct Case {
        FocusEvent event;
        bool enabled;
        bool reactOnDown;
        bool pushButton;
        int group; // -1: silent
        float volume;
    };
    const Case cases[] = {
        {Orvane::FE_FINGER_DOWN, true, false, true, 0, 1.0f},
        {Orvane::FE_FINGER_DOWN, false, false, true, 3, 1.0f},
        {Orvane::FE_FINGER_LEFT, true, false, true, 2, 0.8f},
        {Orvane::FE_FINGER_LEFT, false, false, true, -1, 0.0f},
        {Orvane::FE_FINGER_UP, true, false, true, 1, 1.0f},
        {Orvane::FE_FINGER_UP, false, false, true, -1, 0.0f},
        {Orvane::FE_FINGER_ENTERED, true, false, true, -1, 0.0f},
        {Orvane::FE_FINGER_MOVED_RELEASED, true, false, true, -1, 0.0f},
        {Orvane::FE_FINGER_STAYED_RELEASED, true, false, true, -1, 0.0f},
        {Orvane::FE_FINGER_LOST, true, false, true, -1, 0.0f},
        {Orvane::FE_FINGER_DOWN, true, true, true, -1, 0.0f},
        {Orvane::FE_FINGER_DOWN, false, true, true, -1, 0.0f},
        {Orvane::FE_FINGER_UP, true, true, true, -1, 0.0f},
        {Orvane::FE_FINGER_DOWN, true, false, false, -1, 0.0f},
        {Orvane::FE_FINGER_UP, true, false, false, -1, 0.0f},
    };
    ButtonScreen screen;
    for (const Case& c : cases) {
        std::unique_ptr<Orvane::Widget> widget;
        if (c.pushButton) {
            widget = std::make_unique<Orvane::Widget_PushButton>(7, Vector2(10, 10), Vector2(10, 10), nullptr,
                                                                 c.reactOnDown);
        } else {
            widget = std::make_unique<Orvane::Widget_Label>(7, Vector2(10, 10), Vector2(10, 10), nullptr);
        }
        widget->setEnabled(c.enabled);
        // The widget never joins the screen; the event is handed straight to the handler. That
        // keeps the table about the choice of sound, without touch positions or frames playing a
        // part.
        screen.handleFocus(widget.get(), c.event);
        // Taking the sounds also empties the recorder, so a case can't see those of the case
        // before it.
        const auto played = mSounds->take();
        SCOPED_TRACE(testing::Message() << "event " << c.event << " enabled " << c.enabled << " reactOnDown "
                                        << c.reactOnDown << " push button " << c.pushButton);
        if (c.group < 0) {
            EXPECT_TRUE(played.empty());
        } else {
            ASSERT_EQ(played.size(), 1u);
            EXPECT_EQ(played[0].group, c.group);
            EXPECT_FLOAT_EQ(played[0].volume, c.volume);
        }
    }
}

TEST_F(PlonkoScreenTest, ATapThroughTheScreenManagerPressesTheButtonWithItsSounds)
{
    auto* screen = new ButtonScreen();
    // Pushing only queues the screen. The flush puts it on the stack, and a frame runs before any
    // touch is sent to it.
    ScreenManager::prepPushScreen(screen);
    ScreenManager::flushPrepScreens();
    frame();
    touchDown(topWidgetCentre(1));
    frame();
    // The sounds are collected between down and up, so the two can be told apart. Taken together
    // at the end, a missing down sound could be hidden by a doubled up sound.
    const auto down = mSounds->take();
    ASSERT_EQ(down.size(), 1u);
    EXPECT_EQ(down[0].group, 0);
    touchUp(topWidgetCentre(1));
    frame();
    const auto up = mSounds->take();
    ASSERT_EQ(up.size(), 1u);
    EXPECT_EQ(up[0].group, 1);
    EXPECT_EQ(screen->mPresses, 1);
}

TEST_F(PlonkoScreenTest, ACoveredScreenLetsGoOfItsFingersWithoutAnEvent)
{
    auto* below = new ButtonScreen();
    ScreenManager::prepPushScreen(below);
    ScreenManager::flushPrepScreens();
    frame();
    const Vector2 button = topWidgetCentre(1);
    touchDown(button);
    frame();
    // Without this check the test could pass for the wrong reason: if the touch had never reached
    // the button, there would be no finger to let go of later.
    ASSERT_NE(below->mWidgetMgr->getFingerInfo(0), nullptr);
    // Throws away the sound of the press itself, so that the check for silence at the end covers
    // just what happens once the screen is covered.
    mSounds->take();

    ScreenManager::prepPushScreen(new CoverScreen());
    ScreenManager::flushPrepScreens();
    frame();
    // The finger is still down at this point. The screen must forget it on being covered, since
    // the lift that follows goes to the cover and would never arrive here to end the press.
    EXPECT_EQ(below->mWidgetMgr->getFingerInfo(0), nullptr);
    // The finger lifted over the covered button presses nothing.
    touchUp(button);
    frame();
    ScreenManager::prepPopScreen(1);
    ScreenManager::flushPrepScreens();
    // Runs the uncovered screen again before looking, so a press that was merely held back while
    // it was covered would show up in the count.
    frames(2);
    EXPECT_EQ(below->mPresses, 0);
    EXPECT_TRUE(mSounds->take().empty());
}

TEST_F(PlonkoScreenTest, TiltReachesTheTopScreen)
{
    // The vector stays empty until a tilt arrives, so a call that never reached the screen fails
    // the comparison, which a zeroed triple might not make as plain.
    struct TiltScreen : ButtonScreen {
        void accelerometerChanged(float x, float y, float z) override { mTilt = {x, y, z}; }
        std::vector<float> mTilt;
    };
    auto* screen = new TiltScreen();
    ScreenManager::prepPushScreen(screen);
    ScreenManager::flushPrepScreens();
    frame();
    tilt(0.25f, -0.5f, -0.75f);
    EXPECT_EQ(screen->mTilt, std::vector<float>({0.25f, -0.5f, -0.75f}));
}

TEST_F(PlonkoScreenTest, TheHarnessRecordsPlatformRequestsAndAnswersFromItsScript)
{
    int answered = 0;
    // The scripted answer belongs to request 42 alone. The second message, of another category, is
    // recorded as well but gets no answer, which is why there are two requests and one call of the
    // handler.
    mPlatform.answer(42, [&](const Orvane::Message&) {
        ++answered;
        return true;
    });
    Orvane::BroadcastManager::getInstancePtr()->messageTx(Orvane::Message(Orvane::MC_PLATFORM, 42));
    Orvane::BroadcastManager::getInstancePtr()->messageTx(Orvane::Message(Orvane::MC_ANALYTICS, 7));
    // Stops the test here if a message is missing, because the index below would otherwise read
    // past the end.
    ASSERT_EQ(mPlatform.requests().size(), 2u);
    EXPECT_EQ(mPlatform.count(42), 1);
    EXPECT_EQ(mPlatform.requests()[1].category, Orvane::MC_ANALYTICS);
    EXPECT_EQ(answered, 1);
}

} // namespace

} // namespace PlonkoScreenTests
