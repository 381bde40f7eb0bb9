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
    // What the player is told of a file that shows no preview.
    static constexpr const char* kTooLarge = "Too large to use";
    static constexpr const char* kUnreadable = "Not a picture we can read";

    // A new RGBA pixbuf, or null (no preview, or cancelled). why, when
    // given, is set to the player's reason for a regular file that shows
    // none, else emptied.
    static GdkPixbuf* decode(const std::string& path, int side, GCancellable* cancel, std::string* why = nullptr);

    // The same off GTK's main thread. ready runs on it once the read ends,
    // unless cancel was raised first, with the pixbuf (null when none; a
    // reference is taken to keep it) and the reason.
    using Ready = void (*)(GdkPixbuf* pixbuf, const std::string& why, gpointer data);
    static void decodeInThread(const std::string& path, int side, GCancellable* cancel, Ready ready, gpointer data);
};
