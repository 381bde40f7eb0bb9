// The sprite batch: quads and their texture rectangles read back as pixels,
// the layered flush's merging counted as draw calls and checked as pixels,
// text placement and clipping with the tiny font, and misuse stopping the
// program.
#include <memory>
#include <string>
#include <vector>

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include "GLFixture.h"
#include "Orvane/Graphics/BitmapFont.h"
#include "Orvane/Graphics/GraphicsGL.h"
#include "Orvane/Graphics/SpriteBatch.h"
#include "Orvane/Graphics/Texture2D.h"
#include "TestFiles.h"
#include "TinyFont.h"

namespace SpriteBatchTests {

using namespace Orvane;

namespace {

const Color kNone(0, 0, 0, 0);
const Color kWhite(255, 255, 255, 255);
const Color kRed(255, 0, 0, 255);
const Color kGreen(0, 255, 0, 255);
const Color kBlue(0, 0, 255, 255);

// A texture over a GL name made by the test, covering the whole image.
class NamedTexture : public Texture {
public:
    explicit NamedTexture(unsigned glName) : Texture("test")
    {
        mGLName = glName;
        mMinUV = Vector2(0, 0);
        mMaxUV = Vector2(1, 1);
    }
};

} // namespace

class SpriteBatchTest : public GLFixture {
protected:
    void SetUp() override
    {
        GLFixture::SetUp();
        GraphicsGL::resetDrawCallCount();
    }

    // A solid texture; GL names grow in the order textures are made.
    std::shared_ptr<Texture> solid(const Color& c)
    {
        const GLuint name = makeTexture(1, 1, {c});
        mNames.push_back(name);
        return std::make_shared<NamedTexture>(name);
    }

    void TearDown() override
    {
        for (GLuint n : mNames) GraphicsGL::deleteTexture(n);
        GLFixture::TearDown();
    }

    // The pixel whose top-left corner is (x, y) in a y-down view.
    Color pixelDown(int x, int y) { return gl().readPixel(x, gl().height() - 1 - y); }

    unsigned drawCalls() const { return GraphicsGL::getDrawCallCount(); }

    // 4 x 4 texels in 2 x 2 blocks: top (V 0) red, green; bottom blue, white.
    // Blocks keep linear filtering from mixing colours away from the middle.
    std::shared_ptr<Texture> quadrants()
    {
        std::vector<Color> texels;
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) texels.push_back(y < 2 ? (x < 2 ? kRed : kGreen) : (x < 2 ? kBlue : kWhite));
        }
        const GLuint name = makeTexture(4, 4, texels);
        GraphicsGL::setTextureWrap(GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, true);
        mNames.push_back(name);
        return std::make_shared<NamedTexture>(name);
    }

    SpriteBatch mBatch;
    std::vector<GLuint> mNames;
};

TEST_F(SpriteBatchTest, TurnedQuadPutsEachCornerWhereItBelongs)
{
    const auto texture = quadrants();
    mBatch.start(SpriteBatch::BM_LAYERED);
    // Size (10, 20) turned by 90 degrees about (50, 50): the corner at local
    // (-5, 10), which takes texture (0, 1), lands at (-10, -5).
    mBatch.drawQuad(0, texture, Vector2(50, 50), 90.0f, Vector2(10, 20), kWhite);
    mBatch.flush();
    EXPECT_EQ(gl().readPixel(42, 46), kBlue);  // near (-10, -5): U 0, V 1
    EXPECT_EQ(gl().readPixel(42, 53), kWhite); // near (-10, 5): U 1, V 1
    EXPECT_EQ(gl().readPixel(57, 46), kRed);   // near (10, -5): U 0, V 0
    EXPECT_EQ(gl().readPixel(57, 53), kGreen); // near (10, 5): U 1, V 0
    EXPECT_EQ(gl().readPixel(50, 56), kNone);  // the turned quad is 10 high
    EXPECT_EQ(gl().readPixel(61, 50), kNone);  // and 20 wide
    EXPECT_EQ(drawCalls(), 1u);
}

TEST_F(SpriteBatchTest, ExplicitRectangleReplacesTheTexturesOwn)
{
    const auto texture = quadrants();
    mBatch.start(SpriteBatch::BM_LAYERED);
    // (0.5, 0, 0.5, 1): the right half only; V 1 at the quad's +y edge.
    mBatch.drawQuad(0, texture, Vector2(50, 50), 0.0f, Vector2(20, 20), Rect(0.5f, 0.0f, 0.5f, 1.0f), kWhite);
    mBatch.flush();
    EXPECT_EQ(gl().readPixel(47, 57), kWhite);
    EXPECT_EQ(gl().readPixel(57, 57), kWhite);
    EXPECT_EQ(gl().readPixel(47, 43), kGreen);
    EXPECT_EQ(gl().readPixel(57, 43), kGreen);
}

TEST_F(SpriteBatchTest, ColourTintsThePremultipliedTexel)
{
    const auto white = solid(kWhite);
    gl().clear(Color(0, 0, 200, 255));
    mBatch.start(SpriteBatch::BM_OPTIMAL);
    mBatch.drawQuad(9, white, Vector2(50, 50), 0.0f, Vector2(10, 10), Color(128, 0, 0, 128));
    mBatch.flush();
    EXPECT_TRUE(near(gl().readPixel(50, 50), Color(128, 0, 100, 255), 2));
}

TEST_F(SpriteBatchTest, WithinALayerTextureOrderDecides)
{
    const auto low = solid(kRed);    // smaller GL name
    const auto high = solid(kGreen); // larger GL name
    ASSERT_LT(low->getGLName(), high->getGLName());
    mBatch.start(SpriteBatch::BM_LAYERED);
    mBatch.drawQuad(3, high, Vector2(50, 50), 0.0f, Vector2(20, 20), kWhite);
    mBatch.drawQuad(3, low, Vector2(55, 50), 0.0f, Vector2(20, 20), kWhite);
    mBatch.drawQuad(3, high, Vector2(80, 80), 0.0f, Vector2(10, 10), kWhite);
    mBatch.flush();
    EXPECT_EQ(drawCalls(), 2u);
    EXPECT_EQ(gl().readPixel(55, 50), kGreen); // queued first, drawn last
    EXPECT_EQ(gl().readPixel(62, 50), kRed);
    EXPECT_EQ(gl().readPixel(80, 80), kGreen);
}

TEST_F(SpriteBatchTest, LayeredFlushMergesAcrossLayersAndKeepsHigherLayersOnTop)
{
    struct Quad {
        unsigned char layer;
        int texture; // 0: page P (smaller GL name), 1: page Q, 2: page R
        Vector2 pos;
    };
    struct Case {
        const char* what;
        std::vector<Quad> quads;
        unsigned calls;
        // Pixels and the page whose colour must show there.
        std::vector<std::pair<Vector2, int>> shows;
    };
    const Case cases[] = {
        {"one page on layers 1 and 2: one call",
         {{1, 0, Vector2(30, 30)}, {2, 0, Vector2(60, 60)}},
         1,
         {{Vector2(30, 30), 0}, {Vector2(60, 60), 0}}},
        {"one page on three layers: one call",
         {{1, 0, Vector2(30, 30)}, {2, 0, Vector2(60, 60)}, {3, 0, Vector2(90, 90)}},
         1,
         {{Vector2(90, 90), 0}}},
        {"second page on layer 1: three calls, layer 2 on top",
         {{1, 0, Vector2(40, 40)}, {1, 1, Vector2(50, 50)}, {2, 0, Vector2(60, 60)}},
         3,
         {{Vector2(45, 45), 1}, {Vector2(55, 55), 0}, {Vector2(35, 35), 0}}},
        {"the higher layer covers a larger GL name",
         {{2, 0, Vector2(50, 50)}, {1, 1, Vector2(55, 55)}},
         2,
         {{Vector2(52, 52), 0}, {Vector2(62, 62), 1}}},
        {"layers far apart are next to each other in the map",
         {{1, 0, Vector2(30, 30)}, {200, 0, Vector2(60, 60)}},
         1,
         {{Vector2(30, 30), 0}}},
        {"three pages alternating over layers",
         {{1, 2, Vector2(40, 40)}, {2, 1, Vector2(45, 45)}, {3, 0, Vector2(50, 50)}, {4, 2, Vector2(55, 55)}},
         4,
         {{Vector2(34, 34), 2}, {Vector2(39, 39), 1}, {Vector2(44, 44), 0}, {Vector2(50, 50), 2}}},
    };
    const Color colours[3] = {kRed, kGreen, kBlue};
    for (const Case& c : cases) {
        // A fresh batch per case: entries stay for the life of a batch.
        SpriteBatch batch;
        std::vector<std::shared_ptr<Texture>> pages = {solid(colours[0]), solid(colours[1]), solid(colours[2])};
        gl().clear(kNone);
        GraphicsGL::resetDrawCallCount();
        batch.start(SpriteBatch::BM_LAYERED);
        for (const Quad& q : c.quads) {
            batch.drawQuad(q.layer, pages[static_cast<std::size_t>(q.texture)], q.pos, 0.0f, Vector2(16, 16), kWhite);
        }
        batch.flush();
        EXPECT_EQ(drawCalls(), c.calls) << c.what;
        for (const auto& [at, page] : c.shows) {
            EXPECT_EQ(gl().readPixel(static_cast<int>(at.X), static_cast<int>(at.Y)), colours[page])
                << c.what << " at " << at.X << ", " << at.Y;
        }
    }
}

TEST_F(SpriteBatchTest, HeldQuadsAreNeverDrawnWithAnotherTexture)
{
    // Page A on layers 1 and 3 with an entry, left empty this frame, on
    // layer 2, where page C (larger name) draws. A's layer-1 quads wait in
    // the buffer for layer 3 and must go out before C's.
    const auto a = solid(kRed);
    const auto c = solid(kGreen);
    mBatch.start(SpriteBatch::BM_LAYERED);
    mBatch.drawQuad(2, a, Vector2(10, 10), 0.0f, Vector2(4, 4), kWhite);
    mBatch.flush();

    gl().clear(kNone);
    GraphicsGL::resetDrawCallCount();
    mBatch.start(SpriteBatch::BM_LAYERED);
    mBatch.drawQuad(1, a, Vector2(40, 40), 0.0f, Vector2(20, 20), kWhite);
    mBatch.drawQuad(2, c, Vector2(50, 50), 0.0f, Vector2(20, 20), kWhite);
    mBatch.drawQuad(3, a, Vector2(60, 60), 0.0f, Vector2(20, 20), kWhite);
    mBatch.flush();
    EXPECT_EQ(drawCalls(), 3u);
    EXPECT_EQ(gl().readPixel(33, 33), kRed);   // layer 1 alone
    EXPECT_EQ(gl().readPixel(45, 45), kGreen); // layer 2 over layer 1
    EXPECT_EQ(gl().readPixel(55, 55), kRed);   // layer 3 over layer 2
    EXPECT_EQ(gl().readPixel(10, 10), kNone);  // last frame's quad is gone
}

TEST_F(SpriteBatchTest, OptimalModeDrawsOneLayerInTextureOrder)
{
    const auto low = solid(kRed);
    const auto high = solid(kGreen);
    mBatch.start(SpriteBatch::BM_OPTIMAL);
    mBatch.drawQuad(7, high, Vector2(50, 50), 0.0f, Vector2(20, 20), kWhite);
    mBatch.drawQuad(1, low, Vector2(50, 50), 0.0f, Vector2(10, 10), kWhite);
    mBatch.drawQuad(200, high, Vector2(20, 20), 0.0f, Vector2(10, 10), kWhite);
    mBatch.flush();
    EXPECT_EQ(drawCalls(), 2u);
    EXPECT_EQ(gl().readPixel(50, 50), kGreen); // the layers were ignored
    EXPECT_EQ(gl().readPixel(20, 20), kGreen);
}

// The batch asks for smooth filtering, which must not take a texture's
// mipmaps away: minified, a texture keeps sampling its smaller levels,
// whatever texture was drawn or given filters before it.
TEST_F(SpriteBatchTest, MipmappedTextureKeepsItsMipmapsWhenDrawnMinified)
{
    const auto plain = solid(kBlue);
    // 16 x 16 red at full size, green at every smaller level.
    const GLuint name = makeTexture(16, 16, std::vector<Color>(16 * 16, kRed));
    mNames.push_back(name);
    for (GLint level = 1, side = 8; side >= 1; ++level, side /= 2) {
        const std::vector<Color> green(static_cast<std::size_t>(side * side), kGreen);
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, green.data());
    }
    GraphicsGL::setMipMapFilters(GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR, true);
    const auto mipmapped = std::make_shared<NamedTexture>(name);

    mBatch.start(SpriteBatch::BM_LAYERED);
    mBatch.drawQuad(1, plain, Vector2(90, 90), 0.0f, Vector2(8, 8), kWhite);
    mBatch.drawQuad(2, mipmapped, Vector2(21, 21), 0.0f, Vector2(2, 2), kWhite); // 8 texels a pixel
    mBatch.drawQuad(2, mipmapped, Vector2(60, 60), 0.0f, Vector2(32, 32), kWhite); // magnified: full size
    mBatch.flush();
    EXPECT_EQ(gl().readPixel(90, 90), kBlue);
    EXPECT_TRUE(near(gl().readPixel(20, 20), kGreen, 2));
    EXPECT_TRUE(near(gl().readPixel(60, 60), kRed, 2));
    GLint minFilter = 0;
    GraphicsGL::bindTexture(name);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_LINEAR);
}

TEST_F(SpriteBatchTest, NothingQueuedDrawsNothing)
{
    TestFiles::TempDir dir;
    BitmapFont font(TinyFont::write(dir));
    font.setPageTextures({solid(kWhite)});
    mBatch.start(SpriteBatch::BM_LAYERED);
    mBatch.flush();
    mBatch.start(SpriteBatch::BM_LAYERED);
    mBatch.drawString(1, &font, "", Vector2(10, 10), 0.0f, 1.0f, kWhite, SpriteBatch::JUSTIFY_LEFT);
    mBatch.drawString(1, &font, "\n\r\n", Vector2(10, 10), 0.0f, 1.0f, kWhite, SpriteBatch::JUSTIFY_LEFT);
    mBatch.flush();
    EXPECT_EQ(drawCalls(), 0u);
}

TEST_F(SpriteBatchTest, TextureWithoutGLObjectIsSkipped)
{
    const auto missing = std::make_shared<Texture>("never loaded");
    ASSERT_EQ(missing->getGLName(), Texture::kNoGLName);
    const auto red = solid(kRed);
    mBatch.start(SpriteBatch::BM_LAYERED);
    mBatch.drawQuad(1, missing, Vector2(50, 50), 0.0f, Vector2(20, 20), kWhite);
    mBatch.drawQuad(2, red, Vector2(20, 20), 0.0f, Vector2(10, 10), kWhite);
    mBatch.drawQuad(3, nullptr, Vector2(50, 50), 0.0f, Vector2(20, 20), kWhite);
    mBatch.flush();
    EXPECT_EQ(drawCalls(), 1u);
    EXPECT_EQ(gl().readPixel(50, 50), kNone);
    EXPECT_EQ(gl().readPixel(20, 20), kRed);
}

TEST_F(SpriteBatchTest, OpenBatchesAreCounted)
{
    EXPECT_EQ(SpriteBatch::getOpenBatchCount(), 0);
    mBatch.start(SpriteBatch::BM_LAYERED);
    EXPECT_EQ(mBatch.getBatchMode(), SpriteBatch::BM_LAYERED);
    {
        SpriteBatch other;
        other.start(SpriteBatch::BM_OPTIMAL);
        EXPECT_EQ(SpriteBatch::getOpenBatchCount(), 2);
    }
    EXPECT_EQ(SpriteBatch::getOpenBatchCount(), 1);
    mBatch.flush();
    EXPECT_EQ(mBatch.getBatchMode(), 0);
    EXPECT_EQ(SpriteBatch::getOpenBatchCount(), 0);
}

// Text with the tiny font: 'A' is 10 x 10 at offset (0, 2), 'B' 4 x 8 at
// (1, 4), '?' 4 x 6 at (0, 0); base 12. Its page is opaque, so every glyph
// is a solid block.
class SpriteBatchTextTest : public SpriteBatchTest {
protected:
    void SetUp() override
    {
        SpriteBatchTest::SetUp();
        mFont = std::make_unique<BitmapFont>(TinyFont::write(mDir));
        mPage = createTexture2D(mDir.path("tiny.png"));
        mFont->setPageTextures({mPage});
        gl().setScreenProjection();
    }
    void TearDown() override
    {
        mPage.reset();
        SpriteBatchTest::TearDown();
    }

    // The lit columns of one pixel row, as [first, last] runs.
    std::vector<std::pair<int, int>> litRuns(int y)
    {
        std::vector<std::pair<int, int>> runs;
        for (int x = 0; x < gl().width(); ++x) {
            if (pixelDown(x, y).A == 0) continue;
            if (!runs.empty() && runs.back().second == x - 1) {
                runs.back().second = x;
            } else {
                runs.emplace_back(x, x);
            }
        }
        return runs;
    }

    TestFiles::TempDir mDir;
    std::unique_ptr<BitmapFont> mFont;
    std::shared_ptr<Texture> mPage;
};

TEST_F(SpriteBatchTextTest, LineBreakReturnsThePenToTheStart)
{
    // "AB", a line feed, "B", left-aligned at (10, 20), scale 2.
    mBatch.start(SpriteBatch::BM_LAYERED);
    mBatch.drawString(0, mFont.get(), "AB\nB", Vector2(10, 20), 0.0f, 2.0f, kWhite, SpriteBatch::JUSTIFY_LEFT);
    mBatch.flush();
    EXPECT_EQ(drawCalls(), 1u);
    // First line: A at x 10..30, y 24..44; B at pen 30: x 32..40, y 28..44.
    EXPECT_EQ(litRuns(30), (std::vector<std::pair<int, int>>{{10, 29}, {32, 39}}));
    // Second line starts at x 10, y 20 + 2 x 12: B at x 12..20, y 52..68.
    EXPECT_EQ(litRuns(60), (std::vector<std::pair<int, int>>{{12, 19}}));
    EXPECT_EQ(pixelDown(15, 51).A, 0);
    EXPECT_EQ(pixelDown(15, 52).A, 255);
    EXPECT_EQ(pixelDown(15, 67).A, 255);
    EXPECT_EQ(pixelDown(15, 68).A, 0);
}

TEST_F(SpriteBatchTextTest, JustificationPlacesTheBlockByItsWidestLine)
{
    struct Case {
        SpriteBatch::Justification justification;
        int firstLeft; // left edge of the first line's 'A'
    };
    // "A\nABB": widest line 10 + 6 + 6 = 22, pos.x 60.
    const Case cases[] = {
        {SpriteBatch::JUSTIFY_LEFT, 60},
        {SpriteBatch::JUSTIFY_CENTER, 49},
        {SpriteBatch::JUSTIFY_RIGHT, 38},
        {static_cast<SpriteBatch::Justification>(7), 60},
    };
    for (const Case& c : cases) {
        gl().clear(kNone);
        mBatch.start(SpriteBatch::BM_LAYERED);
        mBatch.drawString(0, mFont.get(), "A\nABB", Vector2(60, 10), 0.0f, 1.0f, kWhite, c.justification);
        mBatch.flush();
        // Both lines start at the same x.
        EXPECT_EQ(litRuns(15), (std::vector<std::pair<int, int>>{{c.firstLeft, c.firstLeft + 9}}))
            << c.justification;
        ASSERT_FALSE(litRuns(30).empty());
        EXPECT_EQ(litRuns(30).front().first, c.firstLeft) << c.justification;
    }
}

TEST_F(SpriteBatchTextTest, MissingCharacterShowsAsQuestionMarkAndIsMeasuredSo)
{
    // "A~A" centred on x 62.5: the '?' drawn for '~' is measured too (width
    // 10 + 5 + 10), so the text starts at 50 and the '?' pushes the second A
    // right by its advance.
    mBatch.start(SpriteBatch::BM_LAYERED);
    mBatch.drawString(0, mFont.get(), "A~A", Vector2(62.5f, 10), 0.0f, 1.0f, kWhite, SpriteBatch::JUSTIFY_CENTER);
    mBatch.flush();
    EXPECT_EQ(litRuns(17), (std::vector<std::pair<int, int>>{{50, 59}, {65, 74}}));
    EXPECT_EQ(litRuns(11), (std::vector<std::pair<int, int>>{{60, 63}})); // '?' starts higher
}

TEST_F(SpriteBatchTextTest, ClippingCutsOnlyAtTheLeftAndRightEdges)
{
    // Clip rectangle x 20, width 100, one unit high: the height never clips.
    const Rect clip(20, 40, 100, 1);
    mBatch.start(SpriteBatch::BM_LAYERED);
    // Glyph from 16 to 26: its right 6 units, texture cut from the left by 40 %.
    mBatch.drawStringClipped(0, mFont.get(), "A", Vector2(16, 10), clip, 0.0f, 1.0f, kWhite,
                             SpriteBatch::JUSTIFY_LEFT);
    // Glyph from 115 to 125: 4 units, cut at 119.
    mBatch.drawStringClipped(0, mFont.get(), "A", Vector2(115, 30), clip, 0.0f, 1.0f, kWhite,
                             SpriteBatch::JUSTIFY_LEFT);
    // Glyphs starting at 120 and ending at 20: not drawn.
    mBatch.drawStringClipped(0, mFont.get(), "A", Vector2(120, 50), clip, 0.0f, 1.0f, kWhite,
                             SpriteBatch::JUSTIFY_LEFT);
    mBatch.drawStringClipped(0, mFont.get(), "A", Vector2(10, 50), clip, 0.0f, 1.0f, kWhite,
                             SpriteBatch::JUSTIFY_LEFT);
    mBatch.flush();

    EXPECT_EQ(litRuns(15), (std::vector<std::pair<int, int>>{{20, 25}}));
    for (int x = 20; x <= 25; ++x) EXPECT_TRUE(near(pixelDown(x, 15), TinyFont::columnColour(x - 16), 2)) << x;
    EXPECT_EQ(litRuns(35), (std::vector<std::pair<int, int>>{{115, 118}}));
    for (int x = 115; x <= 118; ++x) EXPECT_TRUE(near(pixelDown(x, 35), TinyFont::columnColour(x - 115), 2)) << x;
    EXPECT_TRUE(litRuns(55).empty());
    // The whole glyph height shows although the rectangle is one unit high.
    EXPECT_EQ(pixelDown(22, 12).A, 255);
    EXPECT_EQ(pixelDown(22, 21).A, 255);
    EXPECT_EQ(pixelDown(22, 22).A, 0);
}

TEST_F(SpriteBatchTextTest, ClippedTextMovesThePenForHiddenGlyphs)
{
    // "AAA" from x 0 with the clip from 15: the first A is hidden, the
    // second cut, the third whole.
    mBatch.start(SpriteBatch::BM_LAYERED);
    mBatch.drawStringClipped(0, mFont.get(), "AAA", Vector2(0, 10), Rect(15, 0, 100, 100), 0.0f, 1.0f, kWhite,
                             SpriteBatch::JUSTIFY_LEFT);
    mBatch.flush();
    EXPECT_EQ(litRuns(15), (std::vector<std::pair<int, int>>{{15, 29}}));
}

TEST_F(SpriteBatchTextTest, FontWithoutPageTexturesDrawsNothing)
{
    BitmapFont unregistered(mDir.path("tiny.fnt"));
    mBatch.start(SpriteBatch::BM_LAYERED);
    mBatch.drawString(0, &unregistered, "AB", Vector2(10, 10), 0.0f, 1.0f, kWhite, SpriteBatch::JUSTIFY_LEFT);
    mBatch.flush();
    EXPECT_EQ(drawCalls(), 0u);
}

TEST(SpriteBatchMisuseDeathTest, StopsWithAMessage)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            SpriteBatch b;
            b.start(SpriteBatch::BM_LAYERED);
            b.start(SpriteBatch::BM_LAYERED);
        },
        "ERROR: start has been called before calling flush after the last call to start");
    EXPECT_DEATH(
        {
            SpriteBatch b;
            b.drawQuad(0, nullptr, Vector2(0, 0), 0.0f, Vector2(1, 1), kWhite);
        },
        "ERROR: draw has been called before a call to start");
    EXPECT_DEATH(
        {
            SpriteBatch b;
            b.drawString(0, nullptr, "A", Vector2(0, 0), 0.0f, 1.0f, kWhite, SpriteBatch::JUSTIFY_LEFT);
        },
        "ERROR: draw has been called before a call to start");
    EXPECT_DEATH(
        {
            SpriteBatch b;
            b.flush();
        },
        "ERROR: flush has been called before a call to start");
    EXPECT_DEATH(
        {
            SpriteBatch b;
            b.start(SpriteBatch::BM_LAYERED);
            b.flush();
            b.flush();
        },
        "ERROR: flush has been called before a call to start");
}

} // namespace SpriteBatchTests
