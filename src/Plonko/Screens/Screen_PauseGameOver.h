#pragma once

#include "Orvane/Math/Vector2.h"
#include "Plonko/Screens/PlonkoScreen.h"
#include "Plonko/Screens/Screen_DialogueBox.h"

namespace Plonko {

// The overlay over a standing level: the pause menu, the two losses (car
// broken, out of bounds) and the two finishes (exit, secret exit). The setup
// picks the layout; the buttons resume, retry, go on to the next level, watch
// the replay, rewind, open the options, rearrange the controls or leave. It
// dims the level and celebrates a finish.
//
// The first button that acts makes the overlay deaf until it is on top
// again, so two fingers never carry out two actions (two pops, two pushes).
class Screen_PauseGameOver : public PlonkoScreen {
public:
    static constexpr ScreenId kScreenId = SID_PAUSE_GAME_OVER;
    static constexpr float kCelebrationTime = 3.5f;

    enum SetupDefault : int {
        SD_PAUSE = 0,
        SD_CAR_BROKEN = 1,
        SD_OUT_OF_BOUNDS = 2,
        SD_LEVEL_FINISHED = 3,
        SD_SECRET_EXIT = 4,
    };
    // Widget ids of the layouts.
    enum ButtonName : int {
        PB_RESUME = 0,
        PB_NEXT_LEVEL = 1,
        PB_RETRY = 2,
        PB_REPLAY = 3,
        PB_EXIT = 4,
        PB_OPTIONS = 5,
        PB_CUSTOMIZE = 6,
        PB_REWIND = 99,
    };
    static constexpr int kLevelNameLabel = 7;
    static constexpr int kRewindExtra = 100;

    // The layout file of a setup, under the content folder (the pause
    // layout for an unknown value).
    static const char* layoutForSetup(int setup);

    Screen_PauseGameOver();

    void setupWithDefault(SetupDefault setup);

    void enter() override;
    void exit() override;
    void beingStacked() override;
    void regainedTop() override;
    void update(float dt, bool isTopmost) override;
    void draw(int layer) override;

    void saveState(Orvane::BinaryWriter& writer) override;
    void restoreState(Orvane::BinaryReader& reader) override;
    void handleEvent(int widgetId, const Orvane::Widget::WidgetActionRet& ret, Orvane::Widget* widget) override;
    // The pause card resumes on Back, Pause and Confirm. A finish goes on to
    // the next level on Confirm and a loss retries; both leave on Back.
    int commandButton(Orvane::GameCommand command) const override;

    void exitConfirmation(Screen_DialogueBox::ButtonName button);

    bool mActive = false;
    SetupDefault mSetup = SD_PAUSE;
    Orvane::Widget* mRewindButton = nullptr;
    bool mCelebrated = false;
    bool mCelebrateOnEnter = false;
    Orvane::Vector2 mPulseSmall;
    Orvane::Vector2 mPulseBig;
    Orvane::Vector2 mPulseGentle;
    Orvane::Vector2 mPulseTarget;
    float mPulseTime = 0.0f;
    bool mPulsePeaked = false;
    bool mPulseSettled = false;

private:
    void _buildUI();
    void _celebrate();
    static void _resumeSound();

    // Set by the button that acted; cleared when the overlay is on top again.
    bool mActed = false;
    bool mBuilt = false;
};

} // namespace Plonko
