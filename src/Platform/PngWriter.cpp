/*
 * Encodes RGBA pixels to a PNG in memory with libpng's simplified API; writeRgb then hands the
 * finished bytes to a whole-file replacement. Encoding is complete before the file is touched.
 */
#include "Platform/PngWriter.h"

#include <cstring>

#include <png.h>

#include "Orvane/IO/FileHelper.h"

namespace Platform {

bool PngWriter::encode(unsigned width, unsigned height, const std::uint8_t* rgba, bool keepAlpha, std::string& out)
{
    out.clear();
    if (rgba == nullptr || width == 0 || height == 0) return false;
    const std::uint8_t* pixels = rgba;
    std::vector<std::uint8_t> rgb;
    if (!keepAlpha) {
        const std::size_t count = static_cast<std::size_t>(width) * height;
        rgb.resize(count * 3);
        // Drops every fourth byte: pixel 2 is read from byte 8 and written at byte 6.
        for (std::size_t i = 0; i < count; ++i) std::memcpy(&rgb[i * 3], rgba + i * 4, 3);
        pixels = rgb.data();
    }
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = keepAlpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    // In both calls below a row stride of 0 means tightly packed rows; the null buffer of the
    // first makes libpng report only the size.
    png_alloc_size_t size = 0;
    // The first call measures, the second writes.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels, 0, nullptr) || size == 0) {
        png_image_free(&image);
        return false;
    }
    out.resize(size);
    const bool written = png_image_write_to_memory(&image, &out[0], &size, 0, pixels, 0, nullptr) != 0;
    png_image_free(&image);
    if (!written) {
        out.clear();
        return false;
    }
    // The second call sets size to the bytes it wrote, so the string is cut to that.
    out.resize(size);
    return true;
}

bool PngWriter::writeRgb(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba,
                         std::string& error)
{
    error.clear();
    // encode takes a bare pointer and cannot check its length, so it is checked here: 2 x 3 pixels
    // need exactly 24 bytes.
    if (width < 1 || height < 1 ||
        rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4) {
        error = "picture size does not match its pixels";
        return false;
    }
    std::string bytes;
    if (!encode(static_cast<unsigned>(width), static_cast<unsigned>(height), rgba.data(), false, bytes)) {
        error = path + ": the picture could not be encoded";
        return false;
    }
    if (!Orvane::FileHelper::replaceWholeFile(path, bytes)) {
        error = path + ": could not be written";
        return false;
    }
    return true;
}

} // namespace Platform
