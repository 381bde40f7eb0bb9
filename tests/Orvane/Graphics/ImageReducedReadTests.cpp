// Pictures needed only small: a JPEG is decoded at the smallest n/8 of its
// sides that still leaves both at least the size asked for (whole when none
// does), a PNG whole; the limit is checked on the file's own sides.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Orvane/Graphics/ImageFile.h"
#include "TestFiles.h"

namespace ImageReducedReadTests {
namespace {

using Orvane::ImageFile;

struct Case {
    unsigned width, height;
    unsigned minSide;
    ImageFile::Result result;
    unsigned outWidth, outHeight;  // by hand: ceil(side * n / 8) for the least n that is enough
};

TEST(ImageReducedRead, JpegComesOutAtTheSmallestReductionThatIsStillLargeEnough)
{
    TestFiles::TempDir dir;
    const std::vector<Case> cases = {
        {4000, 3000, 256, ImageFile::RESULT_OK, 500, 375},    // 1/8
        {300, 300, 256, ImageFile::RESULT_OK, 263, 263},      // 7/8: 6/8 is 225
        {257, 4000, 256, ImageFile::RESULT_OK, 257, 4000},    // 7/8 of 257 is 225: whole
        {255, 255, 256, ImageFile::RESULT_OK, 255, 255},      // smaller than asked: whole
        {2048, 2048, 256, ImageFile::RESULT_OK, 256, 256},    // exactly 1/8
        {2040, 2040, 256, ImageFile::RESULT_OK, 510, 510},    // 1/8 is 255: 2/8
        {600, 2100, 256, ImageFile::RESULT_OK, 300, 1050},    // 3/8 of 600 is 225: 4/8
        {4000, 3000, 0, ImageFile::RESULT_OK, 4000, 3000},    // nothing asked: whole
        {8192, 64, 256, ImageFile::RESULT_OK, 8192, 64},      // at the limit
        {8193, 64, 256, ImageFile::RESULT_TOO_LARGE, 0, 0},   // over it, although 1/8 would be small
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " at least " +
                     std::to_string(c.minSide));
        // Left half white, right half black: a reduction keeps the halves.
        std::vector<std::uint8_t> rgb(static_cast<std::size_t>(c.width) * c.height * 3, 0);
        for (unsigned y = 0; y < c.height; ++y)
            for (unsigned x = 0; x < c.width / 2; ++x)
                for (int k = 0; k < 3; ++k) rgb[(static_cast<std::size_t>(y) * c.width + x) * 3 + k] = 255;
        const std::string path = dir.path("p.jpg");
        ASSERT_TRUE(TestFiles::writeJPEG(path, c.width, c.height, rgb));
        ImageFile::Image image;
        ASSERT_EQ(ImageFile::readReduced(path, 8192, c.minSide, image), c.result);
        if (c.result != ImageFile::RESULT_OK) continue;
        EXPECT_EQ(image.Width, c.outWidth);
        EXPECT_EQ(image.Height, c.outHeight);
        ASSERT_EQ(image.Pixels.size(), static_cast<std::size_t>(image.Width) * image.Height * 4);
        const std::size_t row = static_cast<std::size_t>(image.Height / 2) * image.Width;
        EXPECT_GT(image.Pixels[(row + image.Width / 4) * 4], 240);
        EXPECT_LT(image.Pixels[(row + image.Width * 3 / 4) * 4], 15);
        EXPECT_EQ(image.Pixels[(row + image.Width / 4) * 4 + 3], 255);
    }
}

TEST(ImageReducedRead, PngIsReadWholeAndItsLimitStands)
{
    TestFiles::TempDir dir;
    const std::string path = dir.path("p.png");
    ASSERT_TRUE(TestFiles::writePNG(path, 600, 300, std::vector<std::uint8_t>(600u * 300u * 4u, 90)));
    ImageFile::Image image;
    ASSERT_EQ(ImageFile::readReduced(path, 8192, 256, image), ImageFile::RESULT_OK);
    EXPECT_EQ(image.Width, 600u);
    EXPECT_EQ(image.Height, 300u);
    ASSERT_TRUE(TestFiles::writePNG(path, 8193, 2, std::vector<std::uint8_t>(8193u * 2u * 4u, 90)));
    EXPECT_EQ(ImageFile::readReduced(path, 8192, 256, image), ImageFile::RESULT_TOO_LARGE);
    EXPECT_EQ(ImageFile::readReduced(dir.path("none.jpg"), 8192, 256, image), ImageFile::RESULT_UNREADABLE);
}

} // namespace
} // namespace ImageReducedReadTests
