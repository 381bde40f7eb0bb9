#pragma once

#include "Orvane/Graphics/GUI/Widget.h"

namespace Orvane {

// A place of the screen that keys can choose while the screen draws it and
// takes its touches itself (a block of a block menu, the paint editor's
// canvas): a control for the keys only. It refuses fingers and draws
// nothing; Return reports a press (flag true) at the next update. Its
// manager frames it only when told to (a screen may show the focus there
// itself); a screen that gives an arrow a meaning of its own there takes the
// arrow before the focus does.
class Widget_KeyTarget : public Widget {
public:
    Widget_KeyTarget(int id, Vector2 centre, Vector2 size);

    bool update(float dt, WidgetActionRet& ret) override;
    bool keyPress() override;
    bool isKeyFocusFramed() const override { return mFramed; }

    void setFramed(bool framed) { mFramed = framed; }

protected:
    bool takesKeyFocus() const override { return true; }

private:
    bool mFramed = false;
    bool mPressed = false; // a press waits to be reported
};

} // namespace Orvane
