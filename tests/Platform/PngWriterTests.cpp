/*
 * Writes a small picture with the PNG writer and reads it back through a separate Python decoder,
 * so the writer is not judged by code of its own. The decoder's text output, with the size, the
 * number of distinct colours and the pixels asked for, is compared line by line; after that come
 * the refusals.
 */
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "Platform/PngWriter.h"

namespace PngWriterTests {

namespace fs = std::filesystem;

namespace {

// Runs the standard-library PNG decoder beside this file; its output, one line per entry.
std::vector<std::string> decode(const std::string& png, const std::string& points)
{
    const std::string script = fs::path(PLONKO_TEST_FIXTURES_DIR).parent_path() / "Platform" / "png_pixels.py";
    // The points stay unquoted so that the shell splits them into one argument each.
    const std::string command = "python3 '" + script + "' '" + png + "' " + points;
    std::vector<std::string> lines;
    FILE* pipe = popen(command.c_str(), "r");
    // No lines at all makes the comparison in the test fail, so a decoder that did not start
    // cannot pass unnoticed.
    if (pipe == nullptr) return lines;
    char buffer[256];
    while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr) {
        std::string line(buffer);
        if (!line.empty() && line.back() == '\n') line.pop_back();
        lines.push_back(line);
    }
    pclose(pipe);
    return lines;
}

} // namespace

TEST(PngWriter, WritesRowsTopFirstAndDropsAlpha)
{
    // The process id keeps test runs at the same time out of each other's folder.
    const fs::path dir = fs::temp_directory_path() / ("png_writer_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string path = (dir / "picture.png").string();

    // 3 x 2: top row red, green, blue; bottom row white, black, grey; alpha varies and must vanish.
    const std::vector<std::uint8_t> rgba = {255, 0, 0, 10,    0, 255, 0, 0,  0, 0, 255, 255,
                                            255, 255, 255, 7, 0, 0, 0, 255, 128, 128, 128, 99};
    std::string error;
    ASSERT_TRUE(Platform::PngWriter::writeRgb(path, 3, 2, rgba, error)) << error;
    // No temporary file may be left beside the finished picture.
    EXPECT_FALSE(fs::exists(path + ".tmp"));
    EXPECT_EQ(decode(path, "0,0 1,0 2,0 0,1 1,1 2,1"),
              (std::vector<std::string>{"3 2", "distinct 6", "255 0 0", "0 255 0", "0 0 255", "255 255 255", "0 0 0",
                                        "128 128 128"}));

    // 4 x 2 pixels need 32 bytes, but the buffer holds 24.
    EXPECT_FALSE(Platform::PngWriter::writeRgb(path, 4, 2, rgba, error)) << "size and pixels disagree";
    // The parent folder does not exist; the write has to fail and name the path in its error.
    EXPECT_FALSE(Platform::PngWriter::writeRgb((dir / "missing" / "p.png").string(), 3, 2, rgba, error));
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
    fs::remove_all(dir);
}

} // namespace PngWriterTests
