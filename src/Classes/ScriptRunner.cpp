/*
 * Parses a text script into a list of commands sorted by frame, then plays them through the
 * caller's optional callbacks. Parsing stops at the first bad line and reports it, so playback can
 * convert the stored strings again without checking them. The place in the list and the frames an
 * await has held are kept between calls of runFrame, and a new load resets both. A script has to
 * be loaded with success before runFrame is called with rising frame numbers.
 */
#include "Classes/ScriptRunner.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "Orvane/IO/Log.h"
#include "Platform/SyntheticEvents.h"

namespace {

// Takes the string only when all of it is a finite number, and leaves out untouched otherwise.
// strtof accepts "inf" and "nan" as whole words, hence the isfinite test; an empty string also
// leaves end on the terminator, hence the test for empty.
bool toFloat(const std::string& s, float& out)
{
    char* end = nullptr;
    // strtof sets errno on a range error but does not clear it on success, so an older error would
    // refuse a good number.
    errno = 0;
    const float v = std::strtof(s.c_str(), &end);
    if (s.empty() || *end != '\0' || errno != 0 || !std::isfinite(v)) return false;
    out = v;
    return true;
}

} // namespace

bool ScriptRunner::loadFile(const std::string& path, std::string& error)
{
    std::ifstream in(path);
    if (!in.is_open()) {
        error = "cannot read the script " + path;
        return false;
    }
    std::ostringstream all;
    all << in.rdbuf();
    return load(all.str(), error);
}

bool ScriptRunner::load(const std::string& text, std::string& error)
{
    static const std::map<std::string, std::size_t> argCounts = {
        {"touch-down", 3}, {"touch-move", 3}, {"touch-up", 3}, {"key-down", 1},   {"key-up", 1}, {"tilt", 3},
        {"link", 1},       {"background", 0}, {"foreground", 0}, {"dump", 0}, {"quit", 0}, {"await", 1},
        {"hold-until", 1}, {"focus-out", 0}, {"focus-in", 0}, {"pad-plug", 0}, {"pad-unplug", 0}, {"pad-down", 1},
        {"pad-up", 1},     {"pad-axis", 2},    {"type", 1},     {"window", 2}};
    // A runner can be loaded again: the old commands, the place reached and a half-waited await
    // all go.
    mCommands.clear();
    mNext = 0;
    mHeldFrames = 0;
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        const std::size_t hash = line.find('#');
        // The cut comes before the line is split, so a '#' inside a link or path ends the value
        // there too.
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string frameText;
        if (!(words >> frameText)) continue;
        Command c;
        char* end = nullptr;
        const unsigned long long frame = std::strtoull(frameText.c_str(), &end, 10);
        // strtoull accepts a minus sign and wraps the value round, so the sign is looked for in
        // the text. Zero is refused because frames count from 1, and "12x" because end stops at
        // the x.
        if (*end != '\0' || frameText[0] == '-' || frame == 0) {
            error = "line " + std::to_string(number) + ": a frame number from 1 is needed";
            return false;
        }
        c.frame = frame;
        if (!(words >> c.name) || argCounts.count(c.name) == 0) {
            error = "line " + std::to_string(number) + ": unknown command";
            return false;
        }
        for (std::string w; words >> w;) c.args.push_back(w);
        // From here on args has its exact length: the indexing below and in runFrame relies on
        // this.
        if (c.args.size() != argCounts.at(c.name)) {
            error = "line " + std::to_string(number) + ": " + c.name + " takes " +
                    std::to_string(argCounts.at(c.name)) + " values";
            return false;
        }
        float f = 0.0f;
        const bool touch = c.name.rfind("touch-", 0) == 0;
        const bool numeric = touch || c.name == "tilt";
        // The finger of a touch is parsed as a float like its coordinates, so 2.5 gets this far
        // and is refused by the floor test, while 31 passes.
        for (std::size_t i = 0; numeric && i < c.args.size(); ++i) {
            if (!toFloat(c.args[i], f)) {
                error = "line " + std::to_string(number) + ": " + c.args[i] + " is not a number";
                return false;
            }
            // A finger is a small whole id, as the input layer gives them.
            if (touch && i == 0 && (f < 0.0f || f > kMaxFinger || f != std::floor(f))) {
                error = "line " + std::to_string(number) + ": finger " + c.args[i] + " is not a whole number from 0 to " +
                        std::to_string(kMaxFinger);
                return false;
            }
        }
        if ((c.name == "pad-down" || c.name == "pad-up") && !Platform::SyntheticEvents::isControllerButtonName(c.args[0])) {
            error = "line " + std::to_string(number) + ": " + c.args[0] + " is no controller button";
            return false;
        }
        if (c.name == "pad-axis") {
            const long value = std::strtol(c.args[1].c_str(), &end, 10);
            if (!Platform::SyntheticEvents::isControllerAxisName(c.args[0])) {
                error = "line " + std::to_string(number) + ": " + c.args[0] + " is no controller axis";
                return false;
            }
            if (c.args[1].empty() || *end != '\0' || value < -32768 || value > 32767) {
                error = "line " + std::to_string(number) + ": " + c.args[1] + " is not a whole number from -32768 to 32767";
                return false;
            }
        }
        if (c.name == "window") {
            for (const std::string& side : c.args) {
                const long value = std::strtol(side.c_str(), &end, 10);
                if (side.empty() || *end != '\0' || value < 1 || value > kMaxWindowSide) {
                    error = "line " + std::to_string(number) + ": " + side + " is not a whole number from 1 to " +
                            std::to_string(kMaxWindowSide);
                    return false;
                }
            }
        }
        if (c.name == "await") {
            // A minus sign is refused in the text, since strtoul would negate the value into a
            // large unsigned one instead of failing.
            const unsigned long id = std::strtoul(c.args[0].c_str(), &end, 10);
            if (*end != '\0' || c.args[0][0] == '-' || id > 0xFFFF) {
                error = "line " + std::to_string(number) + ": " + c.args[0] + " is not a screen id";
                return false;
            }
        }
        mCommands.push_back(c);
    }
    // Lines may stand in any frame order. The sort must be stable: with lines for frames 10, 5 and
    // 10, the one for 5 comes first and the two for 10 keep their file order, so a touch-down
    // stays ahead of its touch-up.
    std::stable_sort(mCommands.begin(), mCommands.end(),
                     [](const Command& a, const Command& b) { return a.frame < b.frame; });
    return true;
}

std::uint64_t ScriptRunner::getLastFrame() const
{
    // The sort leaves the highest frame at the back. Zero can only mean an empty script, as load
    // refuses frame 0.
    return mCommands.empty() ? 0 : mCommands.back().frame;
}

bool ScriptRunner::runFrame(std::uint64_t frame, const Actions& a)
{
    // Commands of earlier frames that have not run yet are caught up here, so a caller that skips
    // a frame number loses none.
    for (; mNext < mCommands.size() && mCommands[mNext].frame <= frame; ++mNext) {
        const Command& c = mCommands[mNext];
        const std::vector<std::string>& v = c.args;
        auto num = [&v](std::size_t i) { return std::strtof(v[i].c_str(), nullptr); };
        if (c.name.rfind("touch-", 0) == 0) {
            // Dropping the six characters of "touch-" leaves "down", "move" or "up" as the kind.
            if (a.touch) a.touch(c.name.substr(6), static_cast<int>(num(0)), num(1), num(2));
        } else if (c.name == "key-down" || c.name == "key-up") {
            if (a.key) a.key(c.name == "key-down", v[0]);
        } else if (c.name == "type") {
            if (a.type) a.type(v[0]);
        } else if (c.name == "focus-out" || c.name == "focus-in") {
            if (a.focus) a.focus(c.name == "focus-in");
        } else if (c.name == "pad-plug" || c.name == "pad-unplug") {
            if (a.controllerPlug) a.controllerPlug(c.name == "pad-plug");
        } else if (c.name == "pad-down" || c.name == "pad-up") {
            if (a.controllerButton) a.controllerButton(v[0], c.name == "pad-down");
        } else if (c.name == "pad-axis") {
            if (a.controllerAxis) a.controllerAxis(v[0], static_cast<int>(std::strtol(v[1].c_str(), nullptr, 10)));
        } else if (c.name == "tilt") {
            if (a.tilt) a.tilt(num(0), num(1), num(2));
        } else if (c.name == "window") {
            if (a.windowSize) a.windowSize(static_cast<int>(std::strtol(v[0].c_str(), nullptr, 10)),
                                           static_cast<int>(std::strtol(v[1].c_str(), nullptr, 10)));
        } else if (c.name == "link") {
            if (a.link) a.link(v[0]);
        } else if (c.name == "background") {
            if (a.background) a.background();
        } else if (c.name == "foreground") {
            if (a.foreground) a.foreground();
        } else if (c.name == "dump") {
            if (a.dump) a.dump();
        } else if (c.name == "quit") {
            if (a.quit) a.quit();
        } else if (c.name == "await") {
            const auto id = static_cast<unsigned int>(std::strtoul(v[0].c_str(), nullptr, 10));
            // Without an isOnTop callback an await passes at once.
            if (a.isOnTop && !a.isOnTop(id)) {
                // Returning here skips the loop's increment, so the next call tests the same await
                // again. The first 3600 failed tests return false; the 3601st logs the warning and
                // falls through.
                if (++mHeldFrames <= kMaxAwaitFrames) return false;
                Orvane::Log::warningf("script frame %llu: screen %u never came on top; going on",
                                      static_cast<unsigned long long>(c.frame), id);
            }
            // Reached when the screen came and when the wait was given up, so the next await
            // starts its count from zero.
            mHeldFrames = 0;
        } else if (c.name == "hold-until") {
            // The wait happens inside the callback, so unlike an await this never returns false,
            // and the frame's remaining commands follow in the same call.
            if (a.holdUntil && !a.holdUntil(v[0])) {
                Orvane::Log::warningf("script frame %llu: no file came at %s in %d s; going on",
                                      static_cast<unsigned long long>(c.frame), v[0].c_str(), kMaxHoldSeconds);
            }
        }
    }
    return true;
}
