// Pictures from outside within a budget: a few kilobytes that declare a huge
// picture are refused from the header or before their memory is taken, a
// progressive JPEG's scans and the work they make are counted, a
// PNG's chunks beside its pixels cost no more than their bytes, a large JPEG
// needed small never holds its whole size, and a raised cancel flag ends a read.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>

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
        {"progressive, 512 x 512, one scan over the cap",
         write("d.jpg", TestFiles::progressiveBomb(512, 512, ImageFile::kMaxJpegScans + 1)), budget, 256,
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

// The scans of a grey side x side progressive picture in refinementBomb's
// four scans and then more refinements, as many as the cap on the decoder's
// work holds.
int scansWithinTheWork(unsigned side)
{
    const std::uint64_t blocks = std::uint64_t(side / 8) * (side / 8);
    const auto progressive = [](std::uint64_t work) { return work + work / 2; };
    const std::uint64_t dc = progressive(blocks * (1 + ImageFile::kJpegBlockWork));
    const std::uint64_t ac = progressive(blocks * (63 + ImageFile::kJpegBlockWork));
    return 4 + static_cast<int>((ImageFile::kMaxJpegWork - 2 * (dc + ac)) / ac);
}

TEST_F(ImageBudget, AJpegIsReadWhileTheWorkOfItsScansIsWithinTheCapArithmeticCodingCountingMost)
{
    // A photo as cameras and editors write it: 2304 x 1728, libjpeg's usual
    // ten scans, Huffman-coded; and one of 640 x 480, both also coded with
    // arithmetic coding (which no camera writes, and few programs read).
    const auto stripes = [](unsigned width) {
        return [width](unsigned y, std::uint8_t* row) {
            for (unsigned x = 0; x < width; ++x) std::memset(row + x * 3, (x / 64 + y / 64) % 2 != 0 ? 230 : 20, 3);
        };
    };
    const auto tenScans = [](bool arithmetic) {
        return [arithmetic](jpeg_compress_struct& info) {
            jpeg_simple_progression(&info);
            info.arith_code = arithmetic ? TRUE : FALSE;
        };
    };
    const Bytes photo = TestFiles::encodeJPEG(2304, 1728, stripes(2304), tenScans(false));
    const Bytes small = TestFiles::encodeJPEG(640, 480, stripes(640), tenScans(false));
    const int within = scansWithinTheWork(2400);
    ASSERT_GT(within, 4);
    ASSERT_LT(within, 99);
    struct Case {
        const char* what;
        Bytes file;
        ImageFile::Result result;
        unsigned width;  // read at the smallest size of sides 256 or more
        int shade;       // of every pixel; -1: not one shade
        Bytes twin;      // a file whose pixels it has, or none
    };
    const std::vector<Case> cases = {
        {"a 4 megapixel photo in ten scans", photo, ImageFile::RESULT_OK, 576, -1, {}},
        {"grey 2400 x 2400 in its four scans", TestFiles::refinementBomb(2400, 2400, 4), ImageFile::RESULT_OK, 300,
         100, {}},
        {"the same with as many refinements as the cap holds", TestFiles::refinementBomb(2400, 2400, within),
         ImageFile::RESULT_OK, 300, 100, {}},
        {"one refinement more", TestFiles::refinementBomb(2400, 2400, within + 1), ImageFile::RESULT_TOO_LARGE, 0, -1,
         {}},
        {"99 refinements: 90 KB that cost seconds", TestFiles::refinementBomb(4800, 4800, 99),
         ImageFile::RESULT_TOO_LARGE, 0, -1, {}},
        {"a small picture in as many scans as allowed", TestFiles::progressiveBomb(512, 512, ImageFile::kMaxJpegScans),
         ImageFile::RESULT_OK, 256, 128, {}},
        {"2048 x 2048 in as many scans as allowed", TestFiles::progressiveBomb(2048, 2048, ImageFile::kMaxJpegScans),
         ImageFile::RESULT_TOO_LARGE, 0, -1, {}},
        {"the largest photo, 8192 x 6144, at full colour resolution: sequential, but twice the work of one at half",
         TestFiles::encodeJPEG(8192, 6144, stripes(8192),
                               [](jpeg_compress_struct& info) {
                                   info.comp_info[0].h_samp_factor = info.comp_info[0].v_samp_factor = 1;
                               }),
         ImageFile::RESULT_TOO_LARGE, 0, -1, {}},
        // Arithmetic coding: a kilobyte that made the decoder work seconds.
        {"arithmetic-coded, grey 2048 x 2048, a kilobyte refining every coefficient 72 times",
         TestFiles::arithmeticRefinementBomb(2048, 2048, 72), ImageFile::RESULT_TOO_LARGE, 0, -1, {}},
        {"arithmetic-coded and sequential, 2048 x 2048, every coefficient set",
         TestFiles::everyCoefficientJPEG(2048, 2048, 3, false, 1023, true), ImageFile::RESULT_TOO_LARGE, 0, -1, {}},
        {"the 4 megapixel photo arithmetic-coded", TestFiles::encodeJPEG(2304, 1728, stripes(2304), tenScans(true)),
         ImageFile::RESULT_TOO_LARGE, 0, -1, {}},
        {"the 640 x 480 photo arithmetic-coded", TestFiles::encodeJPEG(640, 480, stripes(640), tenScans(true)),
         ImageFile::RESULT_OK, 400, -1, small},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = write("p.jpg", c.file);
        ImageFile::Image image;
        EXPECT_EQ(ImageFile::readReduced(path, 8192, 256, image), c.result);
        EXPECT_EQ(image.Width, c.width);
        EXPECT_EQ(image.Pixels.size(), std::size_t(image.Width) * image.Height * 4);
        if (!c.twin.empty()) {
            ImageFile::Image twin;
            ASSERT_EQ(ImageFile::readReduced(write("twin.jpg", c.twin), 8192, 256, twin), ImageFile::RESULT_OK);
            EXPECT_TRUE(image.Pixels == twin.Pixels);
        }
        if (c.shade < 0) continue;
        const auto [least, most] = std::minmax_element(image.Pixels.begin(), image.Pixels.end());
        EXPECT_NEAR(*least, c.shade, 2);
        EXPECT_TRUE(*most == 255 || std::abs(*most - c.shade) <= 2);
    }
}

// A PNG written by libpng of straight RGBA pixels (palette: each pixel's
// first byte is its index into the palette and tRNS), its data at the given
// compression level in IDAT chunks of idatSize bytes, with a text chunk, a
// compressed one and a private chunk of the writer's before the data.
Bytes encodedPNG(unsigned width, unsigned height, const Bytes& pixels, int level, std::size_t idatSize,
                 bool interlaced, bool palette)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t size) {
            auto* bytes = static_cast<Bytes*>(png_get_io_ptr(p));
            bytes->insert(bytes->end(), data, data + size);
        },
        nullptr);
    png_set_compression_level(png, level);
    png_set_compression_buffer_size(png, idatSize);
    png_set_IHDR(png, info, width, height, 8, palette ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGBA,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_color colours[3] = {{200, 10, 10}, {10, 200, 10}, {10, 10, 200}};
    png_byte alphas[2] = {255, 0};
    if (palette) {
        png_set_PLTE(png, info, colours, 3);
        png_set_tRNS(png, info, alphas, 2, nullptr);
    }
    char key[] = "Comment", text[] = "a picture", zkey[] = "Description";
    const std::string longText(100000, 'z');
    png_text texts[2] = {};
    texts[0].compression = PNG_TEXT_COMPRESSION_NONE;
    texts[0].key = key;
    texts[0].text = text;
    texts[1].compression = PNG_TEXT_COMPRESSION_zTXt;
    texts[1].key = zkey;
    texts[1].text = const_cast<char*>(longText.c_str());
    png_set_text(png, info, texts, 2);
    png_unknown_chunk own = {};
    std::memcpy(own.name, "prVt", 5);
    Bytes ownData(5000, 7);
    own.data = ownData.data();
    own.size = ownData.size();
    own.location = PNG_HAVE_IHDR;
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, nullptr, 0);
    png_set_unknown_chunks(png, info, &own, 1);
    png_write_info(png, info);
    const std::size_t stride = std::size_t(width) * (palette ? 1 : 4);
    Bytes rows(stride * height);
    for (std::size_t i = 0; i < std::size_t(width) * height; ++i) {
        if (palette) rows[i] = pixels[i * 4];
        else std::copy(pixels.begin() + long(i * 4), pixels.begin() + long(i * 4 + 4), rows.begin() + long(i * 4));
    }
    std::vector<png_bytep> pointers;
    for (unsigned y = 0; y < height; ++y) pointers.push_back(rows.data() + y * stride);
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

TEST_F(ImageBudget, APngsChunksBesideItsPixelsCostNoMoreThanTheirBytes)
{
    Bytes noise(300u * 200u * 4u);
    unsigned seed = 7;
    for (std::uint8_t& b : noise) b = static_cast<std::uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
    // Indices 0 to 2 in the first byte, as the palette's colours after.
    Bytes indexed;
    Bytes paletted;
    const std::uint8_t colours[3][4] = {{200, 10, 10, 255}, {10, 200, 10, 0}, {10, 10, 200, 255}};
    for (unsigned i = 0; i < 64u * 64u; ++i) {
        const unsigned index = (i * 7u / 5u) % 3u;
        indexed.insert(indexed.end(), {std::uint8_t(index), 0, 0, 0});
        paletted.insert(paletted.end(), colours[index], colours[index] + 4);
    }
    Bytes black;
    for (int i = 0; i < 256 * 256; ++i) black.insert(black.end(), {0, 0, 0, 255});
    struct Case {
        const char* what;
        Bytes file;
        ImageFile::Result result;
        unsigned width;
        Bytes pixels;
    };
    const std::vector<Case> cases = {
        {"noise, stored uncompressed in chunks of 100 bytes, with text and a chunk of the writer's",
         encodedPNG(300, 200, noise, 0, 100, false, false), ImageFile::RESULT_OK, 300, noise},
        {"the same, interlaced and compressed", encodedPNG(300, 200, noise, 9, 8192, true, false),
         ImageFile::RESULT_OK, 300, noise},
        {"a palette with transparency", encodedPNG(64, 64, indexed, 6, 8192, false, true), ImageFile::RESULT_OK, 64,
         paletted},
        // Kept whole by a reader that keeps text: 800 MB.
        {"256 x 256 with 100 compressed text chunks of 8 MB each", TestFiles::textChunkBomb(256, 256, 100, 7999000),
         ImageFile::RESULT_OK, 256, black},
        // Inflated whole by a reader that looks for the data's end.
        {"256 x 256 whose data runs on with 256 MB of zeros after its rows",
         TestFiles::zeroPNG(256, 256, 1, 0, false, {}, 256u << 20), ImageFile::RESULT_UNREADABLE, 0, {}},
        {"the same, interlaced", TestFiles::zeroPNG(256, 256, 1, 0, true, {}, 256u << 20),
         ImageFile::RESULT_UNREADABLE, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.file.empty());
        const std::string path = write("chunks.png", c.file);
        const std::string bytes(c.file.begin(), c.file.end());
        ImageFile::Image fromFile;
        ImageFile::Image fromMemory;
        ImageFile::Result readResult = ImageFile::RESULT_OK;
        ImageFile::Result decodeResult = ImageFile::RESULT_OK;
        const double peak = peakMegabytesOf([&] {
            readResult = ImageFile::read(path, 2048, fromFile);
            decodeResult = ImageFile::decode(bytes, 2048, fromMemory);
        });
        EXPECT_EQ(readResult, c.result);
        EXPECT_EQ(decodeResult, c.result);
        EXPECT_LT(peak, 16.0) << "MB at the peak";
        for (const ImageFile::Image* image : {&fromFile, &fromMemory}) {
            EXPECT_EQ(image->Width, c.width);
            EXPECT_TRUE(image->Pixels == c.pixels);
        }
    }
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
    // progressive JPEG of nearly as much work as allowed.
    const std::string png = write("slow.png", TestFiles::zeroPNG(8192, 6144, 1));
    const std::string jpeg = write("slow.jpg", TestFiles::refinementBomb(4800, 4800, 4));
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
