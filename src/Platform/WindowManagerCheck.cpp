#include "Platform/WindowManagerCheck.h"

#include <SDL.h>
#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
// Last: Xlib's macros (None, Bool, Status) would rename words of the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace Platform {

namespace {

#if defined(SDL_VIDEO_DRIVER_X11)
// The window a _NET_SUPPORTING_WM_CHECK property names; 0 when none.
Window checkWindow(Display* display, Window on)
{
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    Window named = 0;
    const Atom property = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    if (XGetWindowProperty(display, on, property, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) ==
            Success &&
        data != nullptr) {
        if (format == 32 && count == 1) named = *reinterpret_cast<const Window*>(data);
        XFree(data);
    }
    return named;
}
#endif

} // namespace

bool WindowManagerCheck::managed(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE) return true;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (info.subsystem == SDL_SYSWM_X11) {
        Display* display = info.info.x11.display;
        const Window root = DefaultRootWindow(display);
        const Window announced = checkWindow(display, root);
        // A manager that ended leaves its announcement behind: its window,
        // naming itself, says it still runs.
        return announced != 0 && checkWindow(display, announced) == announced;
    }
#endif
    return true;
}

} // namespace Platform
