#pragma once

#include <gtk/gtk.h>

// Ties a window of the helper to the game's: transient for it, so that the
// window manager keeps it above the game only, not above every other
// program; and finds the work area of the monitor the game is on, for the
// window's size. The game's window may be gone already: X errors here are
// trapped, not fatal.
class GameWindowTie {
public:
    // window: realized. gameXid 0: no game window known. False when no
    // monitor is known (area is left as it was).
    static bool tie(GtkWidget* window, unsigned long gameXid, GdkRectangle& area);
};
