#pragma once

#include <string>

#include <gtk/gtk.h>

class DesktopApp;

// The picture chooser: PNG and JPEG files only, opened in the player's
// pictures folder. Where a desktop portal runs, GTK's native chooser (the
// portal's dialog, which has its own preview); elsewhere GTK's own chooser
// dialog, transient for the game's window and sized to fit its screen, with a
// preview of the selected picture, which the native chooser cannot show. The
// answer goes to the game as "picked", "cancelled" or "pick-failed"; every
// way of closing the dialog is a cancel.
class ImageChooser {
public:
    ImageChooser(DesktopApp& app, std::string number, unsigned long parentXid);
    ~ImageChooser();

    ImageChooser(const ImageChooser&) = delete;
    ImageChooser& operator=(const ImageChooser&) = delete;

private:
    static bool _portalRuns();
    static std::string _startFolder();
    static void _onNativeResponse(GtkNativeDialog* dialog, gint response, gpointer self);
    static void _onDialogResponse(GtkDialog* dialog, gint response, gpointer self);
    static void _onCheckResize(GtkContainer* container, gpointer self);
    static void _onMap(GtkWidget* widget, gpointer self);
    static gboolean _onDelete(GtkWidget* widget, GdkEvent* event, gpointer self);
    static void _onUpdatePreview(GtkFileChooser* chooser, gpointer self);
    static void _decodePreview(GTask* task, gpointer source, gpointer path, GCancellable* cancel);
    static void _onPreviewDecoded(GObject* source, GAsyncResult* result, gpointer self);
    static gboolean _onTestStep(gpointer self);
    void _fitScreen(GdkWindow* game);
    void _stopPreview();
    void _answer(gint response, GtkFileChooser* chooser);

    DesktopApp& mApp;
    std::string mNumber;
    GtkFileChooserNative* mNative = nullptr;
    GtkWidget* mDialog = nullptr;  // a reference of ours: the dialog outlives any close until we go
    GtkWidget* mPreview = nullptr;
    GCancellable* mPreviewDecode = nullptr;  // the decode of the selected picture, under way or done
    int mFitWidth = 0;  // the size that fits the screen, 0 until known
    int mFitHeight = 0;
    guint mTestSource = 0;
    bool mAnswered = false;
    int mTestTries = 0;
};
