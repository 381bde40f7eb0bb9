// Photo import scales any picture to 256 x 256 with cairo.
#include <gtest/gtest.h>

#include "Platform/ImageScaler.h"

namespace ImageScalerTests {

TEST(ImageScaler, ScalesToTheAskedSizeKeepingColoursAndHalves)
{
    // 600 x 400: the left half red, the right half blue, all opaque.
    const int w = 600;
    const int h = 400;
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &px[(static_cast<std::size_t>(y) * w + x) * 4];
            p[0] = x < w / 2 ? 255 : 0;
            p[2] = x < w / 2 ? 0 : 255;
            p[3] = 255;
        }
    const std::vector<std::uint8_t> out = Platform::ImageScaler::scale(px, w, h, 256, 256);
    ASSERT_EQ(out.size(), 256u * 256u * 4u);
    auto at = [&](int x, int y) { return &out[(static_cast<std::size_t>(y) * 256 + x) * 4]; };
    for (int y : {0, 128, 255}) {
        EXPECT_EQ(at(10, y)[0], 255);
        EXPECT_EQ(at(10, y)[2], 0);
        EXPECT_EQ(at(245, y)[2], 255);
        EXPECT_EQ(at(0, y)[3], 255) << "edges stay opaque";
        EXPECT_EQ(at(255, y)[3], 255);
    }
    EXPECT_TRUE(Platform::ImageScaler::scale(px, w, h, 0, 256).empty());
    EXPECT_TRUE(Platform::ImageScaler::scale(std::vector<std::uint8_t>(10), w, h, 256, 256).empty());
}

TEST(ImageScaler, BoxReduceAveragesBlocksWeightedByAlphaAndKeepsTheCutEdges)
{
    // 5 x 2 in blocks of 2: a flat red block; a block of two opaque blue and
    // two transparent green pixels; the edge column, one grey pixel and one
    // transparent one.
    const std::vector<std::uint8_t> px = {
        200, 0, 0, 255, 200, 0, 0, 255, 0, 0, 255, 255, 0, 255, 0, 0,   10, 20, 30, 255,
        200, 0, 0, 255, 200, 0, 0, 255, 0, 255, 0, 0,   0, 0, 255, 255, 0, 0, 0, 0,
    };
    int w = 0, h = 0;
    const std::vector<std::uint8_t> out = Platform::ImageScaler::boxReduce(px, 5, 2, 2, w, h);
    ASSERT_EQ(w, 3);
    ASSERT_EQ(h, 1);
    const std::vector<std::uint8_t> expected = {200, 0, 0, 255, 0, 0, 255, 128, 10, 20, 30, 128};
    EXPECT_EQ(out, expected);
    EXPECT_TRUE(Platform::ImageScaler::boxReduce(px, 5, 2, 0, w, h).empty());
    EXPECT_TRUE(Platform::ImageScaler::boxReduce(px, 5, 3, 2, w, h).empty()) << "input short";
}

} // namespace ImageScalerTests
