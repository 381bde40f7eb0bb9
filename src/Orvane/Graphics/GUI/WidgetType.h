#pragma once

namespace Orvane {

// The kind of a widget; also its name in layout files (Widget::widgetEnumMap).
enum WidgetType : unsigned int {
    WT_CLASSIC_CONTROLS = 0,
    WT_PUSH_BUTTON = 1,
    WT_TIMED_BUTTON = 2,
    WT_SPINNER = 3,
    WT_COLOR_PICKER = 4,
    WT_ICON_LIST = 5,
    WT_CANVAS = 6, // named only: no widget class
    WT_MANIPULATOR = 7,
    WT_TOGGLE = 8,
    WT_SLIDER = 9,
    WT_LABEL = 10,
    WT_PROGRESS_BAR = 11,
    WT_MOVING_TEXT_BOX = 12,
    WT_KEY_TARGET = 13, // made by screens only: no name in layout files
};

} // namespace Orvane
