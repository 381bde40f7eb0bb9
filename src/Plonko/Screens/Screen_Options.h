#pragma once

#include "Plonko/Screens/OptionsOverlay.h"
#include "Plonko/Screens/Screen_DialogueBox.h"

namespace Plonko {

// The options overlay: effects volume, music volume and tilt sensitivity
// sliders, and how to play, sharing options, credits and back. Pushed over
// the main menu or over the pause screen of a running level; it dims what
// lies below. Settings are written once, on leaving, and only when changed.
class Screen_Options : public OptionsOverlay {
public:
    static constexpr ScreenId kScreenId = SID_OPTIONS;

    enum WidgetId : int {
        W_EFFECTS_VOLUME = 0,
        W_MUSIC_VOLUME = 1,
        W_TILT_SENSITIVITY = 2,
        W_HOW_TO_PLAY = 3,
        W_SHARING = 4,
        W_CREDITS = 5,
        W_BACK = 6,
        W_MUSIC_CAPTION = 8, // disabled together with the music slider
    };

    // The level that teaches the controls.
    static const char* const kHowToPlayLevel;
    // Tilt sensitivity = kTiltBase + kTiltRange x slider value.
    static constexpr float kTiltBase = 1.2f;
    static constexpr float kTiltRange = 1.3f;

    Screen_Options();

    void enter() override;
    void regainedTop() override;
    void handleEvent(int widgetId, const Orvane::Widget::WidgetActionRet& ret, Orvane::Widget* widget) override;
    // Back presses its back button.
    int commandButton(Orvane::GameCommand command) const override;

    float mLastEffectsVolume;
    // Set by the creator when opened over a running level; how to play then asks first.
    bool mOpenedFromGame = false;
    // The control keys had chosen in the options that Credits took the place
    // of: chosen again as these options come back (kNoButton: none).
    int mChosenOnEnter = kNoButton;
    // The player's own music is not playing, so the game's music can be set.
    bool mMusicAvailable = true;

private:
    // A button has sent the player on (or asked first): two thumbs on two
    // buttons in one frame change the stack once, until this screen is on top again.
    bool mGoing = false;

    void _onHowToPlayAnswer(Screen_DialogueBox::ButtonName button);
    static void _playHowToPlay();
};

} // namespace Plonko
