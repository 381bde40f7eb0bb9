#include "Desktop/ImageChooser.h"

#include <cstdlib>
#include <cstring>

#include <gdk/gdkx.h>
#include <gio/gio.h>

#include "Desktop/DesktopApp.h"

namespace {

// The tests drive the real dialog: "choose:PATH" selects that file and
// accepts, "cancel" cancels, once the dialog is up.
const char* const kTestSwitch = "PLONKO3_DESKTOP_TEST_PICK";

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
    if (!testing && _portalRuns()) {
        // The portal's own dialog, which shows previews itself.
        mNative = gtk_file_chooser_native_new("Choose a picture", nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, nullptr,
                                              nullptr);
        gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(mNative), pictureFilter());
        g_signal_connect(mNative, "response", G_CALLBACK(_onNativeResponse), this);
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(mNative));
        return;
    }
    mDialog = gtk_file_chooser_dialog_new("Choose a picture", nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel",
                                          GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT, nullptr);
    gtk_window_set_keep_above(GTK_WINDOW(mDialog), TRUE);
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(mDialog), pictureFilter());
    GtkWidget* preview = gtk_image_new();
    gtk_file_chooser_set_preview_widget(GTK_FILE_CHOOSER(mDialog), preview);
    g_signal_connect(mDialog, "update-preview", G_CALLBACK(_onUpdatePreview), preview);
    g_signal_connect(mDialog, "response", G_CALLBACK(_onDialogResponse), this);
    gtk_widget_realize(mDialog);
    GdkDisplay* display = gtk_widget_get_display(mDialog);
    if (parentXid != 0 && GDK_IS_X11_DISPLAY(display)) {
        gdk_x11_display_error_trap_push(display);
        if (GdkWindow* game = gdk_x11_window_foreign_new_for_display(display, parentXid)) {
            gdk_window_set_transient_for(gtk_widget_get_window(mDialog), game);
            g_object_unref(game);
        }
        gdk_x11_display_error_trap_pop_ignored(display);
    }
    gtk_widget_show_all(mDialog);
    if (testing) mTestSource = g_timeout_add(300, _onTestStep, this);
}

ImageChooser::~ImageChooser()
{
    if (mTestSource != 0) g_source_remove(mTestSource);
    if (mNative != nullptr) {
        g_signal_handlers_disconnect_by_data(mNative, this);
        gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(mNative));
        g_object_unref(mNative);
    }
    if (mDialog != nullptr) {
        g_signal_handlers_disconnect_by_data(mDialog, this);
        gtk_widget_destroy(mDialog);
    }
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

void ImageChooser::_onUpdatePreview(GtkFileChooser* chooser, gpointer preview)
{
    gchar* file = gtk_file_chooser_get_preview_filename(chooser);
    GdkPixbuf* pixbuf = file != nullptr ? gdk_pixbuf_new_from_file_at_size(file, 128, 128, nullptr) : nullptr;
    g_free(file);
    gtk_image_set_from_pixbuf(GTK_IMAGE(preview), pixbuf);
    gtk_file_chooser_set_preview_widget_active(chooser, pixbuf != nullptr);
    if (pixbuf != nullptr) g_object_unref(pixbuf);
}

gboolean ImageChooser::_onTestStep(gpointer self)
{
    auto* chooser = static_cast<ImageChooser*>(self);
    chooser->mTestSource = 0;
    const char* step = std::getenv(kTestSwitch);
    if (step != nullptr && std::strncmp(step, "choose:", 7) == 0) {
        if (!chooser->mTestSelected) {
            // The folder loads in the background: the answer waits for it.
            chooser->mTestSelected = true;
            gtk_file_chooser_select_filename(GTK_FILE_CHOOSER(chooser->mDialog), step + 7);
            chooser->mTestSource = g_timeout_add(500, _onTestStep, self);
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
