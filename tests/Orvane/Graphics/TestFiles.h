#pragma once

// Writers of the small files the graphics tests load, made with libpng,
// libjpeg and plain bytes: independent of the loaders under test.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace TestFiles {

// A fresh folder under the system's temporary folder, removed with its contents.
class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "plonko-gfx-XXXXXX").string();
        if (mkdtemp(&pattern[0]) != nullptr) mPath = pattern;
    }
    ~TempDir()
    {
        std::error_code ec;
        if (!mPath.empty()) std::filesystem::remove_all(mPath, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string path(const std::string& name) const { return mPath + "/" + name; }
    const std::string& root() const { return mPath; }

private:
    std::string mPath;
};

inline bool writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

inline bool writeText(const std::string& path, const std::string& text)
{
    std::ofstream out(path);
    out << text;
    return static_cast<bool>(out);
}

// Straight RGBA bytes, rows from the top; alpha false writes an RGB file
// (the alpha bytes are dropped).
inline bool writePNG(const std::string& path, unsigned w, unsigned h, const std::vector<std::uint8_t>& rgba,
                     bool alpha = true)
{
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = w;
    image.height = h;
    std::vector<std::uint8_t> rgb;
    const void* pixels = rgba.data();
    if (alpha) {
        image.format = PNG_FORMAT_RGBA;
    } else {
        image.format = PNG_FORMAT_RGB;
        for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) rgb.insert(rgb.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
        pixels = rgb.data();
    }
    const bool ok = png_image_write_to_file(&image, path.c_str(), 0, pixels, 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

// One colour everywhere.
inline bool writeSolidPNG(const std::string& path, unsigned w, unsigned h, std::uint8_t r, std::uint8_t g,
                          std::uint8_t b, std::uint8_t a = 255)
{
    std::vector<std::uint8_t> px;
    for (unsigned i = 0; i < w * h; ++i) px.insert(px.end(), {r, g, b, a});
    return writePNG(path, w, h, px);
}

// RGB bytes, rows from the top, at quality 100.
inline bool writeJPEG(const std::string& path, unsigned w, unsigned h, const std::vector<std::uint8_t>& rgb)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    jpeg_compress_struct info;
    jpeg_error_mgr err;
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, f);
    info.image_width = w;
    info.image_height = h;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb.data() + static_cast<std::size_t>(info.next_scanline) * w * 3);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return std::fclose(f) == 0;
}

inline void putU32(std::vector<std::uint8_t>& out, std::size_t offset, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) out[offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A PVR version-2 container: the 52-byte header (height, width, pixel type,
// data length, tag "PVR!") followed by the given level bytes back to back.
// dataLength < 0 writes the real length of the levels.
inline std::vector<std::uint8_t> pvrFile(std::uint32_t width, std::uint32_t height, std::uint32_t pixelType,
                                         const std::vector<std::vector<std::uint8_t>>& levels,
                                         long long dataLength = -1, const char* tag = "PVR!")
{
    std::vector<std::uint8_t> out(52, 0);
    std::size_t total = 0;
    for (const auto& l : levels) total += l.size();
    putU32(out, 0, 52);
    putU32(out, 4, height);
    putU32(out, 8, width);
    putU32(out, 12, levels.empty() ? 0 : static_cast<std::uint32_t>(levels.size() - 1));
    putU32(out, 16, pixelType | 0x8000); // other flag bits are not read
    putU32(out, 20, dataLength < 0 ? static_cast<std::uint32_t>(total) : static_cast<std::uint32_t>(dataLength));
    std::memcpy(&out[44], tag, 4);
    putU32(out, 48, 1);
    for (const auto& l : levels) out.insert(out.end(), l.begin(), l.end());
    return out;
}

} // namespace TestFiles
