#pragma once

#include <cstddef>
#include <string>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>

// The chooser's preview of a PNG or JPEG file (told apart by its first
// bytes): at most side x side pixels, the picture's shape kept, never larger
// than the picture. The picture is read row by row and averaged down as it
// comes, so a preview costs a few hundred KB whatever the file claims: a PNG
// is never held whole, a JPEG comes out of libjpeg at its reduced size.
// None for a picture the game refuses (a side over the photo import's limit),
// a damaged file, or a JPEG over the decoder's memory or scan limits (a
// progressive JPEG keeps every coefficient of the picture until its last
// scan). Safe on any thread; the decode stops between rows once cancelled.
class PicturePreview {
public:
    // A progressive JPEG's coefficients at 2 bytes a sample, 1.5 samples a
    // pixel (the usual 4:2:0): enough for a 12-megapixel photo.
    static constexpr std::size_t kMaxDecoderBytes = 40u << 20;
    // More scans than any encoder writes: beyond it a file is a bomb.
    static constexpr int kMaxScans = 100;

    // A new RGBA pixbuf, or null (no preview, or cancelled).
    static GdkPixbuf* decode(const std::string& path, int side, GCancellable* cancel);
};
