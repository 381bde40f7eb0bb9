/*
 * Decodes a picture file into a small GdkPixbuf, either in the calling thread or through a GTask
 * worker. decode reads the file already reduced, wraps the pixels in a pixbuf and scales that to
 * the exact preview size. decodeInThread packs its arguments into a request owned by the task; the
 * worker runs decode on it, and previewDecoded later hands the outcome to the caller's callback
 * unless the request was cancelled.
 */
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
    // Rounds to the nearest pixel, in 64 bits because width * box may not fit in 32. For 4000 x
    // 3000 in a box of 256, the width is 1026000 / 4000 = 256 and the height 770000 / 4000 = 192.
    // A 10000 x 10 strip in a box of 128 would get height 0, hence the minimum of one pixel.
    outWidth = static_cast<int>(std::max(1u, static_cast<unsigned>((std::uint64_t(width) * box + longest / 2) / longest)));
    outHeight =
        static_cast<int>(std::max(1u, static_cast<unsigned>((std::uint64_t(height) * box + longest / 2) / longest)));
}

void raiseFlag(GCancellable*, gpointer flag)
{
    static_cast<std::atomic<bool>*>(flag)->store(true);
}

} // namespace

GdkPixbuf* PicturePreview::decode(const std::string& path, int side, GCancellable* cancel, std::string* why)
{
    if (why != nullptr) why->clear();
    if (side <= 0) return nullptr;
    // The photo import's own reader and limits: what it would refuse shows
    // no preview, and the picture is reduced as it is read.
    std::atomic<bool> cancelled{false};
    // If cancel is already raised, GLib calls raiseFlag at once and returns 0, so the read starts
    // with the flag set.
    const gulong handler = cancel != nullptr ? g_cancellable_connect(cancel, G_CALLBACK(raiseFlag), &cancelled, nullptr) : 0;
    ImageFile::Budget budget;
    budget.MaxPixels = PhotoImport::kMaxPicturePixels;
    budget.Cancel = &cancelled;
    ImageFile::Image image;
    const ImageFile::Result result =
        ImageFile::readReduced(path, PhotoImport::kMaxPictureSide, static_cast<unsigned>(side), image, budget);
    // Disconnecting waits for a raiseFlag still running in another thread, so nothing writes to
    // the flag on this stack once decode has returned. A handler of 0 is ignored.
    if (cancel != nullptr) g_cancellable_disconnect(cancel, handler);
    if (cancelled || result == ImageFile::RESULT_CANCELLED) return nullptr;
    // A folder, a pipe or a missing file is no picture the player meant.
    const bool regular = g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR) != FALSE;
    if (why != nullptr && regular && result != ImageFile::RESULT_OK)
        *why = result == ImageFile::RESULT_TOO_LARGE ? kTooLarge : kUnreadable;
    if (result != ImageFile::RESULT_OK || image.Width == 0 || image.Height == 0) return nullptr;

    // The image's bytes are copied into the pixbuf it makes.
    GBytes* bytes = g_bytes_new(image.Pixels.data(), image.Pixels.size());
    GdkPixbuf* whole = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.Width),
                                                 static_cast<int>(image.Height), static_cast<int>(image.Width) * 4);
    // The pixbuf holds its own reference to the bytes, which therefore live as long as it does.
    g_bytes_unref(bytes);
    if (whole == nullptr) return nullptr;
    int width = 0;
    int height = 0;
    previewSize(image.Width, image.Height, side, width, height);
    GdkPixbuf* preview = gdk_pixbuf_scale_simple(whole, width, height, GDK_INTERP_BILINEAR);
    g_object_unref(whole);
    if (preview == nullptr && why != nullptr) *why = kUnreadable;
    return preview;
}

namespace {

struct PreviewRequest {
    std::string path;
    int side;
    PicturePreview::Ready ready;
    gpointer data;
};

struct PreviewOutcome {
    GdkPixbuf* pixbuf = nullptr;
    std::string why;
};

void dropPreview(gpointer outcome)
{
    auto* o = static_cast<PreviewOutcome*>(outcome);
    if (o->pixbuf != nullptr) g_object_unref(o->pixbuf);
    delete o;
}

void decodePreviewTask(GTask* task, gpointer, gpointer request, GCancellable* cancel)
{
    const auto* r = static_cast<const PreviewRequest*>(request);
    auto* outcome = new PreviewOutcome();
    outcome->pixbuf = PicturePreview::decode(r->path, r->side, cancel, &outcome->why);
    g_task_return_pointer(task, outcome, dropPreview);
}

void previewDecoded(GObject*, GAsyncResult* result, gpointer)
{
    GTask* task = G_TASK(result);
    // Cancelled: the one who asked has moved on, or is gone.
    if (g_cancellable_is_cancelled(g_task_get_cancellable(task))) return;
    const auto* r = static_cast<const PreviewRequest*>(g_task_get_task_data(task));
    auto* outcome = static_cast<PreviewOutcome*>(g_task_propagate_pointer(task, nullptr));
    // Null when cancel was raised after the check above: GTask then reports the cancellation
    // instead, and drops the outcome through dropPreview when the task goes.
    if (outcome == nullptr) return;
    r->ready(outcome->pixbuf, outcome->why, r->data);
    dropPreview(outcome);
}

} // namespace

void PicturePreview::decodeInThread(const std::string& path, int side, GCancellable* cancel, Ready ready,
                                    gpointer data)
{
    GTask* task = g_task_new(nullptr, cancel, previewDecoded, nullptr);
    // The task deletes the request only when it is finalized, after previewDecoded has run, so
    // ready and data can still be read there.
    g_task_set_task_data(task, new PreviewRequest{path, side, ready, data},
                         [](gpointer request) { delete static_cast<PreviewRequest*>(request); });
    g_task_run_in_thread(task, decodePreviewTask);
    g_object_unref(task);
}
