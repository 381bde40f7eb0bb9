/*
 * Answers hardware questions from the kernel's machine name and a fixed table of models, and holds
 * one scale shared by the whole process. An identifier that the table lacks gives no name at all.
 */
#include "Classes/DeviceHelpers.h"

#include <sys/utsname.h>

namespace {

struct Model {
    const char* identifier;
    const char* name;
};

// Models with a name of their own; the first-generation ones run the frame loop at half rate.
constexpr Model kModels[] = {
    {"iPhone1,1", "iPhone 1G"},   {"iPhone1,2", "iPhone 3G"},   {"iPhone2,1", "iPhone 3GS"},
    {"iPhone3,1", "iPhone 4G"},   {"iPod1,1", "iPod touch 1G"}, {"iPod2,1", "iPod touch 2G"},
    {"iPod3,1", "iPod touch 3G"}, {"iPad1,1", "iPad 1G"},
};

} // namespace

float DeviceHelpers::sScreenScale = 1.0f;

std::string DeviceHelpers::platform()
{
    utsname name{};
    // A failed call gives an empty string, which matches no row, so platformString() then gives
    // nullopt.
    if (uname(&name) != 0) return std::string();
    return name.machine;
}

std::optional<std::string> DeviceHelpers::platformString()
{
    return platformStringForIdentifier(platform());
}

std::optional<std::string> DeviceHelpers::platformStringForIdentifier(const std::string& identifier)
{
    for (const Model& m : kModels) {
        if (identifier == m.identifier) return std::string(m.name);
    }
    return std::nullopt;
}

float DeviceHelpers::screenScale()
{
    return sScreenScale;
}

void DeviceHelpers::setScreenScale(float scale)
{
    // Zero, negative and NaN scales fail this test and leave the last good one in place.
    if (scale > 0.0f) sScreenScale = scale;
}

Orvane::Vector2 DeviceHelpers::screenDimensionsInMMLandscape()
{
    return isIpad() ? Orvane::Vector2(197.1f, 147.8f) : Orvane::Vector2(76.2f, 50.8f);
}

Orvane::Vector2 DeviceHelpers::screenDimensionsInMMPortrait()
{
    // Only the axes are swapped: 76.2 x 50.8 becomes 50.8 x 76.2.
    const Orvane::Vector2 landscape = screenDimensionsInMMLandscape();
    return Orvane::Vector2(landscape.Y, landscape.X);
}
