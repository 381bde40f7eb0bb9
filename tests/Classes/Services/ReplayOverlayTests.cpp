// What comes over the replay controller: the achievement banner of a replay
// saved through the text entry, and the flipbook question. Neither may lie
// over the controller's widgets, at either of the game's window sizes (480 x
// 320 points both; the larger one is the high-resolution platform with its
// own pictures).
#include <string>
#include <vector>

#include "Classes/DeviceHelpers.h"
#include "Classes/TextEntryHost.h"
#include "Classes/TextInputViewController.h"
#include "Orvane/Devices/PlatformManager.h"
#include "Orvane/Graphics/GUI/Widget.h"
#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/ScreenCoord.h"
#include "Orvane/Math/AABB.h"
#include "Orvane/Replay/ReplayManager.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Platform/FakeClock.h"
#include "Platform/MainLoop.h"
#include "Platform/MainThreadQueue.h"
#include "Platform/TimerQueue.h"
#include "Plonko/Achievements/AchievementManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/Message_TextRequest.h"
#include "Plonko/Screens/DrawOnTop.h"
#include "Plonko/Screens/Screen_DialogueBox.h"
#include "Plonko/Screens/Screen_Game.h"
#include "Plonko/Screens/Screen_ReplayController.h"
#include "AchievementOverlay.h"
#include "ScreenHarness.h"

namespace ReplayOverlayTests {
namespace {

using Orvane::AABB;
using Orvane::PlatformManager;
using Orvane::ScreenManager;
using Orvane::Vector2;
using Plonko::DrawOnTop;
using Plonko::GameSettings;
using Controller = Plonko::Screen_ReplayController;

struct WindowSize {
    const char* name;
    PlatformManager::PlatformType platform;
};
const WindowSize kWindowSizes[] = {{"480 x 320", PlatformManager::PT_OTHER},
                                   {"960 x 640", PlatformManager::PT_HIGH_RES}};

class ReplayOverlay : public PlonkoTest::ScreenHarness {
protected:
    void SetUp() override
    {
        ScreenHarness::SetUp();
        mPlatformBefore = PlatformManager::getInstancePtr()->getCurrentPlatform();
        // The screen's size in millimetres as the game gives it: the widgets sized in millimetres follow it.
        Orvane::ScreenCoord::setRealWorldScreenSize(DeviceHelpers::screenDimensionsInMMLandscape());
        GameSettings::ReplayManager = &mReplays;
        GameSettings::SelectedLevel = "playground.scene";
        GameSettings::SelectedCar = "8.car";
        GameSettings::SelectedMaterial = Plonko::MaterialInfo("car_classic.jpg", true, false);
        GameSettings::PlayingReplay = false;
        // Unlocks celebrate on top, as the shell sets them up.
        mOverlay = PlonkoTest::quietOverlay();
        PlonkoTest::celebrateAchievements(mOverlay, mPerFrame);
        // The platform puts the shell's text entry up.
        mPlatform.answer(QuivoConstant::MID_TEXT_REQUEST, [this](const Orvane::Message& m) {
            const auto* request = dynamic_cast<const Plonko::Message_TextRequest*>(&m);
            mTextEntry.present(request->mPrompt, request->mDefaultText);
            return true;
        });
    }
    void TearDown() override
    {
        PlonkoTest::stopCelebrating(mOverlay);
        ScreenHarness::TearDown();
        GameSettings::ReplayManager = nullptr;
        GameSettings::IgnoreScoring = false;
        PlatformManager::getInstancePtr()->setCurrentPlatform(mPlatformBefore);
    }

    // The level loaded and run a moment, then the controller over it.
    Controller* openController(bool runCounts)
    {
        emptyStack();
        mOverlay->init();  // the empty stack unhooked it
        mOverlay->mCelebrationTime = -1.0f;
        GameSettings::IgnoreScoring = !runCounts;
        ScreenManager::prepPushScreen(new Plonko::Screen_Game());
        ScreenManager::flushPrepScreens();
        frames(10);
        return pushScreen(new Controller());
    }

    static std::vector<Orvane::Widget*> widgetsOf(Plonko::PlonkoScreen* screen, bool visibleOnly)
    {
        std::vector<Orvane::Widget*> out;
        for (Orvane::Widget* w = screen->mWidgetMgr->getFirstWidget(); w != nullptr; w = screen->mWidgetMgr->getNextWidget()) {
            if (w->isVisible() || !visibleOnly) out.push_back(w);
        }
        return out;
    }

    Orvane::ReplayManager mReplays;
    DrawOnTop* mOverlay = nullptr;
    PlatformManager::PlatformType mPlatformBefore = PlatformManager::PT_NOT_SET;
    Platform::FakeClock mClock{0};
    Platform::TimerQueue mTimers{mClock};
    Platform::MainThreadQueue mQueue;
    Platform::MainLoop mLoop{mClock, mTimers, mQueue};
    TextEntryHost mTextEntry{mLoop};
};

// The save button stays hidden while the name is asked for and comes back
// when the save fails: the banner keeps clear of its place too.
TEST_F(ReplayOverlay, TheBannerOfASavedReplayHidesNoneOfTheControllersWidgets)
{
    for (const WindowSize& size : kWindowSizes) {
        SCOPED_TRACE(size.name);
        PlatformManager::getInstancePtr()->setCurrentPlatform(size.platform);
        // The achievement not yet unlocked, whatever the case before did.
        mDatabase->exec("UPDATE Achievements SET " + Orvane::AchievementManager::AchievementDBFieldNames[6] + " = 0");
        Orvane::AchievementManager::getInstancePtr()->loadAchievements("Achievements");
        Controller* controller = openController(true);
        tapWidget(Controller::W_SAVE);
        frame();
        ASSERT_NE(dynamic_cast<TextInputViewController*>(ScreenManager::peekTop()), nullptr) << "the name is asked for";
        tapWidget(TextInputViewController::W_OK_BUTTON);
        frame();
        ASSERT_EQ(ScreenManager::peekTop(), controller) << "the entry is closed";
        ASSERT_GT(mOverlay->mCelebrationTime, 4.0f) << "the saved replay's achievement is celebrated";
        ASSERT_FALSE(mOverlay->mCelebrationText.empty());
        snapshot(std::string("replay_banner_") + (size.platform == PlatformManager::PT_OTHER ? "1x" : "2x"));
        // Through its first second, while it may still move to a better place.
        std::string hidden;
        for (int i = 0; i < 60 && hidden.empty(); ++i) {
            const AABB banner = mOverlay->bannerRect(mOverlay->mBannerPlace);
            for (Orvane::Widget* w : widgetsOf(controller, false)) {
                if (!banner.intersects(w->getAABB())) continue;
                hidden += " widget " + std::to_string(w->getId()) + " in frame " + std::to_string(i);
            }
            frame();
        }
        EXPECT_EQ(hidden, "") << "under the banner";
        EXPECT_GT(mOverlay->mBannerPlace.stars, 0);
    }
}

TEST_F(ReplayOverlay, TheFlipbookQuestionLiesOverNoneOfTheControllersWidgets)
{
    for (const WindowSize& size : kWindowSizes) {
        SCOPED_TRACE(size.name);
        PlatformManager::getInstancePtr()->setCurrentPlatform(size.platform);
        Controller* controller = openController(false);
        tapWidget(Controller::W_EXPORT);
        frame();
        auto* question = dynamic_cast<Plonko::Screen_DialogueBox*>(ScreenManager::peekTop());
        ASSERT_NE(question, nullptr);
        snapshot(std::string("flipbook_question_") + (size.platform == PlatformManager::PT_OTHER ? "1x" : "2x"));
        const std::vector<Orvane::Widget*> asked = widgetsOf(question, true);
        ASSERT_EQ(asked.size(), 4u) << "the card, Yes, No and Tell me more";
        for (Orvane::Widget* q : asked) {
            for (Orvane::Widget* w : widgetsOf(controller, true)) {
                EXPECT_FALSE(q->getAABB().intersects(w->getAABB()))
                    << "the question's widget " << q->getId() << " over the controller's " << w->getId();
            }
            const AABB box = q->getAABB();
            EXPECT_TRUE(box.Min.X >= 0.0f && box.Min.Y >= 0.0f && box.Max.X <= kWidth && box.Max.Y <= kHeight)
                << "the question's widget " << q->getId() << " on the screen";
        }
        // The buttons on the card, one beside or below another.
        const AABB card = question->mWidgetMgr->getWidget(0)->getAABB();
        for (std::size_t i = 0; i < asked.size(); ++i) {
            if (asked[i]->getId() == 0) continue;
            const AABB box = asked[i]->getAABB();
            EXPECT_TRUE(box.Min.X >= card.Min.X && box.Min.Y >= card.Min.Y && box.Max.X <= card.Max.X &&
                        box.Max.Y <= card.Max.Y)
                << "button " << asked[i]->getId() << " on the card";
            for (std::size_t j = i + 1; j < asked.size(); ++j) {
                if (asked[j]->getId() == 0) continue;
                EXPECT_FALSE(box.intersects(asked[j]->getAABB())) << asked[i]->getId() << " and " << asked[j]->getId();
            }
        }
    }
}

} // namespace
} // namespace ReplayOverlayTests
