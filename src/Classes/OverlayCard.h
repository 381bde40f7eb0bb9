#pragma once

#include <initializer_list>

namespace Orvane {
class GameScreen;
class SpriteBatch;
class Widget;
class WidgetManager;
} // namespace Orvane

// What the modal overlays (text entry, post preview) do alike: the screen
// dimmed behind their paper card, their widgets in a fixed order on top, and
// how they leave.
class OverlayCard {
public:
    // Dims the whole screen, then draws the card (the layout's panel; may be null).
    static void drawBackdrop(Orvane::SpriteBatch& batch, Orvane::Widget* panel);
    // Draws the visible ones of ids, in that order.
    static void drawWidgets(Orvane::SpriteBatch& batch, Orvane::WidgetManager& widgets, std::initializer_list<int> ids);
    // Takes the overlay off the stack, but only when it is on top: a screen
    // pushed over it meanwhile is never taken in its place.
    static void closeIfOnTop(Orvane::GameScreen* overlay);
};
