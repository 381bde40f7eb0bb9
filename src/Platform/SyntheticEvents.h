#pragma once

#include <string>

namespace Platform {

// Events a scripted run puts on SDL's queue as if the player had made them;
// the main loop then handles them like any other.
class SyntheticEvents {
public:
    // A key by its SDL name ("Left", "Space"); an unknown name gives an unknown key.
    static void pushKey(bool down, const std::string& keyName);
    // The window's close: the main loop stops.
    static void pushQuit();
};

} // namespace Platform
