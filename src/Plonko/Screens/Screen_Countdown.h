#pragma once

#include "Plonko/Screens/PlonkoScreen.h"

namespace Plonko {

// Counts down from 5 over a freshly loaded level: a big number over the
// dimmed level, the level's three star times, a beep each second and another
// on the last one. The level below runs only once this overlay has gone; it
// removes itself at 0, or at the next update after a tap or any key or
// controller button.
class Screen_Countdown : public PlonkoScreen {
public:
    static constexpr ScreenId kScreenId = SID_COUNTDOWN;
    static constexpr float kStartTime = 4.99f;
    // Sound groups: each whole second, the last second, the skipping tap.
    static constexpr int kBeepGroup = 18;
    static constexpr int kLastBeepGroup = 19;
    static constexpr int kSkipGroup = 1;
    // Widget ids of the layout.
    enum WidgetId : int { W_STAR_ONE = 0, W_STAR_TWO = 1, W_STAR_THREE = 2, W_TIME_ONE = 3, W_TIME_TWO = 4,
                          W_TIME_THREE = 5, W_NUMBER = 6 };

    Screen_Countdown();

    void enter() override;
    void exit() override;
    void update(float dt, bool isTopmost) override;
    void draw(int layer) override;
    void touchDown(int finger, Orvane::Vector2 position) override;
    void touchUp(int finger, Orvane::Vector2 position) override;
    void commandBegan(Orvane::GameCommand command) override;

    // Nothing is kept: a restored countdown starts again.
    void saveState(Orvane::BinaryWriter& writer) override;
    void restoreState(Orvane::BinaryReader& reader) override;

    float mTimeLeft = kStartTime;
    int mFingerId = -1;
    bool mSkipRequested = false;

private:
    // Queues this overlay's own pop once; false while another screen lies on
    // top of it (popping then would remove that screen instead).
    bool _popSelf();
    void _setLabel(int id, const std::string& text);

    bool mPopQueued = false;
};

} // namespace Plonko
