/*
 * Builds PVR files from hand-picked bytes, writes them to a temporary folder and checks what
 * Texture2D makes of them. Most tests follow the whole path from the file through the loader to
 * GL, then compare texture parameters or pixels read back from a 32 x 32 surface. The
 * level-cutting test stops earlier: it hands the bytes to unpackPVRData and compares the sizes of
 * the pending levels without drawing. Parameter queries act on whatever texture is bound, so a
 * test binds its texture first.
 */
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include "GLFixture.h"
#include "Orvane/Graphics/GraphicsGL.h"
#include "Orvane/Graphics/QuadHelper.h"
#include "Orvane/Graphics/Texture2D.h"
#include "Orvane/Graphics/TextureExceptions.h"
#include "TestFiles.h"

namespace PVRTests {

using namespace Orvane;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Makes a flat level: the bytes of one pixel, count times over, with no padding between rows.
Bytes repeat(const Bytes& pixel, std::size_t count)
{
    Bytes out;
    for (std::size_t i = 0; i < count; ++i) out.insert(out.end(), pixel.begin(), pixel.end());
    return out;
}

// Low byte first, as the 16-bit texels lie in the file: 0xF00F becomes 0x0F, 0xF0.
Bytes u16(unsigned v)
{
    return {static_cast<std::uint8_t>(v & 0xFF), static_cast<std::uint8_t>(v >> 8)};
}

// Reads from the texture bound at the time, so the caller must bind the one it means beforehand.
GLint texParam(GLenum p)
{
    GLint v = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, p, &v);
    return v;
}

} // namespace

class PVRTest : public GLFixture {
protected:
    PVRTest() : GLFixture(32, 32) {}

    // Draws the texture at side x side pixels with nearest mipmap selection
    // (so a side of 4 >> k shows level k of a 4 x 4 texture) and reads the
    // pixel at its centre.
    Color levelColour(const Texture& t, float side)
    {
        gl().clear(Color(0, 0, 0, 0));
        GraphicsGL::bindTexture(t.getGLName());
        GraphicsGL::setMipMapFilters(GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST, true);
        QuadHelper::drawQuad(t.getGLName(), Vector2(8.0f + side / 2, 8.0f + side / 2), 0.0f, Vector2(side, side),
                             Color(255, 255, 255, 255));
        // The quad starts at 8, 8. Side 4 covers 8 to 12 and pixel 9 is read; side 2 covers 8 to
        // 10 and pixel 8 is read. For side 1 only pixel 8 is covered, and c - 1 would be 7,
        // outside the quad, hence the separate case.
        const int c = 8 + static_cast<int>(side / 2);
        return gl().readPixel(side >= 2 ? c - 1 : 8, side >= 2 ? c - 1 : 8);
    }

    TestFiles::TempDir mDir;
};

TEST_F(PVRTest, EveryUncompressedPixelTypeUploadsAllItsLevels)
{
    // A 4 x 4 texture with levels 4 x 4, 2 x 2 and 1 x 1, each one colour;
    // the 1 x 1 level is stored as 2 x 2 pixels' worth of bytes.
    struct Case {
        std::uint32_t type;
        const char* layout;
        // One pixel for each level, largest level first, in the byte order of the file.
        Bytes pixel[3];
        Color shown[3]; // over transparent black with (ONE, ONE_MINUS_SRC_ALPHA)
    };
    // The blend adds the source colour unscaled, so colour and alpha come back as the texel holds
    // them. In RGBA4444, 0x0F08 has green 15 and alpha 8; each nibble is multiplied by 17, giving
    // 255 and 136. BGRA8888 stores blue first, so 20, 10, 200 shows as 200, 10, 20.
    const Case cases[] = {
        {0x10, "RGBA4444", {u16(0xF00F), u16(0x0F08), u16(0x00FF)},
         {Color(255, 0, 0, 255), Color(0, 255, 0, 136), Color(0, 0, 255, 255)}},
        {0x11, "RGBA5551", {u16(0xF801), u16(0x07C1), u16(0x003F)},
         {Color(255, 0, 0, 255), Color(0, 255, 0, 255), Color(0, 0, 255, 255)}},
        {0x12, "RGBA8888", {{200, 10, 20, 255}, {30, 180, 40, 255}, {50, 60, 170, 128}},
         {Color(200, 10, 20, 255), Color(30, 180, 40, 255), Color(50, 60, 170, 128)}},
        {0x13, "RGB565", {u16(0xF800), u16(0x07E0), u16(0x001F)},
         {Color(255, 0, 0, 255), Color(0, 255, 0, 255), Color(0, 0, 255, 255)}},
        {0x16, "L8", {{0x30}, {0x90}, {0xF0}},
         {Color(0x30, 0x30, 0x30, 255), Color(0x90, 0x90, 0x90, 255), Color(0xF0, 0xF0, 0xF0, 255)}},
        {0x17, "LA88", {{0x30, 255}, {0x90, 200}, {0xF0, 100}},
         {Color(0x30, 0x30, 0x30, 255), Color(0x90, 0x90, 0x90, 200), Color(0xF0, 0xF0, 0xF0, 100)}},
        {0x1A, "BGRA8888", {{20, 10, 200, 255}, {40, 180, 30, 255}, {170, 60, 50, 255}},
         {Color(200, 10, 20, 255), Color(30, 180, 40, 255), Color(50, 60, 170, 255)}},
        {0x1B, "A8", {{255}, {128}, {40}},
         {Color(255, 255, 255, 255), Color(255, 255, 255, 128), Color(255, 255, 255, 40)}},
    };
    for (const Case& c : cases) {
        const std::string path = mDir.path(std::string(c.layout) + ".pvr4");
        ASSERT_TRUE(TestFiles::writeBytes(
            path, TestFiles::pvrFile(4, 4, c.type, {repeat(c.pixel[0], 16), repeat(c.pixel[1], 4), repeat(c.pixel[2], 4)})));
        Texture2D t(path);
        ASSERT_NE(t.getGLName(), Texture::kNoGLName) << c.layout;
        EXPECT_EQ(t.getWidth(), 4u);
        EXPECT_EQ(t.getHeight(), 4u);
        // The whole file is the picture; a complete chain filters with mipmaps.
        EXPECT_EQ(t.getMinUV(), Vector2(0, 0));
        EXPECT_EQ(t.getMaxUV(), Vector2(1, 1));
        EXPECT_EQ(t.getContentSize(), Vector2(4, 4));
        EXPECT_EQ(t.getPixelFormat(), kCCTexture2DPixelFormat_None);
        GraphicsGL::bindTexture(t.getGLName());
        // Must be read before levelColour runs, because that sets filters of its own on the same
        // texture.
        EXPECT_EQ(texParam(GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR) << c.layout;
        for (int level = 0; level < 3; ++level) {
            // Sides 4, 2 and 1 pick levels 0, 1 and 2. A difference of 1 is let through for
            // rounding.
            EXPECT_TRUE(near(levelColour(t, static_cast<float>(4 >> level)), c.shown[level], 1))
                << c.layout << " level " << level;
        }
    }
}

TEST_F(PVRTest, PartialChainFiltersWithoutMipmaps)
{
    // Two of the three levels of a 4 x 4 texture.
    const Bytes red = {255, 0, 0, 255};
    // 16 and 4 pixels fill the 4 x 4 and 2 x 2 levels; the 1 x 1 level is left out.
    ASSERT_TRUE(TestFiles::writeBytes(mDir.path("part.pvr4"),
                                      TestFiles::pvrFile(4, 4, 0x12, {repeat(red, 16), repeat(red, 4)})));
    Texture2D t(mDir.path("part.pvr4"));
    GraphicsGL::bindTexture(t.getGLName());
    // GL treats a texture with a missing level as incomplete if its minifying filter uses mipmaps,
    // and then draws as if untextured. A plain linear filter needs level 0 alone.
    EXPECT_EQ(texParam(GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(texParam(GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    // Drawn small, the texture is still complete and shows its picture.
    gl().clear(Color(0, 0, 0, 0));
    // Half the texture's size, so the minifying filter is the one at work. An untextured quad
    // would come out white here, not red.
    QuadHelper::drawQuad(t.getGLName(), Vector2(10, 10), 0.0f, Vector2(2, 2), Color(255, 255, 255, 255));
    EXPECT_EQ(gl().readPixel(9, 9), Color(255, 0, 0, 255));
}

TEST_F(PVRTest, RGB565DrawsWhatGLDrawsFromThe565TexelsItself)
{
    // The loader widens 565 levels to 8 bits a channel; the oracle is GL's
    // own 565 texture of the same bytes. Extremes, mid values and the
    // lowest bits of each channel, drawn at 1:1 and magnified with linear
    // filtering: every pixel the same.
    const unsigned texels[16] = {0x0000, 0xFFFF, 0xF800, 0x07E0, 0x001F, 0x8410, 0x7BEF, 0x0821,
                                 0x1234, 0xFEDC, 0xA5A5, 0x5A5A, 0x0001, 0x0020, 0x0800, 0xC618};
    Bytes level0;
    for (unsigned v : texels) {
        const Bytes b = u16(v);
        level0.insert(level0.end(), b.begin(), b.end());
    }
    // The two smaller levels only complete the chain; both filters used below sample level 0
    // alone.
    ASSERT_TRUE(TestFiles::writeBytes(mDir.path("mix.pvr4"),
                                      TestFiles::pvrFile(4, 4, 0x13, {level0, repeat(u16(0x8410), 4),
                                                                      repeat(u16(0x8410), 4)})));
    Texture2D widened(mDir.path("mix.pvr4"));
    ASSERT_NE(widened.getGLName(), Texture::kNoGLName);
    GLuint raw = 0;
    glGenTextures(1, &raw);
    glBindTexture(GL_TEXTURE_2D, raw);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 4, 4, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, level0.data());
    // The raw GL calls above changed the binding behind GraphicsGL's back, so its remembered state
    // has to be dropped before it is used again.
    GraphicsGL::resetCache();
    const auto draw = [this](unsigned name, GLenum filter, float side) {
        gl().clear(Color(0, 0, 0, 0));
        GraphicsGL::bindTexture(name);
        // The oracle has only level 0, and GL's default minifying filter wants mipmaps, so it
        // would be incomplete without this.
        GraphicsGL::setMipMapFilters(filter, filter, true);
        // Without clamping, linear filtering would mix in texels from the opposite edge, and a
        // difference in wrap mode would pass for one in colour.
        GraphicsGL::setTextureWrap(GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, true);
        QuadHelper::drawQuad(name, Vector2(side / 2, side / 2), 0.0f, Vector2(side, side), Color(255, 255, 255, 255));
        return gl().readImage(0, 0, static_cast<int>(side), static_cast<int>(side));
    };
    // Side 28 gives each texel 7 x 7 pixels. As 7 is odd, the middle pixel falls exactly on the
    // texel's centre and shows its unmixed colour, so all 16 distinct texels can still be found
    // under linear filtering.
    for (const auto& [filter, side] : {std::pair<GLenum, float>{GL_NEAREST, 4.0f}, {GL_LINEAR, 28.0f}}) {
        const std::vector<Color> expected = draw(raw, filter, side);
        const std::vector<Color> shown = draw(widened.getGLName(), filter, side);
        ASSERT_EQ(shown.size(), expected.size());
        int differing = 0;
        for (std::size_t i = 0; i < shown.size(); ++i) differing += shown[i] == expected[i] ? 0 : 1;
        EXPECT_EQ(differing, 0) << "filter 0x" << std::hex << filter;
        // The oracle draws a picture worth comparing: every texel shows.
        std::vector<Color> distinct;
        for (const Color& c : expected) {
            if (std::find(distinct.begin(), distinct.end(), c) == distinct.end()) distinct.push_back(c);
        }
        EXPECT_GE(distinct.size(), 16u);
    }
    GraphicsGL::deleteTexture(raw);
}

TEST_F(PVRTest, LevelsAreCutByTheBlockRules)
{
    ASSERT_TRUE(TestFiles::writeSolidPNG(mDir.path("any.png"), 1, 1, 0, 0, 0));
    // The picture itself does not matter: it only provides an object on which unpackPVRData can be
    // called. The same object serves every case, so each call has to replace the sizes left by the
    // one before.
    Texture2D t(mDir.path("any.png"));
    struct Case {
        const char* what;
        std::uint32_t w, h, type;
        std::size_t dataLength;
        std::vector<std::size_t> levels;
    };
    // Levels are cut until the data runs out, not until 1 x 1 is reached: 800 bytes give a seventh
    // level of 32. Uncompressed levels count at least 2 pixels a side, so RGBA8888 8 x 2 goes on
    // with 4 x 1 counted as 4 x 2, 32 bytes. No data at all is accepted and gives no levels.
    const Case cases[] = {
        // 4 x 4, 2 x 2 and 1 x 1 PVRTC levels count 2 x 2 blocks of 8 bytes.
        {"PVRTC4 768", 32, 32, 0x19, 768, {512, 128, 32, 32, 32, 32}},
        {"PVRTC4 512", 32, 32, 0x19, 512, {512}},
        {"PVRTC4 800", 32, 32, 0x19, 800, {512, 128, 32, 32, 32, 32, 32}},
        // Blocks of 8 x 4 pixels at 2 bits: 8 bytes a block as well.
        {"PVRTC2", 32, 32, 0x18, 256 + 64 + 32 + 32 + 32 + 32, {256, 64, 32, 32, 32, 32}},
        {"A8 4x4", 4, 4, 0x1B, 24, {16, 4, 4}},
        {"RGBA8888 8x2", 8, 2, 0x12, 64 + 32 + 16 + 16, {64, 32, 16, 16}},
        {"RGB565 no data", 4, 4, 0x13, 0, {}},
    };
    for (const Case& c : cases) {
        const Bytes file = TestFiles::pvrFile(c.w, c.h, c.type, {Bytes(c.dataLength, 0)});
        ASSERT_TRUE(t.unpackPVRData(file)) << c.what;
        EXPECT_EQ(t.getPendingLevelSizes(), c.levels) << c.what;
        EXPECT_EQ(t.getWidth(), c.w);
        EXPECT_EQ(t.getHeight(), c.h);
    }
    // 700 bytes end inside the fourth level.
    EXPECT_FALSE(t.unpackPVRData(TestFiles::pvrFile(32, 32, 0x19, {Bytes(700, 0)})));
    EXPECT_TRUE(t.getPendingLevelSizes().empty());
}

// A header with no levels is not an error: the constructor does not throw and the width is still
// taken from the header, but no GL name is made.
TEST_F(PVRTest, FileWithoutDataMakesNoGLTexture)
{
    ASSERT_TRUE(TestFiles::writeBytes(mDir.path("empty.pvr4"), TestFiles::pvrFile(8, 8, 0x12, {})));
    Texture2D t(mDir.path("empty.pvr4"));
    EXPECT_EQ(t.getGLName(), Texture::kNoGLName);
    EXPECT_EQ(t.getWidth(), 8u);
}

TEST_F(PVRTest, PVRTCIsRefusedWithoutTheExtension)
{
    // 768 bytes are a full chain of six levels for this size, so the length of the data gives no
    // cause for refusal.
    ASSERT_TRUE(TestFiles::writeBytes(mDir.path("c.pvr4"), TestFiles::pvrFile(32, 32, 0x19, {Bytes(768, 0)})));
    // Capturing has to begin before the constructor runs, since the warning is written while the
    // file loads.
    testing::internal::CaptureStderr();
    EXPECT_THROW(Texture2D(mDir.path("c.pvr4")), PVRT_LOAD_FAILED_EXCEPTION);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("WARNING Texture2D: PVRTC images is not supported"),
              std::string::npos);
}

} // namespace PVRTests
