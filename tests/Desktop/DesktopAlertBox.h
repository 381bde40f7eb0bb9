#pragma once

// The game's message boxes (SDL's X11 message box) as the player sees them:
// found on the screen with or without a window manager, where they lie, and
// the pixels of their letters, read back from the screen and counted against
// the same text drawn in one line with the box's own font. A text wholly
// shown has every pixel of its letters in the box on the screen; a line that
// runs past the screen's edge, or off the bottom of its box, loses some.
// Include it last, as DesktopScreen.h: it brings Xlib.
#include <algorithm>
#include <string>
#include <vector>

#include <X11/Xutil.h>

#include "Desktop/DesktopGame.h"

namespace desktop {

// The title the game gives its alerts.
const char* const kAlertTitle = "Plonko 3";
// The font and colours SDL's X11 message box draws with (SDL_x11messagebox.c).
const char* const kAlertFont = "-*-*-medium-r-normal--*-120-*-*-*-*-*-*";
constexpr unsigned long kAlertBackground = 0x383635;  // 56, 54, 53
constexpr unsigned long kAlertText = 0xD1CFCD;        // 209, 207, 205

// A window and the windows below it, as deep as a window manager's frames go.
inline void windowsUnder(Display* x, Window window, int depth, std::vector<Window>& out)
{
    for (Window child : childrenOf(x, window)) {
        out.push_back(child);
        if (depth > 1) windowsUnder(x, child, depth - 1, out);
    }
}

// The shown message box of the game: a dialog window with the alerts' title
// (which the game's own window may have too); 0 while there is none.
inline Window alertBox(Display* x)
{
    std::vector<Window> windows;
    windowsUnder(x, DefaultRootWindow(x), 3, windows);
    const Atom dialog = atom(x, "_NET_WM_WINDOW_TYPE_DIALOG");
    for (Window w : windows) {
        const bool titled = textProperty(x, w, atom(x, "_NET_WM_NAME"), atom(x, "UTF8_STRING")) == kAlertTitle;
        const std::vector<unsigned long> type = property(x, w, "_NET_WM_WINDOW_TYPE", XA_ATOM);
        if (titled && !type.empty() && type[0] == dialog && viewable(x, w)) return w;
    }
    return 0;
}

inline bool whollyOnScreen(Display* x, const ScreenRect& r)
{
    return r.x >= 0 && r.y >= 0 && r.x + r.width <= DisplayWidth(x, DefaultScreen(x)) &&
           r.y + r.height <= DisplayHeight(x, DefaultScreen(x));
}

inline long textPixelsIn(XImage* image, int width, int height)
{
    long count = 0;
    for (int py = 0; py < height; ++py) {
        for (int px = 0; px < width; ++px) count += (XGetPixel(image, px, py) & 0xFFFFFF) == kAlertText;
    }
    return count;
}

// Pixels of the box's letters the screen shows in the window's place (the
// part of it on the screen); -1 when none of it is.
inline long shownTextPixels(Display* x, Window window)
{
    const ScreenRect r = placeOf(x, window);
    const int left = std::max(r.x, 0);
    const int top = std::max(r.y, 0);
    const int right = std::min(r.x + r.width, DisplayWidth(x, DefaultScreen(x)));
    const int bottom = std::min(r.y + r.height, DisplayHeight(x, DefaultScreen(x)));
    if (right <= left || bottom <= top) return -1;
    XImage* image =
        XGetImage(x, DefaultRootWindow(x), left, top, right - left, bottom - top, AllPlanes, ZPixmap);
    if (image == nullptr) return -1;
    const long count = textPixelsIn(image, right - left, bottom - top);
    XDestroyImage(image);
    return count;
}

// Pixels of the letters of the text drawn in one line in the box's font and
// colours; -1 when the font cannot be had. The box's locale is the
// environment's; for these texts (ASCII) every locale draws the same glyphs.
inline long textPixelsOf(Display* x, const std::string& text)
{
    char** missing = nullptr;
    int missingCount = 0;
    char* fallback = nullptr;
    XFontSet fonts = XCreateFontSet(x, kAlertFont, &missing, &missingCount, &fallback);
    if (missing != nullptr) XFreeStringList(missing);
    if (fonts == nullptr) return -1;
    XRectangle ink{};
    XRectangle logical{};
    Xutf8TextExtents(fonts, text.data(), static_cast<int>(text.size()), &ink, &logical);
    const int margin = logical.height;
    const int width = logical.width + 2 * margin;
    const int height = logical.height + 2 * margin;
    const Window root = DefaultRootWindow(x);
    const Pixmap pixmap = XCreatePixmap(x, root, width, height, DefaultDepth(x, DefaultScreen(x)));
    GC gc = XCreateGC(x, pixmap, 0, nullptr);
    XSetForeground(x, gc, kAlertBackground);
    XFillRectangle(x, pixmap, gc, 0, 0, width, height);
    XSetForeground(x, gc, kAlertText);
    Xutf8DrawString(x, pixmap, fonts, gc, margin, margin - logical.y, text.data(), static_cast<int>(text.size()));
    XImage* image = XGetImage(x, pixmap, 0, 0, width, height, AllPlanes, ZPixmap);
    const long count = image != nullptr ? textPixelsIn(image, width, height) : -1;
    if (image != nullptr) XDestroyImage(image);
    XFreeGC(x, gc);
    XFreePixmap(x, pixmap);
    XFreeFontSet(x, fonts);
    return count;
}

// Gives the box the keyboard, as a click on it would, and waits until it has it.
inline bool focusBox(DesktopGame& game, Display* x, Window box, bool windowManager)
{
    if (windowManager) {
        activate(x, box);
        return game.waitFor([&] { return active(x, box); });
    }
    XSetInputFocus(x, box, RevertToPointerRoot, CurrentTime);
    XSync(x, False);
    return game.waitFor([&] {
        Window focused = 0;
        int revert = 0;
        XGetInputFocus(x, &focused, &revert);
        return focused == box;
    });
}

} // namespace desktop
