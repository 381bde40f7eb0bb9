#pragma once

#include <string>
#include <vector>

// A recorded drive: the inputs a player gives a level, one timed command a
// line of a text file: "<seconds> <command> [value]", '#' starts a comment.
// Times are game seconds from the start (the level clock). Only what a
// player's controls can give is accepted: the drive area is all or nothing
// (drive 1 ahead, -1 back, 0 let go), tilt is full or none (-1, 0, 1),
// transform, balloon and deflate press a button once, sticky 1/0 switches
// the sticky tyres.
namespace DriveTrack {

struct Event {
    float mTime = 0.0f;
    std::string mCommand;   // drive, tilt, transform, balloon, deflate, sticky
    float mValue = 0.0f;
};

// Throws std::runtime_error naming the file and line of a line it cannot read.
std::vector<Event> load(const std::string& file);

// The same drive with every input moved by seconds (a person's timing);
// inputs moved before the start happen at the start.
std::vector<Event> shifted(const std::vector<Event>& track, float seconds);

} // namespace DriveTrack
