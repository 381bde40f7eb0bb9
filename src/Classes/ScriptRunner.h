#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

// A scripted run: commands at frame numbers, one a line ("FRAME COMMAND
// ARGS", "#" starts a comment):
//   touch-down F X Y | touch-move F X Y | touch-up F X Y   (points; finger 0-31)
//   key-down NAME | key-up NAME                              (SDL key names)
//   tilt X Y Z
//   link URL
//   background | foreground
//   dump
//   quit
// The commands of a frame run after that frame has been drawn.
class ScriptRunner {
public:
    // The highest finger id a touch may name.
    static constexpr int kMaxFinger = 31;

    struct Command {
        std::uint64_t frame = 0;
        std::string name;
        std::vector<std::string> args;
    };

    // What the commands reach; each is optional.
    struct Actions {
        std::function<void(const std::string& kind, int finger, float x, float y)> touch;
        std::function<void(bool down, const std::string& key)> key;
        std::function<void(float x, float y, float z)> tilt;
        std::function<void(const std::string& url)> link;
        std::function<void()> background;
        std::function<void()> foreground;
        std::function<void()> dump;
        std::function<void()> quit;
    };

    // False with the line's number and reason for a line that does not parse.
    bool load(const std::string& text, std::string& error);
    bool loadFile(const std::string& path, std::string& error);

    // Runs the commands of that frame, in file order.
    void runFrame(std::uint64_t frame, const Actions& actions) const;
    std::uint64_t getLastFrame() const;
    const std::vector<Command>& getCommands() const { return mCommands; }

private:
    std::vector<Command> mCommands;  // sorted by frame, file order kept within a frame
};
