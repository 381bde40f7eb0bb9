#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Files the content tools read and write.
class ToolFiles {
public:
    // An 8-bit PNG as straight (not premultiplied) RGBA rows, top first.
    // On failure `error` holds libpng's message.
    static bool readPNG(const std::string& path, unsigned& width, unsigned& height,
                        std::vector<std::uint8_t>& rgba, std::string& error);
    static bool writePNG(const std::string& path, unsigned width, unsigned height,
                         const std::vector<std::uint8_t>& rgba, std::string& error);

    // Text for an XML attribute value.
    static std::string escapeXML(const std::string& s);
};
