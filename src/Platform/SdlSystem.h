#pragma once

namespace Platform {

// The window system for the life of the program: video and events (required)
// and game controllers (optional; tilt falls back to the keyboard without).
class SdlSystem {
public:
    // Throws std::runtime_error when video cannot start.
    SdlSystem();
    ~SdlSystem();

    SdlSystem(const SdlSystem&) = delete;
    SdlSystem& operator=(const SdlSystem&) = delete;

    bool hasGameControllers() const { return mGameControllers; }
    // False when SDL found no screen and fell back to a driver that draws
    // nowhere without being asked for it (SDL_VIDEODRIVER).
    bool hasDisplay() const;

private:
    bool mGameControllers = false;
};

} // namespace Platform
