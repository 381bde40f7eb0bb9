#pragma once

namespace Orvane {

// How a widget is turned on the screen: a fixed angle added to its drawing
// angle; the two landscape values also swap the hit box's width and height.
enum WidgetOrientation : int {
    WO_PORTRAIT_DOWN = 0,  // 180 degrees
    WO_PORTRAIT_UP = 1,    // 0 degrees, the default
    WO_LANDSCAPE_DOWN = 2, // 270 degrees
    WO_LANDSCAPE_UP = 3,   // 90 degrees
};

} // namespace Orvane
