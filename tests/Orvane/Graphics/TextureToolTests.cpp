// The content tools (tools/pvrwrite, tools/atlaspack) and the textures they
// made for the bundle, checked through the real loaders and the GL context.
#include <cstdint>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include "GLFixture.h"
#include "Orvane/Devices/PlatformManager.h"
#include "Orvane/Graphics/GraphicsGL.h"
#include "Orvane/Graphics/QuadHelper.h"
#include "Orvane/Graphics/Texture2D.h"
#include "Orvane/Graphics/TextureManager.h"
#include "TestFiles.h"

namespace TextureToolTests {

using namespace Orvane;
using Bytes = std::vector<std::uint8_t>;

namespace {

int run(const std::string& command)
{
    // The result is zero only when the command succeeds, which is what callers test for. Error
    // output is dropped because several tests provoke refusals on purpose.
    return std::system((command + " 2>/dev/null").c_str());
}

Bytes readFile(const std::string& path)
{
    // Binary mode keeps the bytes unchanged on every platform. A file that cannot be opened yields
    // an empty vector, so callers check the size before they index into it.
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::uint32_t u32(const Bytes& b, std::size_t at)
{
    // Puts four bytes together with the lowest first, so 0, 1, 0, 0 reads as 256. The last byte is
    // cast before the shift because a value of 128 or more moved up by 24 would not fit a signed
    // int. The caller must make sure that at + 3 lies inside the vector.
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

Color premultiplied(const std::uint8_t* p)
{
    // Rounds to the nearest integer, so 248 at alpha 100 gives 97.25 and then 97. The pointer must
    // have four readable bytes behind it, in the order red, green, blue, alpha.
    auto m = [p](int c) { return static_cast<int>(p[c] * p[3] / 255.0 + 0.5); };
    return Color(m(0), m(1), m(2), p[3]);
}

// Hue in degrees of a colour that has one (saturated enough to tell), else -1.
double hueOf(const Color& c)
{
    const int hi = std::max({c.R, c.G, c.B}), lo = std::min({c.R, c.G, c.B});
    // In near-greys a rounding step of one or two would swing the hue widely, so a spread below 24
    // counts as having none. This also keeps the division below away from zero.
    if (hi - lo < 24) return -1.0;
    const double d = hi - lo;
    // The strongest channel chooses a third of the colour circle and the other two place the hue
    // within it. For (107, 184, 81) green leads, so (81 - 107) / 103 + 2 is 1.75, or about 105
    // degrees. When red leads and blue exceeds green the value is negative, as in (200, 50, 80)
    // with -12, which the return turns into 348.
    double h = hi == c.R ? std::fmod((c.G - c.B) / d, 6.0) : hi == c.G ? (c.B - c.R) / d + 2.0 : (c.R - c.G) / d + 4.0;
    h *= 60.0;
    return h < 0 ? h + 360.0 : h;
}

double hueDistance(double a, double b)
{
    // Hues lie on a circle, so the shorter way round counts: 350 and 10 differ by 340 along the
    // scale but by only 20 degrees. The result stays within 0 to 180 for hues from 0 to 360.
    const double d = std::fabs(a - b);
    return std::min(d, 360.0 - d);
}

GLint minFilter()
{
    // Reads from whichever texture is bound, so the caller must have just loaded or bound the one
    // it means.
    GLint v = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &v);
    return v;
}

} // namespace

class TextureToolTest : public GLFixture {
protected:
    TextureToolTest() : GLFixture(64, 64) {}

    // Draws the texture (or a rectangle of it) at w x h pixels with its
    // upper-left corner at window pixel (0, top) and reads it back, top row first.
    std::vector<Color> draw(const Texture& t, int w, int h, const Rect& uv, GLenum minFilter = GL_NEAREST)
    {
        gl().clear(Color(0, 0, 0, 0));
        GraphicsGL::bindTexture(t.getGLName());
        // Magnification accepts only GL_NEAREST and GL_LINEAR, so a mipmap filter given for
        // minification is replaced by GL_NEAREST there. The setting stays with the texture after
        // the call, so a filter chosen by the loader has to be checked before the first draw.
        GraphicsGL::setMipMapFilters(minFilter, minFilter == GL_LINEAR ? GL_LINEAR : GL_NEAREST, true);
        // Squeezing the whole texture into fewer pixels is how callers reach a smaller mipmap
        // level. The centre lies half the height below the window's top edge, so the quad always
        // touches the upper left corner.
        QuadHelper::drawQuad(t.getGLName(), Vector2(w / 2.0f, gl().height() - h / 2.0f), 0.0f,
                             Vector2(static_cast<float>(w), static_cast<float>(h)), uv, GL_CLAMP_TO_EDGE,
                             GL_CLAMP_TO_EDGE, Color(255, 255, 255, 255));
        return gl().readImage(0, gl().height() - h, w, h);
    }

    TestFiles::TempDir mDir;
};

TEST_F(TextureToolTest, PVRWriterMakesTheWholeChain)
{
    // 8 x 4 with a distinct colour per pixel and some transparency.
    Bytes src;
    for (int i = 0; i < 32; ++i) {
        // The values stay within a byte up to i = 31, where red is 248 and green is 100. Every
        // third pixel, starting with the first, has alpha 100, so premultiplying makes a visible
        // difference.
        src.insert(src.end(), {static_cast<std::uint8_t>(i * 8), static_cast<std::uint8_t>(255 - i * 5),
                               static_cast<std::uint8_t>((i % 4) * 60), static_cast<std::uint8_t>(i % 3 ? 255 : 100)});
    }
    ASSERT_TRUE(TestFiles::writePNG(mDir.path("in.png"), 8, 4, src));
    ASSERT_EQ(run(std::string(PLONKO_PVR_WRITER) + " " + mDir.path("in.png") + " " + mDir.path("out.pvr4") +
                  " rgba8888"),
              0);

    // The header, read byte by byte: levels 8x4, 4x2, 2x1 and 1x1, the last
    // two counted as 2 x 2 pixels.
    const Bytes file = readFile(mDir.path("out.pvr4"));
    // After the header come 8 * 4 * 4 = 128 bytes, then 4 * 2 * 4 = 32, then two levels of 2 * 2 *
    // 4 = 16 each, although they have fewer pixels.
    ASSERT_EQ(file.size(), 52u + 128 + 32 + 16 + 16);
    EXPECT_EQ(u32(file, 0), 52u);
    EXPECT_EQ(u32(file, 4), 4u);  // height
    EXPECT_EQ(u32(file, 8), 8u);  // width
    EXPECT_EQ(u32(file, 12), 3u); // mipmaps below the top level
    EXPECT_EQ(u32(file, 16) & 0xFF, 0x12u);
    // This length counts the pixel data of all four levels, 128 + 32 + 16 + 16, and leaves out the
    // 52 header bytes.
    EXPECT_EQ(u32(file, 20), 192u);
    EXPECT_EQ(u32(file, 24), 32u);
    EXPECT_EQ(std::string(file.begin() + 44, file.begin() + 48), "PVR!");

    Texture2D t(mDir.path("out.pvr4"));
    // The new texture is still bound from loading. This has to run before draw, which sets filters
    // of its own on the same texture.
    EXPECT_EQ(minFilter(), GL_LINEAR_MIPMAP_LINEAR);
    const std::vector<Color> top = draw(t, 8, 4, Rect(0, 0, 1, 1));
    int sum[4] = {0, 0, 0, 0};
    for (int i = 0; i < 32; ++i) {
        const Color p = premultiplied(&src[i * 4]);
        EXPECT_TRUE(near(top[i], p)) << "pixel " << i;
        // The sums are taken after premultiplying. Averaging straight colours would give
        // transparent pixels the same weight as opaque ones and lead to a different smallest
        // level.
        sum[0] += p.R, sum[1] += p.G, sum[2] += p.B, sum[3] += p.A;
    }
    // The 1 x 1 level is the mean of the premultiplied picture.
    const std::vector<Color> smallest = draw(t, 1, 1, Rect(0, 0, 1, 1), GL_NEAREST_MIPMAP_NEAREST);
    // Eight texels across one pixel select level 3, as log2 of 8 is 3, and that is the 1 x 1
    // level. The integer divisions cut off fractions and each level of the chain may round, hence
    // the tolerance of 2.
    EXPECT_TRUE(near(smallest[0], Color(sum[0] / 32, sum[1] / 32, sum[2] / 32, sum[3] / 32), 2));

    // RGB565: opaque, channels within the 5- and 6-bit steps.
    ASSERT_EQ(run(std::string(PLONKO_PVR_WRITER) + " " + mDir.path("in.png") + " " + mDir.path("out565.pvr4") +
                  " rgb565"),
              0);
    // Two bytes per pixel halve each level: 64, 16, 8 and 8.
    EXPECT_EQ(readFile(mDir.path("out565.pvr4")).size(), 52u + 64 + 16 + 8 + 8);
    Texture2D t565(mDir.path("out565.pvr4"));
    const std::vector<Color> top565 = draw(t565, 8, 4, Rect(0, 0, 1, 1));
    for (int i = 0; i < 32; ++i) {
        Color p = premultiplied(&src[i * 4]);
        // The format has no alpha channel, so pixels read back opaque, yet their colours are still
        // the premultiplied ones: green 255 at alpha 100 is expected as 100.
        p.A = 255;
        // A 5-bit channel has steps of 255 / 31, about 8.2, so rounding to the nearest one is off
        // by up to 4.1. A tolerance of 5 covers that with a little room.
        EXPECT_TRUE(near(top565[i], p, 5)) << "pixel " << i;
    }
}

TEST_F(TextureToolTest, PVRWriterRefusesBadInput)
{
    ASSERT_TRUE(TestFiles::writeSolidPNG(mDir.path("npot.png"), 6, 4, 1, 2, 3));
    ASSERT_TRUE(TestFiles::writeSolidPNG(mDir.path("ok.png"), 4, 4, 1, 2, 3));
    // Each call below gets one thing wrong while the rest stays usable: a width of 6, a missing
    // input, an unknown format, a folder that does not exist, and finally no arguments at all.
    const std::string tool = PLONKO_PVR_WRITER;
    EXPECT_NE(run(tool + " " + mDir.path("npot.png") + " " + mDir.path("a.pvr4") + " rgba8888"), 0);
    EXPECT_NE(run(tool + " " + mDir.path("none.png") + " " + mDir.path("b.pvr4") + " rgba8888"), 0);
    EXPECT_NE(run(tool + " " + mDir.path("ok.png") + " " + mDir.path("c.pvr4") + " pvrtc4"), 0);
    EXPECT_NE(run(tool + " " + mDir.path("ok.png") + " " + mDir.path("no/such/d.pvr4") + " rgba8888"), 0);
    EXPECT_NE(run(tool), 0);
}

class AtlasPackerTest : public TextureToolTest {
protected:
    void TearDown() override
    {
        // The manager is reached through a static call and is not owned by the fixture, so entries
        // left in it could be picked up by a later test. They are cleared before the base class
        // tears down. GoogleTest runs this even after a failed ASSERT, which is why tests record a
        // name before they check its texture.
        for (const std::string& n : mCached) TextureManager::getManager()->clearTexture(n);
        TextureToolTest::TearDown();
    }

    // A picture of w x h pixels whose colours vary with position and seed.
    Bytes picture(unsigned w, unsigned h, int seed)
    {
        Bytes px;
        for (unsigned y = 0; y < h; ++y) {
            for (unsigned x = 0; x < w; ++x) {
                // The same arguments always give the same bytes, so tests call this again for the
                // expected pixels instead of storing them. Pixel (2, 3) with seed 1 is (54, 30,
                // 180). Values above 255 wrap: seed 5 at x = 9 gives 263, stored as 7.
                px.insert(px.end(), {static_cast<std::uint8_t>(seed * 40 + x * 7), static_cast<std::uint8_t>(y * 9 + 3),
                                     static_cast<std::uint8_t>(200 - seed * 20), static_cast<std::uint8_t>(255)});
            }
        }
        return px;
    }

    std::vector<std::string> mCached;
};

TEST_F(AtlasPackerTest, RegionsShowTheirImagesAndPagesArePowersOfTwo)
{
    struct Input {
        const char* name;
        unsigned w, h;
    };
    // The shapes are chosen to strain the packing: one wide, one tall, one of a single pixel, one
    // square, and one in a subfolder whose path must survive in the region's name.
    const Input inputs[] = {{"wide.png", 20, 6}, {"tall.png", 5, 17}, {"dot.png", 1, 1}, {"sq.png", 9, 9},
                            {"sub/odd.png", 3, 7}};
    std::filesystem::create_directories(mDir.path("img/sub"));
    std::string files;
    for (int i = 0; i < 5; ++i) {
        // The index serves as the seed, so each image has its own colours and two swapped regions
        // would be noticed.
        ASSERT_TRUE(TestFiles::writePNG(mDir.path(std::string("img/") + inputs[i].name), inputs[i].w, inputs[i].h,
                                        picture(inputs[i].w, inputs[i].h, i)));
        files += " " + mDir.path(std::string("img/") + inputs[i].name);
    }
    std::filesystem::create_directories(mDir.path("out"));
    ASSERT_EQ(run(std::string(PLONKO_ATLAS_PACKER) + " --out " + mDir.path("out") + " --name atlasTest" +
                  " --page-prefix " + mDir.path("out/") + " --base-path UI/ --root " + mDir.path("img") + files),
              0);

    TextureManager* manager = TextureManager::getManager();
    // The regions are named by the base path followed by the file's path below the root, such as
    // UI/sub/odd.png. The page's name is the page prefix followed by the atlas name and a number.
    manager->loadTextureAtlas(mDir.path("out/atlasTest.xml"));
    mCached.push_back(mDir.path("out/atlasTest0.png"));
    const std::shared_ptr<Texture> page = manager->getTexture(mDir.path("out/atlasTest0.png"), false);
    // A non-zero width equals its own next power of two only if it already is one.
    EXPECT_EQ(page->getWidth(), Texture::ccNextPOT(page->getWidth()));
    EXPECT_EQ(page->getHeight(), Texture::ccNextPOT(page->getHeight()));
    EXPECT_EQ(page->getContentSize(), Vector2(static_cast<float>(page->getWidth()), static_cast<float>(page->getHeight())));

    for (int i = 0; i < 5; ++i) {
        const std::string name = std::string("UI/") + inputs[i].name;
        mCached.push_back(name);
        const std::shared_ptr<Texture> region = manager->getTexture(name, false);
        // A fatal check, because the loop below indexes the expected picture by the number of
        // pixels drawn.
        ASSERT_EQ(region->getWidth(), inputs[i].w) << name;
        ASSERT_EQ(region->getHeight(), inputs[i].h) << name;
        EXPECT_EQ(region->getGLName(), page->getGLName());
        const Bytes expected = picture(inputs[i].w, inputs[i].h, i);
        const std::vector<Color> shown =
            draw(*region, static_cast<int>(inputs[i].w), static_cast<int>(inputs[i].h), region->getUVRect());
        for (std::size_t p = 0; p < shown.size(); ++p) {
            EXPECT_TRUE(near(shown[p], premultiplied(&expected[p * 4]))) << name << " pixel " << p;
        }
        // Linear filtering right at the region's edge sees only its own
        // pixels: the gutter repeats them.
        const std::vector<Color> edge = draw(*region, 1, 1, Rect(region->getMinUV(), Vector2(0, 0)), GL_LINEAR);
        // The sampled rectangle has no extent, so the pixel reads exactly the region's corner,
        // where linear filtering blends four texels. Only one of them belongs to the image and the
        // other three lie in the gutter, so any other gutter colour would shift the result.
        EXPECT_TRUE(near(edge[0], premultiplied(&expected[0]), 1)) << name;
    }
}

TEST_F(AtlasPackerTest, SpillsOntoMorePagesOfTheMaximumSize)
{
    std::string files;
    for (int i = 0; i < 6; ++i) {
        const std::string path = mDir.path("p" + std::to_string(i) + ".png");
        ASSERT_TRUE(TestFiles::writePNG(path, 10, 10, picture(10, 10, i)));
        files += " " + path;
    }
    // 14 x 14 cells: four fit on a 32 x 32 page.
    ASSERT_EQ(run(std::string(PLONKO_ATLAS_PACKER) + " --out " + mDir.root() + " --name spill --max-size 32" +
                  " --page-prefix " + mDir.root() + "/" + files),
              0);
    TextureManager* manager = TextureManager::getManager();
    manager->loadTextureAtlas(mDir.path("spill.xml"));
    mCached.push_back(mDir.path("spill0.png"));
    mCached.push_back(mDir.path("spill1.png"));
    const unsigned page0 = manager->getTexture(mDir.path("spill0.png"), false)->getGLName();
    const unsigned page1 = manager->getTexture(mDir.path("spill1.png"), false)->getGLName();
    // The second page carries only two images but is still 32 wide, since two cells side by side
    // need 28 and that goes up to the next power of two.
    EXPECT_EQ(manager->getTexture(mDir.path("spill1.png"), false)->getWidth(), 32u);
    int onPage[2] = {0, 0};
    for (int i = 0; i < 6; ++i) {
        const std::string name = "p" + std::to_string(i) + ".png";
        mCached.push_back(name);
        const std::shared_ptr<Texture> region = manager->getTexture(name, false);
        ASSERT_TRUE(region->getGLName() == page0 || region->getGLName() == page1) << name;
        // The check above makes sure the region is on one of the two pages, so whatever is not on
        // the first can be counted for the second.
        ++onPage[region->getGLName() == page0 ? 0 : 1];
        const Bytes expected = picture(10, 10, i);
        const std::vector<Color> shown = draw(*region, 10, 10, region->getUVRect());
        // Pixel 55 is (5, 5), well inside the image. Its colour depends on the seed, so it tells
        // the six pictures apart.
        EXPECT_TRUE(near(shown[55], premultiplied(&expected[55 * 4]))) << name;
    }
    // The first page is filled up before the second is begun: six images split into four and two.
    EXPECT_EQ(onPage[0], 4);
    EXPECT_EQ(onPage[1], 2);

    // An image that cannot fit even alone is an error.
    ASSERT_TRUE(TestFiles::writePNG(mDir.path("big.png"), 30, 2, picture(30, 2, 0)));
    // The image alone would fit with its 30 pixels, but with the gutter it needs 34.
    EXPECT_NE(run(std::string(PLONKO_ATLAS_PACKER) + " --out " + mDir.root() + " --name big --max-size 32 " +
                  mDir.path("big.png")),
              0);
}

TEST_F(TextureToolTest, BundleTexturesLoadUnderTheirGameNames)
{
    PlatformManager* platform = PlatformManager::getInstancePtr();
    // The platform object is shared by the whole process, so its base path is saved here and put
    // back at the end. The new path is the parent of the content directory, because the names
    // below begin with Content/.
    const std::string savedBase = platform->getBasePath();
    platform->setBasePath(std::string(PLONKO_TEST_CONTENT_DIR) + "/../");
    const char* names[] = {"Content/Textures/BG/0paper.pvr4",      "Content/Textures/BG/1paper.pvr4",
                           "Content/Textures/BG/3paper.pvr4",      "Content/Textures/Fill/fill2.pvr4",
                           "Content/Textures/Fill/fill3.pvr4",     "Content/Textures/Fill/fill4.pvr4",
                           "Content/Textures/Fill/trigfill.pvr4",  "Content/Textures/Fill/trigfill2.pvr4",
                           "Content/Textures/Fill/trigfill3.pvr4"};
    for (const char* name : names) {
        const std::shared_ptr<Texture> t = TextureManager::getManager()->getTexture(name, false);
        EXPECT_NE(t->getGLName(), Texture::kNoGLName) << name;
        EXPECT_GE(t->getWidth(), 64u) << name;
        EXPECT_EQ(t->getWidth(), Texture::ccNextPOT(t->getWidth())) << name;
        // A maximum UV of 1 means that the picture fills the texture with no padding, so repeating
        // it shows no transparent gap.
        EXPECT_EQ(t->getMaxUV(), Vector2(1, 1)) << name;
        GraphicsGL::bindTexture(t->getGLName());
        // Checked before draw replaces the filter that loading set.
        EXPECT_EQ(minFilter(), GL_LINEAR_MIPMAP_LINEAR) << name; // the whole chain is there
        // Opaque everywhere, at the smallest level too.
        const std::vector<Color> small = draw(*t, 1, 1, Rect(0, 0, 1, 1), GL_NEAREST_MIPMAP_NEAREST);
        EXPECT_EQ(small[0].A, 255) << name;
        TextureManager::getManager()->clearTexture(name);
    }
    platform->setBasePath(savedBase);
}

// The fill frames are shown one after another on every soft body, tinted by
// the body's colour: each frame must keep that colour (no strobing between
// unrelated patterns) while the strokes still move from frame to frame.
TEST_F(TextureToolTest, FillFramesKeepTheBodysColourAndMoveALittle)
{
    PlatformManager* platform = PlatformManager::getInstancePtr();
    const std::string savedBase = platform->getBasePath();
    platform->setBasePath(std::string(PLONKO_TEST_CONTENT_DIR) + "/../");
    // The first name in each set is the reference that the other frames are measured against.
    const std::vector<std::vector<const char*>> sets = {
        {"Content/Textures/Fill/fill2.pvr4", "Content/Textures/Fill/fill3.pvr4", "Content/Textures/Fill/fill4.pvr4"},
        {"Content/Textures/Fill/trigfill.pvr4", "Content/Textures/Fill/trigfill2.pvr4",
         "Content/Textures/Fill/trigfill3.pvr4"}};
    // Their hues are about 105, 5 and 214 degrees, far enough apart that a limit of 20 degrees
    // cannot confuse one with another.
    const Color tints[] = {Color(0x6b, 0xb8, 0x51, 255), Color(0xe0, 0x4b, 0x3c, 255), Color(0x3e, 0x7f, 0xd1, 255)};
    constexpr int kSide = 48;
    for (const auto& set : sets) {
        for (const Color& tint : tints) {
            const double tintHue = hueOf(tint);
            std::vector<std::vector<Color>> frames;
            for (const char* name : set) {
                const std::shared_ptr<Texture> t = TextureManager::getManager()->getTexture(name, false);
                ASSERT_NE(t->getGLName(), Texture::kNoGLName) << name;
                gl().clear(Color(0, 0, 0, 0));
                GraphicsGL::bindTexture(t->getGLName());
                GraphicsGL::setMipMapFilters(GL_NEAREST, GL_NEAREST, true);
                // The square shows 0.375 of the texture in each direction, and 48 / 0.375 is 128,
                // so a texture 128 wide appears at one texel per pixel. The tint multiplies the
                // texels, which is how a body gets its colour.
                QuadHelper::drawQuad(t->getGLName(), Vector2(kSide / 2.0f, gl().height() - kSide / 2.0f), 0.0f,
                                     Vector2(kSide, kSide), Rect(0, 0, 0.375f, 0.375f), GL_REPEAT, GL_REPEAT, tint);
                frames.push_back(gl().readImage(0, gl().height() - kSide, kSide, kSide));
                // The pixels have already been copied out of the window, so the texture can go
                // before the next frame is loaded.
                TextureManager::getManager()->clearTexture(name);
            }
            double means[3][3] = {};
            for (std::size_t f = 0; f < frames.size(); ++f) {
                for (const Color& p : frames[f]) {
                    const double h = hueOf(p);
                    // Pixels close to grey, such as very pale or very dark ones, have no usable
                    // hue and are skipped here, but they still count towards the means below.
                    if (h >= 0) {
                        ASSERT_LT(hueDistance(h, tintHue), 20.0) << set[f] << " pixel leaves its colour";
                    }
                    means[f][0] += p.R, means[f][1] += p.G, means[f][2] += p.B;
                }
                for (double& m : means[f]) m /= kSide * kSide;
            }
            for (std::size_t f = 1; f < frames.size(); ++f) {
                // The average of each channel may drift by at most 6 of 255 steps from the first
                // frame, so the body does not flicker in brightness or colour.
                for (int c = 0; c < 3; ++c) EXPECT_NEAR(means[f][c], means[0][c], 6.0) << set[f] << " vs " << set[0];
                int changed = 0;
                for (std::size_t i = 0; i < frames[f].size(); ++i) changed += !near(frames[f][i], frames[0][i]);
                // At least 116 of the 2304 pixels must differ, just over a twentieth. Together
                // with the limit on the means this asks for strokes that move while the overall
                // tone holds.
                EXPECT_GT(changed, kSide * kSide / 20) << set[f] << " does not move against " << set[0];
            }
        }
    }
    platform->setBasePath(savedBase);
}

} // namespace TextureToolTests
