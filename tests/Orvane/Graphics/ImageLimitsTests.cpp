// Pictures from outside: their size is checked from the header before any
// pixel memory is taken, a file cut short is refused, and a texture that
// cannot have the mipmaps asked for is refused by the loader.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GLFixture.h"
#include "Orvane/Graphics/ImageFile.h"
#include "Orvane/Graphics/Texture2D.h"
#include "Orvane/Graphics/TextureExceptions.h"
#include "Orvane/Graphics/TextureManager.h"
#include "TestFiles.h"

namespace ImageLimitsTests {

using namespace Orvane;
using Bytes = std::vector<std::uint8_t>;

namespace {

Bytes readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A small real JPEG (made by libjpeg) of 16 x 16 flat grey.
Bytes smallJPEG(const TestFiles::TempDir& dir)
{
    const std::string path = dir.path("source.jpg");
    if (!TestFiles::writeJPEG(path, 16, 16, Bytes(16 * 16 * 3, 128))) return {};
    return readBytes(path);
}

// Rewrites the sides in the frame header (SOF0 marker: FF C0, length, precision, height, width).
bool claimSides(Bytes& jpeg, unsigned width, unsigned height)
{
    for (std::size_t i = 2; i + 9 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
            jpeg[i + 6] = static_cast<std::uint8_t>(height & 0xFF);
            jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
            jpeg[i + 8] = static_cast<std::uint8_t>(width & 0xFF);
            return true;
        }
    }
    return false;
}

} // namespace

class ImageLimitsTest : public GLFixture {
protected:
    ImageLimitsTest() : GLFixture(16, 16) {}
    TestFiles::TempDir mDir;
};

TEST_F(ImageLimitsTest, APictureLargerThanItsUseIsRefusedFromItsHeader)
{
    // A few hundred bytes claiming 6657 x 9728 pixels: padded, 8192 x 16384.
    Bytes jpeg = smallJPEG(mDir);
    ASSERT_TRUE(claimSides(jpeg, 6657, 9728));
    const std::string huge = mDir.path("huge.jpg");
    ASSERT_TRUE(TestFiles::writeBytes(huge, jpeg));
    ImageFile::Image image;
    EXPECT_EQ(ImageFile::read(huge, Texture::maxTextureSide(), image), ImageFile::RESULT_TOO_LARGE);
    EXPECT_TRUE(image.Pixels.empty());
    EXPECT_LE(Texture::maxTextureSide(), ImageFile::kMaxTextureSide);

    // Loaded as a texture: no GL object and no pixel memory taken.
    Texture2D texture(huge);
    EXPECT_EQ(texture.getGLName(), Texture::kNoGLName);

    // Just inside and just outside the content cap, from the header alone.
    const std::string path = mDir.path("edge.png");
    ASSERT_TRUE(TestFiles::writePNG(path, 2048, 1, Bytes(2048 * 4, 200)));
    EXPECT_EQ(ImageFile::read(path, ImageFile::kMaxTextureSide, image), ImageFile::RESULT_OK);
    ASSERT_TRUE(TestFiles::writePNG(path, 2049, 1, Bytes(2049 * 4, 200)));
    EXPECT_EQ(ImageFile::read(path, ImageFile::kMaxTextureSide, image), ImageFile::RESULT_TOO_LARGE);
}

TEST_F(ImageLimitsTest, AJPEGCutShortIsRefusedAtEveryLengthPastItsHeader)
{
    Bytes rgb;
    for (int i = 0; i < 32 * 32; ++i) rgb.insert(rgb.end(), {static_cast<std::uint8_t>(i * 7), 90, 200});
    const std::string whole = mDir.path("whole.jpg");
    ASSERT_TRUE(TestFiles::writeJPEG(whole, 32, 32, rgb));
    const Bytes bytes = readBytes(whole);
    ImageFile::Image image;
    ASSERT_EQ(ImageFile::read(whole, 64, image), ImageFile::RESULT_OK);

    // Cut anywhere before the end-of-image marker: never a picture.
    const std::string cut = mDir.path("cut.jpg");
    for (std::size_t length = 3; length + 2 < bytes.size(); length += 37) {
        ASSERT_TRUE(TestFiles::writeBytes(cut, Bytes(bytes.begin(), bytes.begin() + static_cast<long>(length))));
        EXPECT_EQ(ImageFile::read(cut, 64, image), ImageFile::RESULT_UNREADABLE) << length << " bytes";
    }
    EXPECT_THROW(Texture2D t(cut), TEXTURE_FILE_NOT_FOUND_EXCEPTION);
}

TEST_F(ImageLimitsTest, MipmapsForAPVROfOtherThanPowerOfTwoSidesAreRefusedByTheLoader)
{
    TextureManager* manager = TextureManager::getManager();
    const std::string npot = mDir.path("npot.pvr4");
    ASSERT_TRUE(TestFiles::writeBytes(npot, TestFiles::pvrFile(3, 5, 0x12, {Bytes(3 * 5 * 4, 255)})));
    EXPECT_THROW(manager->getTexture(npot, true), PVRT_LOAD_FAILED_EXCEPTION);
    // Refused, so not cached: without mipmaps it loads.
    EXPECT_NE(manager->getTexture(npot, false)->getGLName(), Texture::kNoGLName);
    EXPECT_THROW(manager->getTexture(npot, true), PVRT_LOAD_FAILED_EXCEPTION);
    manager->clearTexture(npot);

    const std::string pot = mDir.path("pot.pvr4");
    ASSERT_TRUE(TestFiles::writeBytes(pot, TestFiles::pvrFile(4, 4, 0x12, {Bytes(4 * 4 * 4, 255)})));
    EXPECT_NO_THROW(manager->getTexture(pot, true));
    manager->clearTexture(pot);
}

} // namespace ImageLimitsTests
