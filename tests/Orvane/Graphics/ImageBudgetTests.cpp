// Pictures from outside within a budget: a few kilobytes that declare a huge
// picture are refused from the header or before their memory is taken, a
// progressive JPEG's scans are counted, a large JPEG needed small never
// holds its whole size, and a raised cancel flag ends a read.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <jpeglib.h>

#include "Orvane/Graphics/ImageFile.h"
#include "TestFiles.h"
#include "support/ProcessMemory.h"

namespace ImageBudgetTests {
namespace {

using Orvane::ImageFile;
using Bytes = std::vector<std::uint8_t>;

using TestSupport::peakMegabytesOf;
using TestSupport::statusKb;

// width x height, the left half white and the right half black, at
// libjpeg's default quality.
bool writeLargeJPEG(const std::string& path, unsigned width, unsigned height)
{
    const auto halves = [width](unsigned, std::uint8_t* row) {
        std::fill(row, row + std::size_t(width) * 3, 0);
        std::fill(row, row + width / 2 * 3, 255);
    };
    return TestFiles::writeBytes(path, TestFiles::encodeJPEG(width, height, halves, [](jpeg_compress_struct&) {}));
}

class ImageBudget : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The peak can be reset on this kernel, or no memory figure below means anything.
        peakMegabytesOf([] {});
        ASSERT_LE(statusKb("VmHWM") - statusKb("VmRSS"), 8 * 1024);
    }
    std::string write(const std::string& name, const Bytes& bytes)
    {
        const std::string path = mDir.path(name);
        EXPECT_TRUE(TestFiles::writeBytes(path, bytes));
        return path;
    }
    TestFiles::TempDir mDir;
};

TEST_F(ImageBudget, BombsAreRefusedFromTheirHeaderOrBeforeTheirMemoryIsTaken)
{
    const std::uint64_t budget = 8192ull * 6144ull;
    struct Case {
        const char* what;
        std::string path;
        std::uint64_t maxPixels;
        unsigned minSide;
        ImageFile::Result result;
    };
    const std::vector<Case> cases = {
        {"progressive, 8192 x 8192, more pixels than the budget",
         write("a.jpg", TestFiles::progressiveBomb(8192, 8192, 60)), budget, 256, ImageFile::RESULT_TOO_LARGE},
        {"progressive, 8192 x 6144: 302 MB of coefficients", write("b.jpg", TestFiles::progressiveBomb(8192, 6144, 60)),
         budget, 256, ImageFile::RESULT_TOO_LARGE},
        {"the same without a pixel budget", write("c.jpg", TestFiles::progressiveBomb(8192, 6144, 60)), 0, 256,
         ImageFile::RESULT_TOO_LARGE},
        {"progressive, 2048 x 2048, one scan over the cap",
         write("d.jpg", TestFiles::progressiveBomb(2048, 2048, ImageFile::kMaxJpegScans + 1)), budget, 256,
         ImageFile::RESULT_UNREADABLE},
        {"PNG of 8192 x 8192 cut after 5 KB", write("e.png", TestFiles::zeroPNG(8192, 8192, 4, 5000)), budget, 256,
         ImageFile::RESULT_TOO_LARGE},
        {"PNG of 8192 x 6144 cut after 5 KB", write("f.png", TestFiles::zeroPNG(8192, 6144, 4, 5000)), budget, 256,
         ImageFile::RESULT_UNREADABLE},
        {"the same read whole", write("g.png", TestFiles::zeroPNG(8192, 6144, 4, 5000)), budget, 0,
         ImageFile::RESULT_UNREADABLE},
        {"interlaced PNG of 8192 x 2048: 64 MB held whole to be averaged",
         write("h.png", TestFiles::zeroPNG(8192, 2048, 4, 0, true)), budget, 256, ImageFile::RESULT_TOO_LARGE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImageFile::Budget limits;
        limits.MaxPixels = c.maxPixels;
        ImageFile::Image image;
        ImageFile::Result result = ImageFile::RESULT_OK;
        const double peak = peakMegabytesOf([&] { result = ImageFile::readReduced(c.path, 8192, c.minSide, image, limits); });
        EXPECT_EQ(result, c.result);
        EXPECT_TRUE(image.Pixels.empty());
        EXPECT_LT(peak, 64.0) << "MB at the peak";
    }
}

TEST_F(ImageBudget, AProgressiveJpegOfAsManyScansAsAllowedIsReadAtItsReducedSize)
{
    // 24 MB of coefficients: under the decoder's cap.
    const std::string path = write("p.jpg", TestFiles::progressiveBomb(2048, 2048, ImageFile::kMaxJpegScans));
    ImageFile::Image image;
    ASSERT_EQ(ImageFile::readReduced(path, 8192, 256, image), ImageFile::RESULT_OK);
    EXPECT_EQ(image.Width, 256u);
    EXPECT_EQ(image.Height, 256u);
}

TEST_F(ImageBudget, ALargeJpegNeededSmallIsDecodedAtAnEighthWithoutEverHoldingItsWholeSize)
{
    const std::string path = mDir.path("large.jpg");
    ASSERT_TRUE(writeLargeJPEG(path, 8192, 6144));
    ImageFile::Budget limits;
    limits.MaxPixels = 8192ull * 6144ull;
    ImageFile::Image image;
    ImageFile::Result result = ImageFile::RESULT_UNREADABLE;
    // Whole, its pixels alone would be 192 MB.
    const double peak = peakMegabytesOf([&] { result = ImageFile::readReduced(path, 8192, 256, image, limits); });
    ASSERT_EQ(result, ImageFile::RESULT_OK);
    EXPECT_EQ(image.Width, 1024u);
    EXPECT_EQ(image.Height, 768u);
    EXPECT_LT(peak, 16.0) << "MB at the peak";
    const std::size_t middle = std::size_t(384) * 1024;
    EXPECT_GT(image.Pixels[(middle + 256) * 4], 240);
    EXPECT_LT(image.Pixels[(middle + 768) * 4], 15);
}

TEST_F(ImageBudget, ARaisedCancelFlagEndsTheReadAtItsStartOrBetweenRowsAndScans)
{
    // Slow to read but within every limit: 50 million pixels of PNG, and a
    // progressive JPEG of as many scans as allowed.
    const std::string png = write("slow.png", TestFiles::zeroPNG(8192, 6144, 1));
    const std::string jpeg = write("slow.jpg", TestFiles::progressiveBomb(2048, 3072, ImageFile::kMaxJpegScans));
    for (const std::string& path : {png, jpeg}) {
        SCOPED_TRACE(path);
        std::atomic<bool> cancel{true};
        ImageFile::Budget limits;
        limits.Cancel = &cancel;
        ImageFile::Image image;
        EXPECT_EQ(ImageFile::readReduced(path, 8192, 256, image, limits), ImageFile::RESULT_CANCELLED);

        // Raised while the read runs: it ends there, with no picture.
        cancel = false;
        ImageFile::Result result = ImageFile::RESULT_OK;
        std::thread reader([&] { result = ImageFile::readReduced(path, 8192, 256, image, limits); });
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        cancel = true;
        reader.join();
        EXPECT_EQ(result, ImageFile::RESULT_CANCELLED);
        EXPECT_TRUE(image.Pixels.empty());
    }
}

} // namespace
} // namespace ImageBudgetTests
