// The keys and a controller's buttons, as the game commands the shell hands
// the screen on top: in a level they drive as a finger held on the screen
// does, pause it and work its buttons; on every card and menu Escape does
// what its back button does and Return presses its main button; a block
// menu moves between its columns and choices; the countdown goes on any key.
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Orvane/Audio/SoundManager.h"
#include "Orvane/Graphics/BitmapFont.h"
#include "Orvane/Graphics/FontManager.h"
#include "Orvane/Graphics/GUI/KeyCap.h"
#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GUI/Widget_Label.h"
#include "Orvane/Graphics/GUI/Widget_TimedButton.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Orvane/Text/TextManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/Screens/Screen_Achievements.h"
#include "Plonko/Screens/Screen_CarChooser.h"
#include "Plonko/Screens/Screen_CarCustomize.h"
#include "Plonko/Screens/Screen_Countdown.h"
#include "Plonko/Screens/Screen_Credits.h"
#include "Plonko/Screens/Screen_CustomizeUI.h"
#include "Plonko/Screens/Screen_DialogueBox.h"
#include "Plonko/Screens/Screen_Game.h"
#include "Plonko/Screens/Screen_LevelLeaderboards.h"
#include "Plonko/Screens/Screen_LevelList.h"
#include "Plonko/Screens/Screen_MainMenu.h"
#include "Plonko/Screens/Screen_MySounds.h"
#include "Plonko/Screens/Screen_Options.h"
#include "Plonko/Screens/Screen_OptionsSharing.h"
#include "Plonko/Screens/Screen_PauseGameOver.h"
#include "Plonko/Screens/Screen_RecordSound.h"
#include "Plonko/Screens/Screen_ReplayList.h"
#include "Plonko/Screens/Screen_StarRewards.h"
#include "Plonko/Screens/TutorialHelper.h"
#include "Plonko/World/Balloon.h"
#include "Plonko/World/Car.h"
#include "Plonko/World/CarChassis.h"
#include "KeyScreensFixture.h"
#include "GameScreenPeer.h"
#include "StubScreen.h"

namespace KeyCommandsTests {

namespace {

using namespace Plonko;
using Orvane::GameCommand;
using Orvane::ScreenManager;
using Orvane::Vector2;
using PlonkoTest::StubScreen;
using Overlay = Screen_PauseGameOver;

// Under the drive area, clear of the buttons: right of the middle drives, left reverses.
const Vector2 kRightOfMiddle(360.0f, 305.0f);
const Vector2 kLeftOfMiddle(120.0f, 305.0f);

class KeyCommandsTest : public PlonkoTest::KeyScreensFixture {
protected:
    static std::string where(const Screen_Game* game)
    {
        const Vector2 p = game->playerCar()->mChassis->mDerivedPosition;
        const Vector2 v = game->playerCar()->mChassis->mDerivedVelocity;
        char text[160];
        std::snprintf(text, sizeof text, "%.9g %.9g %.9g %.9g", p.X, p.Y, v.X, v.Y);
        return text;
    }
};

} // namespace

TEST_F(KeyCommandsTest, KeysDriveTheCarExactlyAsAFingerHeldOnThatSideOfTheScreen)
{
    struct Case {
        const char* what;
        std::vector<GameCommand> keys;
        bool finger;
        Vector2 at;
    };
    for (const Case& c : {Case{"forward", {GameCommand::Forward}, true, kRightOfMiddle},
                          Case{"reverse", {GameCommand::Reverse}, true, kLeftOfMiddle},
                          Case{"both: rolls", {GameCommand::Forward, GameCommand::Reverse}, false, Vector2()}}) {
        SCOPED_TRACE(c.what);
        Screen_Game* game = play();
        if (c.finger) touchDown(c.at);
        frames(150);
        const std::string byHand = where(game);
        emptyStack();

        game = play();
        for (GameCommand key : c.keys) holdCommand(key);
        frames(150);
        EXPECT_EQ(where(game), byHand);
        for (GameCommand key : c.keys) letGoCommand(key);
        emptyStack();
    }
    // Held, the car goes; let go, it rolls as after a lifted finger.
    Screen_Game* game = play();
    holdCommand(GameCommand::Forward);
    frames(60);
    EXPECT_GT(game->playerCar()->mChassis->mDerivedVelocity.X, 1.0f);
    EXPECT_NE(GameScreenPeer(game).carTorque()[0], 0.0f);
    letGoCommand(GameCommand::Forward);
    frames(2);
    EXPECT_EQ(GameScreenPeer(game).carTorque()[0], 0.0f);
}

TEST_F(KeyCommandsTest, AKeyHeldOverACardDrivesOnceTheCardHasGone)
{
    // The countdown takes the key that skips it; the level, on top again,
    // finds the key still held and drives.
    Screen_Game* game = play();
    open(new Screen_Countdown());
    holdCommand(GameCommand::Forward);
    frames(3);
    ASSERT_EQ(stackIds(), (std::vector<unsigned int>{SID_GAME})) << "any key skips the countdown";
    frames(60);
    EXPECT_GT(game->playerCar()->mChassis->mDerivedVelocity.X, 1.0f);
    // Let go while paused: the level stands still when resumed.
    game->goPause();
    frame();
    letGoCommand(GameCommand::Forward);
    pressCommand(GameCommand::Back);
    ASSERT_EQ(stackIds(), (std::vector<unsigned int>{SID_GAME}));
    frames(2);
    EXPECT_EQ(GameScreenPeer(game).carTorque()[0], 0.0f);
}

TEST_F(KeyCommandsTest, EscapeAndPPauseTheLevelAndThePauseCardResumesOnEscapePAndReturn)
{
    Screen_Game* game = play();
    frames(10);
    for (GameCommand pause : {GameCommand::Back, GameCommand::Pause}) {
        for (GameCommand resume : {GameCommand::Back, GameCommand::Pause, GameCommand::Confirm}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(pause)) + " then " + std::to_string(static_cast<int>(resume)));
            pressCommand(pause);
            ASSERT_EQ(stackIds(), (std::vector<unsigned int>{SID_GAME, SID_PAUSE_GAME_OVER}));
            const int clock = GameScreenPeer(game).levelTimeMs();
            frames(30);
            EXPECT_EQ(GameScreenPeer(game).levelTimeMs(), clock) << "the clock stands while paused";
            pressCommand(resume);
            ASSERT_EQ(stackIds(), (std::vector<unsigned int>{SID_GAME}));
            frames(5);
            EXPECT_GT(GameScreenPeer(game).levelTimeMs(), clock) << "and runs again";
        }
    }
    // A level at its end has no pause: its button stands disabled.
    GameScreenPeer(game).levelOver() = true;
    game->mWidgetMgr->getWidget(Screen_Game::W_PAUSE)->setEnabled(false);
    pressCommand(GameCommand::Back);
    EXPECT_EQ(stackIds(), (std::vector<unsigned int>{SID_GAME}));
}

TEST_F(KeyCommandsTest, UpTeachesTheTutorialToDriveAndSpaceTransformsOnceItHas)
{
    // No level finished yet: the level teaches driving before the car may grow.
    Screen_Game* game = play();
    frames(5);
    ASSERT_NE(GameScreenPeer(game).tutorial(), nullptr);
    Car* car = game->playerCar();
    pressCommand(GameCommand::Transform);
    frames(30);
    EXPECT_EQ(car->mTransformAmount, 0.0f) << "not before driving is learnt, as for a tap";
    holdCommand(GameCommand::Forward);
    ASSERT_TRUE(framesUntil([&] { return GameScreenPeer(game).tutorial()->mAccelerateLearnt; }, 600))
        << "Up held counts as the thumb on the right half";
    letGoCommand(GameCommand::Forward);
    pressCommand(GameCommand::Transform);
    frames(30);
    EXPECT_GT(car->mTransformAmount, 0.0f) << "Space presses the transform button: the car grows";
}

TEST_F(KeyCommandsTest, TheBalloonAndStickyKeysRunTheirButtonsWhileHeld)
{
    Screen_Game* game = play();
    frames(5);
    Car* car = game->playerCar();
    struct Case {
        const char* what;
        GameCommand key;
        int button;
        std::function<bool()> inUse;
    };
    const std::vector<Case> cases = {
        {"balloon", GameCommand::Balloon, Screen_Game::W_BALLOON_BUTTON,
         [&] { return car->mBalloon != nullptr && car->mBalloon->getInflated(); }},
        {"sticky", GameCommand::Sticky, Screen_Game::W_STICKY_BUTTON, [&] { return car->mStickyOn; }},
    };
    // The balloon takes a while to shrink away once let go.
    const int goneFrames = 120;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto& button = dynamic_cast<Orvane::Widget_TimedButton&>(*game->mWidgetMgr->getWidget(c.button));
        pressCommand(c.key);
        EXPECT_FALSE(c.inUse()) << "nothing to use before its pickup";
        // As a pickup gives it: shown with time.
        button.setVisible(true);
        button.setTimeRemaining(30.0f);
        holdCommand(c.key);
        frames(10);
        EXPECT_TRUE(c.inUse());
        EXPECT_TRUE(button.isRunning());
        letGoCommand(c.key);
        frames(goneFrames);
        EXPECT_FALSE(c.inUse());
        EXPECT_FALSE(button.isRunning());
        // Let go under the pause card: it stops as the level comes back.
        holdCommand(c.key);
        frames(5);
        game->goPause();
        frame();
        letGoCommand(c.key);
        pressCommand(GameCommand::Confirm);
        frames(goneFrames);
        EXPECT_FALSE(c.inUse());
        EXPECT_FALSE(button.isRunning());
    }
}

TEST_F(KeyCommandsTest, EscapeAndReturnDoWhatTheButtonsOfEachCardAndMenuDo)
{
    // Each screen as a player meets it, and the button Escape (Back) or
    // Return (Confirm) stands for there. The oracle is the tap on that
    // button: the stack both lead to must be the same.
    struct Case {
        const char* what;
        std::function<void()> open;
        int button;
        GameCommand command = GameCommand::Back;
    };
    const std::vector<Case> cases = {
        {"options", [&] { options(); }, Screen_Options::W_BACK},
        {"sharing options",
         [&] {
             options();
             open(new Screen_OptionsSharing());
         },
         Screen_OptionsSharing::W_BACK},
        {"credits", [&] { open(new StubScreen(kBelow)); open(new Screen_Credits()); }, Screen_Credits::W_BACK},
        {"level list",
         [&] {
             Screen_LevelList::mLevelPackName = "a_introduction";
             open(new Screen_LevelList());
         },
         Screen_LevelList::kBackButtonId},
        {"saved replays", [&] { open(new Screen_ReplayList()); }, Screen_ReplayList::kBackButtonId},
        {"achievements", [&] { open(new Screen_Achievements()); }, Screen_Achievements::kBackButtonId},
        {"my sounds", [&] { open(new Screen_MySounds()); }, Screen_MySounds::W_BACK},
        {"garage", [&] { open(new Screen_CarChooser()); }, Screen_CarChooser::W_BACK},
        {"paint editor",
         [&] { paintEditor(); },
         Screen_CarCustomize::W_FINISH},
        {"leaderboards",
         [&] {
             auto* board = new Screen_LevelLeaderboards();
             board->setLevelNameKey("playground.scene", "Playground");
             open(board);
         },
         Screen_LevelLeaderboards::W_BACK},
        {"sound recorder",
         [&] { recorder(); },
         Screen_RecordSound::W_LEAVE},
        {"pause card: resume", [&] { paused(); }, Overlay::PB_RESUME},
        {"level finished: leave",
         [&] { card(Overlay::SD_LEVEL_FINISHED); },
         Overlay::PB_EXIT},
        {"car broken: leave",
         [&] { card(Overlay::SD_CAR_BROKEN); },
         Overlay::PB_EXIT},
        {"controls: done",
         [&] {
             paused();
             tapWidget(Overlay::PB_CUSTOMIZE);
         },
         Screen_CustomizeUI::W_DONE},
        {"question: no",
         [&] { question(Screen_DialogueBox::DK_YES_NO, "Leave?"); },
         2},
        {"notice: ok",
         [&] { question(Screen_DialogueBox::DK_ONE_BUTTON, "Done."); },
         1},
        {"pause card: resume on Return", [&] { paused(); }, Overlay::PB_RESUME, GameCommand::Confirm},
        {"level finished: next level on Return",
         [&] { card(Overlay::SD_LEVEL_FINISHED); },
         Overlay::PB_NEXT_LEVEL, GameCommand::Confirm},
        {"car broken: retry on Return",
         [&] { card(Overlay::SD_CAR_BROKEN); },
         Overlay::PB_RETRY, GameCommand::Confirm},
        {"question: no on Return",
         [&] { question(Screen_DialogueBox::DK_YES_NO, "Leave?"); },
         2, GameCommand::Confirm},
        {"notice: ok on Return",
         [&] { question(Screen_DialogueBox::DK_ONE_BUTTON, "Done."); },
         1, GameCommand::Confirm},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.open();
        settledStack();
        const std::vector<unsigned int> before = stackIds();
        tapWidget(c.button);
        const std::vector<unsigned int> byTap = settledStack();
        ASSERT_NE(byTap, before) << "the back button leads somewhere";
        emptyStack();

        c.open();
        settledStack();
        ASSERT_EQ(stackIds(), before);
        pressCommand(c.command);
        EXPECT_EQ(settledStack(), byTap);
        emptyStack();
    }
}

TEST_F(KeyCommandsTest, ABlockMenuGlidesBetweenColumnsAndChoosesAndTapsBlocksWithKeys)
{
    for (const char* table : {"MainMenuInfo", "LevelInfo", "LevelPackInfo"}) mDatabase->exec(std::string("DELETE FROM ") + table);
    const auto row = [&](int column, int priority, int id, const char* name) {
        mDatabase->row("MainMenuInfo", {{"Column", std::to_string(column)}, {"Priority", std::to_string(priority)},
                                        {"ID", std::to_string(id)}, {"Name", name}});
    };
    row(0, 9, 0, "MENU_TITLE_PLAY");
    row(0, 5, Screen_MainMenu::BA_ACHIEVEMENTS, "MENU_ACHIEVEMENTS");
    row(0, 3, Screen_MainMenu::BA_OPTIONS, "MENU_OPTIONS");
    row(1, 9, 0, "MENU_NEWS");
    row(1, 5, Screen_MainMenu::BA_OPTIONS, "MENU_OPTIONS");
    // Not the first launch, whose story tour takes no input.
    GameSettings::LaunchCount = 5;
    Screen_MainMenu::mFirstLaunch = false;
    Screen_MenuBase::mCamPos = Vector2(0.0f, -5.0f);
    using MenuBlock = Screen_MenuBase::MenuBlock;
    const auto openMenu = [&] {
        auto* menu = open(new Screen_MainMenu());
        frames(30);
        return menu;
    };
    Screen_MainMenu* menu = openMenu();
    ASSERT_EQ(menu->mColumns.size(), 2u);
    const float second = menu->mColumns[1][0]->mDerivedPosition.X;
    ASSERT_GT(second, 20.0f);

    // The first arrow chooses the first choice of the column in view (not
    // its title), Down the next; Up goes back.
    MenuBlock* achievements = menu->mColumns[0][1];
    MenuBlock* options = menu->mColumns[0][2];
    ASSERT_EQ(achievements->mID, Screen_MainMenu::BA_ACHIEVEMENTS);
    ASSERT_EQ(options->mID, Screen_MainMenu::BA_OPTIONS);
    pressCommand(GameCommand::Down);
    EXPECT_EQ(menu->mKeyBlock, achievements);
    pressCommand(GameCommand::Down);
    EXPECT_EQ(menu->mKeyBlock, options);
    pressCommand(GameCommand::Down);
    EXPECT_EQ(menu->mKeyBlock, options) << "the last choice stays chosen";
    pressCommand(GameCommand::Up);
    EXPECT_EQ(menu->mKeyBlock, achievements);

    // Right chooses the block of the next column level with it, and the view glides there; Left comes back.
    pressCommand(GameCommand::Right);
    EXPECT_EQ(menu->mKeyBlock, menu->mColumns[1][1]);
    frames(60);
    EXPECT_NEAR(Screen_MenuBase::mCamPos.X, second, 0.1f) << "Right glides to the next column";
    pressCommand(GameCommand::Left);
    frames(60);
    EXPECT_NEAR(Screen_MenuBase::mCamPos.X, menu->mColumns[0][0]->mDerivedPosition.X, 0.1f);
    EXPECT_EQ(menu->mKeyBlock, achievements);
    // The chosen block is framed: drawn, the frame adds blue round it.
    redraw();
    const std::vector<Orvane::Color> framed = context().readImage(0, 0, kWidth, kHeight);
    menu->mKeyBlock = nullptr;
    redraw();
    const Orvane::AABB frame = changedBox(framed, context().readImage(0, 0, kWidth, kHeight));
    ASSERT_TRUE(frame.isValid()) << "the chosen block looks chosen";
    const Vector2 at = menu->_worldToScreen(achievements->mDerivedPosition);
    EXPECT_TRUE(frame.contains(at)) << "round the chosen block";
    menu->mKeyBlock = achievements;

    // Return taps it: where a tap on it leads.
    pressCommand(GameCommand::Confirm);
    const std::vector<unsigned int> byKey = settledStack();
    emptyStack();
    menu = openMenu();
    tap(menu->_worldToScreen(menu->mColumns[0][1]->mDerivedPosition));
    EXPECT_EQ(settledStack(), byKey);
    EXPECT_NE(byKey, (std::vector<unsigned int>{SID_MAIN_MENU}));
}

TEST_F(KeyCommandsTest, AnyKeySkipsTheCountdownAndEscapeClosesTheStarCard)
{
    for (GameCommand key : {GameCommand::Other, GameCommand::Left, GameCommand::Back, GameCommand::Confirm}) {
        SCOPED_TRACE(static_cast<int>(key));
        open(new StubScreen(50));
        open(new Screen_Countdown());
        pressCommand(key);
        EXPECT_EQ(stackIds(), (std::vector<unsigned int>{50}));
        emptyStack();
    }
    // The star card: the first Escape counts the stars at once, the next closes it, as taps do.
    open(new StubScreen(50));
    auto* rewards = new Screen_StarRewards();
    rewards->mLevelTime = 20000;
    rewards->mOneStarTime = 60000;
    rewards->mTwoStarTime = 45000;
    rewards->mThreeStarTime = 30000;
    open(rewards);
    pressCommand(GameCommand::Back);
    EXPECT_EQ(rewards->mDisplayTime, rewards->mLevelTime) << "counted at once";
    EXPECT_EQ(stackIds(), (std::vector<unsigned int>{50, SID_STAR_REWARDS}));
    pressCommand(GameCommand::Back);
    EXPECT_EQ(stackIds(), (std::vector<unsigned int>{50}));
}

TEST_F(KeyCommandsTest, EscapeOnTheQuestionToSaveAPaintingKeepsThePaintingOpen)
{
    // Both answers change something (saved, or thrown away): Escape closes
    // the question unanswered, as a desktop's Cancel.
    paintEditor();
    drag(Vector2(200.0f, 140.0f), Vector2(260.0f, 180.0f));
    tapWidget(Screen_CarCustomize::W_FINISH);
    frame();
    ASSERT_EQ(stackIds(), (std::vector<unsigned int>{SID_CAR_CUSTOMIZE, SID_DIALOGUE_BOX}));
    pressCommand(GameCommand::Back);
    EXPECT_EQ(settledStack(), (std::vector<unsigned int>{SID_CAR_CUSTOMIZE}));
    EXPECT_TRUE(std::filesystem::is_empty(userPath("Materials"))) << "nothing saved";
    // The question again: Return closes it the same way.
    tapWidget(Screen_CarCustomize::W_FINISH);
    frame();
    ASSERT_EQ(stackIds(), (std::vector<unsigned int>{SID_CAR_CUSTOMIZE, SID_DIALOGUE_BOX}));
    pressCommand(GameCommand::Confirm);
    EXPECT_EQ(settledStack(), (std::vector<unsigned int>{SID_CAR_CUSTOMIZE}));
    // Escape on the editor itself asks again, as its Finish button does.
    pressCommand(GameCommand::Back);
    EXPECT_EQ(stackIds(), (std::vector<unsigned int>{SID_CAR_CUSTOMIZE, SID_DIALOGUE_BOX}));
}

TEST_F(KeyCommandsTest, TheLevelsButtonsNameTheirKeysUnderThemOnTheScreen)
{
    // Each control its key, from the text table, on a key picture drawn
    // under it and inside the screen at 480 x 320.
    Screen_Game* game = play();
    frames(2);
    struct Case {
        int widget;
        const char* text;
    };
    for (const Case& c : {Case{Screen_Game::W_PAUSE, "KEYCAP_PAUSE"}, Case{Screen_Game::W_TRANSFORM, "KEYCAP_TRANSFORM"},
                          Case{Screen_Game::W_BALLOON_BUTTON, "KEYCAP_BALLOON"},
                          Case{Screen_Game::W_STICKY_BUTTON, "KEYCAP_STICKY"}}) {
        SCOPED_TRACE(c.text);
        Orvane::Widget* w = game->mWidgetMgr->getWidget(c.widget);
        ASSERT_NE(w, nullptr);
        ASSERT_NE(w->getKeyCap(), nullptr);
        EXPECT_EQ(w->getKeyCap()->getText(), Orvane::TextManager::getString(c.text));
        const Orvane::AABB box = w->getKeyCap()->boxFor(w->getPosition(), w->getSize());
        EXPECT_GE(box.Min.X, 0.0f);
        EXPECT_GE(box.Min.Y, 0.0f);
        EXPECT_LE(box.Max.X, static_cast<float>(kWidth));
        EXPECT_LE(box.Max.Y, static_cast<float>(kHeight));
        EXPECT_GT(box.Min.Y, w->getPosition().Y) << "under the button's middle";
        // Drawn: what the key adds to the controls' layer lies in its box.
        w->setVisible(true);
        const auto controls = [&] {
            context().setScreenProjection();
            context().clear(mClearColor);
            game->draw(1);
            return context().readImage(0, 0, kWidth, kHeight);
        };
        const std::vector<Orvane::Color> with = controls();
        auto cap = std::make_unique<Orvane::KeyCap>(*w->getKeyCap());
        w->setKeyCap(nullptr);
        const Orvane::AABB drawn = changedBox(with, controls());
        w->setKeyCap(std::move(cap));
        ASSERT_TRUE(drawn.isValid()) << "the key is drawn";
        EXPECT_GE(drawn.Min.Y, std::floor(box.Min.Y) - 1.0f);
        EXPECT_LE(drawn.Max.Y, std::ceil(box.Max.Y) + 1.0f);
        EXPECT_GE(drawn.Min.X, std::floor(box.Min.X) - 1.0f);
        EXPECT_LE(drawn.Max.X, std::ceil(box.Max.X) + 1.0f);
    }
    snapshot("level_keys");
}

// Nothing of the thumbs that teach driving, with the key and the
// controller's button named beside each (Up and Pad A, Down and Pad X), is
// drawn on or right against a button of the level or the key named under
// it: every pixel the thumbs change lies a margin clear of them.
TEST_F(KeyCommandsTest, TheThumbsNameTheirKeysClearOfTheLevelsButtonsAndTheirKeys)
{
    Screen_Game* game = play();
    frames(2);
    const auto& tutorial = GameScreenPeer(game).tutorial();
    ASSERT_TRUE(tutorial);
    // Every button shown with its key: the balloon and sticky ones too, as a pickup shows them.
    std::vector<std::pair<std::string, Orvane::AABB>> buttons;
    for (int id : {Screen_Game::W_PAUSE, Screen_Game::W_TRANSFORM, Screen_Game::W_BALLOON_BUTTON,
                   Screen_Game::W_STICKY_BUTTON}) {
        Orvane::Widget* w = game->mWidgetMgr->getWidget(id);
        ASSERT_NE(w, nullptr);
        ASSERT_NE(w->getKeyCap(), nullptr);
        w->setVisible(true);
        Orvane::AABB box = w->getAABB();
        box.expandToInclude(w->getKeyCap()->boxFor(w->getPosition(), w->getSize()));
        buttons.emplace_back(w->getKeyCap()->getText(), box);
    }
    const auto drawn = [&] {
        GameScreenPeer(game).fillFrame() = 0;  // the level's hatching steps with every draw
        GameScreenPeer(game).fillFrameDelay() = 4;
        redraw();
        return context().readImage(0, 0, kWidth, kHeight);
    };
    const std::vector<Orvane::Color> with = drawn();
    snapshot("thumb_keys");
    tutorial->mAccelerateLearnt = tutorial->mBrakeLearnt = true;
    const std::vector<Orvane::Color> without = drawn();
    constexpr float kMargin = 4.0f;
    int thumbs = 0;
    for (std::size_t i = 0; i < with.size(); ++i) {
        if (with[i] == without[i]) continue;
        ++thumbs;
        const Vector2 p(static_cast<float>(i % kWidth) + 0.5f, static_cast<float>(i / kWidth) + 0.5f);
        for (const auto& [key, box] : buttons) {
            const bool near = p.X > box.Min.X - kMargin && p.X < box.Max.X + kMargin && p.Y > box.Min.Y - kMargin &&
                              p.Y < box.Max.Y + kMargin;
            ASSERT_FALSE(near) << "the thumbs draw at " << p.X << "," << p.Y << " on the button of " << key;
        }
    }
    EXPECT_GT(thumbs, 400) << "the thumbs and their keys are drawn";
}

TEST_F(KeyCommandsTest, TheControlsScreenListsTheKeysAndTheControllersButtonsReadably)
{
    paused();
    tapWidget(Overlay::PB_CUSTOMIZE);
    frames(2);
    auto* controls = dynamic_cast<Screen_CustomizeUI*>(ScreenManager::peekTop());
    ASSERT_NE(controls, nullptr);
    auto* card = dynamic_cast<Orvane::Widget_Label*>(controls->mWidgetMgr->getWidget(Screen_CustomizeUI::W_KEYS));
    ASSERT_NE(card, nullptr);
    ASSERT_EQ(card->getTextLines().size(), static_cast<std::size_t>(Screen_CustomizeUI::kKeyLineCount));
    std::string all;
    for (const auto& line : card->getTextLines()) all += line.mText + "\n";
    for (const char* named :
         {"Up", "W", "A/D", "Space", "Esc", "E ", "Q ", "Controller", "A ", "B ", "Start", "trigger"}) {
        EXPECT_NE(all.find(named), std::string::npos) << named << " in\n" << all;
    }
    // Fitted into the card, the lines stay readable at 480 x 320.
    EXPECT_GE(card->getTextScale(), 0.5f);
    snapshot("controls_keys");
    // Written right of the card's red margin line (drawn at 30.5 of the
    // panel picture's 256 columns), never through it: the pixels of the card
    // that the lines change all lie past it (the controls round the card
    // tremble from one frame to the next: only the card's own are read).
    const int left = static_cast<int>(card->getPosition().X - card->getSize().X / 2.0f);
    const int top = static_cast<int>(card->getPosition().Y - card->getSize().Y / 2.0f);
    const int width = static_cast<int>(card->getSize().X), height = static_cast<int>(card->getSize().Y);
    redraw();
    const std::vector<Orvane::Color> written = context().readImage(left, kHeight - top - height, width, height);
    card->clearText();
    redraw();
    const std::vector<Orvane::Color> blank = context().readImage(left, kHeight - top - height, width, height);
    int firstColumn = width;
    for (std::size_t i = 0; i < written.size(); ++i) {
        const int column = static_cast<int>(i % static_cast<std::size_t>(width));
        if (!(written[i] == blank[i])) firstColumn = std::min(firstColumn, column);
    }
    ASSERT_LT(firstColumn, width) << "the lines are drawn";
    EXPECT_GT(static_cast<float>(firstColumn), card->getSize().X * 31.0f / 256.0f + 1.0f)
        << "the margin line " << card->getSize().X * 30.5f / 256.0f << " into the card";
}

TEST_F(KeyCommandsTest, ArrowsReachTheOptionsSlidersAndMoveThemATenthAPress)
{
    // The arrows choose a slider as they choose a button; on it Left and
    // Right move its handle a tenth of the way, and the game hears it as a
    // drag: the effects' volume follows, within its range. Return on it
    // changes nothing.
    Orvane::SoundManager* sound = GameSettings::getSoundManager();
    sound->setSoundVolume(0.5f);
    auto* options = KeyScreensFixture::options();
    Orvane::Widget* effects = options->mWidgetMgr->getWidget(Screen_Options::W_EFFECTS_VOLUME);
    ASSERT_NE(effects, nullptr);
    // From the back button at the top left, which the first arrow chooses,
    // down the three sliders before the buttons under them, left to How to
    // Play and up the sliders again.
    const std::vector<std::pair<GameCommand, int>> path = {
        {GameCommand::Down, Screen_Options::W_BACK},          {GameCommand::Down, Screen_Options::W_EFFECTS_VOLUME},
        {GameCommand::Down, Screen_Options::W_MUSIC_VOLUME},  {GameCommand::Down, Screen_Options::W_TILT_SENSITIVITY},
        {GameCommand::Down, Screen_Options::W_SHARING},       {GameCommand::Left, Screen_Options::W_HOW_TO_PLAY},
        {GameCommand::Up, Screen_Options::W_TILT_SENSITIVITY}, {GameCommand::Up, Screen_Options::W_MUSIC_VOLUME},
        {GameCommand::Up, Screen_Options::W_EFFECTS_VOLUME}};
    for (const auto& [command, id] : path) {
        pressCommand(command);
        ASSERT_EQ(options->chosenButton(), options->mWidgetMgr->getWidget(id)) << "widget " << id;
    }
    pressCommand(GameCommand::Right);
    EXPECT_NEAR(sound->getSoundVolume(), 0.6f, 1e-4f);
    pressCommand(GameCommand::Right);
    EXPECT_NEAR(sound->getSoundVolume(), 0.7f, 1e-4f);
    pressCommand(GameCommand::Left);
    EXPECT_NEAR(sound->getSoundVolume(), 0.6f, 1e-4f);
    for (int i = 0; i < 12; ++i) pressCommand(GameCommand::Left);
    EXPECT_EQ(sound->getSoundVolume(), 0.0f);
    for (int i = 0; i < 12; ++i) pressCommand(GameCommand::Right);
    EXPECT_EQ(sound->getSoundVolume(), 1.0f);
    pressCommand(GameCommand::Confirm);
    frames(2);
    EXPECT_EQ(sound->getSoundVolume(), 1.0f);
    EXPECT_EQ(options->chosenButton(), effects);
    EXPECT_EQ(ScreenManager::peekTop(), options);
}

TEST_F(KeyCommandsTest, ArrowsChooseACardsButtonsAndReturnPressesTheChosenOne)
{
    // The pause card: the first arrow shows the main button chosen; Down
    // walks the card's buttons as a list, Left and Right go to the nearest
    // button that way; Return presses it, as a tap on it does.
    paused();
    auto* card = dynamic_cast<Overlay*>(ScreenManager::peekTop());
    ASSERT_NE(card, nullptr);
    pressCommand(GameCommand::Down);
    EXPECT_EQ(card->chosenButton(), card->mWidgetMgr->getWidget(Overlay::PB_RESUME));
    pressCommand(GameCommand::Down);
    EXPECT_EQ(card->chosenButton(), card->mWidgetMgr->getWidget(Overlay::PB_RETRY));
    pressCommand(GameCommand::Down);
    EXPECT_EQ(card->chosenButton(), card->mWidgetMgr->getWidget(Overlay::PB_OPTIONS));
    pressCommand(GameCommand::Right);
    EXPECT_EQ(card->chosenButton(), card->mWidgetMgr->getWidget(Overlay::PB_CUSTOMIZE));
    pressCommand(GameCommand::Right);
    EXPECT_EQ(card->chosenButton(), card->mWidgetMgr->getWidget(Overlay::PB_CUSTOMIZE)) << "none further right";
    pressCommand(GameCommand::Left);
    ASSERT_EQ(card->chosenButton(), card->mWidgetMgr->getWidget(Overlay::PB_OPTIONS));
    // Framed: drawn, the chosen button has a ring round it.
    redraw();
    const std::vector<Orvane::Color> framed = context().readImage(0, 0, kWidth, kHeight);
    card->mWidgetMgr->setKeyFocus(nullptr);
    redraw();
    const Orvane::AABB frame = changedBox(framed, context().readImage(0, 0, kWidth, kHeight));
    card->mWidgetMgr->setKeyFocus(card->mWidgetMgr->getWidget(Overlay::PB_OPTIONS));
    ASSERT_TRUE(frame.isValid());
    EXPECT_TRUE(frame.contains(topWidgetCentre(Overlay::PB_OPTIONS)));
    pressCommand(GameCommand::Confirm);
    const std::vector<unsigned int> byKey = settledStack();
    EXPECT_EQ(byKey, (std::vector<unsigned int>{SID_GAME, SID_PAUSE_GAME_OVER, SID_OPTIONS}));
    emptyStack();

    // A touch takes over: the choice goes, and Return is the main button's again.
    paused();
    pressCommand(GameCommand::Down);
    pressCommand(GameCommand::Down);
    pressCommand(GameCommand::Down);
    tap(Vector2(5.0f, 5.0f));
    pressCommand(GameCommand::Confirm);
    EXPECT_EQ(settledStack(), (std::vector<unsigned int>{SID_GAME})) << "resumed";
    emptyStack();

    // A question: Left from the quiet answer chooses the other, and Return gives it.
    open(new StubScreen(50));
    auto* question = new Screen_DialogueBox();
    question->mKind = Screen_DialogueBox::DK_YES_NO;
    question->setText("Leave?", "");
    std::vector<int> answers;
    question->setDismissedEvent([&answers](StubScreen*, int button) { answers.push_back(button); },
                                static_cast<StubScreen*>(nullptr));
    open(question);
    pressCommand(GameCommand::Left);
    pressCommand(GameCommand::Left);
    pressCommand(GameCommand::Confirm);
    settledStack();
    EXPECT_EQ(answers, std::vector<int>{1});
}

TEST_F(KeyCommandsTest, HowToPlaysGrowHintNamingItsKeysStillFitsTheScreenReadably)
{
    // The hint's bar spans the screen and shrinks a text that does not fit:
    // naming Space and the controller's Y, it must stay large enough to read.
    Orvane::BitmapFont* font = Orvane::FontManager::getInstancePtr()->getFont("normal");
    ASSERT_NE(font, nullptr);
    for (const char* key : {"TUTORIAL_GROWSHRINK", "TUTORIAL_GROWSHRINK_DESKTOP", "TUTORIAL_GROWSHRINK_IPAD"}) {
        const float width = font->measureString(Orvane::TextManager::getString(key), 1.0f).X;
        EXPECT_GE(static_cast<float>(kWidth) / width, 0.8f) << key << " is shrunk too far to read";
    }
}

} // namespace KeyCommandsTests
