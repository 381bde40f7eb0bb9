/*
 * Turns the text of a recorded drive into a list of timed events and can move that list in time.
 * Loading stops at the first bad line with an exception, so a caller gets a whole track or none.
 * Both functions keep the events in time order, which LevelTrackRun::play needs because it walks
 * them with one forward index.
 */
#include "DriveTrack.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace DriveTrack {

std::vector<Event> load(const std::string& file)
{
    std::ifstream in(file);
    if (!in) throw std::runtime_error(file + ": cannot be read");
    std::vector<Event> track;
    std::string line;
    int number = 0;
    auto fail = [&](const std::string& why) {
        throw std::runtime_error(file + ":" + std::to_string(number) + ": " + why);
    };
    while (std::getline(in, line)) {
        ++number;
        const std::size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        Event e;
        if (!(words >> e.mTime)) {
            // Blank and comment-only lines end up here with no words left; the \r covers files
            // with Windows line ends.
            if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
            fail("no time");
        }
        if (!(words >> e.mCommand)) fail("no command");
        const bool valued = e.mCommand == "drive" || e.mCommand == "tilt" || e.mCommand == "sticky";
        const bool button = e.mCommand == "transform" || e.mCommand == "balloon" || e.mCommand == "deflate";
        if (!valued && !button) fail("unknown command '" + e.mCommand + "'");
        if (valued && !(words >> e.mValue)) fail(e.mCommand + " needs a value");
        // No control gives part of the drive or the tilt.
        const bool playerValue = e.mCommand == "sticky" ? (e.mValue == 0.0f || e.mValue == 1.0f)
                                                         : (e.mValue == 0.0f || e.mValue == 1.0f || e.mValue == -1.0f);
        if (valued && !playerValue) fail(e.mCommand + " " + std::to_string(e.mValue) + " is no input a player has");
        // Equal times pass, and such events keep their file order.
        if (!track.empty() && e.mTime < track.back().mTime) fail("times must not go back");
        track.push_back(e);
    }
    return track;
}

std::vector<Event> shifted(const std::vector<Event>& track, float seconds)
{
    std::vector<Event> moved = track;
    // Moved by -0.3, events at 0.2 and 0.5 land at 0 and 0.2.
    for (Event& e : moved) e.mTime = std::max(0.0f, e.mTime + seconds);
    return moved;
}

} // namespace DriveTrack
