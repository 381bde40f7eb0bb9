/*
 * Writes a screen's widgets to the log as an indented tree and finds the widget that holds a
 * finger. The manager overload of inspectView describes the manager, then hands each widget, in
 * registry order, to the widget overload at one depth more. Both build their lines from the same
 * helpers for padding, description and frame, and the call made at depth 0 writes the opening and
 * closing lines. No state is kept between calls, so a dump shows the widgets as they are when it
 * runs.
 */
#include "Orvane/Graphics/GUI/WidgetTreeDebug.h"

#include <cstdio>
#include <typeinfo>
#include <vector>

#include <boost/core/demangle.hpp>

#include "Orvane/Graphics/GUI/Widget.h"
#include "Orvane/Graphics/GUI/WidgetManager.h"
#include "Orvane/Graphics/GUI/Widget_Label.h"
#include "Orvane/Graphics/GUI/Widget_PushButton.h"
#include "Orvane/IO/Log.h"

namespace Orvane {

namespace {

const char* const kOpening = "-------------------- <view hierarchy> -------------------";
const char* const kClosing = "-------------------- </view hierarchy> -------------------";

// The class name without its namespace: Widget_PushButton.
std::string className(const Widget& widget)
{
    // typeid on a reference to a polymorphic class gives the object's real class, so a widget
    // passed as Widget still gets its own name. For "Orvane::Widget_PushButton" the last colons
    // are at 6, and the text from 8 on is kept.
    const std::string name = boost::core::demangle(typeid(widget).name());
    const std::string::size_type colons = name.rfind("::");
    return colons == std::string::npos ? name : name.substr(colons + 2);
}

std::string labelText(const Widget_Label& label)
{
    std::string text;
    for (const TextLineInfo& line : label.getTextLines()) {
        // The break goes in front of a line, and only once there is text, so none trails. Empty
        // lines at the start leave no trace: "", "A", "B" gives "A\nB".
        if (!text.empty()) text += "\n";
        text += line.mText;
    }
    return text;
}

} // namespace

Widget* WidgetTreeDebug::findFirstResonder(WidgetManager& manager)
{
    for (Widget* widget : manager.getWidgetsInOrder()) {
        // When several widgets hold fingers, the first in registry order wins.
        if (Widget* found = findFirstResonder(*widget)) return found;
    }
    return nullptr;
}

Widget* WidgetTreeDebug::findFirstResonder(Widget& widget)
{
    // A widget without an owner has no manager to ask and gives null.
    const WidgetManager* owner = widget.getOwner();
    return owner != nullptr && owner->holdsFinger(&widget) ? &widget : nullptr;
}

std::string WidgetTreeDebug::stringPad(int n)
{
    // The sign is tested before the cast: a negative n turned into size_t would ask for an
    // enormous string.
    return n > 0 ? std::string(static_cast<std::size_t>(n) * 2, ' ') : std::string();
}

std::string WidgetTreeDebug::_describe(const Widget& widget)
{
    std::string text = "<" + className(widget) + ": id = " + std::to_string(widget.getId()) +
                       "; layer = " + std::to_string(widget.getLayer());
    if (!widget.isVisible()) text += "; hidden";
    if (!widget.isEnabled()) text += "; disabled";
    return text + ">";
}

std::string WidgetTreeDebug::_describe(const WidgetManager& manager)
{
    std::string states;
    if (!manager.isActive()) states += "; inactive";
    if (manager.isCustomizeMode()) states += "; customize mode";
    // Each state brings its own leading "; ", and substr(2) drops the first one: "; inactive;
    // customize mode" becomes "inactive; customize mode".
    return states.empty() ? "<WidgetManager>" : "<WidgetManager: " + states.substr(2) + ">";
}

void WidgetTreeDebug::_logFrameAndCount(const std::string& pad, float x, float y, float width, float height,
                                        int subviews)
{
    char frame[160];
    // Coordinates are rounded to whole units. snprintf cuts a line that would not fit the buffer
    // and still ends it with a null.
    std::snprintf(frame, sizeof(frame), ".frame: %.0f, %.0f, %.0f, %.0f", static_cast<double>(x),
                  static_cast<double>(y), static_cast<double>(width), static_cast<double>(height));
    Log::info(pad + frame);
    Log::info(pad + ".subviews: " + std::to_string(subviews));
    Log::info(" ");
}

void WidgetTreeDebug::inspectView(const WidgetManager& manager, int depth, const std::string& path)
{
    const std::string pad = stringPad(depth);
    if (depth == 0) Log::info(kOpening);
    Log::info(pad + ".description: " + _describe(manager));
    const std::vector<Widget*> widgets = manager.getWidgetsInOrder();
    const Vector2& screen = manager.getScreenSize();
    _logFrameAndCount(pad, 0.0f, 0.0f, screen.X, screen.Y, static_cast<int>(widgets.size()));
    for (std::size_t i = 0; i < widgets.size(); ++i) {
        const std::string childPath = path + "/" + std::to_string(i);
        Log::info(pad + "--subview-- " + childPath);
        // Depth is at least 1 here when the dump began at 0, so no child repeats the opening and
        // closing lines.
        inspectView(*widgets[i], depth + 1, childPath);
    }
    if (depth == 0) Log::info(kClosing);
}

void WidgetTreeDebug::inspectView(const Widget& widget, int depth, const std::string& path)
{
    (void)path; // a widget has no subviews to name
    const std::string pad = stringPad(depth);
    if (depth == 0) Log::info(kOpening);
    Log::info(pad + ".description: " + _describe(widget));
    // dynamic_cast also matches derived classes: a subclass of Widget_PushButton is logged as a
    // UIButton, while its description line shows the subclass name.
    if (const auto* button = dynamic_cast<const Widget_PushButton*>(&widget)) {
        Log::info(pad + ".class: UIButton");
        Log::info(pad + ".title: " + button->getText());
    } else if (const auto* label = dynamic_cast<const Widget_Label*>(&widget)) {
        if (label->getFont() == nullptr) {
            Log::info(pad + ".class: UIImageView");
        } else {
            Log::info(pad + ".class: UILabel");
            Log::info(pad + ".text: " + labelText(*label));
        }
    }
    // The hit box, top-left corner and size, as the manager tests fingers against it.
    const AABB& box = widget.getAABB();
    _logFrameAndCount(pad, box.Min.X, box.Min.Y, box.getSize().X, box.getSize().Y, 0);
    if (depth == 0) Log::info(kClosing);
}

} // namespace Orvane
