#include "Desktop/ImageChooser.h"

#include <algorithm>
#include <cmath>

#include <gio/gio.h>

#include "Desktop/DesktopApp.h"
#include "Desktop/GameWindowTie.h"
#include "Desktop/PictureFramer.h"
#include "Desktop/PicturePreview.h"
#include "Platform/DesktopFolders.h"
#include "Platform/DesktopImagePicker.h"

namespace {

// The preview asks for a square of this side beside the file list, and a
// margin before the dialog's edge like the one GTK keeps between the list and
// it; it shows the picture as large as the room the dialog gives it allows,
// up to the size it is read at (never larger than the picture).
const int kPreviewSide = 128;
const int kPreviewMargin = 12;
const int kPreviewDecodeSide = 256;
// A chooser's usual size, smaller where the screen is.
const int kDefaultWidth = 900;
const int kDefaultHeight = 640;

GtkFileFilter* pictureFilter()
{
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, "Pictures (PNG, JPEG)");
    gtk_file_filter_add_mime_type(filter, "image/png");
    gtk_file_filter_add_mime_type(filter, "image/jpeg");
    for (const char* pattern : {"*.png", "*.PNG", "*.jpg", "*.JPG", "*.jpeg", "*.JPEG"})
        gtk_file_filter_add_pattern(filter, pattern);
    return filter;
}

} // namespace

ImageChooser::ImageChooser(DesktopApp& app, std::string number, unsigned long parentXid)
    : mApp(app), mNumber(std::move(number)), mParentXid(parentXid)
{
    const std::string folder = _startFolder();
    if (_portalRuns()) {
        // The portal's own dialog, which shows previews itself.
        mNative = gtk_file_chooser_native_new("Choose a picture", nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, nullptr,
                                              nullptr);
        gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(mNative), pictureFilter());
        gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(mNative), folder.c_str());
        g_signal_connect(mNative, "response", G_CALLBACK(_onNativeResponse), this);
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(mNative));
        return;
    }
    mDialog = gtk_file_chooser_dialog_new("Choose a picture", nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel",
                                          GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT, nullptr);
    g_object_ref(mDialog);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(mDialog);
    gtk_file_chooser_add_filter(chooser, pictureFilter());
    // Else GTK opens on its recent files, empty for a new player.
    gtk_file_chooser_set_current_folder(chooser, folder.c_str());
    // The picture, or the reason it shows none.
    mPreview = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_widget_set_margin_end(mPreview, kPreviewMargin);
    mPreviewImage = gtk_drawing_area_new();
    gtk_widget_set_size_request(mPreviewImage, kPreviewSide, kPreviewSide);
    g_signal_connect(mPreviewImage, "draw", G_CALLBACK(_onDrawPreview), this);
    mPreviewText = gtk_label_new(nullptr);
    gtk_label_set_line_wrap(GTK_LABEL(mPreviewText), TRUE);
    gtk_label_set_max_width_chars(GTK_LABEL(mPreviewText), 14);
    gtk_label_set_justify(GTK_LABEL(mPreviewText), GTK_JUSTIFY_CENTER);
    gtk_widget_set_size_request(mPreviewText, kPreviewSide, -1);
    gtk_box_pack_start(GTK_BOX(mPreview), mPreviewImage, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(mPreview), mPreviewText, TRUE, TRUE, 0);
    gtk_widget_show(mPreview);
    gtk_file_chooser_set_preview_widget(chooser, mPreview);
    gtk_file_chooser_set_preview_widget_active(chooser, FALSE);
    g_signal_connect(mDialog, "update-preview", G_CALLBACK(_onUpdatePreview), this);
    g_signal_connect(mDialog, "response", G_CALLBACK(_onDialogResponse), this);
    g_signal_connect(mDialog, "delete-event", G_CALLBACK(_onDelete), this);
    g_signal_connect(mDialog, "check-resize", G_CALLBACK(_onCheckResize), this);
    g_signal_connect(mDialog, "map", G_CALLBACK(_onMap), this);
    gtk_widget_realize(mDialog);
    GdkRectangle area;
    if (GameWindowTie::tie(mDialog, parentXid, area)) _fitScreen(area);
    gtk_widget_show(mDialog);
}

ImageChooser::~ImageChooser()
{
    mFramer.reset();
    _stopPreview();
    if (mNative != nullptr) {
        g_signal_handlers_disconnect_by_data(mNative, this);
        gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(mNative));
        g_object_unref(mNative);
    }
    if (mDialog != nullptr) {
        g_signal_handlers_disconnect_by_data(mPreviewImage, this);
        g_signal_handlers_disconnect_by_data(mDialog, this);
        gtk_widget_destroy(mDialog);
        g_object_unref(mDialog);
    }
    if (mPreviewPicture != nullptr) g_object_unref(mPreviewPicture);
}

std::string ImageChooser::_startFolder()
{
    // The folder the game exports the player's skins to, as the game finds
    // it; not made here (the export makes it when it writes there).
    const std::string pictures = Platform::DesktopFolders::picturesFolder();
    if (g_file_test(pictures.c_str(), G_FILE_TEST_IS_DIR)) return pictures;
    return Platform::DesktopFolders::home();
}

void ImageChooser::_fitScreen(const GdkRectangle& area)
{
    // The size the player last gave it, when GTK kept one; else ours.
    int width = 0;
    int height = 0;
    gtk_window_get_default_size(GTK_WINDOW(mDialog), &width, &height);
    if (width <= 0 || height <= 0) {
        width = kDefaultWidth;
        height = kDefaultHeight;
    }
    // Room left for the window manager's frame.
    width = std::max(1, std::min(width, area.width * 9 / 10));
    height = std::max(1, std::min(height, area.height * 9 / 10));
    mFitWidth = width;
    mFitHeight = height;
}

bool ImageChooser::_portalRuns()
{
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (bus == nullptr) return false;
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                  "org.freedesktop.DBus", "NameHasOwner",
                                                  g_variant_new("(s)", "org.freedesktop.portal.Desktop"),
                                                  G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    gboolean owned = FALSE;
    if (reply != nullptr) {
        g_variant_get(reply, "(b)", &owned);
        g_variant_unref(reply);
    }
    g_object_unref(bus);
    return owned != FALSE;
}

void ImageChooser::_onUpdatePreview(GtkFileChooser* chooser, gpointer self)
{
    auto* me = static_cast<ImageChooser*>(self);
    me->_stopPreview();
    // Nothing shows until the new picture is ready, never the one before.
    gtk_file_chooser_set_preview_widget_active(chooser, FALSE);
    me->_setPreviewPicture(nullptr);
    gchar* file = gtk_file_chooser_get_preview_filename(chooser);
    if (file == nullptr) return;
    // Off the main thread: the dialog keeps answering whatever the file holds.
    me->mPreviewDecode = g_cancellable_new();
    PicturePreview::decodeInThread(file, kPreviewDecodeSide, me->mPreviewDecode, _onPreviewDecoded, me);
    g_free(file);
}

// Not called once another picture was selected or the chooser is gone.
void ImageChooser::_onPreviewDecoded(GdkPixbuf* pixbuf, const std::string& why, gpointer self)
{
    auto* me = static_cast<ImageChooser*>(self);
    me->_setPreviewPicture(pixbuf);
    gtk_label_set_text(GTK_LABEL(me->mPreviewText), why.c_str());
    gtk_widget_set_visible(me->mPreviewImage, pixbuf != nullptr);
    gtk_widget_set_visible(me->mPreviewText, !why.empty());
    gtk_file_chooser_set_preview_widget_active(GTK_FILE_CHOOSER(me->mDialog), pixbuf != nullptr || !why.empty());
}

void ImageChooser::_setPreviewPicture(GdkPixbuf* pixbuf)
{
    if (mPreviewPicture != nullptr) g_object_unref(mPreviewPicture);
    mPreviewPicture = pixbuf != nullptr ? GDK_PIXBUF(g_object_ref(pixbuf)) : nullptr;
    gtk_widget_queue_draw(mPreviewImage);
}

// The picture in the room the dialog gives the preview, its shape kept and
// never enlarged, centred: within the preview's allocation and within the
// dialog's window, whatever the chooser made of the allocation.
gboolean ImageChooser::_onDrawPreview(GtkWidget* area, cairo_t* cr, gpointer self)
{
    auto* me = static_cast<ImageChooser*>(self);
    if (me->mPreviewPicture == nullptr) return FALSE;
    double roomWidth = gtk_widget_get_allocated_width(area);
    const double roomHeight = gtk_widget_get_allocated_height(area);
    GtkWidget* window = gtk_widget_get_toplevel(area);
    int left = 0;
    int top = 0;
    if (window != area && gtk_widget_translate_coordinates(area, window, 0, 0, &left, &top)) {
        const int beforeEdge = gtk_widget_get_allocated_width(window) - kPreviewMargin - left;
        roomWidth = std::min(roomWidth, static_cast<double>(beforeEdge));
    }
    const double width = gdk_pixbuf_get_width(me->mPreviewPicture);
    const double height = gdk_pixbuf_get_height(me->mPreviewPicture);
    const double scale = std::min({1.0, roomWidth / width, roomHeight / height});
    if (scale <= 0) return FALSE;
    cairo_translate(cr, std::round((roomWidth - width * scale) / 2), std::round((roomHeight - height * scale) / 2));
    cairo_scale(cr, scale, scale);
    gdk_cairo_set_source_pixbuf(cr, me->mPreviewPicture, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    return FALSE;
}

void ImageChooser::_stopPreview()
{
    if (mPreviewDecode == nullptr) return;
    g_cancellable_cancel(mPreviewDecode);
    g_object_unref(mPreviewDecode);
    mPreviewDecode = nullptr;
}

void ImageChooser::_onNativeResponse(GtkNativeDialog* dialog, gint response, gpointer self)
{
    static_cast<ImageChooser*>(self)->_answer(response, GTK_FILE_CHOOSER(dialog));
}

void ImageChooser::_onDialogResponse(GtkDialog* dialog, gint response, gpointer self)
{
    static_cast<ImageChooser*>(self)->_answer(response, GTK_FILE_CHOOSER(dialog));
}

// Applied as a resize, not as a default size: the chooser asks for its own
// size (from the font, whatever the screen) as its style is set, just before
// the window is first sized, and again as it is mapped; a default size cannot
// undo that. Until it is mapped, this comes just before its size is worked out.
void ImageChooser::_onCheckResize(GtkContainer* container, gpointer self)
{
    if (!gtk_widget_get_mapped(GTK_WIDGET(container))) _onMap(GTK_WIDGET(container), self);
}

void ImageChooser::_onMap(GtkWidget* widget, gpointer self)
{
    auto* me = static_cast<ImageChooser*>(self);
    if (me->mFitWidth > 0) gtk_window_resize(GTK_WINDOW(widget), me->mFitWidth, me->mFitHeight);
}

gboolean ImageChooser::_onDelete(GtkWidget*, GdkEvent*, gpointer self)
{
    // Escape and the window manager's close both end here: a cancel. The
    // dialog stays until the chooser goes, which destroys it.
    auto* me = static_cast<ImageChooser*>(self);
    me->_answer(GTK_RESPONSE_DELETE_EVENT, GTK_FILE_CHOOSER(me->mDialog));
    return TRUE;
}

void ImageChooser::_answer(gint response, GtkFileChooser* chooser)
{
    if (mAnswered) return;
    mAnswered = true;
    gchar* file = response == GTK_RESPONSE_ACCEPT ? gtk_file_chooser_get_filename(chooser) : nullptr;
    if (mDialog != nullptr) gtk_widget_hide(mDialog);
    _stopPreview();
    if (file == nullptr) {
        mApp.send({"cancelled", mNumber});
        mApp.chooserDone();
        return;
    }
    // The player frames the square of it next; that answers the game.
    const std::string path = file;
    g_free(file);
    mFramer = std::make_unique<PictureFramer>(path, mParentXid, [this, path](PictureFramer::Answer answer,
                                                                              const Orvane::ImageFile::Region& square) {
        const auto units = [](double fraction) {
            return std::to_string(std::lround(fraction * Platform::DesktopImagePicker::kSquareUnits));
        };
        switch (answer) {
        case PictureFramer::Answer::Framed:
            mApp.send({"picked", mNumber, path, units(square.Left), units(square.Top), units(square.Right),
                       units(square.Bottom)});
            break;
        case PictureFramer::Answer::Unshown: mApp.send({"picked", mNumber, path}); break;
        case PictureFramer::Answer::Cancelled: mApp.send({"cancelled", mNumber}); break;
        }
        mApp.chooserDone();
    });
}
