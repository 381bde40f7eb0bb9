#pragma once

#include <string>

namespace Platform {

// Events a scripted run puts on SDL's queue as if the player had made them;
// the main loop then handles them like any other.
class SyntheticEvents {
public:
    // A key by its SDL name ("Left", "Space"); an unknown name gives an unknown key.
    static void pushKey(bool down, const std::string& keyName);
    // Text typed (UTF-8), as a keyboard layout or an input method gives it,
    // in pieces of SDL's text event size.
    static void pushText(const std::string& text);
    // The window's close: the main loop stops.
    static void pushQuit();
    // The window losing or getting back the keyboard (another program's
    // window clicked, and the game's again).
    static void pushFocus(bool gained);

    // A game controller of SDL's own making (a virtual one), plugged in and
    // out as a player would: SDL reports it as any controller. One at a
    // time; false, logged, when SDL cannot make it or none is plugged in.
    static bool plugController();
    static bool unplugController();
    // Its buttons and axes by SDL's names ("a", "start", "righttrigger",
    // "leftx"); an axis as the controller reads it, -32768 to 32767 (a
    // trigger 0 to 32767).
    static bool setControllerButton(const std::string& name, bool down);
    static bool setControllerAxis(const std::string& name, int value);
    static bool isControllerButtonName(const std::string& name);
    static bool isControllerAxisName(const std::string& name);
};

} // namespace Platform
