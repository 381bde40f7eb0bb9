// My Sounds: rows built three a step, the scroll and its spring-back, the
// switches, the microphone question and the recorder it opens, the settings
// written on leaving, and the way in from the main menu.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Orvane/Audio/SoundManager.h"
#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GUI/Widget_Toggle.h"
#include "Orvane/Messaging/BroadcastManager.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Orvane/Text/TextManager.h"
#include "Platform/AudioTestFiles.h"
#include "Plonko/GameSettings.h"
#include "Plonko/Message_NotifyMicrophoneConnection.h"
#include "Plonko/PlonkoMessageID.h"
#include "Plonko/Screens/Screen_DialogueBox.h"
#include "Plonko/Screens/Screen_Loading.h"
#include "Plonko/Screens/Screen_MainMenu.h"
#include "Plonko/Screens/Screen_MySounds.h"
#include "Plonko/Screens/Screen_RecordSound.h"
#include "ScreenHarness.h"

namespace Screen_MySoundsTests {

namespace {

namespace fs = std::filesystem;
using Orvane::ScreenManager;
using Orvane::Vector2;
using Plonko::GameSettings;
using Plonko::Screen_DialogueBox;
using Plonko::Screen_MySounds;
using Plonko::Screen_RecordSound;

// Each test starts with no sound switched to a recording and with sounds 0 to 8 loaded again, so
// the order of the tests does not matter. The screens under test read and write static members of
// GameSettings, which outlive a single test, and that is why both ends of the fixture clear the
// map.
class MySoundsTest : public PlonkoTest::ScreenHarness {
protected:
    void SetUp() override
    {
        ScreenHarness::SetUp();
        GameSettings::mCustomSoundSettings.clear();
        // These loads come after the harness set-up and use the same call that storeRecording
        // repeats after writing a file. The indices match the nine rows of the list.
        for (int i = 0; i < 9; ++i) GameSettings::loadCustomizableSounds(i);
    }
    void TearDown() override
    {
        ScreenHarness::TearDown();
        GameSettings::mCustomSoundSettings.clear();
    }

    // A tap, then the frame in which the screens it queued come up.
    void press(int id)
    {
        tapWidget(id);
        frame();
    }

    // Goes through the prepare and flush queue and then runs one frame, so callers get a list that
    // is already on the stack and updated once. The tests that follow a press by screen count rely
    // on nothing else being pushed here.
    Screen_MySounds* open()
    {
        auto* list = new Screen_MySounds();
        ScreenManager::prepPushScreen(list);
        ScreenManager::flushPrepScreens();
        frame();
        return list;
    }

    // Writes variation 0 of the sound as a short mono 16-bit file whose samples are all 4321. That
    // constant identifies the recording later, when the play test reads it back as a volume. The
    // reload has to follow the write, since the settings would otherwise still describe the sound
    // as it was before the file existed.
    void storeRecording(int soundIndex)
    {
        AudioTest::writeWav(Screen_RecordSound::variationPath(soundIndex, 0), 22050, 1, 16,
                            std::vector<int>(500, 4321));
        GameSettings::loadCustomizableSounds(soundIndex);
    }

    // The platform's answer to the microphone question.
    void microphone(bool present)
    {
        mPlatform.answer(QuivoConstant::MID_MICROPHONE_STATUS_REQUEST, [present](const Orvane::Message&) {
            // The result travels as a broadcast, not as the handler's return value. The flag is
            // captured by value because the handler is called long after this helper has returned.
            Orvane::BroadcastManager::getInstancePtr()->messageTx(Plonko::Message_NotifyMicrophoneConnection(present));
            return true;
        });
    }

    // Gives null when the id is absent or belongs to another kind of widget. The k is the row,
    // which is also the sound index: row 2 goes with "LOSE" and row 0 with "HIT".
    static Orvane::Widget_Toggle* toggle(Screen_MySounds* list, int k)
    {
        return dynamic_cast<Orvane::Widget_Toggle*>(list->mWidgetMgr->getWidget(Screen_MySounds::W_SWITCH + k));
    }
};

TEST_F(MySoundsTest, NineRowsAreBuiltThreeAStepAndSetTheScrollLimit)
{
    Screen_MySounds list;
    list.prepPreload();
    // Stage 0 reports rows built over rows in all, so three calls of three rows give 3/9, 6/9 and
    // 9/9. Stage 1 has nothing left to spread out and answers 100 in a single call, which is on a
    // different scale from the fractions.
    EXPECT_FLOAT_EQ(list.preloadStep(0), 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(list.preloadStep(0), 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(list.preloadStep(0), 1.0f);
    EXPECT_EQ(list.preloadStep(1), 100.0f);
    list.cleanupPreload();
    EXPECT_EQ(list.getPreloadStateString(0), "Constructing UI...");
    EXPECT_EQ(list.mRowsBuilt, 9);
    EXPECT_EQ(list.mRowWidgets.size(), 45u) << "play, name, record, switch and divider per row";
    for (int k = 0; k < 9; ++k) {
        SCOPED_TRACE(k);
        // The ids of a row are a base plus the row number, so row 8 has 108, 208 and 308. All
        // three must share one height, 0.28 H for row 0 and 1.72 H for row 8.
        for (int base : {100, 200, 300}) {
            Orvane::Widget* widget = list.mWidgetMgr->getWidget(base + k);
            ASSERT_NE(widget, nullptr) << base;
            EXPECT_NEAR(widget->getPosition().Y, kHeight * (0.28f + 0.18f * k), 0.01f);
        }
    }
    // 0.28 H + 9 rows of 0.18 H + 40 - H.
    EXPECT_NEAR(list.mScroll.mMax, kHeight * (0.28f + 9 * 0.18f) + 40.0f - kHeight, 0.01f);
}

TEST_F(MySoundsTest, TheListScrollsCoastsAndSpringsBackAtEitherEnd)
{
    Screen_MySounds* list = open();
    const float max = list->mScroll.mMax;
    // The map is keyed by widget and holds the place of each one at offset zero. Drawing positions
    // are derived from it by subtracting the offset, so it must not change while the list scrolls.
    const Vector2 play0 = list->mRowWidgets[list->mWidgetMgr->getWidget(100)];
    struct Case {
        float offset, velocity;
        float expected;
    };
    // Beyond an end, one frame takes away a quarter of the overshoot: 40 outside becomes 30
    // outside, with no velocity added. Inside the range the offset moves by velocity times the
    // step, and the velocity falls to nine tenths, from 600 to 540.
    for (const Case& c : {Case{-40.0f, 0.0f, -30.0f}, Case{max + 40.0f, 0.0f, max + 30.0f},
                          Case{100.0f, 600.0f, 100.0f + 600.0f * kStep}}) {
        SCOPED_TRACE(c.offset);
        list->mScroll.mOffset = c.offset;
        list->mScroll.mVelocity = c.velocity;
        frame();
        EXPECT_NEAR(list->mScroll.mOffset, c.expected, 1e-3f);
        EXPECT_NEAR(list->mScroll.mVelocity, c.velocity * 0.9f, 1e-3f);
        EXPECT_NEAR(list->mWidgetMgr->getWidget(100)->getPosition().Y, play0.Y - list->mScroll.mOffset, 1e-3f)
            << "the rows move with the list";
    }
    // A drag up moves the list by the finger's way; at rest it comes back inside.
    list->mScroll.mOffset = 0.0f;
    // The last case above left 540 of velocity behind, which would spoil the drag figures below.
    list->mScroll.mVelocity = 0.0f;
    touchDown(Vector2(240.0f, 300.0f));
    // The new position comes first and the previous one second. The finger goes from 300 up to
    // 280, so the offset grows by 20, and the velocity of 600 is those 20 units times 30. Both are
    // checked before another frame can coast or slow the list.
    touchMoved(Vector2(240.0f, 280.0f), Vector2(240.0f, 300.0f));
    EXPECT_FLOAT_EQ(list->mScroll.mOffset, 20.0f);
    EXPECT_FLOAT_EQ(list->mScroll.mVelocity, 600.0f);
    touchUp(Vector2(240.0f, 280.0f));
    frames(240);
    EXPECT_GE(list->mScroll.mOffset, 0.0f);
    // The spring removes a share of the overshoot each frame and so only approaches the end, hence
    // the half unit of slack.
    EXPECT_LE(list->mScroll.mOffset, max + 0.5f);
    list->mScroll.mOffset = 50.0f;
    frame();
    EXPECT_NEAR(list->mWidgetMgr->getWidget(0)->getPosition().Y, 0.085f * kHeight, 0.5f) << "back does not scroll";
}

TEST_F(MySoundsTest, ASwitchToTheRecordingNeedsOne)
{
    struct Case {
        bool recorded;
        bool startsOnMine;
        bool setting;   // afterwards
        bool dialogue;  // the record-first notice
        bool toggleOn;  // afterwards
    };
    // The switch being on means the game's own sound, the opposite of the stored setting. Without
    // a recording the press is refused: the setting stays false, the notice opens and the switch
    // goes back to on. With one, the press flips both, in either direction.
    for (const Case& c : {Case{false, false, false, true, true}, Case{true, false, true, false, false},
                          Case{true, true, false, false, true}}) {
        SCOPED_TRACE(::testing::Message() << c.recorded << c.startsOnMine);
        emptyStack();
        fs::remove(Screen_RecordSound::variationPath(2, 0));
        // Loading again after the removal makes the settings notice that the recording left by an
        // earlier case is gone.
        GameSettings::loadCustomizableSounds(2);
        if (c.recorded) storeRecording(2);
        GameSettings::mCustomSoundSettings.clear();
        // Has to be set before the list opens, because the switch takes its starting position from
        // the setting.
        if (c.startsOnMine) GameSettings::setCustomizableSoundSetting("LOSE", true);
        Screen_MySounds* list = open();
        ASSERT_EQ(toggle(list, 2)->isOn(), !c.startsOnMine);
        // Drops whatever sounded while opening, so that the later count covers this press alone.
        mSounds->take();
        press(Screen_MySounds::W_SWITCH + 2);
        EXPECT_EQ(GameSettings::getCustomizableSoundSetting("LOSE"), c.setting);
        auto* notice = dynamic_cast<Screen_DialogueBox*>(ScreenManager::peekTop());
        EXPECT_EQ(notice != nullptr, c.dialogue);
        if (notice != nullptr) {
            EXPECT_EQ(notice->mKind, Screen_DialogueBox::DK_ONE_BUTTON);
            EXPECT_EQ(notice->mLine1, Orvane::TextManager::getString("MYSOUNDS_RECORD_PROMPT1"));
            EXPECT_EQ(notice->mLine2, Orvane::TextManager::getString("MYSOUNDS_RECORD_PROMPT2"));
        }
        EXPECT_EQ(toggle(list, 2)->isOn(), c.toggleOn);
        const auto played = mSounds->take();
        if (c.dialogue) {
            EXPECT_TRUE(played.empty());
        } else {
            ASSERT_EQ(played.size(), 1u);
            EXPECT_EQ(played[0].group, 0) << "a thrown switch clicks";
        }
    }
}

TEST_F(MySoundsTest, PlayUsesTheRecordingOnceSwitchedToIt)
{
    storeRecording(0);
    Screen_MySounds* list = open();
    (void)list;
    mSounds->take();
    press(Screen_MySounds::W_PLAY + 0);
    auto played = mSounds->take();
    EXPECT_TRUE(played.empty()) << "the game's hit group is not in the test's sound list";
    press(Screen_MySounds::W_SWITCH + 0);
    // Discards the click of the switch, leaving only what the play button starts.
    mSounds->take();
    press(Screen_MySounds::W_PLAY + 0);
    played = mSounds->take();
    ASSERT_EQ(played.size(), 1u);
    // The recording is reported with group -1, which tells it apart from the group 0 click of a
    // switch.
    EXPECT_EQ(played[0].group, -1);
    EXPECT_FLOAT_EQ(played[0].volume, 4321.0f) << "the recording's own sample";
}

TEST_F(MySoundsTest, RecordAsksForTheMicrophoneAndEachAnswerOpensTheRecorderOrSaysThereIsNone)
{
    Screen_MySounds* list = open();
    // The answer must be in place before the press, since the press is what sends the request.
    microphone(true);
    press(Screen_MySounds::W_RECORD + 4);
    EXPECT_EQ(mPlatform.count(QuivoConstant::MID_MICROPHONE_STATUS_REQUEST), 1);
    auto* recorder = dynamic_cast<Screen_RecordSound*>(ScreenManager::peekTop());
    ASSERT_NE(recorder, nullptr);
    EXPECT_EQ(recorder->mSoundIndex, 4);
    press(Screen_RecordSound::W_LEAVE);
    ASSERT_EQ(ScreenManager::peekTop(), list);

    // A second answer without a press opens it again for the same sound.
    Orvane::BroadcastManager::getInstancePtr()->messageTx(Plonko::Message_NotifyMicrophoneConnection(true));
    frame();
    recorder = dynamic_cast<Screen_RecordSound*>(ScreenManager::peekTop());
    ASSERT_NE(recorder, nullptr);
    EXPECT_EQ(recorder->mSoundIndex, 4);
    press(Screen_RecordSound::W_LEAVE);

    microphone(false);
    press(Screen_MySounds::W_RECORD + 7);
    auto* notice = dynamic_cast<Screen_DialogueBox*>(ScreenManager::peekTop());
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->mLine1, Orvane::TextManager::getString("MYSOUND_NO_MICROPHONE_LINE1"));
    EXPECT_EQ(notice->mLine2, Orvane::TextManager::getString("MYSOUND_NO_MICROPHONE_LINE2"));
    // The list and the notice alone are on the stack, so no recorder was opened underneath.
    EXPECT_EQ(ScreenManager::getScreenCount(), 2);
}

TEST_F(MySoundsTest, LeavingWritesTheSettingsOnlyWhenASwitchChanged)
{
    const std::string settings = userPath(QuivoConstant::GameSettingsFile);
    for (bool change : {false, true}) {
        SCOPED_TRACE(change);
        emptyStack();
        fs::remove(settings);
        // The switch can only be thrown when there is a recording. Without this the press would
        // open the notice and leave nothing to save.
        storeRecording(0);
        GameSettings::mCustomSoundSettings.clear();
        open();
        EXPECT_EQ(mPlatform.count(QuivoConstant::MID_ANALYTICS_MY_SOUNDS), 1);
        mPlatform.clear();
        if (change) press(Screen_MySounds::W_SWITCH + 0);
        press(Screen_MySounds::W_BACK);
        ASSERT_EQ(ScreenManager::getScreenCount(), 1);
        EXPECT_EQ(ScreenManager::peekTop()->getName(), Plonko::Screen_MainMenu::kScreenId) << "back goes home";
        ASSERT_EQ(fs::exists(settings), change);
        if (!change) continue;
        // Emptying the map first means the value checked below can only have come from the file.
        GameSettings::mCustomSoundSettings.clear();
        GameSettings::loadSettings();
        EXPECT_TRUE(GameSettings::getCustomizableSoundSetting("HIT")) << "the file holds the switch";
    }
}

TEST_F(MySoundsTest, TheMainMenusBlockReachesTheListThroughTheLoadingScreen)
{
    mDatabase->exec("DELETE FROM MainMenuInfo");
    mDatabase->row("MainMenuInfo", {{"Column", "0"}, {"Priority", "1"}, {"ID", "11"}, {"Name", "MENU_PLAY"}});
    Plonko::Screen_MainMenu::mFirstLaunch = false;
    auto* menu = new Plonko::Screen_MainMenu();
    ScreenManager::prepPushScreen(menu);
    ScreenManager::flushPrepScreens();
    frame();
    ASSERT_FALSE(menu->mColumns.empty());
    // The cut-down menu table logs problems of its own, so the later check compares against this
    // count instead of expecting none.
    const std::size_t menuProblems = loggedProblems().size(); // the one-column table is said
    menu->_buttonTouched(menu->mColumns[0].back());
    frame();
    // The loading screen has taken the menu's place instead of covering it, so the menu pointer is
    // not used from here on.
    ASSERT_EQ(ScreenManager::getScreenCount(), 1);
    EXPECT_NE(dynamic_cast<Plonko::Screen_Loading*>(ScreenManager::peekTop()), nullptr);
    ASSERT_TRUE(framesUntil([] { return ScreenManager::peekTop()->getName() == Screen_MySounds::kScreenId; }, 60));
    EXPECT_EQ(ScreenManager::getScreenCount(), 1);
    auto* list = dynamic_cast<Screen_MySounds*>(ScreenManager::peekTop());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->mRowsBuilt, 9);
    frames(2);
    snapshot("my_sounds");
    EXPECT_EQ(loggedProblems().size(), menuProblems) << "every picture and layout loads: " << loggedProblems().back();
    // Paper under the rows, not the clear colour.
    const Orvane::Color paper = pixel(470, 315);
    EXPECT_GT(paper.R, 200);
    EXPECT_GT(paper.G, 200);
}

} // namespace

} // namespace Screen_MySoundsTests
