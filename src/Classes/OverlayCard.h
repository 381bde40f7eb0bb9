#pragma once

#include <initializer_list>

namespace Orvane {
class SpriteBatch;
class Widget;
class WidgetManager;
} // namespace Orvane

// What the modal overlays (text entry, post preview) draw alike: the screen
// dimmed behind their paper card, and their widgets in a fixed order on top.
class OverlayCard {
public:
    // Dims the whole screen, then draws the card (the layout's panel; may be null).
    static void drawBackdrop(Orvane::SpriteBatch& batch, Orvane::Widget* panel);
    // Draws the visible ones of ids, in that order.
    static void drawWidgets(Orvane::SpriteBatch& batch, Orvane::WidgetManager& widgets, std::initializer_list<int> ids);
};
