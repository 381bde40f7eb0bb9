/*
 * Reads and writes 8-bit RGBA pixels as PNG files through libpng's simplified API, and escapes
 * text for XML. The functions share no state: each PNG call fills its own png_image, and a failure
 * returns false with libpng's message in error.
 */
#include "ToolFiles.h"

#include <cstring>

#include <png.h>

bool ToolFiles::readPNG(const std::string& path, unsigned& width, unsigned& height,
                        std::vector<std::uint8_t>& rgba, std::string& error)
{
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        error = image.message;
        return false;
    }
    // Set before PNG_IMAGE_SIZE, which counts by this format: four bytes a pixel, so 10 x 5 pixels
    // take 200 bytes.
    image.format = PNG_FORMAT_RGBA;
    width = image.width;
    height = image.height;
    rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
        error = image.message;
        png_image_free(&image);
        return false;
    }
    return true;
}

bool ToolFiles::writePNG(const std::string& path, unsigned width, unsigned height,
                         const std::vector<std::uint8_t>& rgba, std::string& error)
{
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = width;
    image.height = height;
    image.format = PNG_FORMAT_RGBA;
    // Row stride 0 means packed rows, so rgba must hold width x height x 4 bytes.
    const bool ok = png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr) != 0;
    if (!ok) error = image.message;
    png_image_free(&image);
    return ok;
}

std::string ToolFiles::escapeXML(const std::string& s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}
