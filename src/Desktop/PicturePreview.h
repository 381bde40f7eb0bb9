#pragma once

#include <cstddef>
#include <string>

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>

// The chooser's preview of a PNG or JPEG file (told apart by its first
// bytes): at most side x side pixels, the picture's shape kept, never larger
// than the picture. It is read by the photo import's own reader, within the
// import's limits and reduced as it is read (a PNG averaged down row by row,
// a JPEG at libjpeg's reduced size), so a preview costs little whatever the
// file claims. None for a picture the import refuses (a side or the pixels
// over its limits, a progressive JPEG over the decoder's memory or scan
// limits), a damaged file, or anything but a regular file. Safe on any
// thread; the read stops at its next row or scan once cancelled.
class PicturePreview {
public:
    // A new RGBA pixbuf, or null (no preview, or cancelled).
    static GdkPixbuf* decode(const std::string& path, int side, GCancellable* cancel);
};
