/*
 * Runs a timer down from just under five seconds, shows it as a whole number and takes the overlay
 * off the screen stack when it ends or the player skips it. Input does not pop the screen itself:
 * touchUp and commandBegan raise mSkipRequested, and update acts on it. Both endings go through
 * _popSelf, whose mPopQueued flag stops further updates once the pop is queued.
 */
#include "Plonko/Screens/Screen_Countdown.h"

#include <string>

#include "Orvane/Audio/SoundManager.h"
#include "Orvane/Graphics/Color.h"
#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GUI/Widget_Label.h"
#include "Orvane/Graphics/QuadHelper.h"
#include "Orvane/Graphics/ScreenCoord.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Plonko/GameSettings.h"

namespace Plonko {

using Orvane::ScreenCoord;
using Orvane::Vector2;

Screen_Countdown::Screen_Countdown() : PlonkoScreen(kScreenId) {}

// The cast gives null for a missing id as well as for a widget of another type, so either one is
// skipped quietly.
void Screen_Countdown::_setLabel(int id, const std::string& text)
{
    auto* label = dynamic_cast<Orvane::Widget_Label*>(mWidgetMgr->getWidget(id));
    if (label == nullptr) return;
    label->clearText();
    label->addTextLine(text);
}

void Screen_Countdown::enter()
{
    loadLayout("/Data/SN_Countdown.xml", mWidgetMgr);
    int one = 0;
    int two = 0;
    int three = 0;
    // The three times stay 0 when scoring is ignored; one positive time is enough to show all
    // three.
    if (!GameSettings::IgnoreScoring) GameSettings::getStarTimesForLevel(GameSettings::SelectedLevel, one, two, three);
    // A level with no star times (the tutorial) shows no goals rather than "0:00".
    if (GameSettings::IgnoreScoring || (one <= 0 && two <= 0 && three <= 0)) {
        for (int id : {W_STAR_ONE, W_STAR_TWO, W_STAR_THREE}) {
            if (Orvane::Widget* widget = mWidgetMgr->getWidget(id)) widget->setVisible(false);
        }
    } else {
        _setLabel(W_TIME_ONE, GameSettings::timeToString(one, true));
        _setLabel(W_TIME_TWO, GameSettings::timeToString(two, true));
        _setLabel(W_TIME_THREE, GameSettings::timeToString(three, true));
    }
    mSkipRequested = false;
    // Shows 5 before the first update: 4.99 truncates to 4, plus 1.
    _setLabel(W_NUMBER, std::to_string(static_cast<int>(mTimeLeft) + 1));
}

void Screen_Countdown::exit() {}

bool Screen_Countdown::_popSelf()
{
    if (mPopQueued) return true;
    if (Orvane::ScreenManager::peekTop() != this) return false;
    mPopQueued = true;
    Orvane::ScreenManager::prepPopScreen(1);
    Orvane::ScreenManager::flushPrepScreens();
    return true;
}

void Screen_Countdown::update(float dt, bool isTopmost)
{
    (void)isTopmost;
    if (mPopQueued) return;
    Orvane::SoundManager* sounds = GameSettings::getSoundManager();
    const float old = mTimeLeft;
    mTimeLeft -= dt;
    const int oldWhole = static_cast<int>(old);
    const int newWhole = static_cast<int>(mTimeLeft);
    // The casts truncate towards zero: 2.01 to 1.99 goes from 2 to 1 and beeps, 1.01 to 0.99
    // reaches 0 and plays the last beep with a second still to go. From 0.01 to -0.01 both are 0,
    // so the end itself is silent.
    if (oldWhole != newWhole && sounds != nullptr) {
        sounds->playSoundFromGroup(newWhole == 0 ? kLastBeepGroup : kBeepGroup, 1.0f);
    }
    // A screen laid over the countdown (a dialogue) keeps the request until
    // the countdown is on top again.
    if (mSkipRequested) {
        // A blocked skip is tried again at each update and sounds only once the pop is queued.
        if (_popSelf()) {
            if (sounds != nullptr) sounds->playSoundFromGroup(kSkipGroup, 1.0f);
            mSkipRequested = false;
        }
    } else if (mTimeLeft <= 0.0f) {
        _popSelf();
    }
    _setLabel(W_NUMBER, std::to_string(static_cast<int>(mTimeLeft) + 1));
}

void Screen_Countdown::draw(int layer)
{
    if (layer != 1) return;
    mSpriteBatch.start(Orvane::SpriteBatch::BM_LAYERED);
    setScreenProjection();
    Orvane::QuadHelper::drawQuadColored(ScreenCoord(Vector2(0.5f, 0.5f), Vector2()).toScreen(), 0.0f,
                                        ScreenCoord(Vector2(1.0f, 1.0f), Vector2()).toScreen(),
                                        Orvane::Color(127, 127, 127, 127));
    mWidgetMgr->drawAll(mSpriteBatch);
    mSpriteBatch.flush();
}

void Screen_Countdown::touchDown(int finger, Vector2 position)
{
    (void)position;
    if (mFingerId < 0) mFingerId = finger;
}

void Screen_Countdown::touchUp(int finger, Vector2 position)
{
    (void)position;
    // Only the lift of the finger that claimed the slot counts; -1 then frees it for the next
    // touch.
    if (finger != mFingerId) return;
    mFingerId = -1;
    mSkipRequested = true;
}

void Screen_Countdown::commandBegan(Orvane::GameCommand command)
{
    (void)command;
    mSkipRequested = true;
}

void Screen_Countdown::saveState(Orvane::BinaryWriter& writer)
{
    (void)writer;
}

void Screen_Countdown::restoreState(Orvane::BinaryReader& reader)
{
    (void)reader;
}

} // namespace Plonko
