// The font generator (tools/fontgen) and the fonts it made for the bundle,
// checked by an independent reader (check_font.py) and by the game's own.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Orvane/Graphics/BitmapFont.h"
#include "TestFiles.h"

namespace FontToolTests {

using Orvane::BitmapFont;

namespace {

const std::string kFontFolder = std::string(PLONKO_TEST_CONTENT_DIR) + "/Fonts/";
const std::string kFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
const std::string kChecker =
    (std::filesystem::path(PLONKO_TEST_FIXTURES_DIR).parent_path() / "Orvane" / "Graphics" / "check_font.py").string();

// Exit status and standard output of a shell command.
int run(const std::string& command, std::string* output = nullptr)
{
    std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return -1;
    std::string out;
    char buffer[512];
    while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr) out += buffer;
    const int status = pclose(pipe);
    if (output != nullptr) *output = out;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string checkFont(const std::string& fnt, int& status)
{
    std::string out;
    status = run("python3 " + kChecker + " " + fnt, &out);
    return out;
}

std::string generator(const std::string& args)
{
    return std::string(PLONKO_FONT_GENERATOR) + " " + args;
}

std::uint32_t pngSide(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> head(24);
    in.read(reinterpret_cast<char*>(head.data()), 24);
    return static_cast<std::uint32_t>(head[16]) << 24 | head[17] << 16 | head[18] << 8 | head[19];
}

} // namespace

TEST(FontContentTest, BundleFontsHoldWhatTheGameDraws)
{
    for (const char* name : {"FeltTipRoman-small", "FeltTipRoman-big", "DFPBrushRD-W7-small", "DFPBrushRD-W7-big"}) {
        const std::string path = kFontFolder + name + ".fnt";
        int status = -1;
        const std::string problems = checkFont(path, status);
        EXPECT_EQ(status, 0) << name << ":\n" << problems;

        const BitmapFont font(path);
        ASSERT_TRUE(font.isLoaded()) << name;
        EXPECT_EQ(font.getDrawScale(), 0.5f) << name;
        EXPECT_EQ(font.getBase(), font.getLineHeight()) << name;
        EXPECT_GT(font.getLineHeight(), 8.0f) << name;
        for (std::uint32_t c = 32; c < 127; ++c) EXPECT_NE(font.findGlyph(c), nullptr) << name << " " << c;
        // Player names are not in the text tables: the Latin-1 Supplement and
        // Latin Extended-A are all there.
        for (std::uint32_t c = 0xA0; c < 0x180; ++c) EXPECT_NE(font.findGlyph(c), nullptr) << name << " " << c;
        ASSERT_GE(font.getPageCount(), 1);
        // Pages stay small enough for any GL ES 1.1 driver and for drawing cost.
        for (const std::string& page : font.getPageFileNames()) {
            const std::uint32_t side = pngSide(kFontFolder + page);
            EXPECT_TRUE(side >= 64 && side <= 1024 && (side & (side - 1)) == 0) << page << " " << side;
        }
    }
    // The big fonts are the larger ones.
    EXPECT_GT(BitmapFont(kFontFolder + "FeltTipRoman-big.fnt").getLineHeight(),
              BitmapFont(kFontFolder + "FeltTipRoman-small.fnt").getLineHeight());
}

TEST(FontToolTest, TakesEveryCharacterOfTheTextTables)
{
    TestFiles::TempDir dir;
    // A table with a byte-order mark, tabs, CRLF line ends, a line separator,
    // Cyrillic, an accent and a character DejaVu lacks (U+65E5).
    TestFiles::writeText(dir.path("table.txt"), "\xEF\xBB\xBFTEXT_ID\tEnglish\tOther\r\n"
                                                "GREETING\tH\xC3\xA9llo\t\xD0\x96\xE2\x80\xA8\xE6\x97\xA5\r\n");
    std::string out;
    ASSERT_EQ(run(generator("--face " + kFace + " --size 12 --name t --out " + dir.root() + " --text " +
                            dir.path("table.txt")),
                  &out),
              0)
        << out;
    EXPECT_NE(out.find("1 characters have no glyph"), std::string::npos) << out;
    int status = -1;
    const std::string problems = checkFont(dir.path("t.fnt"), status);
    EXPECT_EQ(status, 0) << problems;

    const BitmapFont font(dir.path("t.fnt"));
    ASSERT_TRUE(font.isLoaded());
    EXPECT_NE(font.findGlyph(0xE9), nullptr);
    EXPECT_NE(font.findGlyph(0x416), nullptr);
    EXPECT_EQ(font.findGlyph(0x65E5), nullptr);
    EXPECT_EQ(font.findGlyph(0xFEFF), nullptr);
    EXPECT_EQ(font.findGlyph('\t'), nullptr);
    // The table's Latin letters and the line break do not add glyphs; ASCII
    // plus two is all.
    int glyphs = 0;
    for (std::uint32_t c = 0; c < 0x10000; ++c) glyphs += font.findGlyph(c) != nullptr;
    EXPECT_EQ(glyphs, 95 + 2 + 4); // and the four control entries
}

TEST(FontToolTest, TakesTheGivenRanges)
{
    TestFiles::TempDir dir;
    // A one-character range, a range of six, and one over the control
    // characters, which adds the space and '!' only.
    std::string out;
    ASSERT_EQ(run(generator("--face " + kFace + " --size 12 --name r --out " + dir.root() +
                            " --range 00e9-00E9 --range 0100-0105 --range 0-21"),
                  &out),
              0)
        << out;
    int status = -1;
    const std::string problems = checkFont(dir.path("r.fnt"), status);
    EXPECT_EQ(status, 0) << problems;

    const BitmapFont font(dir.path("r.fnt"));
    ASSERT_TRUE(font.isLoaded());
    EXPECT_NE(font.findGlyph(0xE9), nullptr);
    EXPECT_EQ(font.findGlyph(0xE8), nullptr);
    EXPECT_EQ(font.findGlyph(0xEA), nullptr);
    for (std::uint32_t c = 0x100; c <= 0x105; ++c) EXPECT_NE(font.findGlyph(c), nullptr) << c;
    EXPECT_EQ(font.findGlyph(0x106), nullptr);
    EXPECT_EQ(font.findGlyph('\t'), nullptr);
    int glyphs = 0;
    for (std::uint32_t c = 0; c < 0x10000; ++c) glyphs += font.findGlyph(c) != nullptr;
    EXPECT_EQ(glyphs, 95 + 1 + 6 + 4); // and the four control entries
}

TEST(FontToolTest, SpreadsLargeFontsOverPagesAndRemovesStalePages)
{
    TestFiles::TempDir dir;
    ASSERT_EQ(run(generator("--face " + kFace + " --size 120 --name big --out " + dir.root())), 0);
    const BitmapFont big(dir.path("big.fnt"));
    ASSERT_TRUE(big.isLoaded());
    const int pages = big.getPageCount();
    ASSERT_GT(pages, 1);
    bool lastPageUsed = false;
    for (std::uint32_t c = 33; c < 127; ++c) lastPageUsed = lastPageUsed || big.findGlyph(c)->Page == pages - 1;
    EXPECT_TRUE(lastPageUsed);
    for (const std::string& page : big.getPageFileNames()) EXPECT_EQ(pngSide(dir.path(page)), 1024u) << page;

    // Made again small under the same name: one page, the others gone.
    ASSERT_EQ(run(generator("--face " + kFace + " --size 8 --name big --out " + dir.root())), 0);
    EXPECT_EQ(BitmapFont(dir.path("big.fnt")).getPageCount(), 1);
    EXPECT_TRUE(std::filesystem::exists(dir.path("big_0.png")));
    EXPECT_FALSE(std::filesystem::exists(dir.path("big_1.png")));
    EXPECT_FALSE(std::filesystem::exists(dir.path("big_" + std::to_string(pages - 1) + ".png")));
}

TEST(FontToolTest, RefusesBadRequests)
{
    TestFiles::TempDir dir;
    const std::string out = " --name f --out " + dir.root();
    EXPECT_NE(run(generator("")), 0);
    EXPECT_NE(run(generator("--face /no/such/face.ttf --size 12" + out)), 0);
    EXPECT_NE(run(generator("--face " + kFace + " --size 0" + out)), 0);
    EXPECT_NE(run(generator("--face " + kFace + " --size 12 --text " + dir.path("missing.txt") + out)), 0);
    EXPECT_NE(run(generator("--face " + kFace + " --size 12 --colour red" + out)), 0);
    for (const char* range : {"017F-0100", "0100", "0100-", "-0100", "g-100", "0x41-0x42", "110000-110001",
                              "+41-42", "41 -42"}) {
        EXPECT_NE(run(generator("--face " + kFace + " --size 12 --range '" + std::string(range) + "'" + out)), 0)
            << range;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path("f.fnt")));
}

} // namespace FontToolTests
