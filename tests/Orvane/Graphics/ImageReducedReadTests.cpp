// Pictures needed only small: a JPEG (baseline or progressive) is decoded at
// the smallest n/8 of its sides that still leaves both at least the size
// asked for (whole when none does), a PNG averaged down as it is read by the
// largest whole factor that does; the limit is checked on the file's own sides.
// A region keeps only its own pixels, reduced by what its sides allow.
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <png.h>

#include "Orvane/Graphics/ImageFile.h"
#include "Platform/ImageScaler.h"
#include "TestFiles.h"

namespace ImageReducedReadTests {
namespace {

using Orvane::ImageFile;

struct Case {
    unsigned width, height;
    unsigned minSide;
    ImageFile::Result result;
    unsigned outWidth, outHeight;  // by hand: ceil(side * n / 8) for the least n that is enough
    bool progressive = false;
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
        {2000, 1500, 256, ImageFile::RESULT_OK, 500, 375, true},   // progressive too: 2/8, 1/8 is 188 high
        {600, 2100, 256, ImageFile::RESULT_OK, 300, 1050, true},   // 4/8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " at least " +
                     std::to_string(c.minSide) + (c.progressive ? " progressive" : ""));
        // Left half white, right half black: a reduction keeps the halves.
        std::vector<std::uint8_t> rgb(static_cast<std::size_t>(c.width) * c.height * 3, 0);
        for (unsigned y = 0; y < c.height; ++y)
            for (unsigned x = 0; x < c.width / 2; ++x)
                for (int k = 0; k < 3; ++k) rgb[(static_cast<std::size_t>(y) * c.width + x) * 3 + k] = 255;
        const std::string path = dir.path("p.jpg");
        ASSERT_TRUE(TestFiles::writeJPEG(path, c.width, c.height, rgb, c.progressive));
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

// Straight RGBA bytes as an 8-bit RGBA PNG, interlaced (Adam7) or not,
// written with libpng's own writer.
bool writeRgbaPNG(const std::string& path, unsigned w, unsigned h, const std::vector<std::uint8_t>& rgba,
                  bool interlaced)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_bytep> rows(h);
    for (unsigned y = 0; y < h; ++y) rows[y] = const_cast<png_bytep>(rgba.data() + std::size_t(y) * w * 4);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

TEST(ImageReducedRead, PngIsAveragedByTheLargestWholeFactorAsOneAverageOfTheWholePictureWould)
{
    TestFiles::TempDir dir;
    struct PngCase {
        unsigned width, height, minSide;
        bool interlaced;
        int factor;                    // by hand: the smaller side / minSide, at least 1
        unsigned outWidth, outHeight;  // the sides / factor, rounded up
    };
    const std::vector<PngCase> cases = {
        {600, 300, 256, false, 1, 600, 300},     // whole
        {2048, 1536, 256, false, 6, 342, 256},   // the last column of blocks cut
        {777, 1000, 100, false, 7, 111, 143},    // the last band of rows 6 high
        {1030, 2100, 256, true, 4, 258, 525},    // interlaced
        {300, 5, 0, true, 1, 300, 5},            // nothing asked: whole
    };
    std::mt19937 random(7);
    for (const PngCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " at least " +
                     std::to_string(c.minSide) + (c.interlaced ? " interlaced" : ""));
        // Noise with every alpha, so that a band out of place or an
        // unweighted average shows.
        std::vector<std::uint8_t> rgba(std::size_t(c.width) * c.height * 4);
        for (std::uint8_t& b : rgba) b = static_cast<std::uint8_t>(random());
        const std::string path = dir.path("p.png");
        ASSERT_TRUE(writeRgbaPNG(path, c.width, c.height, rgba, c.interlaced));
        ImageFile::Image image;
        ASSERT_EQ(ImageFile::readReduced(path, 8192, c.minSide, image), ImageFile::RESULT_OK);
        EXPECT_EQ(image.Width, c.outWidth);
        EXPECT_EQ(image.Height, c.outHeight);
        EXPECT_TRUE(image.HasAlpha);
        std::vector<std::uint8_t> expected = rgba;
        if (c.factor > 1) {
            int w = 0;
            int h = 0;
            expected = Platform::ImageScaler::boxReduce(rgba, int(c.width), int(c.height), c.factor, w, h);
        }
        EXPECT_TRUE(image.Pixels == expected);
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

// The pixels of columns left to right and rows top to bottom (ends excluded).
std::vector<std::uint8_t> cropped(const std::vector<std::uint8_t>& rgba, unsigned width, unsigned left, unsigned top,
                                  unsigned right, unsigned bottom)
{
    std::vector<std::uint8_t> out;
    for (unsigned y = top; y < bottom; ++y) {
        const auto row = rgba.begin() + std::ptrdiff_t((std::size_t(y) * width + left) * 4);
        out.insert(out.end(), row, row + std::ptrdiff_t(std::size_t(right - left) * 4));
    }
    return out;
}

TEST(ImageReducedRead, ARegionOfAPngIsItsPixelsAloneAveragedByWhatItsSidesAllow)
{
    TestFiles::TempDir dir;
    struct RegionCase {
        const char* what;
        unsigned width, height;
        bool interlaced;
        ImageFile::Region region;
        unsigned minSide;
        unsigned left, top, right, bottom;  // by hand: the fractions of the sides, rounded
        int factor;                         // the region's smaller side / minSide, at least 1
    };
    const std::vector<RegionCase> cases = {
        {"a square off centre", 1200, 900, false, {0.125, 0.25, 0.5, 0.75}, 100, 150, 225, 600, 675, 4},
        {"the top-left corner, whole size", 640, 480, false, {0, 0, 0.25, 1.0 / 3}, 0, 0, 0, 160, 160, 1},
        {"the bottom-right corner, the file read to its end", 1001, 751, false, {0.5, 0.5, 1, 1}, 64, 501, 376,
         1001, 751, 5},
        {"interlaced", 800, 600, true, {0.25, 0, 0.75, 2.0 / 3}, 128, 200, 0, 600, 400, 3},
        {"edges out of order or outside: one pixel at least", 300, 200, false, {1.5, -1, -2, 0}, 0, 299, 0, 300, 1, 1},
    };
    std::mt19937 random(11);
    for (const RegionCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> rgba(std::size_t(c.width) * c.height * 4);
        for (std::uint8_t& b : rgba) b = static_cast<std::uint8_t>(random());
        const std::string path = dir.path("p.png");
        ASSERT_TRUE(writeRgbaPNG(path, c.width, c.height, rgba, c.interlaced));
        ImageFile::Image image;
        ASSERT_EQ(ImageFile::readReduced(path, 8192, c.minSide, image, ImageFile::Budget(), c.region),
                  ImageFile::RESULT_OK);
        std::vector<std::uint8_t> expected = cropped(rgba, c.width, c.left, c.top, c.right, c.bottom);
        int w = int(c.right - c.left);
        int h = int(c.bottom - c.top);
        if (c.factor > 1) expected = Platform::ImageScaler::boxReduce(expected, w, h, c.factor, w, h);
        EXPECT_EQ(image.Width, unsigned(w));
        EXPECT_EQ(image.Height, unsigned(h));
        EXPECT_TRUE(image.Pixels == expected);
    }
}

TEST(ImageReducedRead, ARegionOfAJpegIsItsPixelsAloneAtTheReductionItsSidesAllow)
{
    TestFiles::TempDir dir;
    // Eight bands of colour across, two down: each pixel says where it lay.
    const unsigned width = 4000;
    const unsigned height = 3000;
    const auto colour = [](unsigned band, unsigned half, int k) {
        const int c[3] = {int(20 + band * 30), half == 0 ? 40 : 200, 120};
        return std::uint8_t(c[k]);
    };
    std::vector<std::uint8_t> rgb(std::size_t(width) * height * 3);
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x)
            for (int k = 0; k < 3; ++k) rgb[(std::size_t(y) * width + x) * 3 + k] = colour(x / 500, y / 1500, k);
    const std::string path = dir.path("p.jpg");
    ASSERT_TRUE(TestFiles::writeJPEG(path, width, height, rgb));

    // The square of bands 2 and 3, rows 0 to 1000: 3/8 is the least that
    // leaves it 256 a side (1/8 and 2/8 leave 125 and 250), 1500 x 1125 in all.
    ImageFile::Image image;
    ASSERT_EQ(ImageFile::readReduced(path, 8192, 256, image, ImageFile::Budget(), {0.25, 0, 0.5, 1.0 / 3}),
              ImageFile::RESULT_OK);
    ASSERT_EQ(image.Width, 375u);
    ASSERT_EQ(image.Height, 375u);
    for (unsigned x : {4u, 180u, 195u, 370u}) {
        for (unsigned y : {4u, 370u}) {
            const std::uint8_t* p = &image.Pixels[(std::size_t(y) * image.Width + x) * 4];
            SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[k], colour(x < 187 ? 2 : 3, 0, k), 6);
        }
    }

    // At whole size, the same bytes as the whole picture's, cut.
    ImageFile::Image whole;
    ASSERT_EQ(ImageFile::readReduced(path, 8192, 0, whole), ImageFile::RESULT_OK);
    ASSERT_EQ(ImageFile::readReduced(path, 8192, 0, image, ImageFile::Budget(), {0.6, 0.4, 0.9, 0.8}),
              ImageFile::RESULT_OK);
    EXPECT_EQ(image.Width, 1200u);
    EXPECT_EQ(image.Height, 1200u);
    EXPECT_TRUE(image.Pixels == cropped(whole.Pixels, width, 2400, 1200, 3600, 2400));
}

} // namespace
} // namespace ImageReducedReadTests
