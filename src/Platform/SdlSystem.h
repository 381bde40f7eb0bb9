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

private:
    bool mGameControllers = false;
};

} // namespace Platform
