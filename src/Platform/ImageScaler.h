#pragma once

#include <cstdint>
#include <vector>

namespace Platform {

// Scales pictures with cairo's best filter, and shrinks large ones by whole
// factors first.
class ImageScaler {
public:
    // Each factor x factor block (the right and bottom blocks cut by the
    // edge) becomes one pixel, its colours weighted by alpha. Straight RGBA in
    // and out; outWidth and outHeight are set (sides divided, rounded up).
    // Empty when the factor or a side is not positive or the input is short.
    static std::vector<std::uint8_t> boxReduce(const std::vector<std::uint8_t>& rgba, int width, int height,
                                               int factor, int& outWidth, int& outHeight);

    // Straight RGBA rows top to bottom in, the same out at outWidth x
    // outHeight; empty when a size is not positive or the input is short.
    static std::vector<std::uint8_t> scale(const std::vector<std::uint8_t>& rgba, int width, int height,
                                           int outWidth, int outHeight);
};

} // namespace Platform
