/*
 * Makes a window transient for the game's and reports a monitor's work area, inside one X error
 * trap where the display is X11.
 */
#include "Desktop/GameWindowTie.h"

#include <gdk/gdkx.h>

bool GameWindowTie::tie(GtkWidget* window, unsigned long gameXid, GdkRectangle& area)
{
    GdkDisplay* display = gtk_widget_get_display(window);
    const bool x11 = GDK_IS_X11_DISPLAY(display);
    if (x11) gdk_x11_display_error_trap_push(display);
    GdkWindow* game = gameXid != 0 && x11 ? gdk_x11_window_foreign_new_for_display(display, gameXid) : nullptr;
    if (game != nullptr) gdk_window_set_transient_for(gtk_widget_get_window(window), game);
    GdkMonitor* monitor = game != nullptr ? gdk_display_get_monitor_at_window(display, game) : nullptr;
    // Without a game window, as on a display that is not X11, the primary monitor serves, then the
    // first one listed.
    if (monitor == nullptr) monitor = gdk_display_get_primary_monitor(display);
    if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
    if (monitor != nullptr) gdk_monitor_get_workarea(monitor, &area);
    if (game != nullptr) g_object_unref(game);
    if (x11) gdk_x11_display_error_trap_pop_ignored(display);
    return monitor != nullptr;
}
