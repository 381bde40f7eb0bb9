#pragma once

#include <cstdint>
#include <vector>

namespace Platform {

// Scales pictures with cairo's best filter.
class ImageScaler {
public:
    // Straight RGBA rows top to bottom in, the same out at outWidth x
    // outHeight; empty when a size is not positive or the input is short.
    static std::vector<std::uint8_t> scale(const std::vector<std::uint8_t>& rgba, int width, int height,
                                           int outWidth, int outHeight);
};

} // namespace Platform
