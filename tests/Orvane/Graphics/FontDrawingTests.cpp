// Text on screen: the font's own drawing, the sprite batch's text against it,
// measured boxes against the pixels drawn, and the font registry.
#include <memory>
#include <string>
#include <vector>

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include "GLFixture.h"
#include "Orvane/Graphics/BitmapFont.h"
#include "Orvane/Graphics/FontManager.h"
#include "Orvane/Graphics/GraphicsGL.h"
#include "Orvane/Graphics/SpriteBatch.h"
#include "Orvane/Graphics/Texture2D.h"
#include "Orvane/Graphics/TextureExceptions.h"
#include "Orvane/Graphics/TextureManager.h"
#include "TestFiles.h"
#include "TinyFont.h"

namespace FontDrawingTests {

using namespace Orvane;

namespace {

const Color kWhite(255, 255, 255, 255);
const std::string kFontFolder = std::string(PLONKO_TEST_CONTENT_DIR) + "/Fonts/";

} // namespace

class FontDrawingTest : public GLFixture {
protected:
    explicit FontDrawingTest(int width = 128, int height = 96) : GLFixture(width, height) {}

    void SetUp() override
    {
        GLFixture::SetUp();
        // y grows downward from the top edge, as the screens draw.
        gl().setScreenProjection();
        GraphicsGL::resetDrawCallCount();
    }

    // A font whose pages are loaded straight from its folder, not registered.
    static std::unique_ptr<BitmapFont> loadWithPages(const std::string& folder, const std::string& file)
    {
        auto font = std::make_unique<BitmapFont>(folder + file);
        std::vector<std::shared_ptr<Texture>> pages;
        for (const std::string& page : font->getPageFileNames()) pages.push_back(createTexture2D(folder + page));
        font->setPageTextures(pages);
        return font;
    }

    // The whole window, top row first.
    std::vector<Color> frame() { return gl().readImage(0, 0, gl().width(), gl().height()); }

    // Lit columns of one pixel row (y from the top), as [first, last] runs.
    std::vector<std::pair<int, int>> litRuns(int y)
    {
        std::vector<std::pair<int, int>> runs;
        for (int x = 0; x < gl().width(); ++x) {
            if (gl().readPixel(x, gl().height() - 1 - y).A == 0) continue;
            if (!runs.empty() && runs.back().second == x - 1) {
                runs.back().second = x;
            } else {
                runs.emplace_back(x, x);
            }
        }
        return runs;
    }
};

class TinyFontDrawingTest : public FontDrawingTest {
protected:
    void SetUp() override
    {
        FontDrawingTest::SetUp();
        TinyFont::write(mDir);
        mFont = loadWithPages(mDir.root() + "/", "tiny.fnt");
    }

    TestFiles::TempDir mDir;
    std::unique_ptr<BitmapFont> mFont;
};

TEST_F(TinyFontDrawingTest, DrawsGlyphsFromThePenDownward)
{
    // "AB\nB" at (10, 20), scale 2: A at x 10..30, y 24..44; B at x 32..40,
    // y 28..44; the second line's B at x 12..20, y 52..68.
    mFont->drawString("AB\nB", Vector2(10, 20), 0.0f, 2.0f, kWhite, BitmapFont::JUSTIFY_LEFT);
    EXPECT_EQ(GraphicsGL::getDrawCallCount(), 1u); // one page, one call
    EXPECT_EQ(litRuns(30), (std::vector<std::pair<int, int>>{{10, 29}, {32, 39}}));
    EXPECT_EQ(litRuns(60), (std::vector<std::pair<int, int>>{{12, 19}}));
    EXPECT_EQ(litRuns(23), (std::vector<std::pair<int, int>>{}));
    EXPECT_EQ(litRuns(24).front().first, 10);
    // The texture is upright: A's columns, redder to the right, run left to right.
    for (int x = 14; x < 28; x += 2) {
        EXPECT_GT(gl().readPixel(x, gl().height() - 1 - 30).R, gl().readPixel(x - 2, gl().height() - 1 - 30).R) << x;
    }
}

TEST_F(TinyFontDrawingTest, JustificationOfTheFontsOwnDrawing)
{
    struct Case {
        BitmapFont::Justification justification;
        std::vector<std::pair<int, int>> row; // lit runs of row 15
    };
    // "AB" is 16 wide; the pen starts at x 60.
    const Case cases[] = {
        {BitmapFont::JUSTIFY_LEFT, {{60, 69}, {71, 74}}},
        {BitmapFont::JUSTIFY_CENTER, {{52, 61}, {63, 66}}},
        {BitmapFont::JUSTIFY_RIGHT, {}}, // the font's own drawing has no right alignment
    };
    for (const Case& c : cases) {
        gl().clear(Color(0, 0, 0, 0));
        mFont->drawString("AB", Vector2(60, 10), 0.0f, 1.0f, kWhite, c.justification);
        EXPECT_EQ(litRuns(15), c.row) << c.justification;
    }
}

TEST_F(TinyFontDrawingTest, TurnedTextTurnsAboutThePen)
{
    // At 90 degrees each corner (x, y) goes to (pen.x - y, pen.y + x) and the
    // pen moves down by the advance: "AA" from (50, 20) fills x 38..48,
    // y 20..40.
    mFont->drawString("AA", Vector2(50, 20), 90.0f, 1.0f, kWhite, BitmapFont::JUSTIFY_LEFT);
    for (int y : {20, 29, 30, 39}) EXPECT_EQ(litRuns(y), (std::vector<std::pair<int, int>>{{38, 47}})) << y;
    EXPECT_TRUE(litRuns(19).empty());
    EXPECT_TRUE(litRuns(40).empty());
}

TEST_F(TinyFontDrawingTest, FontWithoutPageTexturesDrawsNothing)
{
    BitmapFont unregistered(mDir.path("tiny.fnt"));
    unregistered.drawString("AB", Vector2(10, 10), 0.0f, 1.0f, kWhite, BitmapFont::JUSTIFY_LEFT);
    EXPECT_EQ(GraphicsGL::getDrawCallCount(), 0u);
    unregistered.drawString(nullptr, Vector2(10, 10), 0.0f, 1.0f, kWhite, BitmapFont::JUSTIFY_LEFT);
}

// The game's generated fonts.
class ContentFontDrawingTest : public FontDrawingTest {
protected:
    ContentFontDrawingTest() : FontDrawingTest(520, 170) {}

    std::unique_ptr<BitmapFont> contentFont(const std::string& file)
    {
        auto font = loadWithPages(kFontFolder, file);
        EXPECT_TRUE(font->isLoaded()) << file;
        return font;
    }
};

TEST_F(ContentFontDrawingTest, SpriteBatchTextMatchesTheFontsOwnDrawing)
{
    struct Case {
        const char* file;
        const char* text;
        Vector2 pos;
        float scale;
        BitmapFont::Justification justification;
    };
    const Case cases[] = {
        {"FeltTipRoman-small.fnt", "Plonko 3: soft cars & 42 levels!", Vector2(4, 6), 1.0f, BitmapFont::JUSTIFY_LEFT},
        {"FeltTipRoman-small.fnt", "Two lines\nof text, centred", Vector2(200, 30), 1.0f, BitmapFont::JUSTIFY_CENTER},
        {"FeltTipRoman-small.fnt", "gjpqy ({[|]}) @#%", Vector2(10, 80), 0.5f, BitmapFont::JUSTIFY_LEFT},
        {"FeltTipRoman-big.fnt", "Best time!", Vector2(200, 20), 2.0f, BitmapFont::JUSTIFY_CENTER},
        {"DFPBrushRD-W7-small.fnt", "Ghost: 1:02.345", Vector2(30.5f, 40.5f), 1.0f, BitmapFont::JUSTIFY_LEFT},
    };
    for (const Case& c : cases) {
        const auto font = contentFont(c.file);
        gl().clear(Color(0, 0, 0, 0));
        font->drawString(c.text, c.pos, 0.0f, c.scale, kWhite, c.justification);
        const std::vector<Color> immediate = frame();

        gl().clear(Color(0, 0, 0, 0));
        SpriteBatch batch;
        batch.start(SpriteBatch::BM_LAYERED);
        batch.drawString(4, font.get(), c.text, c.pos, 0.0f, c.scale, kWhite, c.justification);
        batch.flush();
        const std::vector<Color> batched = frame();

        std::size_t lit = 0;
        std::size_t differing = 0;
        for (std::size_t i = 0; i < immediate.size(); ++i) {
            lit += immediate[i].A != 0;
            differing += immediate[i] != batched[i];
        }
        EXPECT_GT(lit, 50u) << c.text;
        EXPECT_EQ(differing, 0u) << c.text;
    }
}

TEST_F(ContentFontDrawingTest, EveryLitPixelLiesInsideTheMeasuredBox)
{
    const char* texts[] = {"The quick brown fox", "jumps over\nthe lazy dog", "W_|gjpqy}@", "`'\"^~ ,.;:",
                           "Level 12 - 01:23.456", "J\u00FCrgen \u015Ct\u0119fan \u00C5\u00C7\u0122\u0178",
                           // Letters no font holds are drawn as '?', and measured so.
                           "\u65E5\u672C\u65E5\u672C"};
    for (const char* file : {"FeltTipRoman-small.fnt", "FeltTipRoman-big.fnt", "DFPBrushRD-W7-small.fnt",
                             "DFPBrushRD-W7-big.fnt"}) {
        const auto font = contentFont(file);
        for (const char* text : texts) {
            for (float scale : {0.5f, 0.8f, 1.0f}) {
                for (BitmapFont::Justification j : {BitmapFont::JUSTIFY_LEFT, BitmapFont::JUSTIFY_CENTER}) {
                    const Vector2 pos(j == BitmapFont::JUSTIFY_CENTER ? 260.0f : 7.25f, 9.5f);
                    const Vector2 size = font->measureString(text, scale);
                    const float left = j == BitmapFont::JUSTIFY_CENTER ? pos.X - size.X * 0.5f : pos.X;
                    ASSERT_LE(size.X, static_cast<float>(gl().width()) - 10.0f) << file << " " << text;
                    ASSERT_LE(pos.Y + size.Y, static_cast<float>(gl().height())) << file << " " << text;

                    gl().clear(Color(0, 0, 0, 0));
                    SpriteBatch batch;
                    batch.start(SpriteBatch::BM_LAYERED);
                    batch.drawString(0, font.get(), text, pos, 0.0f, scale, kWhite, j);
                    batch.flush();
                    const std::vector<Color> image = frame();
                    int lit = 0;
                    int outside = 0;
                    for (int y = 0; y < gl().height(); ++y) {
                        for (int x = 0; x < gl().width(); ++x) {
                            if (image[static_cast<std::size_t>(y) * gl().width() + x].A == 0) continue;
                            ++lit;
                            const float cx = x + 0.5f;
                            const float cy = y + 0.5f;
                            if (cx < left || cx > left + size.X || cy < pos.Y || cy > pos.Y + size.Y) ++outside;
                        }
                    }
                    EXPECT_GT(lit, 0) << file << " " << text;
                    EXPECT_EQ(outside, 0) << file << " '" << text << "' scale " << scale << " justification " << j;
                }
            }
        }
    }
}

// Names typed by the player or sent by the leaderboards are in no text table:
// their accented letters draw as themselves, not as the '?' that stands for a
// character the font lacks.
TEST_F(ContentFontDrawingTest, AccentedNamesDrawTheirOwnLetters)
{
    struct Letter {
        const char* letter;
        const char* bare; // the same letter without its mark
    };
    const Letter letters[] = {{"\u00FC", "u"}, {"\u015C", "S"}, {"\u0119", "e"}, {"\u00C5", "A"},
                              {"\u00F1", "n"}, {"\u0141", "L"}, {"\u017E", "z"}, {"\u00E7", "c"}};
    const auto drawn = [this](BitmapFont& font, const std::string& text) {
        gl().clear(Color(0, 0, 0, 0));
        SpriteBatch batch;
        batch.start(SpriteBatch::BM_LAYERED);
        batch.drawString(0, &font, text, Vector2(20, 20), 0.0f, 1.0f, kWhite, SpriteBatch::JUSTIFY_LEFT);
        batch.flush();
        return frame();
    };
    const auto differing = [](const std::vector<Color>& a, const std::vector<Color>& b) {
        std::size_t n = 0;
        for (std::size_t i = 0; i < a.size(); ++i) n += a[i].A != b[i].A;
        return n;
    };
    for (const char* file : {"FeltTipRoman-small.fnt", "FeltTipRoman-big.fnt", "DFPBrushRD-W7-small.fnt",
                             "DFPBrushRD-W7-big.fnt"}) {
        const auto font = contentFont(file);
        const std::vector<Color> fallback = drawn(*font, "?");
        for (const Letter& l : letters) {
            const std::vector<Color> letter = drawn(*font, l.letter);
            EXPECT_GT(differing(letter, fallback), 20u) << file << " " << l.letter;
            EXPECT_GT(differing(letter, drawn(*font, l.bare)), 5u) << file << " " << l.letter;
        }
        EXPECT_GT(differing(drawn(*font, "J\u00FCrgen \u015Ct\u0119fan"), drawn(*font, "J?rgen ?t?fan")), 50u) << file;
        // A character beyond the font's ranges still stands as '?'.
        EXPECT_EQ(differing(drawn(*font, "\u65E5"), fallback), 0u) << file;
    }
}

// The registry: fonts by name with their pages loaded through the texture cache.
class FontManagerTest : public FontDrawingTest {
protected:
    void SetUp() override
    {
        FontDrawingTest::SetUp();
        TinyFont::write(mDir);
        manager()->mFontDirectory = mDir.root() + "/";
    }
    void TearDown() override
    {
        TextureManager::getManager()->clearTexture(mDir.path("tiny.png"));
        manager()->mFontDirectory.clear();
        FontDrawingTest::TearDown();
    }
    static FontManager* manager() { return FontManager::getInstancePtr(); }

    TestFiles::TempDir mDir;
};

// Registered fonts live as long as the program, as in the game.
TEST_F(FontManagerTest, RegisteringLoadsThePages)
{
    EXPECT_EQ(FontManager::getInstancePtr(), manager());
    BitmapFont* font = new BitmapFont(mDir.path("tiny.fnt"));
    manager()->addFont("registry-pages", font);
    EXPECT_EQ(manager()->getFont("registry-pages"), font);
    ASSERT_EQ(font->getPageTextures().size(), 1u);
    EXPECT_NE(font->getPageGLName(0), Texture::kNoGLName);
    EXPECT_EQ(font->getPageTextures()[0], TextureManager::getManager()->getTexture(mDir.path("tiny.png"), false));
    EXPECT_EQ(manager()->getFont("no such font"), nullptr);

    SpriteBatch batch;
    batch.start(SpriteBatch::BM_LAYERED);
    batch.drawString(0, manager()->getFont("registry-pages"), "B", Vector2(10, 10), 0.0f, 1.0f, kWhite,
                     SpriteBatch::JUSTIFY_LEFT);
    batch.flush();
    EXPECT_EQ(litRuns(16), (std::vector<std::pair<int, int>>{{11, 14}}));
}

TEST_F(FontManagerTest, ANameRegisteredAgainGetsTheNewFontAndTheOldOneStays)
{
    BitmapFont* first = new BitmapFont(mDir.path("tiny.fnt"));
    BitmapFont* second = new BitmapFont(mDir.path("tiny.fnt"));
    manager()->addFont("registry-again", first);
    manager()->addFont("registry-again", second);
    EXPECT_EQ(manager()->getFont("registry-again"), second);
    // A screen that fetched the first one may still use it.
    EXPECT_EQ(first->measureString("AB", 1.0f), Vector2(16, 14));
    // Registering the same font twice leaves it with one texture per page.
    manager()->addFont("registry-again", second);
    EXPECT_EQ(second->getPageTextures().size(), 1u);
}

TEST_F(FontManagerTest, MissingPageFileIsThrownAndNothingIsRegistered)
{
    TestFiles::writeText(mDir.path("lost.fnt"), TinyFont::xml("lost.png"));
    BitmapFont* font = new BitmapFont(mDir.path("lost.fnt"));
    ASSERT_TRUE(font->isLoaded());
    EXPECT_THROW(manager()->addFont("registry-lost", font), TEXTURE_FILE_NOT_FOUND_EXCEPTION);
    EXPECT_EQ(manager()->getFont("registry-lost"), nullptr);
    EXPECT_TRUE(font->getPageTextures().empty());
    delete font;
}

} // namespace FontDrawingTests
