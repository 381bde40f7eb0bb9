#include "Desktop/PicturePreview.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "Classes/PhotoImport.h"
#include "Orvane/Graphics/ImageFile.h"

using Orvane::ImageFile;

namespace {

// The preview's size: the picture's shape in a side x side box, never larger.
void previewSize(unsigned width, unsigned height, int side, int& outWidth, int& outHeight)
{
    const unsigned box = static_cast<unsigned>(side);
    const unsigned longest = std::max(width, height);
    if (longest <= box) {
        outWidth = static_cast<int>(width);
        outHeight = static_cast<int>(height);
        return;
    }
    outWidth = static_cast<int>(std::max(1u, static_cast<unsigned>((std::uint64_t(width) * box + longest / 2) / longest)));
    outHeight =
        static_cast<int>(std::max(1u, static_cast<unsigned>((std::uint64_t(height) * box + longest / 2) / longest)));
}

void raiseFlag(GCancellable*, gpointer flag)
{
    static_cast<std::atomic<bool>*>(flag)->store(true);
}

} // namespace

GdkPixbuf* PicturePreview::decode(const std::string& path, int side, GCancellable* cancel)
{
    if (side <= 0) return nullptr;
    // The photo import's own reader and limits: what it would refuse shows
    // no preview, and the picture is reduced as it is read.
    std::atomic<bool> cancelled{false};
    const gulong handler = cancel != nullptr ? g_cancellable_connect(cancel, G_CALLBACK(raiseFlag), &cancelled, nullptr) : 0;
    ImageFile::Budget budget;
    budget.MaxPixels = PhotoImport::kMaxPicturePixels;
    budget.Cancel = &cancelled;
    ImageFile::Image image;
    const ImageFile::Result result =
        ImageFile::readReduced(path, PhotoImport::kMaxPictureSide, static_cast<unsigned>(side), image, budget);
    if (cancel != nullptr) g_cancellable_disconnect(cancel, handler);
    if (result != ImageFile::RESULT_OK || cancelled || image.Width == 0 || image.Height == 0) return nullptr;

    // The image's bytes are copied into the pixbuf it makes.
    GBytes* bytes = g_bytes_new(image.Pixels.data(), image.Pixels.size());
    GdkPixbuf* whole = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.Width),
                                                 static_cast<int>(image.Height), static_cast<int>(image.Width) * 4);
    g_bytes_unref(bytes);
    if (whole == nullptr) return nullptr;
    int width = 0;
    int height = 0;
    previewSize(image.Width, image.Height, side, width, height);
    GdkPixbuf* preview = gdk_pixbuf_scale_simple(whole, width, height, GDK_INTERP_BILINEAR);
    g_object_unref(whole);
    return preview;
}
