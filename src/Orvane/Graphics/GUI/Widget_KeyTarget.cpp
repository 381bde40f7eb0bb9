#include "Orvane/Graphics/GUI/Widget_KeyTarget.h"

namespace Orvane {

Widget_KeyTarget::Widget_KeyTarget(int id, Vector2 centre, Vector2 size)
    : Widget(id, WT_KEY_TARGET, centre, size, WO_PORTRAIT_UP, 1)
{
    // Its screen places it: never dragged about with the controls.
    setCustomizable(false);
}

bool Widget_KeyTarget::update(float /*dt*/, WidgetActionRet& ret)
{
    if (!mPressed) return false;
    mPressed = false;
    ret.mFlag = true;
    return true;
}

bool Widget_KeyTarget::keyPress()
{
    mPressed = true;
    return true;
}

} // namespace Orvane
