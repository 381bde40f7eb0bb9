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
    float scale = 2.0f;           // window pixels per point at the start
    bool scaleGiven = false;      // --scale was given: that size, not the kept one
    double fixedDt = 0.0;         // > 0: every frame advances the clock by this, without a frame limit
    std::string scriptPath;       // commands at frame numbers (ScriptRunner)
    std::string dumpStackPath;    // where the script's stack dumps go
    std::string openURL;          // a link to hand to the running game, or to start with
    std::string pickImage;        // the picture (or folder of pictures) the image picker offers
    bool help = false;

    // False with a message in error for a bad or unknown switch.
    bool isFixedStep() const { return frames > 0 || fixedDt > 0.0; }
    double getStep() const { return fixedDt > 0.0 ? fixedDt : step; }

    bool parse(int argc, const char* const* argv, std::string& error);
    static std::string usage(const std::string& program);
};

} // namespace Platform
