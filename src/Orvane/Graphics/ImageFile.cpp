#include "Orvane/Graphics/ImageFile.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

#include "Orvane/IO/FileHelper.h"
#include "Platform/ImageScaler.h"
#include "Platform/PngWriter.h"

namespace Orvane {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

const unsigned char kPNGSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

bool isPNG(const unsigned char* bytes, std::size_t size)
{
    return size >= sizeof(kPNGSignature) && std::memcmp(bytes, kPNGSignature, sizeof(kPNGSignature)) == 0;
}

bool isJPEG(const unsigned char* bytes, std::size_t size)
{
    return size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

unsigned nextPowerOfTwo(unsigned x)
{
    if (x == 0) return 0;
    unsigned p = 1;
    while (p < x && p != 0x80000000u) p <<= 1;
    return p < x ? 0xFFFFFFFFu : p;
}

// The header's sides against the use's limit and the budget, before any
// pixel memory is taken.
ImageFile::Result checkSides(unsigned width, unsigned height, unsigned maxPaddedSide, const ImageFile::Budget& budget)
{
    if (width == 0 || height == 0) return ImageFile::RESULT_UNREADABLE;
    if (nextPowerOfTwo(width) > maxPaddedSide || nextPowerOfTwo(height) > maxPaddedSide)
        return ImageFile::RESULT_TOO_LARGE;
    if (budget.MaxPixels != 0 && std::uint64_t(width) * height > budget.MaxPixels) return ImageFile::RESULT_TOO_LARGE;
    return ImageFile::RESULT_OK;
}

// The pixels of a region of a width x height picture: columns Left to
// Right and rows Top to Bottom, ends excluded; at least one of each.
struct Box {
    unsigned Left, Top, Right, Bottom;
    unsigned width() const { return Right - Left; }
    unsigned height() const { return Bottom - Top; }
};

Box boxOf(const ImageFile::Region& region, unsigned width, unsigned height)
{
    const auto edge = [](double fraction, unsigned side) {
        const double f = fraction > 0 ? std::min(fraction, 1.0) : 0.0;  // NaN too
        return static_cast<unsigned>(std::lround(f * side));
    };
    Box box{edge(region.Left, width), edge(region.Top, height), edge(region.Right, width), edge(region.Bottom, height)};
    box.Left = std::min(box.Left, width - 1);
    box.Top = std::min(box.Top, height - 1);
    box.Right = std::max(box.Right, box.Left + 1);
    box.Bottom = std::max(box.Bottom, box.Top + 1);
    return box;
}

bool cancelled(const ImageFile::Budget& budget)
{
    return budget.Cancel != nullptr && budget.Cancel->load(std::memory_order_relaxed);
}

// longjmp skips destructors, so every object with one is the caller's and
// the decoding frames hold plain data only.
struct Buffers {
    std::vector<std::uint8_t> Pixels;  // the result, filled row by row
    std::vector<std::uint8_t> Row;     // one decoded row
    std::vector<std::uint8_t> Strip;   // the rows of one band still to be averaged
    std::vector<std::uint8_t> Reduced; // a band averaged
};

// ---- PNG

// Where the bytes come from: a file or (Bytes non-null) memory.
struct PngSource {
    std::FILE* File = nullptr;
    const std::string* Bytes = nullptr;
    std::size_t Offset = 0;
    const std::atomic<bool>* Cancel = nullptr;
    bool Cancelled = false;
    // The compressed pixel data the row being read may still take; negative:
    // not counted (outside the reading of rows).
    long long ImageDataLeft = -1;
};

constexpr png_uint_32 kIDAT = 0x49444154;

// libpng inflates whatever compressed data follows the last row (every byte
// of it, however much it makes) before that row is handed over. A row takes
// at most about twice its own size of compressed data (a stored block or the
// longest codes) besides libpng's read-ahead and block headers; more in the
// reading of one row is data the picture does not hold.
long long imageDataForOneRow(std::size_t fileRowBytes)
{
    return 2 * (static_cast<long long>(fileRowBytes) + 1) + 64 * 1024;
}

void pngRead(png_structp png, png_bytep data, png_size_t length)
{
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (source->Cancel != nullptr && source->Cancel->load(std::memory_order_relaxed)) {
        source->Cancelled = true;
        png_error(png, "cancelled");
    }
    if (source->ImageDataLeft >= 0 && (png_get_io_state(png) & PNG_IO_MASK_LOC) == PNG_IO_CHUNK_DATA &&
        png_get_io_chunk_type(png) == kIDAT) {
        if (static_cast<long long>(length) > source->ImageDataLeft) png_error(png, "more image data than its rows");
        source->ImageDataLeft -= static_cast<long long>(length);
    }
    if (source->Bytes != nullptr) {
        if (length > source->Bytes->size() - source->Offset) png_error(png, "cut short");
        std::memcpy(data, source->Bytes->data() + source->Offset, length);
        source->Offset += length;
    } else if (std::fread(data, 1, length, source->File) != length) {
        png_error(png, "cut short");
    }
}

void pngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void pngWarning(png_structp, png_const_charp) {}

// Rows are taken one at a time: a file cut short is refused when its data
// ends, having held only the rows before, and a picture needed small is
// averaged down band by band; the rows after the region are not read.
// minSide 0: whole size.
ImageFile::Result readPNG(PngSource& source, unsigned maxPaddedSide, unsigned minSide,
                          const ImageFile::Budget& budget, const ImageFile::Region& region, ImageFile::Image& out,
                          Buffers& buffers)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (png == nullptr) return ImageFile::RESULT_UNREADABLE;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return ImageFile::RESULT_UNREADABLE;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return source.Cancelled ? ImageFile::RESULT_CANCELLED : ImageFile::RESULT_UNREADABLE;
    }
    source.Cancel = budget.Cancel;
    png_set_read_fn(png, &source, pngRead);
    // Only the chunks of the pixels are read (header, palette, transparency,
    // data): text (up to 1000 chunks of up to 8 MB inflated each, kept until
    // the end), profiles and every other chunk are skipped over unread.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_read_info(png, info);
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int depth = 0;
    int colour = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colour, nullptr, nullptr, nullptr);
    const ImageFile::Result sides = checkSides(width, height, maxPaddedSide, budget);
    if (sides != ImageFile::RESULT_OK) {
        png_destroy_read_struct(&png, &info, nullptr);
        return sides;
    }
    const bool hasAlpha = (colour & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    const long long oneRow = imageDataForOneRow(png_get_rowbytes(png, info));
    // Every kind of PNG as 8-bit RGBA.
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const std::size_t stride = std::size_t(width) * 4;
    if (png_get_rowbytes(png, info) != stride) png_error(png, "unexpected row size");

    const Box box = boxOf(region, width, height);
    const bool part = box.width() < width || box.height() < height;
    const std::size_t keptStride = std::size_t(box.width()) * 4;
    const unsigned factor = minSide > 0 ? std::max(1u, std::min(box.width(), box.height()) / minSide) : 1;
    const unsigned outWidth = (box.width() + factor - 1) / factor;
    const unsigned outHeight = (box.height() + factor - 1) / factor;
    if (passes > 1) {
        // Interlaced: every pass adds to every row, so the whole picture is held.
        if ((factor > 1 || part) && std::uint64_t(stride) * height > std::uint64_t(ImageFile::kMaxDecoderMemory)) {
            png_destroy_read_struct(&png, &info, nullptr);
            return ImageFile::RESULT_TOO_LARGE;
        }
        buffers.Pixels.assign(stride * height, 0);
        for (int pass = 0; pass < passes; ++pass) {
            for (png_uint_32 y = 0; y < height; ++y) {
                if (cancelled(budget)) {
                    png_destroy_read_struct(&png, &info, nullptr);
                    return ImageFile::RESULT_CANCELLED;
                }
                source.ImageDataLeft = oneRow;
                png_read_row(png, buffers.Pixels.data() + y * stride, nullptr);
            }
        }
        if (part) {
            buffers.Reduced.clear();
            for (unsigned y = box.Top; y < box.Bottom; ++y) {
                const auto row = buffers.Pixels.begin() + std::ptrdiff_t(y * stride + box.Left * 4);
                buffers.Reduced.insert(buffers.Reduced.end(), row, row + std::ptrdiff_t(keptStride));
            }
            buffers.Pixels.swap(buffers.Reduced);
        }
        if (factor > 1) {
            int w = 0;
            int h = 0;
            buffers.Reduced = Platform::ImageScaler::boxReduce(buffers.Pixels, int(box.width()), int(box.height()),
                                                               int(factor), w, h);
            buffers.Pixels.swap(buffers.Reduced);
        }
    } else {
        // Reserved, not filled: a file cut short has only touched its rows.
        buffers.Pixels.reserve(std::size_t(outWidth) * outHeight * 4);
        buffers.Row.resize(stride);
        if (factor > 1) buffers.Strip.reserve(keptStride * factor);
        for (png_uint_32 y = 0; y < box.Bottom; ++y) {
            if (cancelled(budget)) {
                png_destroy_read_struct(&png, &info, nullptr);
                return ImageFile::RESULT_CANCELLED;
            }
            source.ImageDataLeft = oneRow;
            png_read_row(png, buffers.Row.data(), nullptr);
            if (y < box.Top) continue;
            const auto kept = buffers.Row.begin() + std::ptrdiff_t(box.Left * 4);
            if (factor == 1) {
                buffers.Pixels.insert(buffers.Pixels.end(), kept, kept + std::ptrdiff_t(keptStride));
                continue;
            }
            buffers.Strip.insert(buffers.Strip.end(), kept, kept + std::ptrdiff_t(keptStride));
            if (buffers.Strip.size() == keptStride * factor || y + 1 == box.Bottom) {
                int w = 0;
                int h = 0;
                buffers.Reduced = Platform::ImageScaler::boxReduce(
                    buffers.Strip, int(box.width()), int(buffers.Strip.size() / keptStride), int(factor), w, h);
                buffers.Pixels.insert(buffers.Pixels.end(), buffers.Reduced.begin(), buffers.Reduced.end());
                buffers.Strip.clear();
            }
        }
    }
    // The data is finished with the region's last row: what follows is only
    // skipped, and below a region it is not needed at all.
    source.ImageDataLeft = -1;
    if (box.Bottom == height) png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    if (buffers.Pixels.size() != std::size_t(outWidth) * outHeight * 4) return ImageFile::RESULT_UNREADABLE;
    out.Width = outWidth;
    out.Height = outHeight;
    out.HasAlpha = hasAlpha;
    return ImageFile::RESULT_OK;
}

// ---- JPEG

// libjpeg reports fatal errors through error_exit, which must not return,
// and calls the progress monitor before each row of input or output.
struct JpegGuard {
    jpeg_error_mgr Manager;  // first: libjpeg hands back its address
    jpeg_progress_mgr Progress;
    std::jmp_buf Jump;
    const std::atomic<bool>* Cancel = nullptr;
    ImageFile::Result Failure = ImageFile::RESULT_UNREADABLE;
    // The scan whose work was last charged, and the work the scans still to
    // come may do.
    int ChargedScan = 0;
    std::uint64_t WorkLeft = ImageFile::kMaxJpegWork;
};

void jpegErrorExit(j_common_ptr info)
{
    auto* guard = reinterpret_cast<JpegGuard*>(info->err);
    // The coefficients of a multi-scan picture would take more than the cap.
    if (guard->Failure == ImageFile::RESULT_UNREADABLE &&
        (info->err->msg_code == JERR_NO_BACKING_STORE || info->err->msg_code == JERR_OUT_OF_MEMORY))
        guard->Failure = ImageFile::RESULT_TOO_LARGE;
    std::longjmp(guard->Jump, 1);
}

// Warnings stay quiet, but the end of the file before the end of the picture
// (libjpeg fills the rest with grey) is a damaged file.
void jpegMessage(j_common_ptr info, int level)
{
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) jpegErrorExit(info);
}

void jpegProgress(j_common_ptr info)
{
    auto* guard = reinterpret_cast<JpegGuard*>(info->err);
    if (guard->Cancel != nullptr && guard->Cancel->load(std::memory_order_relaxed)) {
        guard->Failure = ImageFile::RESULT_CANCELLED;
        std::longjmp(guard->Jump, 1);
    }
    const auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->input_scan_number > ImageFile::kMaxJpegScans) std::longjmp(guard->Jump, 1);
    // A scan is charged its work once its header has been read (and its
    // band checked by libjpeg), before any of its blocks is decoded.
    if (decompress->input_scan_number != guard->ChargedScan) {
        guard->ChargedScan = decompress->input_scan_number;
        const std::uint64_t band =
            decompress->progressive_mode ? std::uint64_t(std::max(decompress->Se - decompress->Ss + 1, 1)) : 64;
        std::uint64_t blocks = 0;
        for (int c = 0; c < decompress->comps_in_scan; ++c) {
            const jpeg_component_info* component = decompress->cur_comp_info[c];
            blocks += std::uint64_t(component->width_in_blocks) * component->height_in_blocks;
        }
        std::uint64_t work = blocks * (band + ImageFile::kJpegBlockWork);
        if (decompress->progressive_mode) work += work / 2;
        if (decompress->arith_code) work *= ImageFile::kJpegArithmeticWeight;
        if (work > guard->WorkLeft) {
            guard->Failure = ImageFile::RESULT_TOO_LARGE;
            std::longjmp(guard->Jump, 1);
        }
        guard->WorkLeft -= work;
    }
}

// minSide 0: whole size. Only the region's pixels are kept; the rows after
// it are not decoded.
ImageFile::Result readJPEG(std::FILE* file, unsigned maxPaddedSide, unsigned minSide, const ImageFile::Budget& budget,
                           const ImageFile::Region& region, ImageFile::Image& out, Buffers& buffers)
{
    jpeg_decompress_struct info;
    JpegGuard guard;
    info.err = jpeg_std_error(&guard.Manager);
    guard.Manager.error_exit = jpegErrorExit;
    guard.Manager.emit_message = jpegMessage;
    guard.Progress.progress_monitor = jpegProgress;
    guard.Cancel = budget.Cancel;
    if (setjmp(guard.Jump)) {
        jpeg_destroy_decompress(&info);
        return guard.Failure;
    }
    jpeg_create_decompress(&info);
    info.progress = &guard.Progress;
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    const ImageFile::Result sides = checkSides(info.image_width, info.image_height, maxPaddedSide, budget);
    if (sides != ImageFile::RESULT_OK) {
        jpeg_destroy_decompress(&info);
        return sides;
    }
    info.mem->max_memory_to_use = ImageFile::kMaxDecoderMemory;
    info.out_color_space = JCS_RGB;
    if (minSide > 0) {
        // libjpeg leaves out the fine detail of each 8 x 8 block instead of
        // decoding it and throwing it away: n/8 of each side, rounded up.
        // Ends at 8/8 (the whole picture) when no smaller size is enough.
        info.scale_denom = 8;
        for (info.scale_num = 1; info.scale_num < 8; ++info.scale_num) {
            jpeg_calc_output_dimensions(&info);
            const Box kept = boxOf(region, info.output_width, info.output_height);
            if (kept.width() >= minSide && kept.height() >= minSide) break;
        }
    }
    // A multi-scan file is read whole here, scan by scan under the monitor.
    jpeg_start_decompress(&info);
    const Box box = boxOf(region, info.output_width, info.output_height);
    const std::size_t width = box.width();
    const std::size_t height = box.height();
    // Reserved, not filled: a file cut short has only touched its rows.
    buffers.Pixels.reserve(width * height * 4);
    buffers.Row.resize(std::size_t(info.output_width) * 3);
    while (info.output_scanline < box.Bottom) {
        JSAMPROW rows[1] = {buffers.Row.data()};
        const bool kept = info.output_scanline >= box.Top;
        jpeg_read_scanlines(&info, rows, 1);
        if (!kept) continue;
        const std::size_t at = buffers.Pixels.size();
        buffers.Pixels.resize(at + width * 4);
        std::uint8_t* dst = buffers.Pixels.data() + at;
        const std::uint8_t* src = buffers.Row.data() + std::size_t(box.Left) * 3;
        for (std::size_t x = 0; x < width; ++x) {
            dst[x * 4] = src[x * 3];
            dst[x * 4 + 1] = src[x * 3 + 1];
            dst[x * 4 + 2] = src[x * 3 + 2];
            dst[x * 4 + 3] = 255;
        }
    }
    // What follows the region is not needed.
    if (box.Bottom == info.output_height) jpeg_finish_decompress(&info);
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
    return readReduced(path, maxPaddedSide, minSide, out, Budget());
}

ImageFile::Result ImageFile::readReduced(const std::string& path, unsigned maxPaddedSide, unsigned minSide,
                                         Image& out, const Budget& budget)
{
    return readReduced(path, maxPaddedSide, minSide, out, budget, Region());
}

ImageFile::Result ImageFile::readReduced(const std::string& path, unsigned maxPaddedSide, unsigned minSide,
                                         Image& out, const Budget& budget, const Region& region)
{
    if (cancelled(budget)) return RESULT_CANCELLED;
    // A regular file only (a FIFO named like a picture would hold the read
    // in open() for good), closed on exec.
    const int fd = FileHelper::openRegularFile(path);
    if (fd < 0) return RESULT_UNREADABLE;
    File file(fdopen(fd, "rb"));
    if (!file) {
        close(fd);
        return RESULT_UNREADABLE;
    }
    unsigned char magic[8] = {0};
    const std::size_t got = std::fread(magic, 1, sizeof(magic), file.get());
    Buffers buffers;
    Result result = RESULT_UNREADABLE;
    if (isPNG(magic, got)) {
        std::rewind(file.get());
        PngSource source;
        source.File = file.get();
        result = readPNG(source, maxPaddedSide, minSide, budget, region, out, buffers);
    } else if (isJPEG(magic, got)) {
        std::rewind(file.get());
        result = readJPEG(file.get(), maxPaddedSide, minSide, budget, region, out, buffers);
    }
    if (result == RESULT_OK) out.Pixels.swap(buffers.Pixels);
    return result;
}

ImageFile::Result ImageFile::decode(const std::string& bytes, unsigned maxPaddedSide, Image& out)
{
    return decode(bytes, maxPaddedSide, out, Budget());
}

ImageFile::Result ImageFile::decode(const std::string& bytes, unsigned maxPaddedSide, Image& out,
                                    const Budget& budget)
{
    if (cancelled(budget)) return RESULT_CANCELLED;
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    Buffers buffers;
    Result result = RESULT_UNREADABLE;
    if (isPNG(b, bytes.size())) {
        PngSource source;
        source.Bytes = &bytes;
        result = readPNG(source, maxPaddedSide, 0, budget, Region(), out, buffers);
    } else if (isJPEG(b, bytes.size())) {
        // libjpeg reads a stream: the bytes are one (read-only, never written).
        File file(fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb"));
        if (!file) return RESULT_UNREADABLE;
        result = readJPEG(file.get(), maxPaddedSide, 0, budget, Region(), out, buffers);
    }
    if (result == RESULT_OK) out.Pixels.swap(buffers.Pixels);
    return result;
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
