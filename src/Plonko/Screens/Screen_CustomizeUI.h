#pragma once

#include "Plonko/Screens/PlonkoScreen.h"

namespace Plonko {

class Screen_Game;

// The thin overlay shown while the player rearranges the driving controls of
// a paused level. The game screen below, in its widget manager's customize
// mode, does the dragging; this overlay only adds "done" and "reset", a card
// of the keys and the controller's buttons, and lets every other touch
// through to the game screen.
class Screen_CustomizeUI : public PlonkoScreen {
public:
    static constexpr ScreenId kScreenId = SID_CUSTOMIZE_UI;
    enum WidgetId : int { W_DONE = 1, W_RESET = 2, W_HINT = 3, W_KEYS = 4 };
    // The text keys of the keys card's lines, top down.
    static const char* const kKeyLines[];
    static const int kKeyLineCount;

    Screen_CustomizeUI();

    void enter() override;
    void exit() override;
    void update(float dt, bool isTopmost) override;
    void draw(int layer) override;
    bool consumesInput() override;
    void saveState(Orvane::BinaryWriter& writer) override;
    void restoreState(Orvane::BinaryReader& reader) override;
    void handleEvent(int widgetId, const Orvane::Widget::WidgetActionRet& ret, Orvane::Widget* widget) override;
    // Back, Pause and Confirm press Done.
    int commandButton(Orvane::GameCommand command) const override;

private:
    // The game screen on the stack or queued for it, or null (a rebuilt stack may lack it).
    static Screen_Game* _gameScreen();

    // Set by "done": a second press before the swap does nothing.
    bool mDone = false;
};

} // namespace Plonko
