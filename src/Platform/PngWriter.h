#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Platform {

// Writes pictures as 8-bit PNG files.
class PngWriter {
public:
    // rgba: width x height pixels, top row first. The alpha is dropped (the
    // framebuffer is opaque). False, with the reason in error, when the file
    // cannot be written; no partial file is left behind.
    static bool writeRgb(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba,
                         std::string& error);
};

} // namespace Platform
