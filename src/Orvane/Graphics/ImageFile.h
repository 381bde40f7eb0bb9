#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace Orvane {

// Decodes PNG and JPEG files (told apart by their first bytes, not by the
// file name) and writes PNG files. A PNG's text, colour profiles and every
// other chunk but its header, palette, transparency and pixel data are
// skipped unread (never inflated, never kept), and its compressed pixel data
// may not run on past what its rows need: a file costs its bytes and its
// picture, whatever it carries besides.
class ImageFile {
public:
    // A decoded picture: 8-bit red, green, blue, alpha per pixel, straight
    // (not premultiplied) alpha, rows from the top, no padding.
    struct Image {
        unsigned Width = 0;
        unsigned Height = 0;
        bool HasAlpha = false; // false: every alpha byte is 255
        std::vector<std::uint8_t> Pixels;
    };

    enum Result {
        RESULT_OK,
        RESULT_UNREADABLE, // missing, not a PNG or JPEG, or damaged
        RESULT_TOO_LARGE,  // a side, raised to a power of two, exceeds the limit, the pixels the
                           // budget, or the decoder's working memory or work its cap
        RESULT_CANCELLED,  // the read's cancel flag was raised
    };

    // A progressive JPEG keeps the coefficients of the whole picture, at full
    // size whatever the output size: 2 bytes per sample, 6 per pixel at
    // 4:4:4. Above this the picture is refused, before the memory is taken.
    static constexpr long kMaxDecoderMemory = 48L * 1024 * 1024;
    // Each scan costs a pass over every block of the picture, however few
    // bytes it has; a real progressive file has about ten.
    static constexpr int kMaxJpegScans = 100;
    // The work all scans of a JPEG together may make the decoder do, counted
    // from each scan's header before the scan is decoded, in coefficients
    // looked at: every 8 x 8 block a scan covers costs the coefficients of
    // the scan's band (all 64 in a sequential scan) and kJpegBlockWork more
    // for the block itself, whatever few bytes the scan has (a refinement
    // scan of a kilobyte passes over every coefficient of its components).
    // A progressive scan costs half as much again (its decoding is slower,
    // through the picture's coefficients held whole), and an arithmetic-coded
    // one kJpegArithmeticWeight times as much: each coefficient is a run of
    // up to about 30 adaptive decisions where Huffman coding reads one code.
    // A file whose scans go beyond the cap is refused once the header of the
    // scan that would pass it is read. The cap holds the largest photo
    // (8192 x 6144, colour at half resolution both ways) in one scan, and a
    // 4 megapixel photo at full colour resolution in libjpeg's usual ten
    // scans one and a half times; the most costly files within it take
    // about half a second of processor time (bench/photo).
    static constexpr std::uint64_t kJpegBlockWork = 8;
    static constexpr std::uint64_t kJpegArithmeticWeight = 32;
    static constexpr std::uint64_t kMaxJpegWork = 88000000;

    // What a read of an outside picture may cost besides its sides.
    struct Budget {
        // Width x height from the header; 0: the sides alone bound it.
        std::uint64_t MaxPixels = 0;
        // Raised by another thread: the read stops at its next row, scan or
        // read of the file.
        const std::atomic<bool>* Cancel = nullptr;
    };

    // A part of a picture: its edges as fractions (0 to 1) of the picture's
    // width (Left, Right) and height (Top, Bottom), rounded to whole pixels.
    struct Region {
        double Left = 0;
        double Top = 0;
        double Right = 1;
        double Bottom = 1;
    };

    // The largest padded side of each use, so that no picture takes more than
    // its use needs (a 2048 x 2048 picture is 16 MB of pixels, twice that
    // while padded): content textures (fonts, atlases, flipbooks, pictures),
    // capped further by the GL driver's limit, and the player's skins.
    static constexpr unsigned kMaxTextureSide = 2048;
    static constexpr unsigned kMaxSkinSide = 2048;

    // Sides are checked against maxPaddedSide from the file's header, before
    // any pixel memory is taken; every read keeps to the decoder's memory cap
    // and the caps on scans and their blocks. A file cut short is RESULT_UNREADABLE.
    static Result read(const std::string& path, unsigned maxPaddedSide, Image& out);
    // The same for a picture that is only needed small: a JPEG comes out at
    // the smallest of libjpeg's reduced sizes (n/8 of each side, n = 1 to 8,
    // rounded up) whose sides are both at least minSide, whole when none is;
    // a PNG averaged down by the largest whole factor that leaves both sides
    // at least minSide (blocks weighted by alpha), row by row as it is read,
    // so that only the reduced picture is held (an interlaced PNG is held
    // whole first, within the decoder's memory cap). The limits are checked
    // on the file's own sides. With a region, only its pixels are kept (the
    // rows after it are not read) and minSide applies to its sides.
    static Result readReduced(const std::string& path, unsigned maxPaddedSide, unsigned minSide, Image& out);
    static Result readReduced(const std::string& path, unsigned maxPaddedSide, unsigned minSide, Image& out,
                              const Budget& budget);
    static Result readReduced(const std::string& path, unsigned maxPaddedSide, unsigned minSide, Image& out,
                              const Budget& budget, const Region& region);
    // The same for a file's bytes already in memory (a downloaded picture).
    static Result decode(const std::string& bytes, unsigned maxPaddedSide, Image& out);
    static Result decode(const std::string& bytes, unsigned maxPaddedSide, Image& out, const Budget& budget);

    // The picture in the top-left corner of a zeroed paddedWidth x
    // paddedHeight buffer of RGBA bytes, colours premultiplied by alpha
    // (rounded to nearest). The padded sides must not be smaller than the image's.
    static std::vector<std::uint8_t> padPremultiplied(const Image& image, unsigned paddedWidth,
                                                      unsigned paddedHeight);

    // width x height pixels of straight RGBA bytes, rows from the top, as the
    // bytes of a PNG file. False (out empty) on any failure.
    static bool encodePNG(unsigned width, unsigned height, const std::uint8_t* pixels, std::string& out);
    // The same, replacing the file at path whole or not at all
    // (FileHelper::replaceWholeFile). False on any failure, with path untouched.
    static bool writePNG(const std::string& path, unsigned width, unsigned height, const std::uint8_t* pixels);
};

} // namespace Orvane
