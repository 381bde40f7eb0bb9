// Bitmap fonts: reading the description, glyph lookup and decoding,
// measuring, wrapping and fitting, driven by the tiny hand-written font.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/LogCapture.h"
#include "Orvane/Graphics/BitmapFont.h"
#include "TestFiles.h"
#include "TinyFont.h"

namespace BitmapFontTests {

using Orvane::BitmapFont;
using Orvane::Vector2;

namespace {

// Gives each test a fresh folder with the tiny font loaded from it, and load() for building
// further fonts from altered descriptions.
class BitmapFontTest : public ::testing::Test {
protected:
    void SetUp() override { mFont = std::make_unique<BitmapFont>(TinyFont::write(mDir)); }

    const BitmapFont& font() const { return *mFont; }

    // A font from a description written into the test's folder; the console
    // line it printed goes to output.
    std::unique_ptr<BitmapFont> load(const std::string& name, const std::string& body, std::string* output = nullptr)
    {
        // The description is written before capture starts, so output holds only what the
        // constructor prints.
        TestFiles::writeText(mDir.path(name), body);
        TestSupport::captureLog();
        auto f = std::make_unique<BitmapFont>(mDir.path(name));
        const std::string printed = TestSupport::capturedLog();
        if (output != nullptr) *output = printed;
        return f;
    }

    // Declared before mFont, so it is destroyed after it and the folder outlives the font.
    TestFiles::TempDir mDir;
    std::unique_ptr<BitmapFont> mFont;
};

} // namespace

TEST_F(BitmapFontTest, ReadsMetricsAndGlyphs)
{
    ASSERT_TRUE(font().isLoaded());
    EXPECT_EQ(font().getDrawScale(), 1.0f);
    EXPECT_EQ(font().getLineHeight(), 14.0f);
    EXPECT_EQ(font().getBase(), 12.0f);
    ASSERT_EQ(font().getPageFileNames(), std::vector<std::string>{"tiny.png"});
    const BitmapFont::GlyphInfo* b = font().findGlyph('B');
    ASSERT_NE(b, nullptr);
    // Texture values are fractions of the 16 x 16 page: B starts at pixel 10, giving 10 / 16, and
    // its 4 x 8 pixels become 4 / 16 by 8 / 16. Size and Offset stay in pixels.
    EXPECT_EQ(b->TexOrigin, Vector2(10.0f / 16, 0.0f));
    EXPECT_EQ(b->TexSize, Vector2(4.0f / 16, 8.0f / 16));
    EXPECT_EQ(b->Size, Vector2(4, 8));
    EXPECT_EQ(b->Offset, Vector2(1, 4));
    EXPECT_EQ(b->Advance, 6.0f);
    EXPECT_EQ(b->Page, 0);
}

TEST_F(BitmapFontTest, DrawScaleScalesSizesButNotTextureCoordinates)
{
    // load() writes only the description, so the page image has to be put in the folder
    // separately.
    TinyFont::writePage(mDir.path("tiny.png"));
    const auto half = load("half.fnt", TinyFont::xml("tiny.png", "0.5"));
    ASSERT_TRUE(half->isLoaded());
    EXPECT_EQ(half->getLineHeight(), 7.0f);
    EXPECT_EQ(half->getBase(), 6.0f);
    const BitmapFont::GlyphInfo* b = half->findGlyph('B');
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->TexOrigin, Vector2(10.0f / 16, 0.0f));
    EXPECT_EQ(b->TexSize, Vector2(4.0f / 16, 8.0f / 16));
    EXPECT_EQ(b->Size, Vector2(2, 4));
    EXPECT_EQ(b->Offset, Vector2(0.5f, 2));
    EXPECT_EQ(b->Advance, 3.0f);
    // Measuring uses the scaled advances: A 5 + B 3 = 8 wide, and one line of 7.
    EXPECT_EQ(half->measureString("AB", 1.0f), Vector2(8, 7));
}

TEST_F(BitmapFontTest, LaterCharacterReplacesEarlierOne)
{
    const std::string extra =
        std::string(TinyFont::chars()) + R"(<char id="66" x="0" y="0" width="1" height="1" xadvance="20" page="0"/>)";
    const auto f = load("dup.fnt", TinyFont::xml("tiny.png", "", extra));
    ASSERT_NE(f->findGlyph('B'), nullptr);
    // The second entry for id 66 has advance 20 where the first had 6; the last one read wins.
    EXPECT_EQ(f->findGlyph('B')->Advance, 20.0f);
}

TEST_F(BitmapFontTest, MeasuresTexts)
{
    struct Case {
        const char* what;
        std::string text;
        float scale;
        Vector2 size;
    };
    // Width is the sum of advances: A 10, B 6, space 4, '?' 5. The height is 14 for the first line
    // plus 12, the base, for each break, so "A\nBB" measures 12 by 14 + 12 = 26. An empty text
    // still takes one line of 14.
    const Case cases[] = {
        {"empty", "", 1.0f, Vector2(0, 14)},
        {"one letter", "A", 1.0f, Vector2(10, 14)},
        {"no kerning", "AB", 1.0f, Vector2(16, 14)},
        {"scaled", "AB", 2.0f, Vector2(32, 28)},
        {"space", "A A", 1.0f, Vector2(24, 14)},
        {"widest line wins", "A\nBB", 1.0f, Vector2(12, 26)},
        {"CR LF is two breaks", "AB\r\nBA", 1.0f, Vector2(16, 14 + 2 * 12)},
        {"line separator", "A\xE2\x80\xA8" "B", 1.0f, Vector2(10, 26)},
        {"trailing break", "A\n", 1.0f, Vector2(10, 26)},
        // Drawing shows '?' (advance 5) for a character the font lacks: it takes that room.
        {"missing characters measure as the '?' drawn for them", "AxB~", 1.0f, Vector2(26, 14)},
        {"two, three and four bytes", "\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80", 1.0f, Vector2(24, 14)},
        {"stray continuation byte", "A\x80" "B", 1.0f, Vector2(19, 14)},
        {"cut sequence at the end", "A\xE6\x97", 1.0f, Vector2(15, 14)},
        {"stops at a zero byte", std::string("AB\0AAAA", 7), 1.0f, Vector2(16, 14)},
    };
    for (const Case& c : cases) {
        // For "AxB~" both x and ~ are missing and count as '?': 10 + 5 + 6 + 5 = 26. The text cut
        // after two bytes of a three-byte character gives A plus a single '?', 10 + 5 = 15.
        EXPECT_EQ(font().measureString(c.text, c.scale), c.size) << c.what;
    }
}

TEST_F(BitmapFontTest, GlyphLookupDecodesAndFallsBack)
{
    // getGlyph takes the index by reference: it comes in on the first byte of a character and is
    // left on the last one, so a caller's ordinary increment reaches the next character.
    struct Case {
        const char* what;
        std::string text;
        unsigned start;
        std::uint32_t code; // of the glyph returned
        unsigned end;       // index left on the character's last byte
    };
    const Case cases[] = {
        {"ASCII", "AB", 1, 'B', 1},
        {"two bytes", "\xC3\xA9", 0, 233, 1},
        {"three bytes", "x\xE6\x97\xA5", 1, 0x65E5, 3},
        {"four bytes", "\xF0\x9F\x98\x80", 0, 0x1F600, 3},
        {"missing character is '?'", "~", 0, '?', 0},
        {"missing two-byte character is '?'", "\xC3\xA0", 0, '?', 1},
        {"line feed is the control entry", "\n", 0, 10, 0},
        {"carriage return", "\r", 0, 13, 0},
        {"line separator", "\xE2\x80\xA8", 0, 0x2028, 2},
        {"stray continuation byte is its own value", "\x80", 0, 0x80, 0},
        {"invalid lead byte is its own value, '?' here", "\xFF", 0, '?', 0},
        {"sequence cut by the end stays inside the text", "A\xE6\x97", 1, '?', 2},
        {"four-byte lead as the last byte", "A\xF0", 1, '?', 1},
        {"end of the text", "AB", 2, 0, 2},
    };
    for (const Case& c : cases) {
        // A copy, because getGlyph moves it. For "x\xE6\x97\xA5" it enters as 1 and leaves as 3,
        // after a three-byte character.
        unsigned index = c.start;
        const BitmapFont::GlyphInfo& g = font().getGlyph(index, c.text);
        EXPECT_EQ(g.CodePoint, c.code) << c.what;
        EXPECT_EQ(index, c.end) << c.what;
    }
}

TEST_F(BitmapFontTest, ControlEntriesReplaceTheFilesGlyphs)
{
    // The file gives code point 10 a 10 x 10 glyph with advance 50.
    unsigned index = 0;
    // The built-in entry for a line feed has no size and no advance, whatever the file says about
    // code point 10.
    const BitmapFont::GlyphInfo& g = font().getGlyph(index, "\n");
    EXPECT_EQ(g.Size, Vector2(0, 0));
    EXPECT_EQ(g.Advance, 0.0f);
    // The width stays 10: had the file's advance of 50 been used, the first line would be 60 wide.
    EXPECT_EQ(font().measureString("A\nA", 1.0f), Vector2(10, 26));
}

TEST_F(BitmapFontTest, FontWithoutQuestionMarkAnswersAnEmptyGlyph)
{
    const std::string noQuestion =
        R"(<char id="65" x="0" y="0" width="10" height="10" xoffset="0" yoffset="2" xadvance="10" page="0"/>)";
    // The description has only the letter A, so the usual '?' fallback is missing too.
    const auto f = load("noq.fnt", TinyFont::xml("tiny.png", "", noQuestion));
    ASSERT_TRUE(f->isLoaded());
    unsigned index = 0;
    const BitmapFont::GlyphInfo& g = f->getGlyph(index, "~");
    EXPECT_EQ(g.Size, Vector2(0, 0));
    EXPECT_EQ(g.Advance, 0.0f);
    // Page 0 is still a valid page index, so code that looks up the glyph's page needs no special
    // case.
    EXPECT_EQ(g.Page, 0);
}

TEST_F(BitmapFontTest, RefusesInconsistentFiles)
{
    // A glyph that is valid by itself, so that each case is refused for its page data and not for
    // a bad character.
    const std::string charA =
        R"(<char id="65" x="0" y="0" width="10" height="10" xoffset="0" yoffset="0" xadvance="10" page="0"/>)";
    // Left open on purpose: each case appends its own pages attribute and closes the element.
    const std::string common = R"(<common lineHeight="14" base="12" scaleW="16" scaleH="16" )";
    struct Case {
        const char* what;
        std::string body;
        const char* message;
    };
    const Case cases[] = {
        {"not XML", "this is not xml <", "ERROR cannot load XML file: "},
        {"wrong root", "<fnt><common/></fnt>", "ERROR XML file is not a BitmapFont: "},
        {"more pages declared than listed",
         "<font>" + common + R"(pages="2"/><pages><page file="a.png"/></pages><chars>)" + charA + "</chars></font>",
         "pages"},
        {"fewer pages declared than listed",
         "<font>" + common + R"(pages="1"/><pages><page file="a.png"/></pages>)" +
             R"(<pages><page file="b.png"/></pages><chars>)" + charA + "</chars></font>",
         "pages"},
        {"page list before the common element is not read",
         R"(<font><pages><page file="a.png"/></pages>)" + common + R"(pages="1"/><chars>)" + charA + "</chars></font>",
         "pages"},
        {"glyph on a page that does not exist",
         "<font>" + common + R"(pages="1"/><pages><page file="a.png"/></pages><chars>)" + charA +
             R"(<char id="66" x="0" y="0" width="1" height="1" xadvance="1" page="1"/></chars></font>)",
         "page 1"},
        {"negative page",
         "<font>" + common + R"(pages="1"/><pages><page file="a.png"/></pages><chars>)" +
             R"(<char id="66" x="0" y="0" width="1" height="1" xadvance="1" page="-1"/></chars></font>)",
         "page -1"},
        {"glyphs without a common element", "<font><chars>" + charA + "</chars></font>", "page 0"},
        {"no page size",
         R"(<font><common lineHeight="14" base="12" pages="1"/><pages><page file="a.png"/></pages><chars>)" + charA +
             "</chars></font>",
         "page size"},
    };
    for (const Case& c : cases) {
        std::string printed;
        // The same file is overwritten for each case, so every message can be checked for one
        // path.
        const auto f = load("bad.fnt", c.body, &printed);
        EXPECT_FALSE(f->isLoaded()) << c.what;
        EXPECT_NE(printed.find(c.message), std::string::npos) << c.what << ": " << printed;
        EXPECT_NE(printed.find(mDir.path("bad.fnt")), std::string::npos) << c.what;
        // A refused file leaves nothing half loaded: pages and glyphs read before the problem was
        // found are dropped as well.
        EXPECT_EQ(f->getPageCount(), 0) << c.what;
        EXPECT_EQ(f->findGlyph('A'), nullptr) << c.what;
        // Still safe to use: the walk ends and breaks lines.
        EXPECT_EQ(f->measureString("A\nA", 1.0f), Vector2(0, 0)) << c.what;
        unsigned index = 0;
        // The control entries exist even in a refused font, which is why a line break is still
        // recognised.
        EXPECT_EQ(f->getGlyph(index, "\n").CodePoint, 10u) << c.what;
        index = 1;
        // Index 1 is the end of "A", where the answer is the empty glyph with code 0.
        EXPECT_EQ(f->getGlyph(index, "A").CodePoint, 0u) << c.what;
    }
    std::string printed;
    // load() writes the empty body first, so the constructor meets a file with no content and must
    // refuse it.
    EXPECT_FALSE(load("absent.fnt", "", &printed)->isLoaded());
}

TEST_F(BitmapFontTest, WrapsAtSpaces)
{
    struct Case {
        const char* what;
        std::string text;
        float maxWidth;
        std::string wrapped;
        int added; // breaks counted
    };
    // Once a text is wrapped, every word is followed by a space, even the last. A word is fitted
    // without that space: in "A A A" each A is exactly 10 wide and stays on its line, although "A
    // " is 14. "AB AB" is 16 + 4 + 16 = 36, so a width of 36 returns it unchanged.
    const Case cases[] = {
        {"fits: unchanged, no trailing space", "AB AB", 36.0f, "AB AB", 0},
        {"two lines", "AB AB", 20.0f, "AB \nAB ", 1},
        {"every word on its own line", "A A A", 10.0f, "A \nA \nA ", 2},
        {"first word too wide starts with a break", "AAA B", 10.0f, "\nAAA \nB ", 2},
        {"double space keeps an empty word", "A  A", 20.0f, "A  \nA ", 1},
        {"breaks inside the text are not looked at", "AB\nAB AB", 20.0f, "AB\nAB \nAB ", 1},
    };
    for (const Case& c : cases) {
        // Starting from 5 shows that wrapString adds its breaks to the counter and does not reset
        // it. Breaks already in the text are not counted.
        int lines = 5;
        EXPECT_EQ(font().wrapString(lines, c.text, 1.0f, c.maxWidth), c.wrapped) << c.what;
        EXPECT_EQ(lines, 5 + c.added) << c.what;
    }
    // At scale 2 the same text needs twice the room.
    int lines = 1;
    // At scale 2 the whole text is 72 wide and one word 32, so 40 holds one word per line.
    EXPECT_EQ(font().wrapString(lines, "AB AB", 2.0f, 40.0f), "AB \nAB ");
    EXPECT_EQ(lines, 2);
}

TEST_F(BitmapFontTest, FitsTextIntoABox)
{
    // Both the wrapped text and the scale are results: wrapStringInSize writes the scale it
    // settled on here, even when it keeps the requested one.
    float scale = 0.0f;
    // A text whose widest line fits the width comes back as it is, however tall.
    EXPECT_EQ(font().wrapStringInSize(scale, "A\nA\nA\nA", 1.0f, Vector2(20, 1)), "A\nA\nA\nA");
    EXPECT_EQ(scale, 1.0f);
    // Wrapped, two lines of 14 fit a box 100 high: the scale stays.
    EXPECT_EQ(font().wrapStringInSize(scale, "AB AB", 1.0f, Vector2(20, 100)), "AB \nAB ");
    EXPECT_EQ(scale, 1.0f);
    // Two lines of 14 = 28 do not fit 20: the search starts between
    // hi = 10 / 14 and lo = 20 / 28 x hi; its first try, their mean, wraps to
    // two lines 17.1 high, within 5 of the box.
    const float hi = 10.0f / 14.0f;
    const float lo = (20.0f / 28.0f) * hi;
    EXPECT_EQ(font().wrapStringInSize(scale, "AB AB", 1.0f, Vector2(20, 20)), "AB \nAB ");
    // Compared with a small tolerance, because the search may round its arithmetic in a different
    // order.
    EXPECT_FLOAT_EQ(scale, (hi + lo) * 0.5f);
}

TEST_F(BitmapFontTest, ScaleSearchNarrowsUntilTheHeightFits)
{
    // Ten words in a narrow box: several tries. Whatever the path, the result
    // is the text wrapped at the chosen scale.
    const std::string text = "AB AB AB AB AB AB AB AB AB AB";
    // Different heights send the search along different paths, while width and text stay the same.
    for (float boxHeight : {30.0f, 45.0f, 60.0f, 90.0f}) {
        float scale = 0.0f;
        const Vector2 box(40.0f, boxHeight);
        const std::string wrapped = font().wrapStringInSize(scale, text, 1.0f, box);
        int lines = 1;
        // Wrapping again at the returned scale must give the same text, so the scale and the
        // string come from the same try.
        EXPECT_EQ(font().wrapString(lines, text, scale, box.X), wrapped) << boxHeight;
        EXPECT_GT(scale, 0.0f) << boxHeight;
        // Never beyond two lines filling the box (plus the last step past it).
        EXPECT_LE(scale, boxHeight * 0.5f / 14.0f + 0.01f) << boxHeight;
    }
}

TEST_F(BitmapFontTest, ScaleSearchEndsOnAScaleThatIsNotANumber)
{
    // The range never closes when its ends are not numbers; the search must
    // still stop (it would recurse without end).
    float scale = 0.0f;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The wrapped text is ignored here: what matters is that the call returns and hands the scale
    // back as not a number.
    font().wrapStringInSize(scale, "AB AB", nan, Vector2(20, 20));
    EXPECT_TRUE(std::isnan(scale));
    // For an infinite scale only the return itself is tested, and no result is promised.
    font().wrapStringInSize(scale, "AB AB", std::numeric_limits<float>::infinity(), Vector2(20, 20));
}

} // namespace BitmapFontTests
