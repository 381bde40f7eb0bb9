// Choosing the controls of every screen and card with the keys alone: the
// arrows (a controller's d-pad) and Tab reach every button, switch, slider,
// list entry, skin and swatch, in the order a player expects; the choice is
// framed so the control's own picture shows, and a screen keeps it while a
// card covers it.
#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Orvane/Graphics/GUI/KeyCap.h"
#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GUI/Widget_ColorPicker.h"
#include "Orvane/Graphics/GUI/Widget_IconList.h"
#include "Orvane/IO/FileHelper.h"
#include "Orvane/Messaging/BroadcastManager.h"
#include "Orvane/Replay/ReplayManager.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/LeaderboardEntry.h"
#include "Plonko/Message_NotifyLeaderboardForLevel.h"
#include "Plonko/Screens/Screen_Achievements.h"
#include "Plonko/Screens/Screen_CarChooser.h"
#include "Plonko/Screens/Screen_CarCustomize.h"
#include "Plonko/Screens/Screen_Credits.h"
#include "Plonko/Screens/Screen_CustomizeUI.h"
#include "Plonko/Screens/Screen_DialogueBox.h"
#include "Plonko/Screens/Screen_LevelLeaderboards.h"
#include "Plonko/Screens/Screen_LevelList.h"
#include "Plonko/Screens/Screen_MainMenu.h"
#include "Plonko/Screens/Screen_MySounds.h"
#include "Plonko/Screens/Screen_Options.h"
#include "Plonko/Screens/Screen_OptionsSharing.h"
#include "Plonko/Screens/Screen_PauseGameOver.h"
#include "Plonko/Screens/Screen_RecordSound.h"
#include "Plonko/Screens/Screen_ReplayController.h"
#include "Plonko/Screens/Screen_ReplayList.h"
#include "Plonko/Screens/Screen_RewindPointChooser.h"
#include "KeyScreensFixture.h"
#include "KeyReach.h"
#include "StubScreen.h"

namespace KeyFocusTests {

namespace {

using namespace Plonko;
using Orvane::GameCommand;
using Orvane::ScreenManager;
using Orvane::Vector2;
using PlonkoTest::KeyReach;
using PlonkoTest::StubScreen;
using Overlay = Screen_PauseGameOver;

// Shared helpers of the tests below. A test opens a screen, sends keys and reads the choice back
// from the top of the stack. The choice can be read straight after key(), but anything the screen
// works out in its update needs a frame() first, as the speed and car checks below do.
class KeyFocusTest : public PlonkoTest::KeyScreensFixture {
protected:
    // A key as the shell hands it over, without a frame between down and up.
    static void key(GameCommand command)
    {
        ScreenManager::commandBegan(command);
        ScreenManager::commandEnded(command);
    }
    // Null when the top of the stack is not a PlonkoScreen. chosenId() uses the result without a
    // check, so it needs such a screen on top; the first test asserts this before going on.
    static PlonkoScreen* top() { return dynamic_cast<PlonkoScreen*>(ScreenManager::peekTop()); }
    static int chosenId() { return top()->chosenButtonId(); }
    // My Sounds with all its rows built, as its loading screen builds them.
    void mySounds()
    {
        auto* sounds = new Screen_MySounds();
        // Loading goes on in steps until it reports 1.0, so the rows exist before the screen is
        // opened. The loop has no other way out: progress that stuck below 1.0 would hang the
        // test.
        while (sounds->preloadStep(0) < 1.0f) {
        }
        sounds->cleanupPreload();
        open(sounds);
    }
    // A level's leaderboard of ten others, each with a ghost to race.
    void leaderboard()
    {
        // None of the rows below bears this name, so all ten belong to others.
        GameSettings::UserName = "Me";
        auto* board = open(new Screen_LevelLeaderboards());
        board->setLevelNameKey("playground.scene", "Playground");
        auto rows = std::make_shared<Screen_LevelLeaderboards::Leaderboards>();
        // The modulo keeps the seconds to two digits: rank 9 gives 0:19.000 and rank 10 gives
        // 0:10.000. The times therefore don't rise with the rank; the map's key is what sets the
        // order of the rows.
        for (unsigned int rank = 1; rank <= 10; ++rank) {
            LeaderboardEntry entry;
            entry.mPlayerName = "Player " + std::to_string(rank);
            entry.mTimeText = "0:1" + std::to_string(rank % 10) + ".000";
            entry.mGhostURL = "https://ghosts.example/" + std::to_string(rank) + ".dat";
            (*rows)[0].emplace(rank, entry);
        }
        // The board is opened and given its level before the rows are broadcast, so it is there to
        // take them.
        Orvane::BroadcastManager::getInstancePtr()->messageTx(Message_NotifyLeaderboardForLevel(rows));
    }
    void savedReplay(const std::string& id, const std::string& name)
    {
        // The row and the files belong together through the ID: "7" here goes with 7.replay,
        // 7.carreplay and 7.carinfo below. A caller that saves several replays must give them
        // different IDs.
        mDatabase->row("SavedReplaysInfo", {{"Name", name}, {"ID", id}, {"LevelName", "playground.scene"},
                                            {"CreationDate", "2026-01-01 10:00:00"}});
        std::filesystem::create_directories(userPath("Replays"));
        for (const char* kind : {".replay", ".carreplay", ".carinfo"}) {
            // A failed assertion returns from this helper alone. The test that called it is marked
            // as failed but carries on.
            ASSERT_TRUE(Orvane::FileHelper::replaceWholeFile(userPath("Replays/" + id + kind), "r"));
        }
    }
};

} // namespace

// KeyReach gathers the controls the screen has, then walks them from a starting control by arrows
// and by Tab; what it gathered is compared with what the walks came to. A new screen joins the
// test by a new entry in the table.
TEST_F(KeyFocusTest, TheArrowsAndTabReachEveryControlOfEveryScreenAndCard)
{
    // A row of the table: the name shown when a check fails, and the steps that bring the screen
    // up on an empty stack.
    struct Case {
        const char* what;
        std::function<void()> open;
        // Where the arrows start: the first key's choice, unless a control is named.
        int start = PlonkoScreen::kNoButton;
    };
    // The openers capture by reference and use the fixture's helpers, so they may run only while
    // this test does. An assertion inside one leaves that opener, not the test.
    const std::vector<Case> cases = {
        {"options", [&] { options(); }},
        {"sharing", [&] { options(); open(new Screen_OptionsSharing()); }},
        {"credits", [&] { open(new StubScreen(kBelow)); open(new Screen_Credits()); }},
        {"main menu",
         [&] {
             // Both settings are static and outlive a screen, so they are set before the menu is
             // constructed; otherwise values left by an earlier test could decide what it shows.
             GameSettings::LaunchCount = 5;
             Screen_MainMenu::mFirstLaunch = false;
             open(new Screen_MainMenu());
         }},
        {"level list",
         [&] {
             // The replay is saved before the list is constructed, so that it is already there
             // when the list looks for it.
             savedReplay("7", "Mine");
             Screen_LevelList::mLevelPackName = "a_introduction";
             open(new Screen_LevelList());
         }},
        {"saved replays",
         [&] {
             savedReplay("8", "One");
             savedReplay("9", "Two");
             // Static too: a condition left by an earlier use could hide the two replays just
             // saved.
             Screen_ReplayList::mWhereComponent.clear();
             open(new Screen_ReplayList());
         }},
        {"achievements", [&] { open(new Screen_Achievements()); }},
        {"my sounds", [&] { mySounds(); }},
        {"sound recorder", [&] { recorder(); }},
        {"garage", [&] { open(new Screen_CarChooser()); }},
        {"paint editor", [&] { paintEditor(); }, Screen_CarCustomize::W_NEXT_BRUSH},
        {"paint editor's palette",
         [&] {
             // The palette is part of the editor, not a screen of its own, so the editor stays on
             // top and its widget manager holds the swatches.
             paintEditor();
             tapWidget(Screen_CarCustomize::W_COLOUR);
         }},
        {"pause card", [&] { card(Overlay::SD_PAUSE); }},
        {"level finished", [&] { card(Overlay::SD_LEVEL_FINISHED); }},
        {"secret exit", [&] { card(Overlay::SD_SECRET_EXIT); }},
        {"car broken", [&] { card(Overlay::SD_CAR_BROKEN); }},
        {"out of bounds", [&] { card(Overlay::SD_OUT_OF_BOUNDS); }},
        {"controls",
         [&] {
             card(Overlay::SD_PAUSE);
             tapWidget(Overlay::PB_CUSTOMIZE);
         }},
        {"question", [&] { question(Screen_DialogueBox::DK_YES_NO, "Leave?", "Tell me more"); }},
        {"notice", [&] { question(Screen_DialogueBox::DK_ONE_BUTTON, "Done."); }},
        {"leaderboard of ten, with their ghosts", [&] { leaderboard(); }},
        {"rewind chooser",
         [&] {
             Screen_Game* game = play();
             // The torque is written again at every check, which keeps the car driving until two
             // rewind points exist. With fewer, the chooser would have no second point for the
             // arrows to move to.
             ASSERT_TRUE(framesUntil(
                 [&] {
                     GameScreenPeer(game).carTorque()[0] = 1.0f;
                     return game->getRewindPointTimeList().size() >= 2;
                 },
                 2000));
             game->goPause();
             frame();
             auto* chooser = new Screen_RewindPointChooser();
             ScreenManager::prepSwapScreen(chooser);
             ScreenManager::flushPrepScreens();
             frame();
         }},
        {"replay of the run just played",
         [&] {
             // Set before play starts, and followed by 30 frames of driving, so that there is a
             // run for the replay screen to show.
             GameSettings::IgnoreScoring = false;
             play();
             frames(30);
             open(new Screen_ReplayController());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.open();
        // The stack must be at rest before top() is read, or the pointer could be to a screen
        // still on its way in or out.
        settledStack();
        PlonkoScreen* screen = top();
        ASSERT_NE(screen, nullptr);
        KeyReach keys(*screen);
        const std::set<KeyReach::Spot> controls = keys.controls();
        // With no controls found, the comparisons below would have nothing to miss and would pass
        // without testing anything.
        ASSERT_FALSE(controls.empty());

        Orvane::Widget* start = nullptr;
        // The paint editor needs a named start because its first key chooses the canvas, where
        // arrows move the brush instead of the choice. Starting from a button lets the walk go on
        // from control to control.
        if (c.start != PlonkoScreen::kNoButton) {
            start = screen->mWidgetMgr->getWidget(c.start);
        } else {
            // Clearing the focus first makes Down act as a player's first key, whatever the opener
            // left chosen.
            screen->mWidgetMgr->setKeyFocus(nullptr);
            key(GameCommand::Down);
            start = screen->mWidgetMgr->getKeyFocus();
        }
        ASSERT_NE(start, nullptr) << "the first arrow shows a control chosen";
        // missing() gives text, empty when the arrows came to every spot, so a failure prints what
        // was left out.
        EXPECT_EQ(keys.missing(keys.byArrows(start)), "") << "by the arrows";

        // A spot is finer than a widget: one list or palette can hold several spots. Arrows are
        // held to the spots, Tab to the widgets, so the widgets are taken from the spots here with
        // duplicates dropped by the set.
        std::set<const Orvane::Widget*> widgets;
        for (const auto& spot : controls) widgets.insert(spot.first);
        for (int step : {1, -1}) {
            const std::vector<const Orvane::Widget*> walk = keys.byTab(step);
            EXPECT_EQ(std::set<const Orvane::Widget*>(walk.begin(), walk.end()), widgets) << "by Tab " << step;
            // The sets alone would not notice a repeat: a walk of A, B, A makes the same set as A,
            // B, but its size is 3 against 2.
            EXPECT_EQ(walk.size(), widgets.size()) << "each once, by Tab " << step;
        }
        // The next case must start from an empty stack, or its screen would open over this one.
        emptyStack();
    }
}

TEST_F(KeyFocusTest, TheArrowsGoInTheOrderAPlayerExpectsOnTheFinishCardAndInTheGarage)
{
    // Each step: an arrow and the control (and the skin) it leads to; the
    // first shows where the choice stands.
    struct Step {
        GameCommand arrow;
        int control;
        // Below zero means that no skin is checked at this step.
        int skin = -1;
    };
    struct Case {
        const char* what;
        std::function<void()> open;
        std::vector<Step> steps;
    };
    // Steps build on one another, so one can't be moved or dropped without changing those after
    // it. In the garage the skins lie two to a row: Right goes from skin 0 to 1, then Down goes to
    // 3 and 5, two further each time, and the next Down leaves the list for the buttons.
    const std::vector<Case> cases = {
        {"finish card: Down walks it as a list, round",
         [&] { card(Overlay::SD_LEVEL_FINISHED); },
         {{GameCommand::Down, Overlay::PB_NEXT_LEVEL}, {GameCommand::Down, Overlay::PB_RETRY},
          {GameCommand::Down, Overlay::PB_REPLAY}, {GameCommand::Down, Overlay::PB_EXIT},
          {GameCommand::Down, Overlay::PB_NEXT_LEVEL}, {GameCommand::Up, Overlay::PB_EXIT},
          {GameCommand::Up, Overlay::PB_REPLAY}, {GameCommand::Left, Overlay::PB_RETRY}}},
        {"garage: both car arrows, the skins row by row, the buttons under them",
         [&] { open(new Screen_CarChooser()); },
         {{GameCommand::Down, Screen_CarChooser::W_BACK},
          {GameCommand::Down, Screen_CarChooser::W_PREVIOUS},
          {GameCommand::Right, Screen_CarChooser::W_NEXT},
          {GameCommand::Right, Screen_CarChooser::W_SKINS, 0},
          {GameCommand::Right, Screen_CarChooser::W_SKINS, 1},
          {GameCommand::Down, Screen_CarChooser::W_SKINS, 3},
          {GameCommand::Down, Screen_CarChooser::W_SKINS, 5},
          {GameCommand::Down, Screen_CarChooser::W_NEW_PAINT},
          {GameCommand::Left, Screen_CarChooser::W_POST},  // the pencil is off for a skin of the game's
          {GameCommand::Left, Screen_CarChooser::W_IMPORT},
          {GameCommand::Up, Screen_CarChooser::W_PREVIOUS},
          {GameCommand::Up, Screen_CarChooser::W_BACK}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.open();
        settledStack();
        int n = 0;
        for (const Step& step : c.steps) {
            key(step.arrow);
            // Fatal, because the next step starts from this control; after a wrong turn the later
            // results would mean nothing.
            ASSERT_EQ(chosenId(), step.control) << "step " << n;
            // The skins are one widget with one ID, so moving between them leaves chosenId() the
            // same. The icon within the list tells them apart.
            if (step.skin >= 0) {
                const auto* skins = dynamic_cast<const Orvane::Widget_IconList*>(top()->chosenButton());
                ASSERT_NE(skins, nullptr);
                EXPECT_EQ(skins->getKeyIcon(), step.skin) << "step " << n;
            }
            ++n;
        }
        emptyStack();
    }
}

// The round trip is made with keys alone: arrows to a control, Confirm to open what it leads to,
// Back to return. The choice must then be the control that was confirmed, not the screen's first
// one.
TEST_F(KeyFocusTest, AScreenKeepsItsChoiceWhileACardCoversItAndAfter)
{
    struct Case {
        const char* what;
        std::function<void()> open;
        std::vector<GameCommand> choose;  // the arrows to the control that opens the card
        int control;
        // The ID that getName() must give for the screen Confirm opens.
        unsigned int card;
    };
    // The first two cases share their five Downs, which end on W_SHARING; the Right added in the
    // second goes from there to W_CREDITS.
    const std::vector<Case> cases = {
        {"sharing over options",
         [&] { options(); },
         {GameCommand::Down, GameCommand::Down, GameCommand::Down, GameCommand::Down, GameCommand::Down},
         Screen_Options::W_SHARING, SID_OPTIONS_SHARING},
        {"credits in the place of options",
         [&] { options(); },
         {GameCommand::Down, GameCommand::Down, GameCommand::Down, GameCommand::Down, GameCommand::Down,
          GameCommand::Right},
         Screen_Options::W_CREDITS, SID_CREDITS},
        {"options over the pause card",
         [&] { card(Overlay::SD_PAUSE); },
         {GameCommand::Down, GameCommand::Down, GameCommand::Down}, Overlay::PB_OPTIONS, SID_OPTIONS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.open();
        settledStack();
        for (GameCommand arrow : c.choose) key(arrow);
        ASSERT_EQ(chosenId(), c.control);
        pressCommand(GameCommand::Confirm);
        settledStack();
        // Proves that the other screen really came up. Without it, a Confirm that did nothing
        // could leave the choice in place and Back would be sent to the wrong screen.
        ASSERT_EQ(ScreenManager::peekTop()->getName(), c.card);
        pressCommand(GameCommand::Back);
        settledStack();
        EXPECT_EQ(chosenId(), c.control) << "chosen again as it comes back";
        emptyStack();
    }
}

TEST_F(KeyFocusTest, TheReplaysStepAndTheGaragesCarTakeBracketsNamedUnderTheirButtons)
{
    GameSettings::IgnoreScoring = false;
    play();
    frames(30);
    auto* replay = open(new Screen_ReplayController());
    struct Case {
        PlonkoScreen* screen;
        int button;
        const char* key;
    };
    // An assertion in this lambda ends this one check, and the checks after it still run.
    const auto check = [&](const Case& c) {
        const Orvane::Widget* w = c.screen->mWidgetMgr->getWidget(c.button);
        ASSERT_NE(w, nullptr);
        ASSERT_NE(w->getKeyCap(), nullptr) << c.key;
        EXPECT_EQ(w->getKeyCap()->getText(), c.key);
        // The box is worked out from the button's present position and size. Position is the
        // button's middle and Y grows downwards, so a cap whose top is at or past Position.Y lies
        // in the lower half or beneath the button.
        const Orvane::AABB box = w->getKeyCap()->boxFor(w->getPosition(), w->getSize());
        EXPECT_GE(box.Min.Y, w->getPosition().Y) << "under the button's middle";
        EXPECT_LE(box.Max.Y, static_cast<float>(kHeight)) << "on the screen";
    };
    check({replay, Screen_ReplayController::W_BACKWARD, "["});
    check({replay, Screen_ReplayController::W_FORWARD, "]"});
    // The arrows choose; the brackets play backward and forward.
    key(GameCommand::Right);
    // Two arrows in a row, so that at least one moves between controls even if the other merely
    // makes the first choice. A speed still at 0 then shows that arrows don't play.
    key(GameCommand::Right);
    frame();
    EXPECT_EQ(replay->mSpeed, 0.0f);
    pressCommand(GameCommand::NextItem);
    EXPECT_EQ(replay->mSpeed, 1.0f);
    // Pressed while playing forward, so the speed goes from 1 straight to -1 with no stop between.
    pressCommand(GameCommand::PreviousItem);
    EXPECT_EQ(replay->mSpeed, -1.0f);
    // Ends the use of the replay screen; its pointer must not be used past this point.
    emptyStack();

    auto* garage = open(new Screen_CarChooser());
    settledStack();
    check({garage, Screen_CarChooser::W_PREVIOUS, "["});
    check({garage, Screen_CarChooser::W_NEXT, "]"});
    // Kept so that the checks are relative to the car the garage opens with. The step to car + 1
    // needs another car after it in the list.
    const int car = garage->mCarIndex;
    key(GameCommand::Left);
    key(GameCommand::Right);
    frame();
    EXPECT_EQ(garage->mCarIndex, car) << "the arrows choose, the car stays";
    pressCommand(GameCommand::NextItem);
    EXPECT_EQ(garage->mCarIndex, car + 1);
    pressCommand(GameCommand::PreviousItem);
    EXPECT_EQ(garage->mCarIndex, car);
}

// The replay's clock is the measure: it is set to zero, moved by one press at a time, and read
// after the dial has had time to stop.
TEST_F(KeyFocusTest, TheReplaysDialChosenByKeysTurnsByLeftAndRightAndCoastsToAStop)
{
    GameSettings::IgnoreScoring = false;
    play();
    frames(180);
    auto* replay = open(new Screen_ReplayController());
    Orvane::ReplayManager& replays = *GameSettings::ReplayManager;
    // About three seconds were played, 180 frames at 60 a second. The length has to exceed 2.0 so
    // that the upper limit below lies short of the end; in a shorter replay, playing on to the end
    // could pass for a scrub.
    ASSERT_GT(replays.getLength(), 2.0f);
    // The event is handed over directly, so no control is chosen by it, and the frame lets the
    // replay take its new time.
    replay->handleEvent(Screen_ReplayController::W_TO_START, {}, nullptr);
    frame();
    ASSERT_EQ(replays.getTime(), 0.0f);

    const Orvane::Widget* dial = replay->mWidgetMgr->getWidget(Screen_ReplayController::W_DIAL);
    ASSERT_NE(dial, nullptr);
    // Stops as soon as the dial is chosen. The limit of 16 presses keeps the loop from running on
    // if Tab never gets there; the assertion after it then fails.
    for (int i = 0; i < 16 && replay->mWidgetMgr->getKeyFocus() != dial; ++i) key(GameCommand::NextControl);
    ASSERT_EQ(replay->mWidgetMgr->getKeyFocus(), dial) << "Tab reaches the dial";

    // Each press a short scrub that way, the dial at rest after it.
    key(GameCommand::Right);
    // The same wait follows each press, so the three readings compare like with like. Had the
    // press started play at normal speed, 180 frames would have carried the time to about 3, past
    // the limit of 2.0.
    frames(180);
    const float on = replays.getTime();
    EXPECT_GT(on, 0.1f);
    EXPECT_LT(on, 2.0f) << "a scrub, not playing on";
    EXPECT_NEAR(replay->mSpeed, 0.0f, 0.01f);
    EXPECT_EQ(replay->mWidgetMgr->getKeyFocus(), dial) << "the arrow turned it, the choice stays";
    key(GameCommand::Right);
    frames(180);
    EXPECT_GT(replays.getTime(), on + 0.1f);
    key(GameCommand::Left);
    frames(180);
    // Compared with the first reading, not with zero: right, right, left must come out where a
    // single right did. The small allowance is for the coasting, which need not match to the last
    // fraction.
    EXPECT_NEAR(replays.getTime(), on, 0.05f) << "as far back as the press before went on";
}

// Two pictures are taken of the same screen, with Stop chosen and with nothing chosen, and
// compared pixel by pixel. Inside the button nothing may differ; around it the difference is the
// ring.
TEST_F(KeyFocusTest, TheChosenRoundButtonIsRingedAndItsOwnPictureStaysAsItIs)
{
    // The replay's Stop button: a red disc with a white square.
    GameSettings::IgnoreScoring = false;
    play();
    frames(30);
    auto* replay = open(new Screen_ReplayController());
    Orvane::WidgetManager& widgets = *replay->mWidgetMgr;
    Orvane::Widget* stop = widgets.getWidget(Screen_ReplayController::W_STOP);
    ASSERT_NE(stop, nullptr);
    key(GameCommand::Down);
    // Chosen by its ID, so the test doesn't depend on how many arrows lead to Stop.
    replay->chooseButton(Screen_ReplayController::W_STOP);
    redraw();
    const std::vector<Orvane::Color> ringed = context().readImage(0, 0, kWidth, kHeight);
    widgets.setKeyFocus(nullptr);
    redraw();
    const std::vector<Orvane::Color> plain = context().readImage(0, 0, kWidth, kHeight);
    snapshot("replay_stop_chosen");
    // The image is stored row by row from one corner: x 3 in row 2 is at 2 * kWidth + 3. There is
    // no range check here; the clamped limits below keep x and y within the picture.
    const auto at = [](const std::vector<Orvane::Color>& image, int x, int y) {
        return image[static_cast<std::size_t>(y * kWidth + x)];
    };
    const Vector2 c = stop->getPosition();
    // The shorter side sets the radius, so the circle stays within the button even if its box is
    // not square.
    const float r = 0.5f * std::min(stop->getSize().X, stop->getSize().Y);
    // Within twice its radius (the stars over the top edge move on their own).
    const int x0 = std::max(0, static_cast<int>(c.X - 2.0f * r)), x1 = std::min(kWidth, static_cast<int>(c.X + 2.0f * r));
    const int y0 = std::max(0, static_cast<int>(c.Y - 2.0f * r)), y1 = std::min(kHeight, static_cast<int>(c.Y + 2.0f * r));
    int inside = 0, changedInside = 0, ring = 0, orange = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            // Measured from the middle of the pixel, hence the half added to both coordinates.
            const float d = (Vector2(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f) - c).length();
            const bool changed = !(at(ringed, x, y) == at(plain, x, y));
            // The outer tenth of the radius is not held to be unchanged, since the ring may blend
            // with the button's rim there. Changes from that line outwards count as ring.
            if (d < 0.9f * r) {
                ++inside;
                changedInside += changed ? 1 : 0;
            } else if (changed) {
                ++ring;
                const Orvane::Color p = at(ringed, x, y);
                // The whole chain of comparisons is the condition of the ?:, so a pixel adds 1
                // when all of them hold and 0 otherwise.
                orange += p.R > 200 && p.G > 110 && p.G < 200 && p.B < 110 ? 1 : 0;
            }
        }
    }
    // Guards the next check: zero changed pixels means something only if enough pixels were looked
    // at.
    EXPECT_GT(inside, 100);
    EXPECT_EQ(changedInside, 0) << "the button's own picture shows as it is";
    // The bound is the button's circumference in pixels, so the ring must average at least one
    // pixel in thickness. A radius of 20 asks for more than 125 changed pixels.
    EXPECT_GT(ring, static_cast<int>(2.0f * 3.14f * r)) << "a ring all round it";
    // A quarter is enough, because pixels where the ring blends into what lies behind it change
    // without being orange.
    EXPECT_GT(orange, ring / 4) << "in the palette's orange";
}

// Arrows have two meanings on this screen: on the canvas they move the cursor, elsewhere they move
// the choice. The test follows the cursor to the edge, out to a button, back, and then through the
// palette.
TEST_F(KeyFocusTest, ThePaintEditorsCanvasTakesTheArrowsForItsBrushUntilTabOrItsEdge)
{
    auto* editor = paintEditor();
    key(GameCommand::Down);
    ASSERT_EQ(chosenId(), Screen_CarCustomize::W_CANVAS) << "the first key chooses the canvas";
    const Vector2 start = editor->getKeyCursor();
    // Held for half a second, Right moves the cursor 40 pixels at the slow speed.
    holdCommand(GameCommand::Right);
    frames(30);
    // 30 frames are half a second. At 40 pixels in that time a frame is about 1.3 pixels, so the
    // allowance of 2 covers a hold counted one frame longer or shorter.
    EXPECT_NEAR(editor->getKeyCursor().X - start.X, 0.5f * Screen_CarCustomize::kCursorSpeed, 2.0f);
    EXPECT_EQ(editor->getKeyCursor().Y, start.Y);
    EXPECT_EQ(chosenId(), Screen_CarCustomize::W_CANVAS);
    // Held on, it reaches the canvas's right edge and stops there; pressed
    // again against it, Right leaves for the button that way.
    frames(120);
    letGoCommand(GameCommand::Right);
    const Orvane::Rect& canvas = editor->mStrokes.getCanvasRect();
    // Exact, since the cursor is held to the edge and not merely near it. The choice must still be
    // the canvas: a key held on does not leave, which takes a fresh press after letting go.
    EXPECT_EQ(editor->getKeyCursor().X, canvas.UpperLeft.X + canvas.Size.X);
    EXPECT_EQ(chosenId(), Screen_CarCustomize::W_CANVAS);
    pressCommand(GameCommand::Right);
    ASSERT_NE(chosenId(), Screen_CarCustomize::W_CANVAS);
    EXPECT_GT(top()->chosenButton()->getPosition().X, canvas.UpperLeft.X + canvas.Size.X) << "a button right of it";
    // Left comes back to the canvas; Tab leaves it for the next control.
    key(GameCommand::Left);
    ASSERT_EQ(chosenId(), Screen_CarCustomize::W_CANVAS);
    key(GameCommand::NextControl);
    EXPECT_NE(chosenId(), Screen_CarCustomize::W_CANVAS);

    // The palette by keys: opened, a swatch moved to, chosen; the keys go
    // back to the palette's button.
    editor->chooseButton(Screen_CarCustomize::W_COLOUR);
    pressCommand(GameCommand::Confirm);
    ASSERT_TRUE(editor->mColorPickerOpen);
    EXPECT_EQ(chosenId(), Screen_CarCustomize::W_PICKER);
    auto* picker = dynamic_cast<Orvane::Widget_ColorPicker*>(editor->mWidgetMgr->getWidget(Screen_CarCustomize::W_PICKER));
    ASSERT_NE(picker, nullptr);
    const int before = picker->getSelectedIndex();
    // Goes to a neighbouring column that exists: Right from column 0, Left from any other. Left
    // from column 0 would have no swatch to go to.
    key(picker->getSelectedColumn() > 0 ? GameCommand::Left : GameCommand::Right);
    frame();
    const int chosen = picker->getSelectedIndex();
    // If the swatch had stayed the same, the colour check at the end could pass with the brush's
    // old colour.
    ASSERT_NE(chosen, before);
    pressCommand(GameCommand::Confirm);
    EXPECT_FALSE(editor->mColorPickerOpen);
    EXPECT_EQ(chosenId(), Screen_CarCustomize::W_COLOUR);
    // The index was read before Confirm, while the palette was open. The picker is still asked for
    // its colour after closing, so closing must not destroy the widget.
    EXPECT_EQ(editor->mBrushColor, picker->getSwatchColor(chosen));
}

// The keys are sent with no frame between them, so the choice gets to the far control before the
// view has moved. That gives a place to measure before, and frames run afterwards give the view
// its time to follow.
TEST_F(KeyFocusTest, AControlChosenBeyondTheViewComesIntoIt)
{
    // The last control of a list, by an arrow held down to it or Shift+Tab
    // round from the first: the view scrolls or glides until it shows it whole.
    struct Case {
        const char* what;
        std::function<void()> open;
        // Also decides how the loop below ends: PreviousControl takes one press there, Down
        // repeats until the choice stays put.
        GameCommand key;
    };
    const std::vector<Case> cases = {
        {"my sounds: the last row", [&] { mySounds(); }, GameCommand::PreviousControl},
        {"leaderboard: the last ghost", [&] { leaderboard(); }, GameCommand::PreviousControl},
        {"level list: the lowest block",
         [&] {
             Screen_LevelList::mLevelPackName = "a_introduction";
             open(new Screen_LevelList());
         },
         GameCommand::Down},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.open();
        settledStack();
        key(c.key);
        // Shift+Tab is pressed twice in all, once above to make a choice and once here to go round
        // to the last control. Down goes on until a press no longer changes the choice, which
        // marks the lowest block; 20 rounds is the limit.
        for (int i = 0; i < 20; ++i) {
            const Orvane::Widget* here = top()->chosenButton();
            key(c.key);
            if (top()->chosenButton() == here || c.key == GameCommand::PreviousControl) break;
        }
        const Orvane::Widget* chosen = top()->chosenButton();
        ASSERT_NE(chosen, nullptr);
        const Orvane::AABB before = chosen->getAABB();
        ASSERT_GT(before.Max.Y, static_cast<float>(kHeight)) << "below the view at first, else the case shows nothing";
        frames(90);
        // The view must come to the control, not the choice move to something already in sight.
        ASSERT_EQ(top()->chosenButton(), chosen);
        // Measured anew, because the scrolling has moved the control since the first box was
        // taken. All four sides are checked, so a control that is partly cut off fails.
        const Orvane::AABB box = chosen->getAABB();
        EXPECT_GE(box.Min.Y, 0.0f);
        EXPECT_LE(box.Max.Y, static_cast<float>(kHeight));
        EXPECT_GE(box.Min.X, 0.0f);
        EXPECT_LE(box.Max.X, static_cast<float>(kWidth));
        emptyStack();
    }
}

} // namespace KeyFocusTests
