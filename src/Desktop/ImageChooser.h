#pragma once

#include <memory>
#include <string>

#include <gtk/gtk.h>

class DesktopApp;
class PictureFramer;

// The picture chooser: PNG and JPEG files only, opened in the player's
// pictures folder as the game's export finds it (Platform::DesktopFolders:
// the folder user-dirs.dirs names, else ~/Pictures), or the home folder
// while that folder is not there. Where a desktop portal runs, GTK's native
// chooser (the portal's dialog, which has its own preview); elsewhere GTK's
// own chooser dialog, transient for the game's window and sized to fit its
// screen, with a preview of the selected picture fitted to the room the
// dialog gives it beside the list (or the reason it shows none), which the
// native chooser cannot show. A chosen picture is framed next (PictureFramer).
// The answer goes to the game as "picked" with the square, "cancelled" or
// "pick-failed"; every way of closing the dialog or the framing is a cancel.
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
    static void _onPreviewDecoded(GdkPixbuf* pixbuf, const std::string& why, gpointer self);
    static gboolean _onDrawPreview(GtkWidget* area, cairo_t* cr, gpointer self);
    void _setPreviewPicture(GdkPixbuf* pixbuf);
    void _fitScreen(const GdkRectangle& area);
    void _stopPreview();
    void _answer(gint response, GtkFileChooser* chooser);

    DesktopApp& mApp;
    std::string mNumber;
    unsigned long mParentXid;
    GtkFileChooserNative* mNative = nullptr;
    GtkWidget* mDialog = nullptr;  // a reference of ours: the dialog outlives any close until we go
    GtkWidget* mPreview = nullptr;       // holds the two below
    GtkWidget* mPreviewImage = nullptr;  // the picture, drawn to fit the room it is given
    GdkPixbuf* mPreviewPicture = nullptr;  // the picture it draws (a reference of ours)
    GtkWidget* mPreviewText = nullptr;   // or why it shows none
    GCancellable* mPreviewDecode = nullptr;  // the decode of the selected picture, under way or done
    int mFitWidth = 0;  // the size that fits the screen, 0 until known
    int mFitHeight = 0;
    std::unique_ptr<PictureFramer> mFramer;
    bool mAnswered = false;
};
