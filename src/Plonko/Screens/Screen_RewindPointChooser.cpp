/*
 * Lets the player scrub a finished or paused run and rewind it. On entry it collects the
 * selectable replay times into mTimes, newest first, and puts the shared replay manager into
 * playback; leaving puts it back into recording. The arrow buttons only change mSelected, and each
 * update moves the replay and the game's view a little closer to that time. The go button either
 * resumes the game, when the present is chosen, or asks a question whose answer starts mCountdown.
 * When the countdown runs out, the game is rewound and this screen pops itself.
 */
#include "Plonko/Screens/Screen_RewindPointChooser.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "Orvane/Audio/SoundManager.h"
#include "Orvane/Graphics/Color.h"
#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GUI/Widget_Label.h"
#include "Orvane/Graphics/QuadHelper.h"
#include "Orvane/Graphics/ScreenCoord.h"
#include "Orvane/IO/BinaryReader.h"
#include "Orvane/IO/BinaryWriter.h"
#include <stdexcept>
#include "Orvane/Messaging/BroadcastManager.h"
#include "Orvane/Replay/ReplayManager.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Orvane/Text/TextManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/Message_AnalyticsRewindEvent.h"
#include "Plonko/Screens/DrawOnTop.h"
#include "Plonko/Screens/Screen_Game.h"
#include "Plonko/Screens/Screen_PauseGameOver.h"

namespace Plonko {

using Orvane::ScreenCoord;
using Orvane::ScreenManager;
using Orvane::Vector2;

namespace {

// Reports the event together with the selected level. It reads nothing from the chooser, so it can
// be called after a flush has swapped or popped that screen. Without a broadcast manager the event
// is dropped.
void sendRewindEvent(Message_AnalyticsRewindEvent::EventType type)
{
    if (auto* bus = Orvane::BroadcastManager::getInstancePtr()) {
        bus->messageTx(Message_AnalyticsRewindEvent(type, GameSettings::SelectedLevel));
    }
}

void playGroup(int group)
{
    if (Orvane::SoundManager* sounds = GameSettings::getSoundManager()) sounds->playSoundFromGroup(group, 1.0f);
}

} // namespace

Screen_RewindPointChooser::Screen_RewindPointChooser() : PlonkoScreen(kScreenId) {}

// The step is half the remaining distance, capped at the fast speed and raised to the slow speed,
// so the motion eases out but still arrives. With dt 0.1 the limits are 1 and 0.02: from 0 towards
// 10, half is 5, so the step is 1; at a distance of 1 it is 0.5; at 0.03, half is 0.015, so the
// step is 0.02.
float Screen_RewindPointChooser::approach(float cur, float target, float dt)
{
    const float d = target - cur;
    const float sign = d > 0.0f ? 1.0f : d < 0.0f ? -1.0f : 0.0f;
    const float fast = kFastSpeed * dt * sign;
    const float half = d * 0.5f;
    float step = std::fabs(half) <= std::fabs(fast) ? half : fast;
    const float slow = kSlowSpeed * dt * sign;
    if (std::fabs(step) < std::fabs(slow)) step = slow;
    // A step that would reach or pass the target lands exactly on it, so the time never swings
    // around it. With cur equal to target the sign is 0, each step is 0, and the target is
    // returned.
    return std::fabs(step) >= std::fabs(d) ? target : cur + step;
}

// The empty list is handled first because clamp needs an upper bound that is not below the lower
// one, and size minus one would be -1.
float Screen_RewindPointChooser::_chosenTime() const
{
    if (mTimes.empty()) return mEndTime;
    return mTimes[static_cast<std::size_t>(std::clamp(mSelected, 0, static_cast<int>(mTimes.size()) - 1))];
}

void Screen_RewindPointChooser::enter()
{
    // The game may be on the screen stack already or still among the screens being prepared, so
    // both places are searched. mGame can stay null, and its uses check for that.
    mGame = dynamic_cast<Screen_Game*>(ScreenManager::getScreenWithName(static_cast<int>(Screen_Game::kScreenId)));
    if (mGame == nullptr) {
        mGame = dynamic_cast<Screen_Game*>(ScreenManager::getPrepScreenWithName(static_cast<int>(Screen_Game::kScreenId)));
    }
    Orvane::ReplayManager* replays = GameSettings::ReplayManager;
    mEndTime = replays != nullptr ? replays->getLength() : 0.0f;
    mTimes.clear();
    // After a plain pause the end of the recording is entry 0 and stands for the present. For the
    // other setups the list holds rewind points only and may be empty.
    if (mPauseSetup == Screen_PauseGameOver::SD_PAUSE) mTimes.push_back(mEndTime);
    if (mGame != nullptr) {
        const std::vector<float> points = mGame->getRewindPointTimeList();
        mTimes.insert(mTimes.end(), points.begin(), points.end());
    }
    // A chooser brought back from the suspend file keeps the moment it showed.
    const int last = std::max(0, static_cast<int>(mTimes.size()) - 1);
    // The restored index is clamped because the list has just been rebuilt and may be shorter than
    // the one it was saved against. mRestored is then cleared, so a later enter starts at the
    // newest entry.
    mSelected = mRestored ? std::clamp(mSelected, 0, last) : 0;
    mRestored = false;
    _buildUI();
    if (replays != nullptr) replays->mMode = Orvane::ReplayManager::MODE_PLAYBACK;
    mCountdown = 0.0f;
    if (DrawOnTop* onTop = DrawOnTop::getInstancePtr()) onTop->showHideStarCount(false);
}

void Screen_RewindPointChooser::exit()
{
    if (GameSettings::ReplayManager != nullptr) {
        GameSettings::ReplayManager->mMode = Orvane::ReplayManager::MODE_RECORD;
    }
}

void Screen_RewindPointChooser::_buildUI()
{
    mWidgetMgr->clearAndDestroyAllWidgets();
    loadLayout("/Data/SN_RewindPointChooser.xml", mWidgetMgr);
}

// Nothing moves while another screen, such as the confirmation, is on top. An empty list also ends
// the update early, as there is no time to move to and the go button refuses to start a countdown.
void Screen_RewindPointChooser::update(float dt, bool isTopmost)
{
    if (!isTopmost) return;
    mWidgetMgr->update(dt);
    if (mTimes.empty()) return;

    Orvane::ReplayManager* replays = GameSettings::ReplayManager;
    if (replays != nullptr) {
        // The current time is read back from the replay manager each frame, so no separate
        // position is kept here. The game is given the same value to keep it in step with the
        // replay.
        const float time = approach(replays->getTime(), _chosenTime(), dt);
        replays->playbackSetTime(time);
        if (mGame != nullptr) mGame->setReplayTime(time);
    }

    if (mCountdown > 0.0f) {
        const float old = mCountdown;
        mCountdown -= dt;
        if (mCountdown <= 0.0f) _goRewind();
        // Adding 0.99 before truncating rounds up all but the last hundredth: 3.0 and 2.5 both
        // show 3, while 2.0 shows 2. The number reaches 0 only when less than 0.01 second is left.
        const int n = static_cast<int>(mCountdown + 0.99f);
        if (auto* label = dynamic_cast<Orvane::Widget_Label*>(mWidgetMgr->getWidget(W_COUNTDOWN))) {
            label->clearText();
            label->addTextLine(std::to_string(n));
        }
        // A sound plays only on a frame where the shown number changes, so the first 3 is silent,
        // 2 and 1 tick, and reaching 0 plays the rewind sound.
        if (static_cast<int>(old + 0.99f) != n) playGroup(n <= 0 ? kRewindSoundGroup : kTickSoundGroup);
    }
}

void Screen_RewindPointChooser::draw(int layer)
{
    if (layer != 1) return;
    mSpriteBatch.start(Orvane::SpriteBatch::BM_LAYERED);
    setScreenProjection();
    // Zero means that no countdown was started. The dimming quad is drawn ahead of the widgets, so
    // the dial and number stay bright on top of it.
    if (mCountdown != 0.0f) {
        Orvane::QuadHelper::drawQuadColored(ScreenCoord(Vector2(0.5f, 0.5f), Vector2()).toScreen(), 0.0f,
                                            ScreenCoord(Vector2(1.0f, 1.0f), Vector2()).toScreen(),
                                            Orvane::Color(0, 0, 0, 127));
    }
    mWidgetMgr->drawAll(mSpriteBatch);
    mSpriteBatch.flush();
}

void Screen_RewindPointChooser::handleEvent(int widgetId, const Orvane::Widget::WidgetActionRet& ret,
                                            Orvane::Widget* widget)
{
    (void)ret;
    // Under the confirmation, or once the chooser is leaving, a late tap does nothing.
    if (ScreenManager::peekTop() != this || mCountdown != 0.0f) return;
    // This is -1 for an empty list; the older, newer and go cases then do nothing, while back
    // still works.
    const int last = static_cast<int>(mTimes.size()) - 1;
    switch (widgetId) {
    case W_BACK: {
        auto* pause = new Screen_PauseGameOver();
        // The pause card is rebuilt with the setup this chooser was opened for, so the player
        // returns to the same kind of card.
        pause->setupWithDefault(static_cast<Screen_PauseGameOver::SetupDefault>(mPauseSetup));
        ScreenManager::prepSwapScreen(pause);
        ScreenManager::flushPrepScreens();
        sendRewindEvent(Message_AnalyticsRewindEvent::ET_EXITED_WITHOUT_USING);
        break;
    }
    case W_OLDER:
        if (last < 0) break;
        // Higher indexes are older moments. With three entries, stepping from 1 gives 2, which is
        // the last, so this button is disabled; a step away from the other end makes the newer
        // button usable again.
        if (++mSelected >= last) {
            mSelected = last;
            if (widget != nullptr) widget->setEnabled(false);
        }
        if (Orvane::Widget* newer = mWidgetMgr->getWidget(W_NEWER)) newer->setEnabled(true);
        break;
    case W_NEWER:
        if (last < 0) break;
        if (--mSelected <= 0) {
            mSelected = 0;
            if (widget != nullptr) widget->setEnabled(false);
        }
        if (Orvane::Widget* older = mWidgetMgr->getWidget(W_OLDER)) older->setEnabled(true);
        break;
    case W_GO:
        if (last < 0) break;
        // The exact float comparison works because entry 0 is a copy of mEndTime. Choosing the
        // present needs no rewind, so the game just continues without a question.
        if (mPauseSetup == Screen_PauseGameOver::SD_PAUSE && _chosenTime() == mEndTime) {
            if (Orvane::SoundManager* sounds = GameSettings::getSoundManager()) {
                sounds->resumeMusic();
                sounds->pushVolumeSettings();
            }
            if (auto* game = dynamic_cast<Screen_Game*>(
                    ScreenManager::getScreenWithName(static_cast<int>(Screen_Game::kScreenId)))) {
                game->setResumeAction(Screen_Game::RESUME_CONTINUE);
            }
            ScreenManager::prepPopScreen(1);
            ScreenManager::flushPrepScreens();
            sendRewindEvent(Message_AnalyticsRewindEvent::ET_EXITED_WITHOUT_USING);
        } else {
            auto* question = new Screen_DialogueBox();
            question->mKind = Screen_DialogueBox::DK_YES_NO;
            question->setText(Orvane::TextManager::getString("REWIND_CONFIRMATION_LINE1"),
                              Orvane::TextManager::getString("REWIND_CONFIRMATION_LINE2"));
            // The dialogue calls back into this object, so the chooser has to stay on the stack
            // beneath it until the question is answered.
            question->setDismissedEvent(&Screen_RewindPointChooser::_confirmGoRewind, this);
            ScreenManager::prepPushScreen(question);
            ScreenManager::flushPrepScreens();
        }
        break;
    default: break;
    }
}

void Screen_RewindPointChooser::_confirmGoRewind(Screen_DialogueBox::ButtonName button)
{
    // Only button 1 starts the countdown; with another answer the chooser keeps its selection and
    // can be used again.
    if (button != 1) return;
    _goCountdown();
    sendRewindEvent(Message_AnalyticsRewindEvent::ET_REWINDED);
}

// A nonzero mCountdown also makes handleEvent ignore taps. Ids 0 to 6 cover the ordinary controls,
// including ids without a name in WidgetId; ids that are not in the layout come back null and are
// skipped.
void Screen_RewindPointChooser::_goCountdown()
{
    mCountdown = kCountdownTime;
    for (int id = 0; id <= 6; ++id) {
        if (Orvane::Widget* widget = mWidgetMgr->getWidget(id)) widget->setVisible(false);
    }
    for (int id : {W_COUNTDOWN_DIAL, W_COUNTDOWN}) {
        if (Orvane::Widget* widget = mWidgetMgr->getWidget(id)) widget->setVisible(true);
    }
}

void Screen_RewindPointChooser::_goRewind()
{
    // The chosen time is passed, not the time playback has reached. Playback covers at most 10
    // replay seconds per second, so a long jump can still be under way when the 3 seconds end.
    if (mGame != nullptr) mGame->goRewindPoint(_chosenTime());
    ScreenManager::prepPopScreen(1);
    ScreenManager::flushPrepScreens();
    if (Orvane::SoundManager* sounds = GameSettings::getSoundManager()) sounds->resumeMusic();
}

// Only the index and the setup are stored, in the order restoreState reads them; enter rebuilds
// the times from the game and the replay. A running countdown is not kept.
void Screen_RewindPointChooser::saveState(Orvane::BinaryWriter& writer)
{
    writer.Write(static_cast<std::int32_t>(mSelected));
    writer.Write(static_cast<std::int32_t>(mPauseSetup));
}

void Screen_RewindPointChooser::restoreState(Orvane::BinaryReader& reader)
{
    std::int32_t selected = 0;
    std::int32_t setup = 0;
    reader.Read(selected);
    reader.Read(setup);
    // The setup is later cast to an enum for the pause card, so a value outside its range is
    // rejected before any member changes. The index needs no check here, since enter clamps it.
    if (setup < Screen_PauseGameOver::SD_PAUSE || setup > Screen_PauseGameOver::SD_SECRET_EXIT) {
        throw std::runtime_error("rewind chooser record names overlay setup " + std::to_string(setup));
    }
    mSelected = selected;
    mPauseSetup = setup;
    mRestored = true;
}

// The previous item is the older moment, although it has the higher index in mTimes.
int Screen_RewindPointChooser::commandButton(Orvane::GameCommand command) const
{
    switch (command) {
    case Orvane::GameCommand::Back: return W_BACK;
    case Orvane::GameCommand::Confirm: return W_GO;
    case Orvane::GameCommand::PreviousItem: return W_OLDER;
    case Orvane::GameCommand::NextItem: return W_NEWER;
    default: return kNoButton;
    }
}

} // namespace Plonko
