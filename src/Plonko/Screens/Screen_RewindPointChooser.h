#pragma once

#include <vector>

#include "Plonko/Screens/PlonkoScreen.h"
#include "Plonko/Screens/Screen_DialogueBox.h"

namespace Plonko {

class Screen_Game;

// The overlay in which the player picks the moment to go back to: the
// present (after a plain pause) and the game's rewind points, newest first.
// Stepping through them plays the recording smoothly to the chosen time with
// the ghosts following; going back asks first, then counts down 3 seconds
// over the dimmed level and rewinds the game. Back returns to the pause card.
class Screen_RewindPointChooser : public PlonkoScreen {
public:
    static constexpr ScreenId kScreenId = SID_REWIND_POINT_CHOOSER;
    static constexpr float kCountdownTime = 3.0f;
    // Replay seconds per second of frame time: the fastest and slowest approach.
    static constexpr float kFastSpeed = 10.0f;
    static constexpr float kSlowSpeed = 0.2f;
    static constexpr int kTickSoundGroup = 18;
    static constexpr int kRewindSoundGroup = 19;
    enum WidgetId : int { W_BACK = 0, W_OLDER = 1, W_NEWER = 2, W_GO = 3, W_COUNTDOWN_DIAL = 7, W_COUNTDOWN = 8 };

    Screen_RewindPointChooser();

    void enter() override;
    void exit() override;
    void update(float dt, bool isTopmost) override;
    void draw(int layer) override;
    void saveState(Orvane::BinaryWriter& writer) override;
    void restoreState(Orvane::BinaryReader& reader) override;
    void handleEvent(int widgetId, const Orvane::Widget::WidgetActionRet& ret, Orvane::Widget* widget) override;
    // Back, Confirm (go back to the moment shown), [ (older) and ] (newer) press their buttons.
    int commandButton(Orvane::GameCommand command) const override;

    // The replay time one frame of dt moves from cur towards target.
    static float approach(float cur, float target, float dt);

    Screen_Game* mGame = nullptr; // not owned
    int mPauseSetup = 0;
    std::vector<float> mTimes;
    int mSelected = 0;
    float mEndTime = 0.0f;
    float mCountdown = 0.0f;

    void _confirmGoRewind(Screen_DialogueBox::ButtonName button);

private:
    void _buildUI();
    void _goCountdown();
    void _goRewind();
    float _chosenTime() const;
    // Set by restoreState: enter keeps the selection it brought back.
    bool mRestored = false;
};

} // namespace Plonko
