#pragma once

#include <string>

namespace Platform {

// The text of a desktop alert broken into lines (AlertLayout) as SDL's X11
// message box will show it: measured with the font that box loads, in the
// locale it loads it in, on the X display it opens. SDL's box takes the
// locale from the environment in a child process of its own, so that the
// game's locale never changes; the measuring does the same.
class MessageBoxText {
public:
    // The message fitted to an area of the screen (areaWidth x areaHeight
    // pixels; 0 x 0: the X screen's whole size), the path it names shortened
    // first (AlertLayout::wrapShorteningPath). False, with fitted left as it
    // is, when no X display or font could be had to measure with (SDL's box
    // then has none either); cut as AlertLayout::wrap sets it.
    static bool fit(const std::string& message, const std::string& path, int areaWidth, int areaHeight,
                    std::string& fitted, bool& cut);
};

} // namespace Platform
