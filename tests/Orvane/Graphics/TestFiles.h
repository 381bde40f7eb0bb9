#pragma once

// Writers of the small files the graphics tests load, made with libpng,
// libjpeg and plain bytes: independent of the loaders under test.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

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

// libjpeg's compressor writing into memory.
struct MemoryJpegWriter {
    jpeg_compress_struct info;
    jpeg_error_mgr err;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;

    MemoryJpegWriter()
    {
        info.err = jpeg_std_error(&err);
        jpeg_create_compress(&info);
        jpeg_mem_dest(&info, &buffer, &size);
    }
    ~MemoryJpegWriter()
    {
        jpeg_destroy_compress(&info);
        std::free(buffer);
    }
    MemoryJpegWriter(const MemoryJpegWriter&) = delete;
    MemoryJpegWriter& operator=(const MemoryJpegWriter&) = delete;
    // What was written, once jpeg_finish_compress has run.
    std::vector<std::uint8_t> bytes() const { return std::vector<std::uint8_t>(buffer, buffer + size); }
};

// A JPEG in memory, libjpeg's defaults changed by settings (quality,
// progression, sampling), its rows filled from the top by fillRow with
// w RGB triples each: a large picture costs one row here.
inline std::vector<std::uint8_t> encodeJPEG(unsigned w, unsigned h,
                                            const std::function<void(unsigned y, std::uint8_t* rgb)>& fillRow,
                                            const std::function<void(jpeg_compress_struct&)>& settings)
{
    MemoryJpegWriter writer;
    jpeg_compress_struct& info = writer.info;
    info.image_width = w;
    info.image_height = h;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    settings(info);
    jpeg_start_compress(&info, TRUE);
    std::vector<std::uint8_t> row(std::size_t(w) * 3);
    while (info.next_scanline < info.image_height) {
        fillRow(info.next_scanline, row.data());
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&info, &r, 1);
    }
    jpeg_finish_compress(&info);
    return writer.bytes();
}

// RGB bytes, rows from the top, at quality 100; progressive: in libjpeg's
// usual ten scans.
inline bool writeJPEG(const std::string& path, unsigned w, unsigned h, const std::vector<std::uint8_t>& rgb,
                      bool progressive = false)
{
    const auto fill = [&](unsigned y, std::uint8_t* row) {
        std::memcpy(row, rgb.data() + std::size_t(y) * w * 3, std::size_t(w) * 3);
    };
    return writeBytes(path, encodeJPEG(w, h, fill, [&](jpeg_compress_struct& info) {
                          jpeg_set_quality(&info, 100, TRUE);
                          if (progressive) jpeg_simple_progression(&info);
                      }));
}

inline std::vector<std::uint8_t> readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The JPEG with its scan number `index` (from 0) repeated until the file has
// the given number of scans, the copies where the scan was. A decoder takes
// a repeated refinement as a warning and passes over every block of the
// scan's components again.
inline std::vector<std::uint8_t> withRepeatedScan(const std::vector<std::uint8_t>& jpeg, int index, int scans)
{
    std::vector<std::size_t> starts;
    for (std::size_t i = 2; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) starts.push_back(i);
    if (index < 0 || static_cast<std::size_t>(index) >= starts.size()) return {};
    // A scan runs to the next marker (FF followed by neither 00 nor a restart).
    const std::size_t begin = starts[static_cast<std::size_t>(index)];
    std::size_t end = begin + 2;
    while (end + 1 < jpeg.size() && !(jpeg[end] == 0xFF && jpeg[end + 1] != 0 && (jpeg[end + 1] & 0xF8) != 0xD0))
        ++end;
    std::vector<std::uint8_t> out(jpeg.begin(), jpeg.begin() + static_cast<long>(end));
    for (std::size_t i = starts.size(); i < static_cast<std::size_t>(scans); ++i)
        out.insert(out.end(), jpeg.begin() + static_cast<long>(begin), jpeg.begin() + static_cast<long>(end));
    out.insert(out.end(), jpeg.begin() + static_cast<long>(end), jpeg.end());
    return out;
}

// A progressive JPEG of a few hundred bytes that declares width x height:
// libjpeg's 16 x 16 grey picture (4:4:4, so six bytes of coefficients a
// pixel) with the frame header's sides rewritten, and its first scan
// repeated until the file has the given number of scans. A decoder keeps
// every coefficient of the declared picture and passes over all of them
// in each scan, whatever the scan holds.
inline std::vector<std::uint8_t> progressiveBomb(unsigned width, unsigned height, int scans)
{
    std::vector<std::uint8_t> jpeg =
        encodeJPEG(16, 16, [](unsigned, std::uint8_t* row) { std::memset(row, 128, 16 * 3); },
                   [](jpeg_compress_struct& info) {
                       for (int c = 0; c < 3; ++c) info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
                       jpeg_simple_progression(&info);
                   });
    for (std::size_t i = 2; i + 9 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC2) {
            jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
            jpeg[i + 6] = static_cast<std::uint8_t>(height & 0xFF);
            jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
            jpeg[i + 8] = static_cast<std::uint8_t>(width & 0xFF);
            break;
        }
    }
    return withRepeatedScan(jpeg, 0, scans);
}

// A real progressive grey JPEG of width x height, one shade throughout, in
// four scans (the DC and the AC coefficients, each first to one bit short
// and then refined), its AC refinement repeated until the file has the
// given number of scans: a few bytes a scan (runs of empty blocks), each
// making the decoder look at all 63 coefficients of every block. scans 4:
// the plain file.
inline std::vector<std::uint8_t> refinementBomb(unsigned width, unsigned height, int scans)
{
    static const jpeg_scan_info kScript[] = {
        {1, {0}, 0, 0, 0, 1},   // DC, all but its last bit
        {1, {0}, 1, 63, 0, 1},  // AC, all but their last bit
        {1, {0}, 0, 0, 1, 0},   // DC refined
        {1, {0}, 1, 63, 1, 0},  // AC refined
    };
    const auto grey = [width](unsigned, std::uint8_t* row) { std::memset(row, 100, std::size_t(width) * 3); };
    const std::vector<std::uint8_t> jpeg = encodeJPEG(width, height, grey, [](jpeg_compress_struct& info) {
        jpeg_set_colorspace(&info, JCS_GRAYSCALE);
        info.scan_info = kScript;
        info.num_scans = 4;
    });
    return withRepeatedScan(jpeg, 3, scans);
}

// A JPEG written from its quantised coefficients rather than from pixels:
// width x height, grey (components 1) or YCbCr (3) with the colours at
// full resolution or (halfColour) at half of it both ways, every block of
// component c holding coefficient(c, k) at position k (row by row, 0 the
// DC), coded by libjpeg as settings ask (scan script, arithmetic coding).
// What a decoder reads back is exactly these numbers, whatever pixels they
// make.
inline std::vector<std::uint8_t> coefficientJPEG(unsigned width, unsigned height, int components, bool halfColour,
                                                 const std::function<int(int c, int k)>& coefficient,
                                                 const std::function<void(jpeg_compress_struct&)>& settings)
{
    // A plain picture of the geometry, whose coefficients are then replaced.
    const std::vector<std::uint8_t> plain =
        encodeJPEG(width, height, [width](unsigned, std::uint8_t* row) { std::memset(row, 128, std::size_t(width) * 3); },
                   [components, halfColour](jpeg_compress_struct& info) {
                       if (components == 1) jpeg_set_colorspace(&info, JCS_GRAYSCALE);
                       for (int c = 0; c < info.num_components; ++c)
                           info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
                       if (halfColour) info.comp_info[0].h_samp_factor = info.comp_info[0].v_samp_factor = 2;
                   });
    jpeg_decompress_struct in;
    jpeg_error_mgr inErr;
    in.err = jpeg_std_error(&inErr);
    jpeg_create_decompress(&in);
    jpeg_mem_src(&in, plain.data(), static_cast<unsigned long>(plain.size()));
    jpeg_read_header(&in, TRUE);
    jvirt_barray_ptr* arrays = jpeg_read_coefficients(&in);
    for (int c = 0; c < in.num_components; ++c) {
        JCOEF values[64];
        for (int k = 0; k < 64; ++k) values[k] = static_cast<JCOEF>(coefficient(c, k));
        const jpeg_component_info& component = in.comp_info[c];
        for (JDIMENSION y = 0; y < component.height_in_blocks; ++y) {
            JBLOCKARRAY row = in.mem->access_virt_barray(reinterpret_cast<j_common_ptr>(&in), arrays[c], y, 1, TRUE);
            for (JDIMENSION x = 0; x < component.width_in_blocks; ++x) std::memcpy(row[0][x], values, sizeof(values));
        }
    }
    MemoryJpegWriter out;
    jpeg_copy_critical_parameters(&in, &out.info);
    settings(out.info);
    jpeg_write_coefficients(&out.info, arrays);
    jpeg_finish_compress(&out.info);
    jpeg_finish_decompress(&in);
    jpeg_destroy_decompress(&in);
    return out.bytes();
}

// A grey progressive JPEG of width x height coded with arithmetic coding,
// a kilobyte or so however large: each block's last coefficient alone set
// (the first AC scan costs a bit a block), then its AC refinement repeated
// until the file has the given number of scans. Each refinement makes the
// decoder take every coefficient of every block as an adaptive decision that
// costs next to nothing in the file.
inline std::vector<std::uint8_t> arithmeticRefinementBomb(unsigned width, unsigned height, int scans)
{
    static const jpeg_scan_info kScript[] = {
        {1, {0}, 0, 0, 0, 0},   // DC
        {1, {0}, 1, 63, 0, 1},  // AC, all but their last bit
        {1, {0}, 1, 63, 1, 0},  // AC refined
    };
    const std::vector<std::uint8_t> jpeg =
        coefficientJPEG(width, height, 1, false, [](int, int k) { return k == 63 ? 2 : 0; },
                        [](jpeg_compress_struct& info) {
                            info.arith_code = TRUE;
                            info.scan_info = kScript;
                            info.num_scans = 3;
                        });
    return withRepeatedScan(jpeg, 2, scans);
}

// A JPEG with every coefficient of every block set (the AC ones to
// +-magnitude, the DC to 0), the most a decoder can be made to read of each
// block: sequential (one scan), or (scans > 1) progressive, grey, its AC scan
// over the whole band repeated until the file has the given number of scans.
// Arithmetic coding decodes each coefficient as a run of adaptive decisions,
// one or two for each bit of its magnitude.
inline std::vector<std::uint8_t> everyCoefficientJPEG(unsigned width, unsigned height, int components,
                                                      bool halfColour, int magnitude, bool arithmetic, int scans = 1)
{
    static const jpeg_scan_info kScript[] = {
        {1, {0}, 0, 0, 0, 0},   // DC
        {1, {0}, 1, 63, 0, 0},  // AC, whole
    };
    const std::vector<std::uint8_t> jpeg = coefficientJPEG(
        width, height, scans > 1 ? 1 : components, halfColour,
        [magnitude](int, int k) { return k == 0 ? 0 : (k % 2 != 0 ? magnitude : -magnitude); },
        [arithmetic, scans](jpeg_compress_struct& info) {
            info.arith_code = arithmetic ? TRUE : FALSE;
            info.optimize_coding = arithmetic ? FALSE : TRUE;
            if (scans > 1) {
                info.scan_info = kScript;
                info.num_scans = 2;
            }
        });
    return scans > 1 ? withRepeatedScan(jpeg, 1, scans) : jpeg;
}

inline void putBE32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

inline void pngChunk(std::vector<std::uint8_t>& out, const char* kind, const std::vector<std::uint8_t>& body)
{
    putBE32(out, static_cast<std::uint32_t>(body.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), kind, kind + 4);
    out.insert(out.end(), body.begin(), body.end());
    putBE32(out, static_cast<std::uint32_t>(crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

// An 8-bit grey (channels 1) or RGBA (channels 4) PNG of width x height
// zero bytes, compressed row by row (interlaced: pass by pass, Adam7),
// written by hand. cutAt > 0 keeps only the first cutAt bytes of the
// compressed rows and leaves the file there, without an end: a few
// kilobytes that declare a large picture. chunks go between the header and
// the pixel data; zerosAfterRows more zero bytes follow the rows in their
// compressed data, which a decoder inflates to find its end.
inline std::vector<std::uint8_t> zeroPNG(unsigned width, unsigned height, int channels, std::size_t cutAt = 0,
                                         bool interlaced = false, const std::vector<std::uint8_t>& chunks = {},
                                         std::uint64_t zerosAfterRows = 0)
{
    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<std::uint8_t> header;
    putBE32(header, width);
    putBE32(header, height);
    header.insert(header.end(), {8, static_cast<std::uint8_t>(channels == 4 ? 6 : 0), 0, 0,
                                 static_cast<std::uint8_t>(interlaced ? 1 : 0)});
    pngChunk(out, "IHDR", header);
    out.insert(out.end(), chunks.begin(), chunks.end());
    z_stream z{};
    deflateInit(&z, 6);
    const std::vector<std::uint8_t> row(std::size_t(width) * channels + 1, 0);  // filter byte 0, then the pixels
    std::vector<std::uint8_t> data;
    // Each pass: first column and row, then the steps between them.
    struct Pass {
        unsigned x0, dx, y0, dy;
    };
    const std::vector<Pass> passes = interlaced ? std::vector<Pass>{{0, 8, 0, 8}, {4, 8, 0, 8}, {0, 4, 4, 8},
                                                                    {2, 4, 0, 4}, {0, 2, 2, 4}, {1, 2, 0, 2},
                                                                    {0, 1, 1, 2}}
                                                : std::vector<Pass>{{0, 1, 0, 1}};
    std::vector<std::uint8_t> buffer(1 << 16);
    auto drain = [&](int flush) {
        int status = Z_OK;
        do {
            z.next_out = buffer.data();
            z.avail_out = static_cast<uInt>(buffer.size());
            status = deflate(&z, flush);
            data.insert(data.end(), buffer.data(), buffer.data() + (buffer.size() - z.avail_out));
        } while (z.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
    };
    for (const Pass& p : passes) {
        const unsigned columns = width > p.x0 ? (width - p.x0 + p.dx - 1) / p.dx : 0;
        const unsigned rows = height > p.y0 ? (height - p.y0 + p.dy - 1) / p.dy : 0;
        for (unsigned y = 0; columns > 0 && y < rows && (cutAt == 0 || data.size() < cutAt); ++y) {
            z.next_in = const_cast<Bytef*>(row.data());
            z.avail_in = static_cast<uInt>(std::size_t(columns) * channels + 1);
            drain(Z_NO_FLUSH);
        }
    }
    const std::vector<std::uint8_t> zeros(1 << 20, 0);
    for (std::uint64_t left = zerosAfterRows; left > 0;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, zeros.size()));
        z.next_in = const_cast<Bytef*>(zeros.data());
        z.avail_in = static_cast<uInt>(n);
        drain(Z_NO_FLUSH);
        left -= n;
    }
    drain(Z_FINISH);
    deflateEnd(&z);
    if (cutAt > 0 && data.size() > cutAt) data.resize(cutAt);
    pngChunk(out, "IDAT", data);
    if (cutAt == 0) pngChunk(out, "IEND", {});
    return out;
}

// A grey PNG of width x height zero bytes with `count` compressed text
// chunks (zTXt) before its pixels, each inflating to `inflated` letters
// (a text that a reader keeps): a few kilobytes a chunk.
inline std::vector<std::uint8_t> textChunkBomb(unsigned width, unsigned height, int count, std::size_t inflated)
{
    std::vector<std::uint8_t> body = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 0};  // keyword, compression 0
    const std::vector<std::uint8_t> text(inflated, 'a');
    uLongf size = compressBound(static_cast<uLong>(inflated));
    body.resize(body.size() + size);
    if (compress2(body.data() + 9, &size, text.data(), static_cast<uLong>(inflated), 9) != Z_OK) return {};
    body.resize(9 + size);
    std::vector<std::uint8_t> chunks;
    for (int i = 0; i < count; ++i) pngChunk(chunks, "zTXt", body);
    return zeroPNG(width, height, 1, 0, false, chunks);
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
