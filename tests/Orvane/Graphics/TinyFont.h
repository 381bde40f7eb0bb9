#pragma once

// A hand-written bitmap font small enough to reason about, and its page.
//
// Page: 16 x 16 texels, opaque white except the ten columns of 'A' (texels
// x 0..9, y 0..9), whose column k has the colour columnColour(k).
// Metrics at drawScale 1: line height 14, base (line step) 12.
//
//   char      texels          offset   advance
//   'A' 65    (0,0)  10 x 10  (0, 2)   10
//   'B' 66    (10,0)  4 x 8   (1, 4)    6
//   ' ' 32    empty           (0, 0)    4
//   '?' 63    (10,8)  4 x 6   (0, 0)    5
//   0x80      (12,14) 2 x 2   (0, 0)    3   (a stray continuation byte)
//   U+00E9    (0,10)  6 x 6   (0, 0)    7   (2 bytes)
//   U+65E5    (6,10)  6 x 6   (0, 0)    8   (3 bytes)
//   U+1F600   (12,10) 2 x 2   (0, 0)    9   (4 bytes)
//   10        (0,0)  10 x 10  (0, 0)   50   (replaced by the line break)

#include <cstdint>
#include <string>
#include <vector>

#include "Orvane/Graphics/Color.h"
#include "TestFiles.h"

namespace TinyFont {

const int kPageSize = 16;
const float kLineHeight = 14.0f;
const float kBase = 12.0f;

inline Orvane::Color columnColour(int k)
{
    return Orvane::Color(k * 25, 100, 250 - k * 25, 255);
}

inline const char* chars()
{
    return R"(<char id="65" x="0" y="0" width="10" height="10" xoffset="0" yoffset="2" xadvance="10" page="0"/>
    <char id="66" x="10" y="0" width="4" height="8" xoffset="1" yoffset="4" xadvance="6" page="0"/>
    <char id="32" x="0" y="0" width="0" height="0" xoffset="0" yoffset="0" xadvance="4" page="0"/>
    <char id="63" x="10" y="8" width="4" height="6" xoffset="0" yoffset="0" xadvance="5" page="0"/>
    <char id="128" x="12" y="14" width="2" height="2" xoffset="0" yoffset="0" xadvance="3" page="0"/>
    <char id="233" x="0" y="10" width="6" height="6" xoffset="0" yoffset="0" xadvance="7" page="0"/>
    <char id="26085" x="6" y="10" width="6" height="6" xoffset="0" yoffset="0" xadvance="8" page="0"/>
    <char id="128512" x="12" y="10" width="2" height="2" xoffset="0" yoffset="0" xadvance="9" page="0"/>
    <char id="10" x="0" y="0" width="10" height="10" xoffset="0" yoffset="0" xadvance="50" page="0"/>)";
}

// The font description; drawScale is written only when given ("" leaves it out).
inline std::string xml(const std::string& pageFile, const std::string& drawScale = "",
                       const std::string& charLines = chars())
{
    const std::string scale = drawScale.empty() ? "" : " drawScale=\"" + drawScale + "\"";
    return "<?xml version=\"1.0\"?>\n<font>\n  <info face=\"tiny\" size=\"10\"/>\n"
           "  <common lineHeight=\"14\" base=\"12\" scaleW=\"16\" scaleH=\"16\" pages=\"1\"" +
           scale + "/>\n  <pages><page id=\"0\" file=\"" + pageFile + "\"/></pages>\n  <chars count=\"9\">\n    " +
           charLines +
           "\n  </chars>\n"
           "  <kernings count=\"1\"><kerning first=\"65\" second=\"66\" amount=\"-3\"/></kernings>\n</font>\n";
}

inline bool writePage(const std::string& path)
{
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < kPageSize; ++y) {
        for (int x = 0; x < kPageSize; ++x) {
            Orvane::Color c(255, 255, 255, 255);
            if (x < 10 && y < 10) c = columnColour(x);
            rgba.insert(rgba.end(), {c.R, c.G, c.B, c.A});
        }
    }
    return TestFiles::writePNG(path, kPageSize, kPageSize, rgba);
}

// Writes "tiny.fnt" and its page "tiny.png" into dir; returns the font's path.
inline std::string write(const TestFiles::TempDir& dir, const std::string& drawScale = "")
{
    writePage(dir.path("tiny.png"));
    TestFiles::writeText(dir.path("tiny.fnt"), xml("tiny.png", drawScale));
    return dir.path("tiny.fnt");
}

} // namespace TinyFont
