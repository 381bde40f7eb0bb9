#pragma once

#include "Orvane/Graphics/GUI/FocusEvent.h"
#include "Orvane/Graphics/GUI/Widget.h"

namespace Orvane {

// What a WidgetManager reports to: every screen implements it. A handler may
// change, add and remove widgets and clear the manager's fingers from inside
// either call; the widget it was given is not used by the manager afterwards.
class WidgetManagerEventHandler {
public:
    // A widget's update had something to report.
    virtual void handleEvent(int /*widgetId*/, const Widget::WidgetActionRet& /*ret*/, Widget* /*widget*/) {}
    // The widget holding a finger changed.
    virtual void handleFocus(Widget* /*widget*/, FocusEvent /*event*/) {}
    // Keys moved the keyboard's focus to the widget (or within it).
    virtual void handleKeyFocus(Widget* /*widget*/) {}

protected:
    // Not deleted through this interface.
    ~WidgetManagerEventHandler() = default;
};

} // namespace Orvane
