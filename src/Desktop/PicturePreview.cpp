#include "Desktop/PicturePreview.h"

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "Classes/PhotoImport.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// A regular file only: opening a pipe named like a picture would block.
File openPicture(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fcntl(fd, F_SETFL, 0) != 0) {
        close(fd);
        return nullptr;
    }
    File file(fdopen(fd, "rb"));
    if (!file) close(fd);
    return file;
}

bool fitsGame(unsigned width, unsigned height)
{
    return width > 0 && height > 0 && width <= PhotoImport::kMaxPictureSide && height <= PhotoImport::kMaxPictureSide;
}

// The picture's rows averaged into whole cells of the preview as they come,
// the colour weighted by alpha so that clear pixels lend it nothing. It also
// holds the decoders' row: it outlives their long jumps.
struct Reduction {
    unsigned width = 0;
    unsigned height = 0;
    unsigned outWidth = 0;
    unsigned outHeight = 0;
    std::vector<unsigned> cellColumn;
    std::vector<std::uint64_t> sums;  // per cell: red, green, blue (each times alpha), alpha
    std::vector<std::uint32_t> counts;
    std::vector<std::uint8_t> row;

    void start(unsigned w, unsigned h, unsigned outW, unsigned outH, std::size_t rowBytes)
    {
        width = w;
        height = h;
        outWidth = std::min(outW, w);
        outHeight = std::min(outH, h);
        cellColumn.resize(w);
        for (unsigned x = 0; x < w; ++x)
            cellColumn[x] = static_cast<unsigned>(std::uint64_t(x) * outWidth / w);
        sums.assign(std::size_t(outWidth) * outHeight * 4, 0);
        counts.assign(std::size_t(outWidth) * outHeight, 0);
        row.assign(rowBytes, 0);
    }

    // channels: 4 (RGBA) or 3 (RGB, opaque).
    void addRow(unsigned y, int channels)
    {
        const std::size_t cellRow = std::size_t(std::uint64_t(y) * outHeight / height) * outWidth;
        const std::uint8_t* p = row.data();
        for (unsigned x = 0; x < width; ++x, p += channels) {
            const std::size_t cell = cellRow + cellColumn[x];
            const std::uint32_t a = channels == 4 ? p[3] : 255;
            std::uint64_t* s = &sums[cell * 4];
            s[0] += std::uint32_t(p[0]) * a;
            s[1] += std::uint32_t(p[1]) * a;
            s[2] += std::uint32_t(p[2]) * a;
            s[3] += a;
            ++counts[cell];
        }
    }

    // Rows of the preview that took no row of the picture (an interlaced PNG
    // is sampled on its odd rows) repeat the nearest one that did.
    GdkPixbuf* finish() const
    {
        if (outWidth == 0 || outHeight == 0) return nullptr;
        std::vector<int> source(outHeight, -1);
        int last = -1;
        for (unsigned y = 0; y < outHeight; ++y) {
            if (counts[std::size_t(y) * outWidth] > 0) last = static_cast<int>(y);
            source[y] = last;
        }
        int next = -1;
        for (unsigned y = outHeight; y-- > 0;) {
            if (counts[std::size_t(y) * outWidth] > 0) next = static_cast<int>(y);
            if (source[y] < 0) source[y] = next;
        }
        if (source[0] < 0) return nullptr;
        GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(outWidth),
                                           static_cast<int>(outHeight));
        if (pixbuf == nullptr) return nullptr;
        guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
        const int stride = gdk_pixbuf_get_rowstride(pixbuf);
        for (unsigned y = 0; y < outHeight; ++y) {
            guchar* out = pixels + std::size_t(y) * stride;
            const std::size_t from = std::size_t(source[y]) * outWidth;
            for (unsigned x = 0; x < outWidth; ++x, out += 4) {
                const std::uint64_t* s = &sums[(from + x) * 4];
                const std::uint64_t n = counts[from + x];
                const std::uint64_t a = s[3];
                for (int c = 0; c < 3; ++c) out[c] = a > 0 ? static_cast<guchar>((s[c] + a / 2) / a) : 0;
                out[3] = static_cast<guchar>((a + n / 2) / n);
            }
        }
        return pixbuf;
    }
};

// The preview's size: the picture's shape in a side x side box, never larger.
void previewSize(unsigned width, unsigned height, int side, unsigned& outWidth, unsigned& outHeight)
{
    const unsigned box = static_cast<unsigned>(side);
    const unsigned longest = std::max(width, height);
    if (longest <= box) {
        outWidth = width;
        outHeight = height;
        return;
    }
    outWidth = std::max(1u, static_cast<unsigned>((std::uint64_t(width) * box + longest / 2) / longest));
    outHeight = std::max(1u, static_cast<unsigned>((std::uint64_t(height) * box + longest / 2) / longest));
}

void pngFailed(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void pngWarned(png_structp, png_const_charp) {}

bool readPng(std::FILE* file, int side, GCancellable* cancel, Reduction& out)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFailed, pngWarned);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // libpng refuses a larger header itself, before anything is allocated.
    png_set_user_limits(png, PhotoImport::kMaxPictureSide, PhotoImport::kMaxPictureSide);
    png_init_io(png, file);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int type = png_get_color_type(png, info);
    if (!fitsGame(width, height)) png_error(png, "too large");
    png_set_expand(png);
    png_set_strip_16(png);
    if ((type & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(png);
    if ((type & PNG_COLOR_MASK_ALPHA) == 0 && !png_get_valid(png, info, PNG_INFO_tRNS))
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != std::size_t(width) * 4) png_error(png, "unexpected row");
    unsigned outWidth = 0;
    unsigned outHeight = 0;
    previewSize(width, height, side, outWidth, outHeight);
    out.start(width, height, outWidth, outHeight, std::size_t(width) * 4);
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 y = 0; y < height; ++y) {
            if (g_cancellable_is_cancelled(cancel)) png_error(png, "cancelled");
            png_read_row(png, out.row.data(), nullptr);
            // The last of an interlaced picture's passes fills its odd rows whole.
            if (pass == passes - 1 && (passes == 1 || (y & 1) != 0)) out.addRow(y, 4);
        }
    }
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

struct JpegFailure {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

struct JpegWatch {
    jpeg_progress_mgr manager;
    GCancellable* cancel;
    JpegFailure* failure;
};

void jpegFailed(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegFailure*>(info->err)->jump, 1);
}

void jpegWarned(j_common_ptr, int) {}

// Called as each part of the input is taken in: a progressive picture's
// scans are all read before its first row comes out.
void jpegProgress(j_common_ptr common)
{
    auto* watch = reinterpret_cast<JpegWatch*>(common->progress);
    const auto* info = reinterpret_cast<j_decompress_ptr>(common);
    if (g_cancellable_is_cancelled(watch->cancel) || info->input_scan_number > PicturePreview::kMaxScans)
        std::longjmp(watch->failure->jump, 1);
}

bool readJpeg(std::FILE* file, int side, GCancellable* cancel, Reduction& out)
{
    jpeg_decompress_struct info;
    JpegFailure failure;
    info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = jpegFailed;
    failure.manager.emit_message = jpegWarned;
    JpegWatch watch;
    std::memset(&watch, 0, sizeof watch);
    watch.manager.progress_monitor = jpegProgress;
    watch.cancel = cancel;
    watch.failure = &failure;
    if (setjmp(failure.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    // Beyond it libjpeg would need a backing store, which it does not have: it fails.
    info.mem->max_memory_to_use = static_cast<long>(PicturePreview::kMaxDecoderBytes);
    info.progress = &watch.manager;
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    if (!fitsGame(info.image_width, info.image_height)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    unsigned outWidth = 0;
    unsigned outHeight = 0;
    previewSize(info.image_width, info.image_height, side, outWidth, outHeight);
    info.out_color_space = JCS_RGB;
    // The smallest of libjpeg's n/8 sizes that still fills the preview.
    info.scale_denom = 8;
    for (info.scale_num = 1; info.scale_num < 8; ++info.scale_num) {
        jpeg_calc_output_dimensions(&info);
        if (info.output_width >= outWidth && info.output_height >= outHeight) break;
    }
    jpeg_start_decompress(&info);
    out.start(info.output_width, info.output_height, outWidth, outHeight, std::size_t(info.output_width) * 3);
    while (info.output_scanline < info.output_height) {
        if (g_cancellable_is_cancelled(cancel)) std::longjmp(failure.jump, 1);
        const unsigned y = info.output_scanline;
        JSAMPROW rows[1] = {out.row.data()};
        if (jpeg_read_scanlines(&info, rows, 1) != 1) break;
        out.addRow(y, 3);
    }
    jpeg_destroy_decompress(&info);
    return true;
}

} // namespace

GdkPixbuf* PicturePreview::decode(const std::string& path, int side, GCancellable* cancel)
{
    if (side <= 0) return nullptr;
    File file = openPicture(path);
    if (!file) return nullptr;
    unsigned char magic[8] = {0};
    const std::size_t got = std::fread(magic, 1, sizeof magic, file.get());
    std::rewind(file.get());
    static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    Reduction reduction;
    bool read = false;
    if (got == sizeof magic && std::memcmp(magic, kPng, sizeof kPng) == 0)
        read = readPng(file.get(), side, cancel, reduction);
    else if (got >= 3 && magic[0] == 0xFF && magic[1] == 0xD8 && magic[2] == 0xFF)
        read = readJpeg(file.get(), side, cancel, reduction);
    if (!read || g_cancellable_is_cancelled(cancel)) return nullptr;
    return reduction.finish();
}
