#pragma once

#include <filesystem>
#include <sstream>
#include <string>
#include <utility>

#include "support/ShellCommand.h"

namespace TestSupport {

// Counts the pixels of a PNG in the box from (x0, y0) up to (x1, y1), not
// included, that pass each of two tests of r, g and b (python expressions),
// as python's own decoder reads the file: a reader independent of the game's.
// {-1, -1} when the file cannot be read.
class PixelCounts {
public:
    static std::pair<int, int> count(const std::filesystem::path& png, int x0, int y0, int x1, int y1,
                                     const std::string& first, const std::string& second)
    {
        const std::filesystem::path support = std::filesystem::path(PLONKO_TEST_FIXTURES_DIR).parent_path() / "support";
        const std::string code =
            "import sys; sys.path.insert(0, sys.argv[1]); from pngdecode import decode; "
            "w, h, bpp, rows = decode(sys.argv[2]); x0, y0, x1, y1 = map(int, sys.argv[3:7]); "
            "px = [rows[y][x*bpp:x*bpp+3] for y in range(y0, min(y1, h)) for x in range(x0, min(x1, w))]; "
            "print(sum(1 for r, g, b in px if " + first + "), sum(1 for r, g, b in px if " + second + "))";
        std::istringstream out(ShellCommand::output(
            "python3 -c '" + code + "' '" + support.string() + "' '" + png.string() + "' " + std::to_string(x0) + " " +
            std::to_string(y0) + " " + std::to_string(x1) + " " + std::to_string(y1)));
        std::pair<int, int> counts(-1, -1);
        if (!(out >> counts.first >> counts.second)) counts = {-1, -1};
        return counts;
    }
};

} // namespace TestSupport
