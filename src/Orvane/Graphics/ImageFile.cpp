#include "Orvane/Graphics/ImageFile.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

#include "Orvane/IO/FileHelper.h"
#include "Platform/PngWriter.h"

namespace Orvane {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

unsigned nextPowerOfTwo(unsigned x)
{
    if (x == 0) return 0;
    unsigned p = 1;
    while (p < x && p != 0x80000000u) p <<= 1;
    return p < x ? 0xFFFFFFFFu : p;
}

bool fitsLimit(unsigned width, unsigned height, unsigned maxPaddedSide)
{
    return nextPowerOfTwo(width) <= maxPaddedSide && nextPowerOfTwo(height) <= maxPaddedSide;
}

// bytes non-null: the PNG is read from memory instead of the path.
ImageFile::Result readPNG(const std::string& path, unsigned maxPaddedSide, ImageFile::Image& out,
                          const std::string* bytes = nullptr)
{
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    const int begun = bytes != nullptr ? png_image_begin_read_from_memory(&image, bytes->data(), bytes->size())
                                       : png_image_begin_read_from_file(&image, path.c_str());
    if (!begun) return ImageFile::RESULT_UNREADABLE;
    if (image.width == 0 || image.height == 0) {
        png_image_free(&image);
        return ImageFile::RESULT_UNREADABLE;
    }
    if (!fitsLimit(image.width, image.height, maxPaddedSide)) {
        png_image_free(&image);
        return ImageFile::RESULT_TOO_LARGE;
    }
    const bool hasAlpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return ImageFile::RESULT_UNREADABLE;
    }
    out.Width = image.width;
    out.Height = image.height;
    out.HasAlpha = hasAlpha;
    out.Pixels.swap(pixels);
    return ImageFile::RESULT_OK;
}

// libjpeg reports fatal errors through error_exit, which must not return.
struct JpegError {
    jpeg_error_mgr Manager;
    std::jmp_buf Jump;
};

void jpegErrorExit(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->Jump, 1);
}

// Warnings stay quiet, but the end of the file before the end of the picture
// (libjpeg fills the rest with grey) is a damaged file.
void jpegMessage(j_common_ptr info, int level)
{
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) jpegErrorExit(info);
}

// longjmp skips destructors, so every object with one (the two buffers) is
// the caller's; this frame holds plain data only. minSide 0: whole size.
ImageFile::Result readJPEG(std::FILE* file, unsigned maxPaddedSide, unsigned minSide, ImageFile::Image& out,
                           std::vector<std::uint8_t>& pixels, std::vector<std::uint8_t>& row)
{
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.Manager);
    error.Manager.error_exit = jpegErrorExit;
    error.Manager.emit_message = jpegMessage;
    if (setjmp(error.Jump)) {
        jpeg_destroy_decompress(&info);
        return ImageFile::RESULT_UNREADABLE;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    if (info.image_width == 0 || info.image_height == 0) {
        jpeg_destroy_decompress(&info);
        return ImageFile::RESULT_UNREADABLE;
    }
    if (!fitsLimit(info.image_width, info.image_height, maxPaddedSide)) {
        jpeg_destroy_decompress(&info);
        return ImageFile::RESULT_TOO_LARGE;
    }
    info.out_color_space = JCS_RGB;
    if (minSide > 0) {
        // libjpeg leaves out the fine detail of each 8 x 8 block instead of
        // decoding it and throwing it away: n/8 of each side, rounded up.
        // Ends at 8/8 (the whole picture) when no smaller size is enough.
        info.scale_denom = 8;
        for (info.scale_num = 1; info.scale_num < 8; ++info.scale_num) {
            jpeg_calc_output_dimensions(&info);
            if (info.output_width >= minSide && info.output_height >= minSide) break;
        }
    }
    jpeg_start_decompress(&info);
    const std::size_t width = info.output_width;
    const std::size_t height = info.output_height;
    pixels.assign(width * height * 4, 255);
    row.resize(width * 3);
    while (info.output_scanline < info.output_height) {
        const std::size_t y = info.output_scanline;
        JSAMPROW rows[1] = {row.data()};
        jpeg_read_scanlines(&info, rows, 1);
        std::uint8_t* dst = pixels.data() + y * width * 4;
        for (std::size_t x = 0; x < width; ++x) {
            dst[x * 4] = row[x * 3];
            dst[x * 4 + 1] = row[x * 3 + 1];
            dst[x * 4 + 2] = row[x * 3 + 2];
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    out.Width = static_cast<unsigned>(width);
    out.Height = static_cast<unsigned>(height);
    out.HasAlpha = false;
    return ImageFile::RESULT_OK;
}

} // namespace

ImageFile::Result ImageFile::read(const std::string& path, unsigned maxPaddedSide, Image& out)
{
    return readReduced(path, maxPaddedSide, 0, out);
}

ImageFile::Result ImageFile::readReduced(const std::string& path, unsigned maxPaddedSide, unsigned minSide,
                                         Image& out)
{
    // "e": closed on exec, so a program started meanwhile does not hold it.
    File file(std::fopen(path.c_str(), "rbe"));
    if (!file) return RESULT_UNREADABLE;
    unsigned char magic[8] = {0};
    const std::size_t got = std::fread(magic, 1, sizeof(magic), file.get());
    static const unsigned char kPNG[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (got == sizeof(magic) && std::memcmp(magic, kPNG, sizeof(kPNG)) == 0) {
        file.reset();
        return readPNG(path, maxPaddedSide, out);
    }
    if (got >= 3 && magic[0] == 0xFF && magic[1] == 0xD8 && magic[2] == 0xFF) {
        std::rewind(file.get());
        std::vector<std::uint8_t> pixels;
        std::vector<std::uint8_t> row;
        const Result r = readJPEG(file.get(), maxPaddedSide, minSide, out, pixels, row);
        if (r == RESULT_OK) out.Pixels.swap(pixels);
        return r;
    }
    return RESULT_UNREADABLE;
}

ImageFile::Result ImageFile::decode(const std::string& bytes, unsigned maxPaddedSide, Image& out)
{
    static const unsigned char kPNG[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (bytes.size() >= sizeof(kPNG) && std::memcmp(bytes.data(), kPNG, sizeof(kPNG)) == 0) {
        return readPNG(std::string(), maxPaddedSide, out, &bytes);
    }
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    if (bytes.size() < 3 || b[0] != 0xFF || b[1] != 0xD8 || b[2] != 0xFF) return RESULT_UNREADABLE;
    // libjpeg reads a stream: the bytes are one (read-only, never written).
    File file(fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb"));
    if (!file) return RESULT_UNREADABLE;
    std::vector<std::uint8_t> pixels;
    std::vector<std::uint8_t> row;
    const Result r = readJPEG(file.get(), maxPaddedSide, 0, out, pixels, row);
    if (r == RESULT_OK) out.Pixels.swap(pixels);
    return r;
}

std::vector<std::uint8_t> ImageFile::padPremultiplied(const Image& image, unsigned paddedWidth,
                                                      unsigned paddedHeight)
{
    std::vector<std::uint8_t> out(static_cast<std::size_t>(paddedWidth) * paddedHeight * 4, 0);
    if (paddedWidth < image.Width || paddedHeight < image.Height) return out;
    for (std::size_t y = 0; y < image.Height; ++y) {
        const std::uint8_t* src = image.Pixels.data() + y * image.Width * 4;
        std::uint8_t* dst = out.data() + y * paddedWidth * 4;
        for (std::size_t x = 0; x < image.Width; ++x, src += 4, dst += 4) {
            const unsigned a = src[3];
            for (int c = 0; c < 3; ++c) dst[c] = static_cast<std::uint8_t>((src[c] * a + 127) / 255);
            dst[3] = src[3];
        }
    }
    return out;
}

bool ImageFile::encodePNG(unsigned width, unsigned height, const std::uint8_t* pixels, std::string& out)
{
    return Platform::PngWriter::encode(width, height, pixels, true, out);
}

bool ImageFile::writePNG(const std::string& path, unsigned width, unsigned height, const std::uint8_t* pixels)
{
    std::string bytes;
    return encodePNG(width, height, pixels, bytes) && FileHelper::replaceWholeFile(path, bytes);
}

} // namespace Orvane
