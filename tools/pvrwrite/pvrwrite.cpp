// pvrwrite INPUT.png OUTPUT.pvr4 rgba8888|rgb565
//
// Writes a PVR version-2 container the game's loader reads: the 52-byte
// little-endian header, then every mipmap level from the full size down to
// 1 x 1, largest first. Sides must be powers of two. Levels are made with a
// 2 x 2 box filter over premultiplied colour, and RGBA8888 stores colour
// premultiplied by alpha, as every texture is drawn. RGB565 drops alpha
// (the picture is taken over black). Each level takes at least 2 x 2
// pixels' worth of bytes (the loader's block rule); bytes past the level's
// own pixels are zero.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ToolFiles.h"

namespace {

struct Level {
    unsigned width;
    unsigned height;
    std::vector<std::uint8_t> rgba; // premultiplied
};

bool isPowerOfTwo(unsigned x)
{
    return x != 0 && (x & (x - 1)) == 0;
}

bool readPNG(const char* path, Level& out)
{
    std::string error;
    if (!ToolFiles::readPNG(path, out.width, out.height, out.rgba, error)) {
        std::fprintf(stderr, "pvrwrite: %s: %s\n", path, error.c_str());
        return false;
    }
    for (std::size_t i = 0; i < out.rgba.size(); i += 4) {
        const unsigned a = out.rgba[i + 3];
        for (int c = 0; c < 3; ++c) out.rgba[i + c] = static_cast<std::uint8_t>((out.rgba[i + c] * a + 127) / 255);
    }
    return true;
}

// Half size, each side at least 1: the mean of the 2 x 2 (or 2 x 1) block.
Level halve(const Level& src)
{
    Level dst;
    dst.width = src.width > 1 ? src.width / 2 : 1;
    dst.height = src.height > 1 ? src.height / 2 : 1;
    dst.rgba.resize(static_cast<std::size_t>(dst.width) * dst.height * 4);
    const unsigned sx = src.width > 1 ? 2 : 1;
    const unsigned sy = src.height > 1 ? 2 : 1;
    for (unsigned y = 0; y < dst.height; ++y) {
        for (unsigned x = 0; x < dst.width; ++x) {
            for (int c = 0; c < 4; ++c) {
                unsigned sum = 0;
                for (unsigned j = 0; j < sy; ++j) {
                    for (unsigned i = 0; i < sx; ++i) {
                        sum += src.rgba[((static_cast<std::size_t>(y) * sy + j) * src.width + x * sx + i) * 4 + c];
                    }
                }
                const unsigned n = sx * sy;
                dst.rgba[(static_cast<std::size_t>(y) * dst.width + x) * 4 + c] =
                    static_cast<std::uint8_t>((sum + n / 2) / n);
            }
        }
    }
    return dst;
}

void putU32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::uint16_t toRGB565(const std::uint8_t* p)
{
    const unsigned r = (p[0] * 31u + 127u) / 255u;
    const unsigned g = (p[1] * 63u + 127u) / 255u;
    const unsigned b = (p[2] * 31u + 127u) / 255u;
    return static_cast<std::uint16_t>(r << 11 | g << 5 | b);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: pvrwrite INPUT.png OUTPUT.pvr4 rgba8888|rgb565\n");
        return 2;
    }
    const std::string format = argv[3];
    const bool rgba = format == "rgba8888";
    if (!rgba && format != "rgb565") {
        std::fprintf(stderr, "pvrwrite: unknown pixel format %s\n", argv[3]);
        return 2;
    }
    std::vector<Level> levels(1);
    if (!readPNG(argv[1], levels[0])) return 1;
    if (!isPowerOfTwo(levels[0].width) || !isPowerOfTwo(levels[0].height)) {
        std::fprintf(stderr, "pvrwrite: %s: sides must be powers of two, not %u x %u\n", argv[1], levels[0].width,
                     levels[0].height);
        return 1;
    }
    while (levels.back().width > 1 || levels.back().height > 1) levels.push_back(halve(levels.back()));

    const unsigned bytesPerPixel = rgba ? 4 : 2;
    std::vector<std::uint8_t> data;
    for (const Level& level : levels) {
        const std::size_t begin = data.size();
        const std::size_t pixels = static_cast<std::size_t>(level.width) * level.height;
        for (std::size_t i = 0; i < pixels; ++i) {
            const std::uint8_t* p = &level.rgba[i * 4];
            if (rgba) {
                data.insert(data.end(), p, p + 4);
            } else {
                const std::uint16_t v = toRGB565(p);
                data.push_back(static_cast<std::uint8_t>(v & 0xFF));
                data.push_back(static_cast<std::uint8_t>(v >> 8));
            }
        }
        const std::size_t counted = static_cast<std::size_t>(level.width < 2 ? 2 : level.width) *
                                    (level.height < 2 ? 2 : level.height) * bytesPerPixel;
        data.resize(begin + counted, 0);
    }

    std::vector<std::uint8_t> file;
    putU32(file, 52);                                             // header length
    putU32(file, levels[0].height);
    putU32(file, levels[0].width);
    putU32(file, static_cast<std::uint32_t>(levels.size() - 1)); // mipmap count below the top level
    putU32(file, (rgba ? 0x12u : 0x13u) | 0x100u);                // pixel type, has-mipmaps flag
    putU32(file, static_cast<std::uint32_t>(data.size()));
    putU32(file, rgba ? 32 : 16);                                 // bits per pixel
    putU32(file, rgba ? 0x000000FFu : 0xF800u);                   // red mask
    putU32(file, rgba ? 0x0000FF00u : 0x07E0u);                   // green mask
    putU32(file, rgba ? 0x00FF0000u : 0x001Fu);                   // blue mask
    putU32(file, rgba ? 0xFF000000u : 0u);                        // alpha mask
    file.insert(file.end(), {'P', 'V', 'R', '!'});
    putU32(file, 1); // surfaces
    file.insert(file.end(), data.begin(), data.end());

    std::FILE* out = std::fopen(argv[2], "wb");
    if (out == nullptr) {
        std::perror(argv[2]);
        return 1;
    }
    const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    if (std::fclose(out) != 0 || !written) {
        std::fprintf(stderr, "pvrwrite: cannot write %s\n", argv[2]);
        std::remove(argv[2]);
        return 1;
    }
    return 0;
}
