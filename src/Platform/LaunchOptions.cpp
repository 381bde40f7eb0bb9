/*
 * Reads the arguments from left to right into the fields, then checks the combinations that depend
 * on more than one switch. Each switch except the help ones takes the next argument as its value,
 * and numbers must be used up to their last character. The first error ends the parse, and fields
 * stored before it keep their new values, so the object is meaningful only after a true result.
 */
#include "Platform/LaunchOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace Platform {

namespace {

// Accepts a decimal number from low up to the largest int and leaves out untouched on failure.
// "12" passes; "12x" and an empty text do not.
bool toInt(const std::string& text, int low, int& out)
{
    if (text.empty()) return false;
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so a stale error would reject a good
    // number.
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < low || v > std::numeric_limits<int>::max()) return false;
    out = static_cast<int>(v);
    return true;
}

// The range excludes low and includes high: with 0 and 1, "0" fails and "1" passes.
bool toNumber(const std::string& text, double low, double high, double& out)
{
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    // NaN needs the isfinite test, since both range comparisons are false for it and would let it
    // through.
    if (errno != 0 || *end != '\0' || !std::isfinite(v) || v <= low || v > high) return false;
    out = v;
    return true;
}

} // namespace

bool LaunchOptions::parse(int argc, const char* const* argv, std::string& error)
{
    error.clear();
    bool stepGiven = false;
    bool pngFrameGiven = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            // Parsing goes on, so a bad switch after --help still makes the parse fail.
            help = true;
            continue;
        }
        // Names are checked before a value is fetched, so an unknown last switch is reported as
        // unknown rather than as lacking a value. A name added here needs its own branch below, or
        // the final else reads it as --scale.
        if (arg != "--frames" && arg != "--step" && arg != "--png" && arg != "--png-frame" &&
            arg != "--user-folder" && arg != "--scale" && arg != "--fixed-dt" && arg != "--script" &&
            arg != "--dump-stack" && arg != "--open-url" && arg != "--pick-image") {
            error = "unknown switch " + arg;
            return false;
        }
        if (i + 1 >= argc) {
            error = arg + " needs a value";
            return false;
        }
        // The next argument is taken whatever it looks like: "--png --step" makes "--step" the
        // path.
        const std::string value = argv[++i];
        bool ok = true;
        if (arg == "--frames") {
            ok = toInt(value, 1, frames);
        } else if (arg == "--step") {
            ok = toNumber(value, 0.0, 1.0, step);
            stepGiven = true;
        } else if (arg == "--png-frame") {
            ok = toInt(value, 1, pngFrame);
            pngFrameGiven = true;
        } else if (arg == "--png") {
            ok = !value.empty();
            pngPath = value;
        } else if (arg == "--fixed-dt") {
            ok = toNumber(value, 0.0, 1.0, fixedDt);
        } else if (arg == "--script") {
            ok = !value.empty();
            scriptPath = value;
        } else if (arg == "--dump-stack") {
            ok = !value.empty();
            dumpStackPath = value;
        } else if (arg == "--open-url") {
            ok = !value.empty();
            openURL = value;
        } else if (arg == "--pick-image") {
            ok = !value.empty();
            pickImage = value;
        } else if (arg == "--user-folder") {
            ok = !value.empty();
            userFolder = value;
        } else {
            double s = 0.0;
            // toNumber excludes its lower bound, so the inclusive minimum is tested apart: 0.5
            // passes and 0.4 fails.
            ok = toNumber(value, 0.0, 4.0, s) && s >= 0.5;
            scale = static_cast<float>(s);
            scaleGiven = true;
        }
        if (!ok) {
            error = "bad value for " + arg + ": " + value;
            return false;
        }
    }
    // These checks wait for the end of the loop so that switches may come in any order. A frames
    // of 0 means not given, as toInt refuses values below 1.
    if (stepGiven && frames == 0) {
        error = "--step needs --frames";
        return false;
    }
    if (pngFrameGiven && pngPath.empty()) {
        error = "--png-frame needs --png";
        return false;
    }
    // "--frames 100 --png a.png" writes after frame 100, and --png alone after frame 1. Without
    // --png, pngFrame stays 0.
    if (!pngPath.empty() && !pngFrameGiven) pngFrame = frames > 0 ? frames : 1;
    if (frames > 0 && pngFrame > frames) {
        error = "--png-frame is after the last frame";
        return false;
    }
    return true;
}

std::string LaunchOptions::usage(const std::string& program)
{
    return "usage: " + program + " [switches]\n"
           "  --frames N          run N frames with a fixed time step, then quit\n"
           "  --step SECONDS      the fixed time step of --frames (default 1/60)\n"
           "  --png PATH          write the picture to a PNG file\n"
           "  --png-frame K       ... after frame K (default: the last of --frames, else 1)\n"
           "  --user-folder DIR   keep the player's files in DIR (made if missing)\n"
           "  --scale S           open a window of S pixels a point, 0.5 to 4 (default 2: 960 x 640,\n"
           "                      or the size the window was left at)\n"
           "  --fixed-dt SECONDS  advance every frame by this step, without a frame limit\n"
           "  --script FILE       run the commands of FILE at their frame numbers\n"
           "  --dump-stack FILE   append the screen stack to FILE at each dump command and at the end\n"
           "  --open-url URL      hand a plonko3:// link to the running game, or start with it\n"
           "  --pick-image PATH   the picture (or folder) the photo picker offers\n"
           "  --help              show this text\n";
}

} // namespace Platform
