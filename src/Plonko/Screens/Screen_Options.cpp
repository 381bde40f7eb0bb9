/*
 * Keeps the sliders and the live settings in step: enter() loads the layout and places the sliders
 * from the current volumes and tilt sensitivity, and handleEvent() writes slider moves straight
 * back, noting in mSettingsChanged that there is something to save. The buttons change the screen
 * stack instead, guarded by mGoing, which the first press sets and regainedTop() clears. How to
 * play starts its level at once, or by way of a question and _onHowToPlayAnswer() when a level is
 * running below.
 */
#include "Plonko/Screens/Screen_Options.h"

#include "Orvane/Audio/SoundManager.h"
#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GUI/Widget_Slider.h"
#include "Orvane/IO/Log.h"
#include "Orvane/ScreenManagement/ScreenManager.h"
#include "Orvane/Text/TextManager.h"
#include "Plonko/GameSettings.h"
#include "Plonko/QuivoConstant.h"
#include "Plonko/Screens/Screen_Credits.h"
#include "Plonko/Screens/Screen_LevelList.h"
#include "Plonko/Screens/Screen_OptionsSharing.h"

namespace Plonko {

using Orvane::ScreenManager;
using Orvane::Vector2;

const char* const Screen_Options::kHowToPlayLevel = QuivoConstant::HowToPlayLevel;

namespace {

// Null when the layout has no widget with this id or when it is not a slider, so callers test the
// result before using it.
Orvane::Widget_Slider* slider(Orvane::WidgetManager* widgets, int id)
{
    return dynamic_cast<Orvane::Widget_Slider*>(widgets->getWidget(id));
}

} // namespace

Screen_Options::Screen_Options()
    : OptionsOverlay(kScreenId), mLastEffectsVolume(GameSettings::getSoundManager()->getSoundVolume())
{
}

void Screen_Options::enter()
{
    Orvane::SoundManager* sound = GameSettings::getSoundManager();
    mMusicAvailable = !sound->systemMusicIsPlaying();
    loadLayout("/Data/SN_Options.xml", mWidgetMgr);
    // While the system's music plays, the slider and its caption are disabled together; one that
    // the layout lacks is passed over.
    if (!mMusicAvailable) {
        for (int id : {W_MUSIC_VOLUME, W_MUSIC_CAPTION}) {
            if (Orvane::Widget* widget = mWidgetMgr->getWidget(id)) widget->setEnabled(false);
        }
    }
    if (auto* effects = slider(mWidgetMgr, W_EFFECTS_VOLUME)) effects->setValue(sound->getSoundVolume());
    if (auto* music = slider(mWidgetMgr, W_MUSIC_VOLUME)) music->setValue(sound->getMusicVolume());
    // The inverse of the formula in handleEvent(): a sensitivity of 1.85 puts the slider at (1.85
    // - 1.2) / 1.3 = 0.5. The two must change together, or reopening the options would show
    // another value than the one set.
    if (auto* tilt = slider(mWidgetMgr, W_TILT_SENSITIVITY)) {
        tilt->setValue((GameSettings::AccelerometerSensitivity - kTiltBase) / kTiltRange);
    }
    chooseButton(mChosenOnEnter);
    _entered();
}

void Screen_Options::regainedTop()
{
    OptionsOverlay::regainedTop();
    mGoing = false;
}

void Screen_Options::handleEvent(int widgetId, const Orvane::Widget::WidgetActionRet& ret, Orvane::Widget* widget)
{
    (void)ret;
    Orvane::SoundManager* sound = GameSettings::getSoundManager();
    auto* asSlider = dynamic_cast<Orvane::Widget_Slider*>(widget);
    switch (widgetId) {
    case W_EFFECTS_VOLUME: {
        if (asSlider == nullptr) return;
        // The slider reports every frame while held: the sample plays only on a step.
        const float v = asSlider->getValue();
        if (v != mLastEffectsVolume) {
            sound->setSoundVolume(v);
            sound->playSoundFromGroup(0, 1.0f);
            mLastEffectsVolume = v;
            mSettingsChanged = true;
        }
        break;
    }
    case W_MUSIC_VOLUME:
        if (asSlider == nullptr) return;
        // The pause overlay pauses the music when it enters, so it is resumed here for the new
        // volume to be heard.
        sound->resumeMusic();
        sound->setMusicVolume(asSlider->getValue());
        mSettingsChanged = true;
        break;
    case W_TILT_SENSITIVITY:
        if (asSlider == nullptr) return;
        GameSettings::AccelerometerSensitivity = kTiltBase + kTiltRange * asSlider->getValue();
        mSettingsChanged = true;
        break;
    case W_HOW_TO_PLAY:
        if (mGoing) return;
        // Stays set while the question is up. If the player declines, this screen comes back to
        // the top and regainedTop() clears it, so the button works again.
        mGoing = true;
        if (!mOpenedFromGame) {
            _playHowToPlay();
            return;
        }
        {
            auto* question = new Screen_DialogueBox();
            question->setText(Orvane::TextManager::getString("OPTIONS_CONFIRM_HOWTOPLAY1"),
                              Orvane::TextManager::getString("OPTIONS_CONFIRM_HOWTOPLAY2"));
            question->setDismissedEvent(&Screen_Options::_onHowToPlayAnswer, this);
            ScreenManager::prepPushScreen(question);
            ScreenManager::flushPrepScreens();
        }
        break;
    case W_SHARING:
        if (mGoing) return;
        mGoing = true;
        ScreenManager::prepPushScreen(new Screen_OptionsSharing());
        ScreenManager::flushPrepScreens();
        break;
    // Credits takes the place of this screen rather than lying over it, so the state needed to
    // bring the options back is handed over before the swap.
    case W_CREDITS: {
        if (mGoing) return;
        mGoing = true;
        auto* credits = new Screen_Credits();
        credits->mOpenedFromGame = mOpenedFromGame;
        credits->mOptionsChosen = chosenButtonId();
        ScreenManager::prepSwapScreen(credits);
        ScreenManager::flushPrepScreens();
        break;
    }
    case W_BACK:
        if (mGoing) return;
        mGoing = true;
        ScreenManager::prepPopScreen(1);
        ScreenManager::flushPrepScreens();
        break;
    default:
        break;
    }
}

// Button 1 starts the level; another answer changes nothing here.
void Screen_Options::_onHowToPlayAnswer(Screen_DialogueBox::ButtonName button)
{
    if (button == 1) _playHowToPlay();
}

void Screen_Options::_playHowToPlay()
{
    // Replaces the whole stack by the loading of the tutorial level.
    std::string level = kHowToPlayLevel;
    Screen_LevelList::goPlayLevel(level, false, false);
}

int Screen_Options::commandButton(Orvane::GameCommand command) const
{
    switch (command) {
    case Orvane::GameCommand::Back: return W_BACK;
    default: return kNoButton;
    }
}

} // namespace Plonko
