// The options and sharing options: sliders and what they set, the sample
// sound, settings written only when changed, how to play with its question
// from a level, and the round trip through the credits.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GUI/Widget_Label.h"
#include "Orvane/Graphics/GUI/Widget_PushButton.h"
#include "Orvane/Graphics/GUI/Widget_Slider.h"
#include "Orvane/Graphics/GUI/Widget_Toggle.h"
#include "Orvane/Replay/ReplayManager.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/QuivoConstant.h"
#include "Plonko/Screens/Screen_Credits.h"
#include "Plonko/Screens/Screen_DialogueBox.h"
#include "Plonko/Screens/Screen_MainMenu.h"
#include "Plonko/Screens/Screen_Options.h"
#include "Plonko/Screens/Screen_OptionsSharing.h"
#include "Plonko/Screens/Screen_Game.h"
#include "Plonko/Screens/Screen_PauseGameOver.h"
#include "Plonko/Screens/Screen_StarRewards.h"
#include "ScreenHarness.h"

namespace Screen_OptionsTests {

namespace {

using Orvane::ScreenManager;
using Orvane::Vector2;
using Plonko::GameSettings;
using Plonko::Screen_Options;
using Plonko::Screen_OptionsSharing;

// Runs the options and their sub-screens on the harness with real taps and drags. Sliders and
// switches write straight into static members of GameSettings, so the three values touched here
// are saved before each test and put back after it. The settings file is a separate matter: its
// mere existence is what the tests use to tell whether a screen saved anything.
class OptionsTest : public PlonkoTest::ScreenHarness {
protected:
    void SetUp() override
    {
        ScreenHarness::SetUp();
        mSavedSensitivity = GameSettings::AccelerometerSensitivity;
        mSavedShare = GameSettings::ShareMyGhosts;
        mSavedDownload = GameSettings::DownloadFriendGhosts;
    }
    void TearDown() override
    {
        // The harness is torn down first, so the restored values are the last ones written and the
        // next test starts from them.
        ScreenHarness::TearDown();
        GameSettings::AccelerometerSensitivity = mSavedSensitivity;
        GameSettings::ShareMyGhosts = mSavedShare;
        GameSettings::DownloadFriendGhosts = mSavedDownload;
    }

    // The flag is set before the push, so the screen already has it when it is entered. The
    // options are pushed onto whatever is there. Most tests start from an empty stack, which is
    // why leaving the options then brings the screen count to 0.
    Screen_Options* open(bool fromGame = false)
    {
        auto* options = new Screen_Options();
        options->mOpenedFromGame = fromGame;
        ScreenManager::prepPushScreen(options);
        ScreenManager::flushPrepScreens();
        frame();
        return options;
    }

    // Searches the top screen only, so an overlay over the options hides their sliders from this
    // helper. The result is null when the top is no PlonkoScreen, or when the id is missing or
    // names another kind of widget.
    Orvane::Widget_Slider* slider(int id)
    {
        auto* top = dynamic_cast<Plonko::PlonkoScreen*>(ScreenManager::peekTop());
        return top == nullptr ? nullptr : dynamic_cast<Orvane::Widget_Slider*>(top->mWidgetMgr->getWidget(id));
    }

    // Drags the slider's handle from where it is to the fraction of its track.
    void dragSlider(int id, float fraction)
    {
        Orvane::Widget_Slider* s = slider(id);
        ASSERT_NE(s, nullptr);
        const Vector2 centre = s->getPosition();
        const float track = s->getTrackSize().X;
        // The widget's position is the middle of its track and the handle position runs from 0 to
        // 1, so 0.5 is subtracted to get an offset from the middle. On a track 200 wide, a handle
        // at 0.75 is 50 right of the centre, and a fraction of 0 is 100 left of it.
        const Vector2 from(centre.X + (s->getHandlePosition() - 0.5f) * track, centre.Y);
        const Vector2 to(centre.X + (fraction - 0.5f) * track, centre.Y);
        drag(from, to);
    }

    // Tells only that the file exists, not what it holds, so it proves a save only in a test that
    // began without the file.
    bool settingsWritten() const { return std::filesystem::exists(userPath(QuivoConstant::GameSettingsFile)); }

    // The tutorial level is loading in place of every other screen.
    static bool tutorialStarting()
    {
        // Both halves are needed. The level name alone could be left over from an earlier start,
        // and a loading screen alone could be for another level. Comparing the whole stack also
        // shows that the options and any level below them are gone.
        return GameSettings::SelectedLevel == Screen_Options::kHowToPlayLevel &&
               stackIds() == std::vector<unsigned int>{Plonko::SID_LOADING};
    }
    // These defaults are replaced in SetUp before a test body runs.
    float mSavedSensitivity = 1.5f;
    bool mSavedShare = true;
    bool mSavedDownload = false;
};

TEST_F(OptionsTest, TiltSliderEndsGiveTheSensitivityRangeAndAreSavedOnLeaving)
{
    // The middle of the range 1.2 to 2.5: (1.2 + 2.5) / 2 = 1.85, so the slider must open at 0.5.
    // It is set before opening because the slider takes its value from the setting at that time.
    GameSettings::AccelerometerSensitivity = 1.85f;
    open();
    EXPECT_NEAR(slider(Screen_Options::W_TILT_SENSITIVITY)->getValue(), 0.5f, 1e-4f);
    snapshot("options");

    dragSlider(Screen_Options::W_TILT_SENSITIVITY, 0.0f);
    EXPECT_NEAR(GameSettings::AccelerometerSensitivity, 1.2f, 1e-5f);
    dragSlider(Screen_Options::W_TILT_SENSITIVITY, 1.0f);
    EXPECT_NEAR(GameSettings::AccelerometerSensitivity, 2.5f, 1e-5f);
    EXPECT_FALSE(settingsWritten()) << "settings are written on leaving, not while dragging";

    tapWidget(Screen_Options::W_BACK);
    // The tap only queues the change of screens; it is carried out in this frame.
    frame();
    EXPECT_EQ(ScreenManager::getScreenCount(), 0);
    EXPECT_TRUE(settingsWritten());
}

TEST_F(OptionsTest, LeavingWithoutAChangeWritesNoSettings)
{
    open();
    // A held slider that does not move reports, but changes nothing audible.
    tapWidget(Screen_Options::W_SHARING);
    frame();
    ASSERT_NE(dynamic_cast<Screen_OptionsSharing*>(ScreenManager::peekTop()), nullptr);
    tapWidget(Screen_OptionsSharing::W_BACK);
    frame();
    ASSERT_NE(dynamic_cast<Screen_Options*>(ScreenManager::peekTop()), nullptr);
    tapWidget(Screen_Options::W_BACK);
    frames(2);
    EXPECT_EQ(ScreenManager::getScreenCount(), 0);
    // The trip into the sharing options and back counts too: neither leaving them nor leaving the
    // options may save when no value was altered.
    EXPECT_FALSE(settingsWritten());
}

TEST_F(OptionsTest, TheEffectsSamplePlaysOnlyWhenTheSteppedValueChanges)
{
    // Fixes the starting volume, so that the first placement of the finger is a known change whose
    // sample can be thrown away.
    mSounds->manager().setSoundVolume(1.0f);
    auto* options = open();
    mSounds->take();
    Orvane::Widget_Slider* effects = slider(Screen_Options::W_EFFECTS_VOLUME);
    const Vector2 centre = effects->getPosition();
    const float track = effects->getTrackSize().X;
    // In the middle of the step 0.60..0.65.
    const Vector2 right(centre.X + 0.125f * track, centre.Y);
    // Held still: at most the first placement changes the value; after that
    // nothing sounds.
    touchDown(right);
    frames(2);
    mSounds->take();
    frames(3);
    EXPECT_TRUE(mSounds->take().empty());
    // Less than one step (0.05) to the left: still no change.
    const Vector2 nudge(right.X + 0.01f * track, right.Y);
    touchMoved(nudge, right);
    frame();
    EXPECT_TRUE(mSounds->take().empty());
    // To the step 0.25..0.30: one sample at the new volume.
    const Vector2 quarter(centre.X - 0.225f * track, centre.Y);
    touchMoved(quarter, nudge);
    frame();
    const auto played = mSounds->take();
    ASSERT_EQ(played.size(), 1u);
    // Group 0's sample value 1000 at the new effects volume 0.25.
    EXPECT_NEAR(played[0].volume, 250.0f, 5.0f);
    EXPECT_NEAR(mSounds->manager().getSoundVolume(), 0.25f, 1e-4f);
    frames(2);
    EXPECT_TRUE(mSounds->take().empty()) << "a held slider reports every frame; the sample plays once";
    touchUp(quarter);
    frame();
    // The flag is what makes leaving the screen write the file, so a change of volume has to raise
    // it just as a change of tilt does.
    EXPECT_TRUE(options->mSettingsChanged);
}

TEST_F(OptionsTest, MusicSliderSetsTheMusicVolume)
{
    open();
    // The end of the track is used because it gives exactly 1, whatever the slider's steps are.
    dragSlider(Screen_Options::W_MUSIC_VOLUME, 1.0f);
    EXPECT_NEAR(mSounds->manager().getMusicVolume(), 1.0f, 1e-5f);
    EXPECT_TRUE(dynamic_cast<Screen_Options*>(ScreenManager::peekTop())->mSettingsChanged);
}

TEST_F(OptionsTest, HowToPlayFromTheMenuStartsTheTutorialAtOnce)
{
    open(false);
    tapWidget(Screen_Options::W_HOW_TO_PLAY);
    frame();
    // No question is asked here: with no level to lose, one frame after the tap the loading screen
    // is already alone on the stack.
    EXPECT_TRUE(tutorialStarting());
    EXPECT_STREQ(Screen_Options::kHowToPlayLevel, "tut.scene");
}

// The tutorial started from its button, its countdown skipped, paused with
// the pause button: the pause card is titled with the button's own words,
// not with the level's file.
TEST_F(OptionsTest, HowToPlaysPauseCardIsTitledAsItsButton)
{
    // The settings hold a bare pointer to this local object. The stack is therefore emptied at the
    // end while it still exists, and the pointer is cleared before it goes out of scope.
    Orvane::ReplayManager replays;
    GameSettings::ReplayManager = &replays;
    GameSettings::SelectedCar = "8.car";
    Screen_Options* options = open(false);
    auto* button = dynamic_cast<Orvane::Widget_PushButton*>(options->mWidgetMgr->getWidget(Screen_Options::W_HOW_TO_PLAY));
    ASSERT_NE(button, nullptr);
    // Copied before the tap, because the options and their button are gone by the time the card is
    // compared with it.
    const std::string buttonText = button->getText();
    EXPECT_EQ(buttonText, "How to Play");
    tapWidget(Screen_Options::W_HOW_TO_PLAY);
    // Loading takes a varying number of frames, so the test waits for the stack it needs, up to
    // 600 frames, instead of counting them.
    ASSERT_TRUE(framesUntil([] { return stackIds() == std::vector<unsigned int>{Plonko::SID_GAME, Plonko::SID_COUNTDOWN}; },
                            600));
    // A tap on the countdown ends it early. Only when the level is alone on the stack can the
    // pause button be reached, since widgets are tapped on the top screen.
    tap(Vector2(240.0f, 160.0f));
    ASSERT_TRUE(framesUntil([] { return stackIds() == std::vector<unsigned int>{Plonko::SID_GAME}; }, 60));
    frames(10);
    tapWidget(Plonko::Screen_Game::W_PAUSE);
    ASSERT_TRUE(framesUntil(
        [] { return stackIds() == std::vector<unsigned int>{Plonko::SID_GAME, Plonko::SID_PAUSE_GAME_OVER}; }, 60));
    auto* card = dynamic_cast<Plonko::Screen_PauseGameOver*>(ScreenManager::peekTop());
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->mSetup, Plonko::Screen_PauseGameOver::SD_PAUSE);
    auto* title =
        dynamic_cast<Orvane::Widget_Label*>(card->mWidgetMgr->getWidget(Plonko::Screen_PauseGameOver::kLevelNameLabel));
    ASSERT_NE(title, nullptr);
    ASSERT_EQ(title->getTextLines().size(), 1u);
    EXPECT_EQ(title->getTextLines()[0].mText, buttonText);
    snapshot("how_to_play_paused");
    emptyStack();
    GameSettings::ReplayManager = nullptr;
}

TEST_F(OptionsTest, HowToPlayFromALevelAsksFirst)
{
    struct Case {
        int button;
        bool starts;
    };
    // Button 2 declines and returns to the options, button 1 accepts and starts the tutorial.
    // Declining comes first, so its check cannot be met by a tutorial that the other case has
    // started.
    for (const Case& c : {Case{2, false}, Case{1, true}}) {
        SCOPED_TRACE(c.button);
        // Without this, a tutorial level selected earlier would already satisfy half of
        // tutorialStarting.
        GameSettings::SelectedLevel.clear();
        emptyStack();
        open(true);
        tapWidget(Screen_Options::W_HOW_TO_PLAY);
        frame();
        ASSERT_NE(dynamic_cast<Plonko::Screen_DialogueBox*>(ScreenManager::peekTop()), nullptr);
        EXPECT_FALSE(tutorialStarting());
        tapWidget(c.button);
        frame();
        EXPECT_EQ(tutorialStarting(), c.starts);
        if (!c.starts) {
            EXPECT_NE(dynamic_cast<Screen_Options*>(ScreenManager::peekTop()), nullptr);
        }
    }
}

TEST_F(OptionsTest, CreditsAndBackKeepWhereTheOptionsWereOpenedFrom)
{
    mPlatform.answer(59, [](const Orvane::Message&) { return false; });
    open(true);
    tapWidget(Screen_Options::W_CREDITS);
    frame();
    auto* credits = dynamic_cast<Plonko::Screen_Credits*>(ScreenManager::peekTop());
    ASSERT_NE(credits, nullptr);
    // The credits take the place of the options instead of covering them, so the flag would be
    // lost with the options unless the credits carried it and handed it back.
    EXPECT_EQ(ScreenManager::getScreenCount(), 1);
    EXPECT_TRUE(credits->mOpenedFromGame);

    tapWidget(Plonko::Screen_Credits::W_BACK);
    frame();
    auto* options = dynamic_cast<Screen_Options*>(ScreenManager::peekTop());
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(ScreenManager::getScreenCount(), 1);
    EXPECT_TRUE(options->mOpenedFromGame);
    // Still asks before leaving the level.
    tapWidget(Screen_Options::W_HOW_TO_PLAY);
    frame();
    EXPECT_NE(dynamic_cast<Plonko::Screen_DialogueBox*>(ScreenManager::peekTop()), nullptr);
    EXPECT_FALSE(tutorialStarting());
}

TEST_F(OptionsTest, TwoButtonsPressedTogetherChangeTheScreensOnce)
{
    // Two thumbs at once: the first button (in the layout's order) is the one that counts.
    struct Case {
        int first, second;
        std::vector<unsigned int> stack;
    };
    // The sharing options are laid over the options, while the credits replace them, hence the
    // different depths. In the second case, acting on both buttons would not leave the credits
    // directly over the menu as expected.
    const Case cases[] = {
        {Screen_Options::W_SHARING, Screen_Options::W_CREDITS,
         {Plonko::SID_MAIN_MENU, Plonko::SID_OPTIONS, Plonko::SID_OPTIONS_SHARING}},
        {Screen_Options::W_CREDITS, Screen_Options::W_BACK, {Plonko::SID_MAIN_MENU, Plonko::SID_CREDITS}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        emptyStack();
        pushScreen(new Plonko::Screen_MainMenu());
        open();
        // Both centres are read before the first touch, while the options are sure to be on top.
        const Vector2 a = topWidgetCentre(c.first);
        const Vector2 b = topWidgetCentre(c.second);
        touchDown(a, 0);
        touchDown(b, 1);
        frame();
        // Both fingers lift before the next frame runs, so the two presses compete within the same
        // frame. The different finger numbers keep them apart as separate touches.
        touchUp(a, 0);
        touchUp(b, 1);
        frames(2);
        EXPECT_EQ(stackIds(), c.stack);
    }
    // Back on top, the options take a button again.
    emptyStack();
    pushScreen(new Plonko::Screen_MainMenu());
    open();
    // Whatever blocks a second action after the first press has to be lifted when the options come
    // back on top. Otherwise the credits button below would do nothing.
    tapWidget(Screen_Options::W_SHARING);
    frame();
    tapWidget(Screen_OptionsSharing::W_BACK);
    frame();
    tapWidget(Screen_Options::W_CREDITS);
    frame();
    EXPECT_EQ(stackIds(), (std::vector<unsigned int>{Plonko::SID_MAIN_MENU, Plonko::SID_CREDITS}));
}

TEST_F(OptionsTest, AnOverlayCoveredByAnotherNeitherUpdatesNorDraws)
{
    auto* options = open();
    tapWidget(Screen_Options::W_SHARING);
    frame();
    EXPECT_FALSE(options->mActive);
    // Only the sharing card's dimming: one layer of it over the magenta clear colour.
    const Orvane::Color corner = pixel(2, 2);
    // Magenta has a red of 255, and one half-strength dark layer brings it to about 128. If the
    // covered options drew their dimming as well, the corner would be near 64.
    EXPECT_NEAR(corner.R, 128, 3);
    snapshot("options_sharing");
    tapWidget(Screen_OptionsSharing::W_BACK);
    frame();
    EXPECT_TRUE(options->mActive);
}

TEST_F(OptionsTest, SharingSwitchesShowAndSetTheSettings)
{
    // The two settings start with opposite values, so switches wired to each other's setting would
    // show up at once.
    GameSettings::ShareMyGhosts = true;
    GameSettings::DownloadFriendGhosts = false;
    ScreenManager::prepPushScreen(new Screen_OptionsSharing());
    ScreenManager::flushPrepScreens();
    frame();
    auto* sharing = dynamic_cast<Screen_OptionsSharing*>(ScreenManager::peekTop());
    ASSERT_NE(sharing, nullptr);
    auto toggle = [sharing](int id) {
        return dynamic_cast<Orvane::Widget_Toggle*>(sharing->mWidgetMgr->getWidget(id));
    };
    EXPECT_TRUE(toggle(Screen_OptionsSharing::W_SHARE_MY_GHOSTS)->isOn());
    EXPECT_FALSE(toggle(Screen_OptionsSharing::W_DOWNLOAD_FRIEND_GHOSTS)->isOn());
    mSounds->take();

    tapWidget(Screen_OptionsSharing::W_SHARE_MY_GHOSTS);
    // Checked without a frame in between: the tap itself changes the setting in memory, while the
    // file waits until the screen is left.
    EXPECT_FALSE(GameSettings::ShareMyGhosts);
    ASSERT_EQ(mSounds->take().size(), 1u);
    tapWidget(Screen_OptionsSharing::W_DOWNLOAD_FRIEND_GHOSTS);
    EXPECT_TRUE(GameSettings::DownloadFriendGhosts);
    EXPECT_FALSE(settingsWritten());
    tapWidget(Screen_OptionsSharing::W_BACK);
    frame();
    EXPECT_TRUE(settingsWritten());
}

// Every widget the screens act on is in its layout with the right kind, and
// every picture and text they name loads without a logged problem.
TEST_F(OptionsTest, TheLayoutsHoldEveryWidgetTheScreensUse)
{
    mPlatform.answer(59, [](const Orvane::Message&) { return false; });
    struct Case {
        Orvane::GameScreen* screen;
        std::vector<int> sliders, toggles, buttons, labels;
    };
    std::vector<Case> cases;
    // The lists are ids in the order sliders, toggles, buttons, labels. An empty list means that
    // the test expects nothing of that kind, not that the layout has none.
    cases.push_back({new Screen_Options(), {0, 1, 2}, {}, {3, 4, 5, 6}, {8}});
    cases.push_back({new Screen_OptionsSharing(), {}, {0, 1}, {2}, {}});
    cases.push_back({new Plonko::Screen_StarRewards(), {}, {}, {}, {1, 2, 3, 5}});
    cases.push_back({new Plonko::Screen_Credits(), {}, {}, {0}, {1}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen->getName());
        emptyStack();
        ScreenManager::prepPushScreen(c.screen);
        ScreenManager::flushPrepScreens();
        frames(3);
        // The reference is valid for this pass only, as the next one empties the stack before
        // showing its own screen.
        Orvane::WidgetManager& widgets = *dynamic_cast<Plonko::PlonkoScreen*>(c.screen)->mWidgetMgr;
        for (int id : c.sliders) EXPECT_NE(dynamic_cast<Orvane::Widget_Slider*>(widgets.getWidget(id)), nullptr) << id;
        for (int id : c.toggles) EXPECT_NE(dynamic_cast<Orvane::Widget_Toggle*>(widgets.getWidget(id)), nullptr) << id;
        for (int id : c.buttons) {
            EXPECT_NE(dynamic_cast<Orvane::Widget_PushButton*>(widgets.getWidget(id)), nullptr) << id;
        }
        for (int id : c.labels) EXPECT_NE(dynamic_cast<Orvane::Widget_Label*>(widgets.getWidget(id)), nullptr) << id;
    }
    // Checked once after the loop, so it gathers the problems of all four screens. The message
    // prints the whole list because the trace naming the screen is no longer in scope here.
    EXPECT_TRUE(loggedProblems().empty()) << ::testing::PrintToString(loggedProblems());
}

} // namespace

} // namespace Screen_OptionsTests
