/*
 * Loads pictures and PVR containers into textures and compares what the GL window shows with
 * values worked out on the CPU. The usual path is to write a file into a temporary directory,
 * construct the texture from its path, then draw it at one texel per pixel and read the window
 * back. Colours are compared in premultiplied form, since that is how the loaded pixels are held
 * and drawn. Editing and saving go through a pixel buffer that getData must first create; setData
 * and writeToFile refuse to work before that.
 */
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include "GLFixture.h"
#include "Orvane/Graphics/GraphicsGL.h"
#include "Orvane/Graphics/QuadHelper.h"
#include "Orvane/Graphics/Subtexture.h"
#include "Orvane/Graphics/Texture2D.h"
#include "Orvane/Graphics/TextureExceptions.h"
#include "TestFiles.h"

namespace TextureTests {

using namespace Orvane;

namespace {

Color premultiplied(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
{
    // Adding 0.5 before the cast cuts off the fraction rounds to the nearest integer. For example
    // 200 at alpha 128 gives 100.39 and so 100, while alpha 255 leaves a channel as it was.
    auto p = [a](std::uint8_t c) { return static_cast<int>(c * a / 255.0 + 0.5); };
    return Color(p(r), p(g), p(b), static_cast<int>(a));
}

// A 5 x 3 picture with a distinct colour and alpha per pixel.
std::vector<std::uint8_t> pattern5x3()
{
    // Rows run from top to bottom with four bytes per pixel and no gaps, so pixel (x, y) starts at
    // (y * 5 + x) * 4. Pixel (2, 1) starts at byte 28 and is (110, 140, 51) with alpha 10. The
    // remainder by 256 is taken before the subtraction, which keeps alpha within 0 to 255.
    std::vector<std::uint8_t> px;
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            px.insert(px.end(), {static_cast<std::uint8_t>(40 * x + 30), static_cast<std::uint8_t>(200 - 60 * y),
                                 static_cast<std::uint8_t>(17 * (x + y)),
                                 static_cast<std::uint8_t>(255 - 35 * (x + 5 * y) % 256)});
        }
    }
    return px;
}

} // namespace

class TextureTest : public GLFixture {
protected:
    TextureTest() : GLFixture(64, 64) {}

    // Draws a texture 1:1 with nearest filtering, its top-left texel at
    // window pixel (0, height - 1), over a cleared transparent window.
    std::vector<Color> drawOneToOne(const Texture& t)
    {
        gl().clear(Color(0, 0, 0, 0));
        // Filters belong to the texture object bound at the time, so the bind has to come before
        // they are set. Nearest filtering makes each window pixel show exactly one texel, unmixed
        // with its neighbours.
        GraphicsGL::bindTexture(t.getGLName());
        GraphicsGL::setMipMapFilters(GL_NEAREST, GL_NEAREST, true);
        const float w = static_cast<float>(t.getWidth());
        const float h = static_cast<float>(t.getHeight());
        // The quad is placed by its centre, and window y grows upwards. An 8 x 4 texture gets the
        // centre (4, 62) and fills rows 60 to 63. The white tint multiplies by one and leaves the
        // texels unchanged.
        QuadHelper::drawQuad(t.getGLName(), Vector2(w / 2, gl().height() - h / 2), 0.0f, Vector2(w, h),
                             Color(255, 255, 255, 255));
        // The y passed here is the lowest row of the quad, 60 for a texture 4 high. In the result
        // the top row comes first, so callers index it as y * width + x just like the source
        // picture.
        return gl().readImage(0, gl().height() - static_cast<int>(h), static_cast<int>(w), static_cast<int>(h));
    }

    TestFiles::TempDir mDir;
};

// Neither 5 nor 3 is a power of two, so the texture grows to 8 x 4 while the content size stays 5
// x 3. The largest UV is then 0.625 by 0.75, the share of the texture that the picture covers.
TEST_F(TextureTest, PaddedPictureDrawnOneToOneIsThePremultipliedSource)
{
    const std::vector<std::uint8_t> src = pattern5x3();
    ASSERT_TRUE(TestFiles::writePNG(mDir.path("p.png"), 5, 3, src));
    Texture2D t(mDir.path("p.png"));
    EXPECT_EQ(t.getWidth(), 8u);
    EXPECT_EQ(t.getHeight(), 4u);
    EXPECT_EQ(t.getContentSize(), Vector2(5, 3));
    EXPECT_EQ(t.getMaxUV(), Vector2(5.0f / 8, 3.0f / 4));
    EXPECT_EQ(t.getMinUV(), Vector2(0, 0));
    EXPECT_EQ(t.getPixelFormat(), kCCTexture2DPixelFormat_RGBA8888);

    const std::vector<Color> drawn = drawOneToOne(t);
    // The loop covers the padded size and not just the picture, so stray data in the three columns
    // and the one row of padding would also fail the test.
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) {
            Color expected(0, 0, 0, 0); // padding
            if (x < 5 && y < 3) {
                // The source has 5 pixels per row but the drawn image has 8, so the two need
                // different row widths: pixel (2, 1) is source pixel 7 and drawn pixel 10.
                const std::uint8_t* p = &src[(y * 5 + x) * 4];
                expected = premultiplied(p[0], p[1], p[2], p[3]);
            }
            EXPECT_TRUE(near(drawn[y * 8 + x], expected)) << "pixel " << x << "," << y;
        }
    }
}

TEST_F(TextureTest, EveryNewTextureClampsItsEdges)
{
    // The wrap cache already says clamp after the first texture; the second,
    // a new texture object, must still get clamp rather than GL's REPEAT.
    ASSERT_TRUE(TestFiles::writeSolidPNG(mDir.path("a.png"), 4, 4, 10, 20, 30));
    ASSERT_TRUE(TestFiles::writeSolidPNG(mDir.path("b.png"), 4, 4, 30, 20, 10));
    Texture2D first(mDir.path("a.png"));
    Texture2D second(mDir.path("b.png"));
    for (const Texture2D* t : {&first, &second}) {
        // glGetTexParameteriv reports on the bound texture, so each one is bound before its wrap
        // modes are read. The zeros set below are no wrap mode, so a query that wrote nothing
        // would fail the comparison.
        GraphicsGL::bindTexture(t->getGLName());
        GLint s = 0;
        GLint u = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &s);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &u);
        EXPECT_EQ(s, GL_CLAMP_TO_EDGE);
        EXPECT_EQ(u, GL_CLAMP_TO_EDGE);
    }
}

TEST_F(TextureTest, SizesAndCorners)
{
    struct Case {
        unsigned w, h, texW, texH;
        Vector2 maxUV;
    };
    // Each maximum UV is the image size divided by the texture size: 100 / 128 is 0.78125 and 60 /
    // 64 is 0.9375. The other rows cover the smallest image, which needs no padding, and one that
    // is padded in height only. These fractions are exact in a float, so plain equality works.
    const Case cases[] = {
        {100, 60, 128, 64, Vector2(0.78125f, 0.9375f)},
        {1, 1, 1, 1, Vector2(1, 1)},
        {64, 3, 64, 4, Vector2(1, 0.75f)},
    };
    for (const Case& c : cases) {
        const std::string path = mDir.path(std::to_string(c.w) + "x" + std::to_string(c.h) + ".png");
        ASSERT_TRUE(TestFiles::writeSolidPNG(path, c.w, c.h, 10, 20, 30));
        Texture2D t(path);
        EXPECT_EQ(t.getWidth(), c.texW);
        EXPECT_EQ(t.getHeight(), c.texH);
        EXPECT_EQ(t.getMaxUV(), c.maxUV);
        EXPECT_EQ(t.getContentSize(), Vector2(static_cast<float>(c.w), static_cast<float>(c.h)));
        EXPECT_NE(t.getGLName(), Texture::kNoGLName);
    }
}

TEST_F(TextureTest, OpaqueImagesAndJPEGs)
{
    std::vector<std::uint8_t> rgba(16);
    for (std::size_t i = 0; i < 4; ++i) {
        rgba[i * 4] = static_cast<std::uint8_t>(60 * i);
        rgba[i * 4 + 1] = 100;
        rgba[i * 4 + 2] = 200;
        // The picture is written without its alpha channel, so this 7 must not reach the texture.
        // If it did, the blue of 200 would be premultiplied down to 5 and the drawn alpha would
        // not be 255.
        rgba[i * 4 + 3] = 7;
    }
    ASSERT_TRUE(TestFiles::writePNG(mDir.path("rgb.png"), 2, 2, rgba, false));
    Texture2D png(mDir.path("rgb.png"));
    std::vector<Color> drawn = drawOneToOne(png);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(drawn[i], Color(60 * i, 100, 200, 255)) << i;

    // 16 x 16 in four flat quadrants, which JPEG keeps nearly exact.
    std::vector<std::uint8_t> rgb;
    const std::uint8_t quadrant[4][3] = {{250, 10, 10}, {10, 250, 10}, {10, 10, 250}, {240, 240, 240}};
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            // Integer division picks the quadrant: at (9, 3) it gives 0 * 2 + 1, the upper right
            // one. The borders at 8 also fall on the edges of JPEG's 8 x 8 blocks, so no block
            // mixes two colours.
            const std::uint8_t* q = quadrant[(y / 8) * 2 + x / 8];
            rgb.insert(rgb.end(), {q[0], q[1], q[2]});
        }
    }
    // Named .png: files are told apart by their bytes.
    ASSERT_TRUE(TestFiles::writeJPEG(mDir.path("photo.png"), 16, 16, rgb));
    Texture2D jpeg(mDir.path("photo.png"));
    drawn = drawOneToOne(jpeg);
    for (int q = 0; q < 4; ++q) {
        // Samples one pixel well inside each quadrant, at 4 or 12 on either axis. The tolerance of
        // 4 allows for JPEG's lossy colour conversion.
        const int x = (q % 2) * 8 + 4, y = (q / 2) * 8 + 4;
        EXPECT_TRUE(near(drawn[y * 16 + x], Color(quadrant[q][0], quadrant[q][1], quadrant[q][2], 255), 4)) << q;
    }
}

TEST_F(TextureTest, ImageBeyondTheDriverLimitMakesNoGLTexture)
{
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // One pixel more than the driver accepts, and just one row high to keep the file small. The
    // picture itself is valid, so it is the size alone that stops the upload. The constructor does
    // not throw here; it leaves a texture with no GL name and zero sizes.
    const unsigned w = static_cast<unsigned>(maxSize) + 1;
    std::vector<std::uint8_t> row(static_cast<std::size_t>(w) * 4, 255);
    ASSERT_TRUE(TestFiles::writePNG(mDir.path("wide.png"), w, 1, row));
    Texture2D t(mDir.path("wide.png"));
    EXPECT_EQ(t.getGLName(), Texture::kNoGLName);
    EXPECT_EQ(t.getWidth(), 0u);
    EXPECT_EQ(t.getHeight(), 0u);
    EXPECT_EQ(t.getMaxUV(), Vector2(0, 0));
}

TEST_F(TextureTest, OnlyTheExactLowerCaseExtensionsArePVR)
{
    // PNG bytes under a capitalised PVR extension go to the image decoder.
    ASSERT_TRUE(TestFiles::writeSolidPNG(mDir.path("image.PVR4"), 2, 2, 1, 2, 3));
    Texture2D image(mDir.path("image.PVR4"));
    EXPECT_EQ(image.getPixelFormat(), kCCTexture2DPixelFormat_RGBA8888);
    // A real container under that name is no image.
    const std::vector<std::uint8_t> rgba(16, 255);
    ASSERT_TRUE(TestFiles::writeBytes(mDir.path("real.PVR4"), TestFiles::pvrFile(2, 2, 0x12, {rgba})));
    // The type of the exception tells which loader ran: a broken container read as PVR gives
    // PVRT_LOAD_FAILED_EXCEPTION, as the Exceptions test shows, whereas an undecodable image gives
    // this one. The same bytes load when the name ends in .pvr2.
    EXPECT_THROW(Texture2D(mDir.path("real.PVR4")), TEXTURE_FILE_NOT_FOUND_EXCEPTION);
    ASSERT_TRUE(TestFiles::writeBytes(mDir.path("real.pvr2"), TestFiles::pvrFile(2, 2, 0x12, {rgba})));
    EXPECT_NO_THROW(Texture2D(mDir.path("real.pvr2")));
}

TEST_F(TextureTest, NextPowerOfTwo)
{
    // Zero stays zero and a power of two maps to itself; other values go up, as 257 does to 512.
    // The last pair is the highest power that 32 bits can hold, where one doubling too many would
    // overflow to zero.
    const unsigned cases[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 4}, {256, 256}, {257, 512}, {0x80000000u, 0x80000000u}};
    for (const auto& c : cases) EXPECT_EQ(Texture::ccNextPOT(c[0]), c[1]) << c[0];
}

TEST_F(TextureTest, Exceptions)
{
    ASSERT_TRUE(TestFiles::writeSolidPNG(mDir.path("ok.png"), 4, 4, 255, 255, 255));
    ASSERT_TRUE(TestFiles::writeText(mDir.path("junk.png"), "not an image"));
    const std::vector<std::uint8_t> level(4 * 4 * 4, 255);
    const std::vector<std::uint8_t> pvrtc(512, 0);
    struct File {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    // Each container departs from a loadable one in a single respect, so a case can fail for one
    // reason only. In levels.pvr4 the second level is 2 x 2 pixels of 4 bytes, which needs 16
    // bytes, but only 8 are given.
    const File files[] = {
        {"tag.pvr4", TestFiles::pvrFile(4, 4, 0x12, {level}, -1, "PVR?")},
        {"type.pvr4", TestFiles::pvrFile(4, 4, 0x14, {level})},
        {"short.pvr4", std::vector<std::uint8_t>(51, 0)},
        {"length.pvr4", TestFiles::pvrFile(4, 4, 0x12, {level}, 200)},   // more data claimed than the file has
        {"levels.pvr4", TestFiles::pvrFile(4, 4, 0x12, {level, std::vector<std::uint8_t>(8, 0)})}, // level 1 needs 16
        {"pvrtc.pvr4", TestFiles::pvrFile(32, 32, 0x19, {pvrtc})}, // no PVRTC on this driver
    };
    for (const File& f : files) ASSERT_TRUE(TestFiles::writeBytes(mDir.path(f.name), f.bytes));

    const std::shared_ptr<Texture> page = createTexture2D(mDir.path("ok.png"));
    TextureData region;
    region.Width = 2;
    region.Height = 2;
    const std::shared_ptr<Texture> sub = createSubtexture("region", page, region);
    // Kept apart from page so that nothing has called getData on it. The cases that expect
    // NO_CUSTOM_TEXTURE_LOADED_EXCEPTION depend on that.
    const std::shared_ptr<Texture> fresh = createTexture2D(mDir.path("ok.png"));
    ASSERT_TRUE(TestFiles::writeBytes(mDir.path("ok.pvr4"), TestFiles::pvrFile(4, 4, 0x12, {level})));
    const std::shared_ptr<Texture> pvr = createTexture2D(mDir.path("ok.pvr4"));
    // Sixteen colours match the 4 x 4 textures exactly, so a refusal by fresh cannot be blamed on
    // the buffer's size.
    const PixelBuffer buffer = std::make_shared<std::vector<Color>>(16);

    struct Case {
        const char* what;
        std::function<void()> action;
        const std::type_info& expected;
    };
    const std::string d = mDir.root() + "/";
    // The lambdas capture by reference and run later in the loop, so the textures, the buffer and
    // d must outlive this table. None of them may load pixels into fresh.
    const Case cases[] = {
        {"missing image", [&] { Texture2D t(d + "none.png"); }, typeid(TEXTURE_FILE_NOT_FOUND_EXCEPTION)},
        {"undecodable image", [&] { Texture2D t(d + "junk.png"); }, typeid(TEXTURE_FILE_NOT_FOUND_EXCEPTION)},
        {"missing PVR", [&] { Texture2D t(d + "none.pvr4"); }, typeid(TEXTURE_FILE_NOT_FOUND_EXCEPTION)},
        {"PVR tag", [&] { Texture2D t(d + "tag.pvr4"); }, typeid(PVRT_LOAD_FAILED_EXCEPTION)},
        {"PVR pixel type", [&] { Texture2D t(d + "type.pvr4"); }, typeid(PVRT_LOAD_FAILED_EXCEPTION)},
        {"PVR under 52 bytes", [&] { Texture2D t(d + "short.pvr4"); }, typeid(PVRT_LOAD_FAILED_EXCEPTION)},
        {"PVR data length", [&] { Texture2D t(d + "length.pvr4"); }, typeid(PVRT_LOAD_FAILED_EXCEPTION)},
        {"PVR level cut short", [&] { Texture2D t(d + "levels.pvr4"); }, typeid(PVRT_LOAD_FAILED_EXCEPTION)},
        {"PVRTC", [&] { Texture2D t(d + "pvrtc.pvr4"); }, typeid(PVRT_LOAD_FAILED_EXCEPTION)},
        {"region getData", [&] { sub->getData(); }, typeid(FUNCTION_NOT_SUPPORTED_IN_SUBTEXTURE_EXCEPTION)},
        {"region setData", [&] { sub->setData(buffer); }, typeid(FUNCTION_NOT_SUPPORTED_IN_SUBTEXTURE_EXCEPTION)},
        {"region writeToFile", [&] { sub->writeToFile(d + "x.png"); },
         typeid(FUNCTION_NOT_SUPPORTED_IN_SUBTEXTURE_EXCEPTION)},
        {"region rectangle setData", [&] { sub->setData(buffer, 0, 0, 0, 0, 1, 1, 4); },
         typeid(TEXTURE_FORMAT_NOT_SUPPORTED_EXCEPTION)},
        {"PVR getData", [&] { pvr->getData(); }, typeid(TEXTURE_FORMAT_NOT_SUPPORTED_EXCEPTION)},
        {"PVR getImageBuffer", [&] { pvr->getImageBuffer(); }, typeid(TEXTURE_FORMAT_NOT_SUPPORTED_EXCEPTION)},
        {"setData before getData", [&] { fresh->setData(buffer); }, typeid(NO_CUSTOM_TEXTURE_LOADED_EXCEPTION)},
        {"rectangle before getData", [&] { fresh->setData(buffer, 0, 0, 0, 0, 1, 1, 4); },
         typeid(NO_CUSTOM_TEXTURE_LOADED_EXCEPTION)},
        {"writeToFile before getData", [&] { fresh->writeToFile(d + "x.png"); },
         typeid(NO_CUSTOM_TEXTURE_LOADED_EXCEPTION)},
    };
    for (const Case& c : cases) {
        try {
            c.action();
            ADD_FAILURE() << c.what << ": nothing thrown";
        } catch (const std::exception& e) {
            // typeid applied to a reference to a polymorphic object yields its dynamic type, so
            // the exact class is required here. A base class or a sibling exception would not
            // pass, as it might with EXPECT_THROW.
            EXPECT_EQ(typeid(e), c.expected) << c.what << ": threw " << typeid(e).name();
        }
    }
    // The refused calls must have left no buffer behind. Once getData has loaded one, the same
    // setData that threw before is accepted.
    EXPECT_FALSE(fresh->isCustomPixelsLoaded());
    EXPECT_TRUE(fresh->getData());
    EXPECT_NO_THROW(fresh->setData(fresh->getData()));
}

TEST_F(TextureTest, EditedRectangleShowsAfterSetData)
{
    const std::vector<std::uint8_t> src = pattern5x3();
    ASSERT_TRUE(TestFiles::writePNG(mDir.path("p.png"), 5, 3, src));
    Texture2D t(mDir.path("p.png"));
    const PixelBuffer pixels = t.getData();
    ASSERT_TRUE(pixels);
    ASSERT_EQ(pixels->size(), 8u * 4u); // the padded size, padded width per row
    // Buffer index 10 uses the padded row width of 8, while source byte 28 uses the width of 5;
    // both mean pixel (2, 1). With alpha 10 its colour (110, 140, 51) becomes (4, 5, 2).
    EXPECT_TRUE(near((*pixels)[1 * 8 + 2], premultiplied(src[28], src[29], src[30], src[31])));
    EXPECT_EQ((*pixels)[3 * 8 + 7], Color(0, 0, 0, 0));

    // A 10-wide canvas with a 2 x 2 block of pure blue at (3, 1), copied to (1, 1).
    const PixelBuffer canvas = std::make_shared<std::vector<Color>>(10 * 4, Color(0, 0, 0, 255));
    for (int y = 1; y < 3; ++y) {
        for (int x = 3; x < 5; ++x) (*canvas)[y * 10 + x] = Color(0, 0, 255, 255);
    }
    const std::vector<Color> before = drawOneToOne(t);
    // The arguments are the block's corner in the canvas, its corner in the texture, its size and
    // the canvas row width. Texel (1, 1) therefore comes from canvas entry 13 and texel (2, 2)
    // from entry 24.
    t.setData(canvas, 3, 1, 1, 1, 2, 2, 10);
    const std::vector<Color> after = drawOneToOne(t);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) {
            const bool inBlock = x >= 1 && x < 3 && y >= 1 && y < 3;
            EXPECT_EQ(after[y * 8 + x], inBlock ? Color(0, 0, 255, 255) : before[y * 8 + x]) << x << "," << y;
            // The pointer was fetched before the edit, so this also shows that setData writes into
            // the shared buffer and not just into the GL texture.
            EXPECT_EQ((*pixels)[y * 8 + x], after[y * 8 + x]) << "buffer " << x << "," << y;
        }
    }

    // Blocks reaching outside either buffer are refused and change nothing.
    EXPECT_THROW(t.setData(canvas, 9, 0, 0, 0, 2, 1, 10), std::out_of_range);
    // Here rows 3 and 4 are asked of a canvas with rows 0 to 3. The case before it needs columns 9
    // and 10 of a row 10 wide; entry 10 exists in the vector but belongs to the next row, so the
    // limits must be tested per axis and not by total index.
    EXPECT_THROW(t.setData(canvas, 0, 3, 0, 0, 1, 2, 10), std::out_of_range);
    EXPECT_THROW(t.setData(canvas, 0, 0, 7, 0, 2, 1, 10), std::out_of_range);
    EXPECT_THROW(t.setData(canvas, 0, 0, 0, -1, 1, 1, 10), std::out_of_range);
    EXPECT_THROW(t.setData(std::make_shared<std::vector<Color>>(5)), std::out_of_range);
    EXPECT_EQ(drawOneToOne(t), after);

    // The whole upload replaces everything.
    const PixelBuffer red = std::make_shared<std::vector<Color>>(32, Color(255, 0, 0, 255));
    t.setData(red);
    for (const Color& c : drawOneToOne(t)) EXPECT_EQ(c, Color(255, 0, 0, 255));
    // This compares pointers: after a whole upload the texture holds the caller's buffer itself,
    // not a copy. The older pixels buffer is no longer the one it returns.
    EXPECT_EQ(t.getData(), red);
}

TEST_F(TextureTest, WrittenPNGDecodesToTheBuffer)
{
    const std::vector<std::uint8_t> src = pattern5x3();
    ASSERT_TRUE(TestFiles::writePNG(mDir.path("p.png"), 5, 3, src));
    Texture2D t(mDir.path("p.png"));
    const PixelBuffer pixels = t.getData();
    (*pixels)[3 * 8 + 6] = Color(10, 20, 30, 255);
    // The pixel just changed lies in the padding and was never passed to setData. Finding it in
    // the file shows that writeToFile takes the buffer, padding included, and does not read the GL
    // texture or the source file.
    ASSERT_TRUE(t.writeToFile(mDir.path("out.png")));

    // Decoded by python's standard library, not by our reader.
    const std::string decoded = mDir.path("decoded.txt");
    const std::string command = std::string("python3 ") + PLONKO_TEST_FIXTURES_DIR + "/graphics/decode_png.py " +
                                mDir.path("out.png") + " > " + decoded;
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(decoded);
    unsigned w = 0, h = 0;
    in >> w >> h;
    ASSERT_EQ(w, 8u);
    ASSERT_EQ(h, 4u);
    for (std::size_t i = 0; i < 32; ++i) {
        int r, g, b, a;
        ASSERT_TRUE(in >> r >> g >> b >> a);
        const Color& p = (*pixels)[i];
        // The comparison is with the buffer because low alpha loses precision for good. Red 110 at
        // alpha 10 is held as 4, which turns back into 102 and not 110, yet 102 premultiplied
        // gives 4 again.
        ASSERT_EQ(a, p.A) << i;
        // Straight alpha in the file: premultiplied again it is the buffer.
        EXPECT_TRUE(near(premultiplied(r, g, b, a), p)) << "pixel " << i;
        if (a == 255) {
            EXPECT_EQ(Color(r, g, b, a), p) << i;
        }
    }

    // A path that cannot be opened is reported by the return value, not by an exception.
    EXPECT_FALSE(t.writeToFile(mDir.path("no/such/folder/out.png")));
}

TEST_F(TextureTest, ImageBufferIsTheFileAgain)
{
    ASSERT_TRUE(TestFiles::writeSolidPNG(mDir.path("s.png"), 3, 2, 200, 100, 50, 128));
    Texture2D t(mDir.path("s.png"));
    // The 3 x 2 picture is padded to 4 x 2, so entry 3 is the padding at the end of the first row.
    // Entry 0 is (200, 100, 50) at alpha 128, which premultiplies to (100, 50, 25).
    const PixelBuffer first = t.getImageBuffer();
    ASSERT_TRUE(first);
    ASSERT_EQ(first->size(), 4u * 2u);
    EXPECT_TRUE(near((*first)[0], premultiplied(200, 100, 50, 128)));
    EXPECT_EQ((*first)[3], Color(0, 0, 0, 0));
    // A file that no longer fits the texture gives nothing.
    ASSERT_TRUE(TestFiles::writeSolidPNG(mDir.path("s.png"), 5, 2, 1, 1, 1));
    // The file is read again on each call. A width of 5 would need a texture 8 wide, but this one
    // has 4, so the result is an empty pointer. Undecodable bytes end the same way here, although
    // the constructor throws for them.
    EXPECT_FALSE(t.getImageBuffer());
    ASSERT_TRUE(TestFiles::writeText(mDir.path("s.png"), "gone"));
    EXPECT_FALSE(t.getImageBuffer());
}

TEST_F(TextureTest, GeneratedMipmapsAverageTheLevelAbove)
{
    // 4 x 4 texels alternating red and blue: every smaller level is purple.
    std::vector<std::uint8_t> px;
    for (int i = 0; i < 16; ++i) {
        // Column plus row decides the colour, which makes a chequerboard. Any 2 x 2 block then
        // holds two red and two blue texels and averages to 127.5 in both channels.
        const bool red = ((i % 4) + (i / 4)) % 2 == 0;
        px.insert(px.end(), {static_cast<std::uint8_t>(red ? 255 : 0), 0, static_cast<std::uint8_t>(red ? 0 : 255), 255});
    }
    ASSERT_TRUE(TestFiles::writePNG(mDir.path("c.png"), 4, 4, px));
    Texture2D t(mDir.path("c.png"));
    t.generateMipmap();
    GraphicsGL::bindTexture(t.getGLName());
    GraphicsGL::setMipMapFilters(GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST, true);
    gl().clear(Color(0, 0, 0, 0));
    // A quad of size 1 centred on 10.5 covers just pixel (10, 10). Squeezing 4 texels into one
    // pixel selects level 2, as log2 of 4 is 2, and that is the 1 x 1 level. Without the generated
    // levels this filter would have nothing complete to sample.
    QuadHelper::drawQuad(t.getGLName(), Vector2(10.5f, 10.5f), 0.0f, Vector2(1, 1), Color(255, 255, 255, 255));
    EXPECT_TRUE(near(gl().readPixel(10, 10), Color(128, 0, 128, 255), 2));
}

} // namespace TextureTests
