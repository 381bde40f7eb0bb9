#pragma once

#include <string>

#include "Orvane/Math/Vector2.h"
#include "Orvane/Messaging/MessageReceiver.h"
#include "Plonko/Screens/DragScroll.h"
#include "Plonko/Screens/PlonkoScreen.h"

namespace Orvane {
class Widget_Label;
}

namespace Plonko {

// The credits: one long text with the application's version in it that
// scrolls up from below the screen by itself, can be dragged and flicked,
// and starts again from the bottom once it has left the top. Reached only
// from the options, which it swaps back to.
class Screen_Credits : public PlonkoScreen, public Orvane::MessageReceiver {
public:
    static constexpr ScreenId kScreenId = SID_CREDITS;

    enum WidgetId : int { W_BACK = 0, W_TEXT = 1 };

    static constexpr float kAutoScrollSpeed = 20.0f; // pixels per second

    Screen_Credits();
    ~Screen_Credits() override;

    void enter() override;
    void exit() override;
    void beingStacked() override;
    void regainedTop() override;
    void update(float dt, bool isTopmost) override;
    void draw(int layer) override;
    void touchDown(int finger, Orvane::Vector2 position) override;
    void touchMoved(int finger, Orvane::Vector2 position, Orvane::Vector2 previousPosition) override;
    void touchUp(int finger, Orvane::Vector2 position) override;
    void resetFingers() override;
    void saveState(Orvane::BinaryWriter& writer) override;
    void restoreState(Orvane::BinaryReader& reader) override;
    void handleEvent(int widgetId, const Orvane::Widget::WidgetActionRet& ret, Orvane::Widget* widget) override;
    // Back presses its back button.
    int commandButton(Orvane::GameCommand command) const override;
    bool messageRx(const Orvane::Message& msg) override;

    std::string mVersionString;
    Orvane::Vector2 mLabelBasePosition;          // unscrolled centre of the text, pixels
    Orvane::Widget_Label* mCreditsLabel = nullptr; // owned by the widget manager
    // The text's scroll: its far end is where the text has left the top.
    DragScroll mScroll{1.0f}; // the text starts one pixel up
    // Options opened over a running level; handed back to the new options screen.
    bool mOpenedFromGame = false;
    // The control keys had chosen in those options, handed back the same way.
    int mOptionsChosen = kNoButton;
};

} // namespace Plonko
