// The flipbook document, read back with poppler's own tools: pdfinfo for the
// pages and the document information, pdftoppm for the pictures in their cells.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/PdfDocument.h"
#include "support/ShellCommand.h"
#include "support/TempFolder.h"

namespace PdfDocumentTests {

namespace {

// The value of a "Key:   value" line of pdfinfo's report.
std::string field(const std::string& report, const std::string& key)
{
    // The colon is part of the search, so "Pages" does not stop at "Page size:". A key that is
    // absent gives an empty string.
    const std::size_t at = report.find(key + ":");
    if (at == std::string::npos) return std::string();
    // Skips the colon and the padding spaces. An empty value stops at the newline and gives an
    // empty string; on a last line without a newline, substr cuts the oversized length at the end
    // of the report.
    std::size_t start = report.find_first_not_of(' ', at + key.size() + 1);
    return report.substr(start, report.find('\n', start) - start);
}

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
    // Rows are stored top first, three bytes a pixel: in a page 576 wide, (216, 36) starts at byte
    // (36 * 576 + 216) * 3 = 62856. There is no range check, so callers assert the page size
    // first.
    const unsigned char* at(int x, int y) const { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }
};

// A binary PPM ("P6 w h 255").
Picture readPpm(const std::string& path)
{
    Picture p;
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    in >> magic >> p.width >> p.height >> maxValue;
    // Exactly one whitespace byte separates the header from the pixels. Using >> here could also
    // swallow pixel bytes that happen to look like whitespace and shift every colour.
    in.get();
    // A file that could not be opened leaves magic empty and ends here too, so the caller sees a
    // width of 0.
    if (magic != "P6" || maxValue != 255) return Picture();
    p.rgb.resize(static_cast<std::size_t>(p.width) * p.height * 3);
    in.read(reinterpret_cast<char*>(p.rgb.data()), static_cast<std::streamsize>(p.rgb.size()));
    return p;
}

std::vector<std::uint8_t> solid(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    // Four bytes a pixel go in, although the picture read back from the page has three.
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 4);
    for (std::size_t i = 0; i < px.size(); i += 4) {
        px[i] = r;
        px[i + 1] = g;
        px[i + 2] = b;
        px[i + 3] = 0;  // alpha is not used
    }
    return px;
}

// Over pictures 0 to 20 red climbs from 20 to 220 and blue falls from 250 to 50. Neighbours differ
// by 10, well over the tolerance of 3 used below, so a picture in the wrong cell is noticed.
std::uint8_t red(int k) { return static_cast<std::uint8_t>(20 + 10 * k); }
std::uint8_t blue(int k) { return static_cast<std::uint8_t>(250 - 10 * k); }

TEST(PdfDocument, TwentyOnePicturesFillOnePageAndStartTheNextInTheirCells)
{
    TestSupport::TempFolder folder;
    const std::string path = folder.path() + "/book.pdf";
    Platform::PdfDocument pdf;
    EXPECT_FALSE(pdf.addImage(solid(4, 4, 1, 2, 3), 4, 4, 1.5)) << "no picture before the document";
    EXPECT_FALSE(pdf.end()) << "no end before the document";
    ASSERT_TRUE(pdf.begin(path, "Plonko3 Flipbook", "Vorlan"));
    for (int k = 0; k < 21; ++k) ASSERT_TRUE(pdf.addImage(solid(48, 32, red(k), 100, blue(k)), 48, 32, 1.5));
    // Pages count from 0 here and a page holds 20 pictures, so after 21 the second page is current
    // with one picture on it.
    EXPECT_EQ(pdf.getCurrentPage(), 1);
    EXPECT_EQ(pdf.getCurrentImage(), 1);
    ASSERT_TRUE(pdf.end());
    EXPECT_FALSE(pdf.isOpen());

    const std::string info = TestSupport::ShellCommand::output("pdfinfo '" + path + "'");
    EXPECT_EQ(field(info, "Pages"), "2") << info;
    EXPECT_EQ(field(info, "Title"), "Plonko3 Flipbook");
    EXPECT_EQ(field(info, "Creator"), "Vorlan");
    // Compares only the start of the value, since pdfinfo may add a paper name after the size.
    EXPECT_EQ(field(info, "Page size").rfind("576 x 720 pts", 0), 0u) << info;

    // At 72 dots per inch one pixel is one point, so positions in the document can be used as
    // pixel positions.
    ASSERT_EQ(std::system(("pdftoppm -r 72 '" + path + "' '" + folder.path() + "/page'").c_str()), 0);
    const Picture page1 = readPpm(folder.path() + "/page-1.ppm");
    const Picture page2 = readPpm(folder.path() + "/page-2.ppm");
    ASSERT_EQ(page1.width, 576);
    ASSERT_EQ(page1.height, 720);
    ASSERT_EQ(page2.width, 576);

    // With a = 1.5, column 1 spans x 164..268 and column 2 x 470..574; cell r
    // spans y (from the bottom) 650 - 72 r .. 718 - 72 r.
    auto expectCell = [](const Picture& page, int k, int column, int row) {
        SCOPED_TRACE("picture " + std::to_string(k + 1));
        // The middle of each column: (164 + 268) / 2 = 216 and (470 + 574) / 2 = 522.
        const int x = column == 1 ? 216 : 522;
        // The middle of row 0 is (650 + 718) / 2 = 684 from the bottom, and the picture counts
        // from the top: row 0 is at y = 36 and row 3 at 720 - 468 = 252.
        const int y = 720 - (684 - 72 * row);
        const unsigned char* p = page.at(x, y);
        EXPECT_NEAR(p[0], red(k), 3);
        EXPECT_NEAR(p[1], 100, 3);
        EXPECT_NEAR(p[2], blue(k), 3);
        EXPECT_GT(page.at(column == 1 ? 160 : 466, y)[1], 240) << "left of the picture is paper";
    };
    // Cells fill down the first column and then down the second: picture index 13 lands in column
    // 2, row 3.
    for (int k = 0; k < 20; ++k) expectCell(page1, k, k < 10 ? 1 : 2, k % 10);
    expectCell(page2, 20, 1, 0);
    // This is the centre of column 2, row 0, which stays blank.
    EXPECT_GT(page2.at(522, 36)[0], 240) << "page 2 holds one picture";

    EXPECT_LT(page1.at(288, 360)[0], 250) << "the cutting line between the columns";
    // 72 from the top is 648 from the bottom, in the gap between row 0, which ends at 650, and row
    // 1, which starts at 646. At x = 100 the point is also clear of the picture.
    EXPECT_LT(page1.at(100, 72)[0], 250) << "a cutting line under a cell";
    Platform::PdfDocument::releaseStaticData();
}

TEST(PdfDocument, NamesAreMadeSafeAndNumberedWhenTaken)
{
    TestSupport::TempFolder folder;
    EXPECT_EQ(Platform::PdfDocument::safeName("a.b/c\\d:e"), "a-b-c-d-e");
    const std::string first = Platform::PdfDocument::freePath(folder.path(), "my.run");
    EXPECT_EQ(first, folder.path() + "/my-run.pdf");
    // Creating the file is what takes the name; freePath itself has to find it on disk.
    std::ofstream(first) << "x";
    const std::string second = Platform::PdfDocument::freePath(folder.path(), "my.run");
    EXPECT_EQ(second, folder.path() + "/my-run(1).pdf");
    std::ofstream(second) << "x";
    // A link that leads nowhere takes its name: the document would be written where it leads.
    std::filesystem::create_symlink(folder.path() + "/elsewhere.pdf", folder.path() + "/my-run(2).pdf");
    EXPECT_EQ(Platform::PdfDocument::freePath(folder.path(), "my.run"), folder.path() + "/my-run(3).pdf");
    // Numbered up to a bound, which the user folder's room counts.
    for (int n = 3; n <= Platform::PdfDocument::kMaxCopies; ++n)
        std::ofstream(folder.path() + "/my-run(" + std::to_string(n) + ").pdf") << "x";
    // With the plain name and every numbered one taken, the result is empty instead of a path that
    // would overwrite a file.
    EXPECT_EQ(Platform::PdfDocument::freePath(folder.path(), "my.run"), "");
    // For a name of 6 characters: the slash, the name, "(99)" and ".pdf" make 1 + 6 + 4 + 4 = 15.
    EXPECT_EQ(Platform::PdfDocument::longestPathPast(6), std::string("/my-run(99).pdf").size());
}

} // namespace

} // namespace PdfDocumentTests
