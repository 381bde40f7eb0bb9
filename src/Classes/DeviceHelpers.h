#pragma once

#include <optional>
#include <string>

#include "Orvane/Math/Vector2.h"

// The few questions the game asks about the hardware.
class DeviceHelpers {
public:
    // The machine's hardware identifier (the kernel's machine name here, e.g. "x86_64").
    static std::string platform();
    // The model name for platform(); empty for a machine outside the model table.
    static std::optional<std::string> platformString();
    static std::optional<std::string> platformStringForIdentifier(const std::string& identifier);

    // Window pixels per point (1.0 until the start-up sets the window's scale).
    static float screenScale();
    static void setScreenScale(float scale);
    // No tablet idiom on this platform.
    static bool isIpad() { return false; }

    // The physical screen size in millimetres (width, height).
    static Orvane::Vector2 screenDimensionsInMMLandscape();
    static Orvane::Vector2 screenDimensionsInMMPortrait();

private:
    static float sScreenScale;
};
