#pragma once

#include <string>

namespace Orvane {

class Widget;
class WidgetManager;

// Debugging aids over a screen's widgets, the tree being a WidgetManager with
// its widgets below it in registry order (widgets hold no widgets). The
// focus is the manager's: a widget has it while it holds a finger, as the
// handler's handleFocus reports. Nothing in the game calls these; they are
// there for a developer's breakpoint or a test.
//
// The dump names the widgets that stand for the usual views by the platform
// class a reader of such dumps expects: a push button as "UIButton" (its
// text as the title), a label with a font as "UILabel" (its lines as the
// text) and a label without a font, which shows its picture alone, as
// "UIImageView". Other widgets get no class line.
class WidgetTreeDebug {
public:
    // The widget holding the focus, searched depth first in registry order;
    // null when no widget holds a finger. The manager itself never holds one.
    static Widget* findFirstResonder(WidgetManager& manager);
    // The widget itself when it holds a finger of its manager, else null.
    static Widget* findFirstResonder(Widget& widget);

    // n times two spaces (none for n <= 0).
    static std::string stringPad(int n);

    // Logs the tree under the manager (info level), one line per entry; at
    // depth 0 framed by the hierarchy's opening and closing lines. path
    // names the node; a child's path is path + "/" + its index.
    static void inspectView(const WidgetManager& manager, int depth, const std::string& path);
    static void inspectView(const Widget& widget, int depth, const std::string& path);

private:
    // What the description line says of a widget or a manager: class, id,
    // layer and the states that keep it from working.
    static std::string _describe(const Widget& widget);
    static std::string _describe(const WidgetManager& manager);
    static void _logFrameAndCount(const std::string& pad, float x, float y, float width, float height, int subviews);
};

} // namespace Orvane
