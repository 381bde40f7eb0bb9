#pragma once

#include <string>

namespace Platform {

// The command-line switches of the game.
class LaunchOptions {
public:
    int frames = 0;               // > 0: run that many frames on a fixed step, then quit
    double step = 1.0 / 60.0;     // seconds per frame of a fixed-step run
    int pngFrame = 0;             // frame after which the picture is written; 0: none
    std::string pngPath;
    std::string userFolder;       // empty: the system's per-user data folder
    float scale = 2.0f;           // window pixels per point
    bool help = false;

    // False with a message in error for a bad or unknown switch.
    bool parse(int argc, const char* const* argv, std::string& error);
    static std::string usage(const std::string& program);
};

} // namespace Platform
