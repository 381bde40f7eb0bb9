#pragma once

#include <functional>
#include <string>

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
    static constexpr unsigned int kScreenId = 8;
    static constexpr int kGameScreenId = 3;
    static constexpr int kMainMenuId = 0;
    static constexpr int kLevelListId = 1;
    static constexpr int kOptionsId = 6;
    static constexpr int kReplayControllerId = 9;
    static constexpr int kRewindChooserId = 10;
    static constexpr int kCustomizeUIId = 17;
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

    // The screens this overlay leads to that live with the menus and the
    // replay screens: made from their screen id and this overlay's setup
    // (the rewind chooser rebuilds the overlay from it; the options know
    // they were opened from a level). Null when that screen cannot be made.
    using ScreenMaker = std::function<Orvane::GameScreen*(int screenId, int setup)>;
    static ScreenMaker sScreenMaker;
    // Arranges the next level of the play-through after the given one; false
    // when there is none to play.
    static std::function<bool(const std::string& level)> sPlayNextLevel;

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
    static Orvane::GameScreen* _make(int screenId, int setup);

    // Set by the button that acted; cleared when the overlay is on top again.
    bool mActed = false;
    bool mBuilt = false;
};

} // namespace Plonko
