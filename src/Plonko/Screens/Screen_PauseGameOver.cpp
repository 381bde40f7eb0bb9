/*
 * Runs the overlay shown when a level is paused or has ended, with one setup value choosing the
 * layout, the reported outcome, the celebration and what the command keys do. The setup has to be
 * in place before enter(), which builds the widgets from it. handleEvent() turns a button into a
 * change of the screen stack; mActed lets one such action through until regainedTop() clears it.
 * mActive stops updating, drawing and input while another screen lies on top.
 */
#include "Plonko/Screens/Screen_PauseGameOver.h"

#include <cmath>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "Orvane/Audio/SoundManager.h"
#include "Orvane/Graphics/Color.h"
#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GUI/Widget_Label.h"
#include "Orvane/Graphics/QuadHelper.h"
#include "Orvane/Graphics/ScreenCoord.h"
#include "Orvane/IO/BinaryReader.h"
#include "Orvane/IO/BinaryWriter.h"
#include "Orvane/IO/Log.h"
#include "Orvane/Messaging/BroadcastManager.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Orvane/Text/TextManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/Message_AnalyticsLevelEvent.h"
#include "Plonko/Message_AnalyticsReplayEvent.h"
#include "Plonko/Screens/DrawOnTop.h"
#include "Plonko/Screens/Screen_CustomizeUI.h"
#include "Plonko/Screens/Screen_Game.h"
#include "Plonko/Screens/Screen_LevelList.h"
#include "Plonko/Screens/Screen_MainMenu.h"
#include "Plonko/Screens/Screen_Options.h"
#include "Plonko/Screens/Screen_ReplayController.h"
#include "Plonko/Screens/Screen_RewindPointChooser.h"

namespace Plonko {

using Orvane::ScreenCoord;
using Orvane::ScreenManager;
using Orvane::Vector2;

namespace {

// Whether the game screen keeps rewind points (the times it can go back to).
template <typename Game, typename = void>
struct HasRewindPoints : std::false_type {};
// Chosen only when the game class has a callable getRewindPointTimeList(); otherwise the
// substitution fails silently and the false case above applies.
template <typename Game>
struct HasRewindPoints<Game, std::void_t<decltype(std::declval<Game&>().getRewindPointTimeList())>>
    : std::true_type {};

// Has to remain a template: only then is the branch not taken by if constexpr left uninstantiated,
// so that a game class without the list still compiles. Such a class counts as having no rewind
// points.
template <typename Game>
bool gameHasRewindPoints(Game* game)
{
    if constexpr (HasRewindPoints<Game>::value) {
        return !game->getRewindPointTimeList().empty();
    } else {
        (void)game;
        return false;
    }
}

// Looks on the screen stack first, then among the screens still being prepared. Null when neither
// holds a game, so callers check before use.
Screen_Game* findGameScreen()
{
    Orvane::GameScreen* screen = ScreenManager::getScreenWithName(SID_GAME);
    if (screen == nullptr) screen = ScreenManager::getPrepScreenWithName(SID_GAME);
    return dynamic_cast<Screen_Game*>(screen);
}

void broadcastLevelEvent(Message_AnalyticsLevelEvent::EventType type)
{
    Orvane::BroadcastManager::getInstancePtr()->messageTx(
        Message_AnalyticsLevelEvent(GameSettings::SelectedLevel, type));
}

} // namespace

// A setup without a case of its own gets the pause layout, so there is always a file to load.
const char* Screen_PauseGameOver::layoutForSetup(int setup)
{
    switch (setup) {
    case SD_CAR_BROKEN: return "/Data/SN_CarBroken.xml";
    case SD_OUT_OF_BOUNDS: return "/Data/SN_OutOfBounds.xml";
    case SD_LEVEL_FINISHED: return "/Data/SN_LevelFinished.xml";
    case SD_SECRET_EXIT: return "/Data/SN_SecretExit.xml";
    default: return "/Data/SN_Pause.xml";
    }
}

Screen_PauseGameOver::Screen_PauseGameOver() : PlonkoScreen(kScreenId) {}

void Screen_PauseGameOver::setupWithDefault(SetupDefault setup)
{
    mSetup = setup;
}

void Screen_PauseGameOver::_buildUI()
{
    // A restore after the overlay entered builds it again from the restored setup.
    mWidgetMgr->clearAndDestroyAllWidgets();
    // The old button has just been destroyed; a pointer left over would be used by update() if the
    // new layout or game offers no rewind.
    mRewindButton = nullptr;
    mBuilt = true;
    loadLayout(layoutForSetup(mSetup), mWidgetMgr);
    // A card of buttons: Up and Down walk all of them.
    mWidgetMgr->setKeyFocusList(true);
    // Relies on the order of the SetupDefault values: setups from SD_LEVEL_FINISHED upward never
    // offer a rewind. Moving a value in that enum changes who gets the button.
    if (mSetup < SD_LEVEL_FINISHED) {
        Screen_Game* game = findGameScreen();
        Orvane::Widget* rewind = mWidgetMgr->getWidget(PB_REWIND);
        if (game != nullptr && rewind != nullptr && gameHasRewindPoints(game)) {
            mRewindButton = rewind;
            rewind->setEnabled(true);
            rewind->setVisible(true);
            const Vector2 size = rewind->getSize();
            // For a button 100 wide the pulse starts at 90 and grows to 1.4 x 90 = 126; after the
            // first swell it reaches only 1.1 x 90 = 99.
            mPulseSmall = Vector2(0.9f * size.X, 0.9f * size.Y);
            mPulseBig = Vector2(1.4f * mPulseSmall.X, 1.4f * mPulseSmall.Y);
            mPulseTarget = mPulseBig;
            mPulseGentle = Vector2(1.1f * mPulseSmall.X, 1.1f * mPulseSmall.Y);
            if (Orvane::Widget* extra = mWidgetMgr->getWidget(kRewindExtra)) extra->setVisible(true);
        }
    }
    if (auto* label = dynamic_cast<Orvane::Widget_Label*>(mWidgetMgr->getWidget(kLevelNameLabel))) {
        label->clearText();
        label->setTextScale(1.0f);
        label->addTextLine(GameSettings::SelectedLevelName);
    }
}

// Setting mCelebrated keeps enter() and regainedTop() from celebrating the same finish twice.
void Screen_PauseGameOver::_celebrate()
{
    DrawOnTop::getInstancePtr()->goCelebration(kCelebrationTime);
    mCelebrated = true;
    GameSettings::playCustomizableSound("WIN", 1.0f);
}

void Screen_PauseGameOver::enter()
{
    _buildUI();
    mActive = true;
    mActed = false;
    if (Orvane::SoundManager* sounds = GameSettings::getSoundManager()) sounds->pauseMusic();
    // A secret exit celebrates at once. A finish does so only if mCelebrateOnEnter is set;
    // otherwise it is left to regainedTop(), after the screen above has gone.
    const bool finishCelebrates =
        mSetup == SD_SECRET_EXIT || (mSetup == SD_LEVEL_FINISHED && mCelebrateOnEnter);
    if (finishCelebrates && !mCelebrated) _celebrate();
    // An end rebuilt after a restart reported its outcome when it first showed.
    switch (mRebuilt ? SD_PAUSE : mSetup) {
    case SD_CAR_BROKEN: broadcastLevelEvent(Message_AnalyticsLevelEvent::ET_CAR_BROKEN); break;
    case SD_OUT_OF_BOUNDS: broadcastLevelEvent(Message_AnalyticsLevelEvent::ET_OUT_OF_BOUNDS); break;
    case SD_LEVEL_FINISHED: broadcastLevelEvent(Message_AnalyticsLevelEvent::ET_WON); break;
    case SD_SECRET_EXIT: broadcastLevelEvent(Message_AnalyticsLevelEvent::ET_FOUND_SECRET); break;
    default: break;
    }
    DrawOnTop::getInstancePtr()->showHideStarCount(false);
}

void Screen_PauseGameOver::exit() {}

void Screen_PauseGameOver::beingStacked()
{
    PlonkoScreen::beingStacked();
    mActive = false;
}

void Screen_PauseGameOver::regainedTop()
{
    mActive = true;
    // Makes the buttons work again after a declined exit question or a visit to the options, both
    // of which left the flag set.
    mActed = false;
    // A finish with a new best time celebrates once the star rewards are gone.
    if (mSetup == SD_LEVEL_FINISHED && !mCelebrated) _celebrate();
}

void Screen_PauseGameOver::update(float dt, bool isTopmost)
{
    (void)isTopmost;
    if (!mActive) return;
    if ((mSetup == SD_CAR_BROKEN || mSetup == SD_OUT_OF_BOUNDS) && mRewindButton != nullptr) {
        mPulseTime += dt;
        // The absolute sine swings between 0 and 1 and touches 0 every pi / 4, about 0.79 seconds,
        // so one swell and shrink takes that long.
        const float s = std::fabs(std::sin(4.0f * mPulseTime));
        if (!mPulseSettled) {
            // The peak is remembered because the sine also starts near 0: without it the pulse
            // would settle on the first frame. Bands of 0.96 and 0.04 are used since frames rarely
            // hit 1 or 0 exactly.
            if (s >= 0.96f) mPulsePeaked = true;
            if (mPulsePeaked && s < 0.04f) {
                // Switched while the button is near its smallest, so the change hardly shows: at s
                // = 0.04 and a width of 100 it goes from about 91.4 to 90.4.
                mPulseTarget = mPulseGentle;
                mPulseSettled = true;
            }
        }
        mRewindButton->setSize(Vector2(mPulseSmall.X + (mPulseTarget.X - mPulseSmall.X) * s,
                                       mPulseSmall.Y + (mPulseTarget.Y - mPulseSmall.Y) * s));
    }
    mWidgetMgr->update(dt);
}

void Screen_PauseGameOver::draw(int layer)
{
    // Drawn in one layer only, as a second pass would dim the level twice. The half transparent
    // quad covers the whole screen and is drawn ahead of the widgets.
    if (!mActive || layer != 1) return;
    mSpriteBatch.start(Orvane::SpriteBatch::BM_LAYERED);
    setScreenProjection();
    Orvane::QuadHelper::drawQuadColored(ScreenCoord(Vector2(0.5f, 0.5f), Vector2()).toScreen(), 0.0f,
                                        ScreenCoord(Vector2(1.0f, 1.0f), Vector2()).toScreen(),
                                        Orvane::Color(127, 127, 127, 127));
    mWidgetMgr->drawAll(mSpriteBatch);
    mSpriteBatch.flush();
}

void Screen_PauseGameOver::_resumeSound()
{
    Orvane::SoundManager* sounds = GameSettings::getSoundManager();
    if (sounds == nullptr) return;
    sounds->resumeMusic();
    sounds->pushVolumeSettings();
}

void Screen_PauseGameOver::handleEvent(int widgetId, const Orvane::Widget::WidgetActionRet& ret,
                                       Orvane::Widget* widget)
{
    (void)ret;
    (void)widget;
    // Two buttons released in the same frame would otherwise change the stack twice.
    if (mActed || !mActive) return;
    // Popping one screen from below would remove whichever screen lies above.
    if (ScreenManager::peekTop() != this) return;
    switch (widgetId) {
    case PB_RESUME:
    case PB_RETRY: {
        mActed = true;
        _resumeSound();
        // The game is told what to do before the pop uncovers it. Without a game screen the
        // overlay still closes.
        if (Screen_Game* game = findGameScreen()) {
            game->setResumeAction(widgetId == PB_RESUME ? Screen_Game::RESUME_CONTINUE : Screen_Game::RESUME_RETRY);
        }
        ScreenManager::prepPopScreen(1);
        ScreenManager::flushPrepScreens();
        if (widgetId == PB_RETRY) broadcastLevelEvent(Message_AnalyticsLevelEvent::ET_RETRY);
        break;
    }
    case PB_NEXT_LEVEL: {
        mActed = true;
        // The level list arranges the next level itself; with none left the game goes home.
        if (Screen_LevelList::goPlayNextPlaythroughLevel(GameSettings::SelectedLevel)) break;
        ScreenManager::replaceAllScreens(new Screen_MainMenu());
        break;
    }
    case PB_REPLAY: {
        mActed = true;
        _resumeSound();
        ScreenManager::pushScreen(new Screen_ReplayController(), true);
        Orvane::BroadcastManager::getInstancePtr()->messageTx(Message_AnalyticsReplayEvent(
            GameSettings::SelectedLevel, Message_AnalyticsReplayEvent::ET_WATCHED, true));
        break;
    }
    case PB_EXIT: {
        // Once the level has ended there is no run to lose, so the question is skipped and its
        // accepting answer, 1, is passed on directly.
        if (mSetup != SD_PAUSE) {
            exitConfirmation(1);
            break;
        }
        mActed = true;
        auto* question = new Screen_DialogueBox();
        question->setText(Orvane::TextManager::getString("GAME_CONFIRM_EXIT"),
                          Orvane::TextManager::getString("GAME_CONFIRM_EXIT_PAUSED"));
        question->mDialogueKind = Screen_DialogueBox::DK_YES_NO;
        question->setDismissedEvent(&Screen_PauseGameOver::exitConfirmation, this);
        ScreenManager::prepPushScreen(question);
        ScreenManager::flushPrepScreens();
        break;
    }
    case PB_OPTIONS: {
        mActed = true;
        auto* options = new Screen_Options();
        // How to play then asks before it drops the level.
        options->mOpenedFromGame = true;
        ScreenManager::prepPushScreen(options);
        ScreenManager::flushPrepScreens();
        break;
    }
    // The overlay is swapped out here, not covered as by the options, so regainedTop() will not be
    // called on it afterwards.
    case PB_CUSTOMIZE: {
        mActed = true;
        if (Screen_Game* game = findGameScreen()) game->goCustomizeUI();
        ScreenManager::prepSwapScreen(new Screen_CustomizeUI());
        ScreenManager::flushPrepScreens();
        break;
    }
    case PB_REWIND: {
        mActed = true;
        auto* chooser = new Screen_RewindPointChooser();
        // Going back rebuilds this overlay from its setup.
        chooser->mPauseSetup = mSetup;
        ScreenManager::prepSwapScreen(chooser);
        ScreenManager::flushPrepScreens();
        break;
    }
    default:
        break;
    }
}

// When paused, Back resumes instead of leaving, so a stray press cannot end the run. After an end
// Back exits, and Confirm goes to the next level after a win or retries after a failure; Pause
// then does nothing.
int Screen_PauseGameOver::commandButton(Orvane::GameCommand command) const
{
    using Orvane::GameCommand;
    if (mSetup == SD_PAUSE) {
        const bool resumes = command == GameCommand::Back || command == GameCommand::Pause ||
                             command == GameCommand::Confirm;
        return resumes ? PB_RESUME : kNoButton;
    }
    if (command == GameCommand::Back) return PB_EXIT;
    if (command != GameCommand::Confirm) return kNoButton;
    return mSetup == SD_LEVEL_FINISHED || mSetup == SD_SECRET_EXIT ? PB_NEXT_LEVEL : PB_RETRY;
}

void Screen_PauseGameOver::exitConfirmation(Screen_DialogueBox::ButtonName button)
{
    if (button != 1) return;
    mActed = true;
    // Read before the stack is replaced, because this overlay is one of the screens being replaced
    // and its members should not be needed afterwards.
    const SetupDefault setup = mSetup;
    if (GameSettings::LaunchedGameplayFromScreen == static_cast<std::int32_t>(SID_LEVEL_LIST)) {
        ScreenManager::replaceAllScreens(new Screen_LevelList());
    } else {
        ScreenManager::replaceAllScreens(new Screen_MainMenu());
    }
    // Only leaving a paused level counts as an exit; the other setups broadcast their outcome in
    // enter().
    if (setup == SD_PAUSE) broadcastLevelEvent(Message_AnalyticsLevelEvent::ET_EXIT);
}

// The setup alone is stored, as one 32-bit integer that restoreState() must read with the same
// width; the widgets are built again from it.
void Screen_PauseGameOver::saveState(Orvane::BinaryWriter& writer)
{
    writer.Write(static_cast<std::int32_t>(mSetup));
}

void Screen_PauseGameOver::restoreState(Orvane::BinaryReader& reader)
{
    std::int32_t setup = 0;
    reader.Read(setup);
    mSetup = static_cast<SetupDefault>(setup);
    // Before enter() has run there is nothing to rebuild, and enter() will use the restored setup
    // itself.
    if (mBuilt) _buildUI();
}

} // namespace Plonko
