#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Platform {

// The one PNG encoder of the game (8-bit, rows from the top): the shell's
// screenshots write through it, and so does the engine's ImageFile.
class PngWriter {
public:
    // width x height pixels of RGBA bytes as the bytes of a PNG file, with its
    // alpha or without it (RGB). False, with out empty, on any failure.
    static bool encode(unsigned width, unsigned height, const std::uint8_t* rgba, bool keepAlpha, std::string& out);

    // rgba: width x height pixels, top row first. The alpha is dropped (the
    // framebuffer is opaque). The file is replaced whole or not at all
    // (FileHelper::replaceWholeFile). False, with the reason in error, when
    // it cannot be written; the old file then stays.
    static bool writeRgb(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba,
                         std::string& error);
};

} // namespace Platform
