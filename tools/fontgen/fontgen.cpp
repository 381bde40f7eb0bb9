// fontgen: renders a TrueType face with FreeType into a bitmap font: the font
// description (BMFont XML plus our `drawScale`) and its power-of-two page
// PNGs. Glyphs are white with the coverage in alpha, rendered at twice the
// design size and drawn at half scale. The character set is printable ASCII,
// every code point of the given ranges (hexadecimal, both ends included) and
// every character of the given text files.
//
//   fontgen --face FILE.ttf --size DESIGN_PX --name NAME --out DIR
//           [--range FIRST-LAST]... [--text FILE]...
//
// Writes DIR/NAME.fnt and DIR/NAME_<page>.png.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "ToolFiles.h"

namespace {

const int kOversample = 2;       // render size / design size
const int kPadding = 2;          // free pixels around every glyph on a page
const int kMaxPageSize = 1024;   // pixels; more glyphs go onto further pages
const int kMinPageSize = 64;
const std::uint32_t kLineSeparator = 0x2028;

struct Options {
    std::string face;
    int size = 0;
    std::string name;
    std::string out;
    std::vector<std::string> texts;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
};

struct Glyph {
    std::uint32_t code = 0;
    int width = 0;
    int height = 0;
    int xoffset = 0;
    int top = 0; // rows above the baseline
    int advance = 0;
    std::vector<std::uint8_t> coverage; // width x height, rows from the top
    int x = 0;
    int y = 0;
    int page = 0;
};

[[noreturn]] void fail(const std::string& message)
{
    std::fprintf(stderr, "fontgen: %s\n", message.c_str());
    std::exit(1);
}

// A whole hexadecimal code point, or false.
bool parseCodePoint(const std::string& text, std::uint32_t& out)
{
    if (text.empty() || text.size() > 6) return false;
    if (text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return false;
    out = static_cast<std::uint32_t>(std::stoul(text, nullptr, 16));
    return out <= 0x10FFFF;
}

// "FIRST-LAST" in hexadecimal, FIRST not past LAST.
std::pair<std::uint32_t, std::uint32_t> parseRange(const std::string& text)
{
    const std::size_t dash = text.find('-');
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    if (dash == std::string::npos || !parseCodePoint(text.substr(0, dash), first) ||
        !parseCodePoint(text.substr(dash + 1), last) || first > last) {
        fail("bad range " + text + " (hexadecimal FIRST-LAST, e.g. 00A0-017F)");
    }
    return {first, last};
}

// Control characters, line separators and the byte-order mark are never drawn.
bool isDrawn(std::uint32_t cp)
{
    return !(cp < 0x20 || cp == 0x7F || cp == kLineSeparator || cp == 0x2029 || cp == 0xFEFF);
}

Options parseArgs(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) fail("missing value after " + arg);
        const std::string value = argv[++i];
        if (arg == "--face") {
            o.face = value;
        } else if (arg == "--size") {
            o.size = std::atoi(value.c_str());
        } else if (arg == "--name") {
            o.name = value;
        } else if (arg == "--out") {
            o.out = value;
        } else if (arg == "--text") {
            o.texts.push_back(value);
        } else if (arg == "--range") {
            o.ranges.push_back(parseRange(value));
        } else {
            fail("unknown option " + arg);
        }
    }
    if (o.face.empty() || o.name.empty() || o.out.empty() || o.size <= 0 || o.size > 256) {
        fail("usage: fontgen --face FILE.ttf --size DESIGN_PX --name NAME --out DIR [--range FIRST-LAST]... "
             "[--text FILE]...");
    }
    return o;
}

// Adds the code points of well-formed UTF-8 sequences; malformed bytes are skipped.
void addCodePoints(const std::string& bytes, std::set<std::uint32_t>& codes)
{
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        int n = 0;
        std::uint32_t cp = 0;
        if (lead < 0x80) {
            n = 1;
            cp = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            n = 2;
            cp = lead & 0x1Fu;
        } else if ((lead & 0xF0) == 0xE0) {
            n = 3;
            cp = lead & 0x0Fu;
        } else if ((lead & 0xF8) == 0xF0) {
            n = 4;
            cp = lead & 0x07u;
        } else {
            ++i;
            continue;
        }
        if (i + static_cast<std::size_t>(n) > bytes.size()) break;
        bool ok = true;
        for (int k = 1; k < n; ++k) {
            const auto b = static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(k)]);
            if ((b & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (b & 0x3Fu);
        }
        if (!ok) {
            ++i;
            continue;
        }
        i += static_cast<std::size_t>(n);
        if (isDrawn(cp)) codes.insert(cp);
    }
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) fail("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Shelf packing, tallest glyphs first, onto square pages of pageSize pixels.
// Returns the number of pages used, or 0 when a glyph does not fit a page.
int pack(std::vector<Glyph*>& order, int pageSize, int maxPages)
{
    int page = 0;
    int x = kPadding;
    int y = kPadding;
    int shelf = 0;
    for (Glyph* g : order) {
        if (g->width == 0 || g->height == 0) {
            g->x = g->y = 0;
            g->page = 0;
            continue;
        }
        if (g->width + 2 * kPadding > pageSize || g->height + 2 * kPadding > pageSize) return 0;
        if (x + g->width + kPadding > pageSize) {
            x = kPadding;
            y += shelf + kPadding;
            shelf = 0;
        }
        if (y + g->height + kPadding > pageSize) {
            if (++page >= maxPages) return 0;
            x = kPadding;
            y = kPadding;
            shelf = 0;
        }
        g->x = x;
        g->y = y;
        g->page = page;
        x += g->width + kPadding;
        shelf = std::max(shelf, g->height);
    }
    return page + 1;
}

void writePage(const std::string& path, int size, const std::vector<Glyph>& glyphs, int page)
{
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size) * size * 4, 0);
    for (std::size_t i = 0; i < rgba.size(); i += 4) rgba[i] = rgba[i + 1] = rgba[i + 2] = 255;
    for (const Glyph& g : glyphs) {
        if (g.page != page || g.width == 0 || g.height == 0) continue;
        for (int row = 0; row < g.height; ++row) {
            for (int col = 0; col < g.width; ++col) {
                const std::size_t at = (static_cast<std::size_t>(g.y + row) * size + (g.x + col)) * 4 + 3;
                rgba[at] = g.coverage[static_cast<std::size_t>(row) * g.width + col];
            }
        }
    }
std::string error;
    if (!ToolFiles::writePNG(path, static_cast<unsigned>(size), static_cast<unsigned>(size), rgba, error)) {
        fail("cannot write " + path + ": " + error);
    }
}

} // namespace

int main(int argc, char** argv)
{
    const Options opt = parseArgs(argc, argv);

    std::set<std::uint32_t> codes;
    for (std::uint32_t c = 0x20; c < 0x7F; ++c) codes.insert(c);
    for (const auto& range : opt.ranges) {
        for (std::uint32_t c = range.first; c <= range.second; ++c) {
            if (isDrawn(c)) codes.insert(c);
        }
    }
    for (const std::string& path : opt.texts) addCodePoints(readFile(path), codes);

    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) fail("cannot start FreeType");
    FT_Face face = nullptr;
    if (FT_New_Face(library, opt.face.c_str(), 0, &face) != 0) fail("cannot open face " + opt.face);
    const int renderSize = opt.size * kOversample;
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(renderSize)) != 0) fail("cannot size face " + opt.face);

    std::vector<Glyph> glyphs;
    std::size_t missing = 0;
    int ascent = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
    int descent = static_cast<int>((-face->size->metrics.descender + 63) >> 6);
    for (std::uint32_t code : codes) {
        const FT_UInt index = FT_Get_Char_Index(face, code);
        if (index == 0) {
            ++missing;
            continue;
        }
        if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) != 0 ||
            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) {
            ++missing;
            continue;
        }
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        Glyph g;
        g.code = code;
        g.width = static_cast<int>(bitmap.width);
        g.height = static_cast<int>(bitmap.rows);
        g.top = slot->bitmap_top;
        g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
        // Every glyph stays inside the box its advance gives, so a measured
        // text holds all its ink: no ink left of the pen, the advance widened
        // to the glyph's right edge where it reaches past.
        g.xoffset = std::max(slot->bitmap_left, 0);
        g.advance = std::max(g.advance, g.xoffset + g.width);
        g.coverage.resize(static_cast<std::size_t>(g.width) * g.height);
        for (int row = 0; row < g.height; ++row) {
            const unsigned char* src = bitmap.buffer + static_cast<std::ptrdiff_t>(row) * bitmap.pitch;
            std::memcpy(&g.coverage[static_cast<std::size_t>(row) * g.width], src, static_cast<std::size_t>(g.width));
        }
        if (g.height > 0) {
            ascent = std::max(ascent, g.top);
            descent = std::max(descent, g.height - g.top);
        }
        glyphs.push_back(std::move(g));
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    if (std::none_of(glyphs.begin(), glyphs.end(), [](const Glyph& g) { return g.code == '?'; })) {
        fail("the face has no '?': " + opt.face);
    }

    std::vector<Glyph*> order;
    for (Glyph& g : glyphs) order.push_back(&g);
    std::stable_sort(order.begin(), order.end(), [](const Glyph* a, const Glyph* b) { return a->height > b->height; });
    int pageSize = kMinPageSize;
    int pages = 0;
    while (pageSize <= kMaxPageSize && (pages = pack(order, pageSize, 1)) == 0) pageSize *= 2;
    if (pages == 0) {
        pageSize = kMaxPageSize;
        pages = pack(order, pageSize, 64);
        if (pages == 0) fail("the glyphs do not fit on 64 pages");
    }

    // The line height holds every glyph; the line step (base) equals it.
    const int lineHeight = ascent + descent;
    std::filesystem::create_directories(opt.out);
    std::vector<std::string> pageFiles;
    for (int p = 0; p < pages; ++p) {
        pageFiles.push_back(opt.name + "_" + std::to_string(p) + ".png");
        writePage(opt.out + "/" + pageFiles.back(), pageSize, glyphs, p);
    }
    // Pages of an earlier, larger character set.
    for (int p = pages;; ++p) {
        std::error_code ec;
        if (!std::filesystem::remove(opt.out + "/" + opt.name + "_" + std::to_string(p) + ".png", ec)) break;
    }

    std::ostringstream xml;
    xml << "<?xml version=\"1.0\"?>\n<font>\n";
    xml << "  <info face=\"" << ToolFiles::escapeXML(std::filesystem::path(opt.face).stem().string()) << "\" size=\""
        << renderSize << "\" unicode=\"1\" smooth=\"1\" aa=\"1\" spacing=\"" << kPadding << "," << kPadding
        << "\"/>\n";
    xml << "  <common lineHeight=\"" << lineHeight << "\" base=\"" << lineHeight << "\" scaleW=\"" << pageSize
        << "\" scaleH=\"" << pageSize << "\" pages=\"" << pages << "\" packed=\"0\" drawScale=\"" << 1.0 / kOversample
        << "\"/>\n";
    xml << "  <pages>\n";
    for (int p = 0; p < pages; ++p) {
        xml << "    <page id=\"" << p << "\" file=\"" << ToolFiles::escapeXML(pageFiles[static_cast<std::size_t>(p)]) << "\"/>\n";
    }
    xml << "  </pages>\n";
    xml << "  <chars count=\"" << glyphs.size() << "\">\n";
    for (const Glyph& g : glyphs) {
        xml << "    <char id=\"" << g.code << "\" x=\"" << g.x << "\" y=\"" << g.y << "\" width=\"" << g.width
            << "\" height=\"" << g.height << "\" xoffset=\"" << g.xoffset << "\" yoffset=\"" << (ascent - g.top)
            << "\" xadvance=\"" << g.advance << "\" page=\"" << g.page << "\" chnl=\"15\"/>\n";
    }
    xml << "  </chars>\n</font>\n";

    // The description goes last, whole, so that it marks a complete font.
    const std::string fnt = opt.out + "/" + opt.name + ".fnt";
    const std::string tmp = fnt + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << xml.str();
        out.close();
        if (!out) fail("cannot write " + tmp);
    }
    std::error_code ec;
    std::filesystem::rename(tmp, fnt, ec);
    if (ec) fail("cannot write " + fnt);

    if (missing > 0) {
        std::printf("fontgen: %s: %zu characters have no glyph in %s and will show as '?'\n", opt.name.c_str(), missing,
                    std::filesystem::path(opt.face).filename().c_str());
    }
    return 0;
}
