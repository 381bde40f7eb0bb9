#include "Desktop/ImageChooser.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <gdk/gdkx.h>
#include <gio/gio.h>

#include "Desktop/DesktopApp.h"
#include "Desktop/PicturePreview.h"

namespace {

// The tests drive the real dialog: "choose:PATH" selects that file and
// accepts, "cancel" cancels, once the dialog is up.
const char* const kTestSwitch = "PLONKO3_DESKTOP_TEST_PICK";
const int kTestTries = 100;
const guint kTestTryMs = 100;

const int kPreviewSide = 128;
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
    : mApp(app), mNumber(std::move(number))
{
    const bool testing = std::getenv(kTestSwitch) != nullptr;
    const std::string folder = _startFolder();
    if (!testing && _portalRuns()) {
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
    mPreview = gtk_image_new();
    gtk_file_chooser_set_preview_widget(chooser, mPreview);
    gtk_file_chooser_set_preview_widget_active(chooser, FALSE);
    g_signal_connect(mDialog, "update-preview", G_CALLBACK(_onUpdatePreview), this);
    g_signal_connect(mDialog, "response", G_CALLBACK(_onDialogResponse), this);
    g_signal_connect(mDialog, "delete-event", G_CALLBACK(_onDelete), this);
    g_signal_connect(mDialog, "check-resize", G_CALLBACK(_onCheckResize), this);
    g_signal_connect(mDialog, "map", G_CALLBACK(_onMap), this);
    gtk_widget_realize(mDialog);
    GdkDisplay* display = gtk_widget_get_display(mDialog);
    // Above the game's window only (the window manager keeps a transient
    // window over its parent), not above every other program. The game's
    // window may be gone already: X errors here are trapped, not fatal.
    const bool x11 = GDK_IS_X11_DISPLAY(display);
    if (x11) gdk_x11_display_error_trap_push(display);
    GdkWindow* game = parentXid != 0 && x11 ? gdk_x11_window_foreign_new_for_display(display, parentXid) : nullptr;
    if (game != nullptr) gdk_window_set_transient_for(gtk_widget_get_window(mDialog), game);
    _fitScreen(game);
    if (game != nullptr) g_object_unref(game);
    if (x11) gdk_x11_display_error_trap_pop_ignored(display);
    gtk_widget_show(mDialog);
    if (testing) mTestSource = g_timeout_add(300, _onTestStep, this);
}

ImageChooser::~ImageChooser()
{
    if (mTestSource != 0) g_source_remove(mTestSource);
    _stopPreview();
    if (mNative != nullptr) {
        g_signal_handlers_disconnect_by_data(mNative, this);
        gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(mNative));
        g_object_unref(mNative);
    }
    if (mDialog != nullptr) {
        g_signal_handlers_disconnect_by_data(mDialog, this);
        gtk_widget_destroy(mDialog);
        g_object_unref(mDialog);
    }
}

std::string ImageChooser::_startFolder()
{
    const char* pictures = g_get_user_special_dir(G_USER_DIRECTORY_PICTURES);
    if (pictures != nullptr && g_file_test(pictures, G_FILE_TEST_IS_DIR)) return pictures;
    return g_get_home_dir();
}

void ImageChooser::_fitScreen(GdkWindow* game)
{
    GdkDisplay* display = gtk_widget_get_display(mDialog);
    GdkMonitor* monitor = game != nullptr ? gdk_display_get_monitor_at_window(display, game) : nullptr;
    if (monitor == nullptr) monitor = gdk_display_get_primary_monitor(display);
    if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
    if (monitor == nullptr) return;
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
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
    gchar* file = gtk_file_chooser_get_preview_filename(chooser);
    if (file == nullptr) return;
    // Off the main thread: the dialog keeps answering whatever the file holds.
    me->mPreviewDecode = g_cancellable_new();
    GTask* task = g_task_new(nullptr, me->mPreviewDecode, _onPreviewDecoded, me);
    g_task_set_task_data(task, file, g_free);
    g_task_run_in_thread(task, _decodePreview);
    g_object_unref(task);
}

void ImageChooser::_decodePreview(GTask* task, gpointer, gpointer path, GCancellable* cancel)
{
    GdkPixbuf* pixbuf = PicturePreview::decode(static_cast<const char*>(path), kPreviewSide, cancel);
    g_task_return_pointer(task, pixbuf, g_object_unref);
}

void ImageChooser::_onPreviewDecoded(GObject*, GAsyncResult* result, gpointer self)
{
    GTask* task = G_TASK(result);
    // Cancelled: another picture was selected or the chooser is gone.
    if (g_cancellable_is_cancelled(g_task_get_cancellable(task))) return;
    auto* me = static_cast<ImageChooser*>(self);
    auto* pixbuf = static_cast<GdkPixbuf*>(g_task_propagate_pointer(task, nullptr));
    gtk_image_set_from_pixbuf(GTK_IMAGE(me->mPreview), pixbuf);
    gtk_file_chooser_set_preview_widget_active(GTK_FILE_CHOOSER(me->mDialog), pixbuf != nullptr);
    if (pixbuf != nullptr) g_object_unref(pixbuf);
}

void ImageChooser::_stopPreview()
{
    if (mPreviewDecode == nullptr) return;
    g_cancellable_cancel(mPreviewDecode);
    g_object_unref(mPreviewDecode);
    mPreviewDecode = nullptr;
}

gboolean ImageChooser::_onTestStep(gpointer self)
{
    auto* chooser = static_cast<ImageChooser*>(self);
    chooser->mTestSource = 0;
    const char* step = std::getenv(kTestSwitch);
    if (step != nullptr && std::strncmp(step, "choose:", 7) == 0) {
        // The folder loads in the background, and the dialog swallows an
        // Open without a selection: the answer waits until the file is
        // selected (a few seconds at the most, then it answers anyway).
        GtkFileChooser* dialog = GTK_FILE_CHOOSER(chooser->mDialog);
        gchar* selected = gtk_file_chooser_get_filename(dialog);
        const bool ready = selected != nullptr && std::strcmp(selected, step + 7) == 0;
        g_free(selected);
        if (!ready && chooser->mTestTries++ < kTestTries) {
            gtk_file_chooser_select_filename(dialog, step + 7);
            chooser->mTestSource = g_timeout_add(kTestTryMs, _onTestStep, self);
            return G_SOURCE_REMOVE;
        }
        gtk_dialog_response(GTK_DIALOG(chooser->mDialog), GTK_RESPONSE_ACCEPT);
    } else {
        gtk_dialog_response(GTK_DIALOG(chooser->mDialog), GTK_RESPONSE_CANCEL);
    }
    return G_SOURCE_REMOVE;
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
    if (file != nullptr) {
        mApp.send({"picked", mNumber, file});
        g_free(file);
    } else {
        mApp.send({"cancelled", mNumber});
    }
    if (mDialog != nullptr) gtk_widget_hide(mDialog);
    mApp.chooserDone();
}
