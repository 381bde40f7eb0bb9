#pragma once

#include <string>

namespace Plonko {

// Where the game speaks of a touch screen (a tap, a thumb, a tilted phone),
// a desktop with none present gets its own words and pictures: keys,
// clicks and the controller's buttons. The text table holds a desktop
// variant of such a text as KEY_DESKTOP, the content a picture's as
// NAME-desktop.png beside NAME.png; without one the touch screen's serves.
// The shell says at the start whether a touch screen is present; until
// then one is taken to be (the phone's words).
class DesktopVariant {
public:
    static void setTouchScreen(bool present);
    static bool hasTouchScreen();

    // The text of the key, or of its desktop variant.
    static std::string text(const std::string& key);
    // The picture's content path ("Content/..."), or its desktop variant's.
    static std::string picture(const std::string& path);

private:
    static bool sTouchScreen;
};

} // namespace Plonko
