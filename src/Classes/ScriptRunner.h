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
//   type TEXT                                                (typed text, as a keyboard layout gives it; no blanks)
//   focus-out | focus-in                                     (the window loses or gets the keyboard)
//   pad-plug | pad-unplug                                    (a controller of SDL's own)
//   pad-down BUTTON | pad-up BUTTON                          (SDL controller button names: a, start)
//   pad-axis AXIS VALUE                                      (leftx, righttrigger; -32768 to 32767)
//   tilt X Y Z
//   window W H                                               (the window resized, in pixels)
//   link URL
//   background | foreground
//   dump
//   quit
//   await SCREEN_ID                                          (holds the script)
//   hold-until PATH                                          (holds the game)
// The commands of a frame run after that frame has been drawn. The frame
// numbers count the script's own frames: while an await waits for its screen
// to come on top (a level end that waits on its file writers, in real time),
// the game's frames go on but the script's clock stands still, so the
// commands after it keep their distance from the screen they wait for. A
// hold-until stands the whole game still, no frame drawn and no time passed,
// until a file is at PATH (no blanks in it): a test makes the game wait for
// what it does from outside at that moment (another program's lock taken),
// then writes the file.
class ScriptRunner {
public:
    // The highest finger id a touch may name.
    static constexpr int kMaxFinger = 31;
    // The longest an await holds the script, in frames (a minute at 60 a second).
    static constexpr int kMaxAwaitFrames = 3600;
    // The longest a hold-until holds the game, in seconds: a test's own guard
    // against a hang is as long.
    static constexpr int kMaxHoldSeconds = 300;
    // The longest side a script may give the window, in pixels.
    static constexpr int kMaxWindowSide = 8192;

    struct Command {
        std::uint64_t frame = 0;
        std::string name;
        std::vector<std::string> args;
    };

    // What the commands reach; each is optional.
    struct Actions {
        std::function<void(const std::string& kind, int finger, float x, float y)> touch;
        std::function<void(bool down, const std::string& key)> key;
        std::function<void(const std::string& text)> type;
        std::function<void(bool gained)> focus;
        std::function<void(bool plugged)> controllerPlug;
        std::function<void(const std::string& button, bool down)> controllerButton;
        std::function<void(const std::string& axis, int value)> controllerAxis;
        std::function<void(float x, float y, float z)> tilt;
        std::function<void(int width, int height)> windowSize;
        std::function<void(const std::string& url)> link;
        std::function<void()> background;
        std::function<void()> foreground;
        std::function<void()> dump;
        std::function<void()> quit;
        // Whether the screen of that id is on top.
        std::function<bool(unsigned int screenId)> isOnTop;
        // Returns once a file is at the path, or kMaxHoldSeconds have gone
        // (false): the game stands still meanwhile.
        std::function<bool(const std::string& path)> holdUntil;
    };

    // False with the line's number and reason for a line that does not parse.
    bool load(const std::string& text, std::string& error);
    bool loadFile(const std::string& path, std::string& error);

    // Runs the commands up to that script frame, in file order, from where
    // the last call stopped. False while an await holds (the caller keeps the
    // same frame and calls again on the next game frame); the await gives up,
    // logged, after kMaxAwaitFrames calls and the script goes on.
    bool runFrame(std::uint64_t frame, const Actions& actions);
    std::uint64_t getLastFrame() const;
    const std::vector<Command>& getCommands() const { return mCommands; }

private:
    std::vector<Command> mCommands;  // sorted by frame, file order kept within a frame
    std::size_t mNext = 0;           // the first command not yet run
    int mHeldFrames = 0;             // how long the current await has held
};
