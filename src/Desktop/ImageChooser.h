#pragma once

#include <string>

#include <gtk/gtk.h>

class DesktopApp;

// The picture chooser: PNG and JPEG files only. Where a desktop portal runs,
// GTK's native chooser (the portal's dialog, which has its own preview);
// elsewhere GTK's own chooser dialog with a preview of the selected picture,
// which the native chooser cannot show. The answer goes to the game as
// "picked", "cancelled" or "pick-failed".
class ImageChooser {
public:
    ImageChooser(DesktopApp& app, std::string number, unsigned long parentXid);
    ~ImageChooser();

    ImageChooser(const ImageChooser&) = delete;
    ImageChooser& operator=(const ImageChooser&) = delete;

private:
    static bool _portalRuns();
    static void _onNativeResponse(GtkNativeDialog* dialog, gint response, gpointer self);
    static void _onDialogResponse(GtkDialog* dialog, gint response, gpointer self);
    static void _onUpdatePreview(GtkFileChooser* chooser, gpointer preview);
    static gboolean _onTestStep(gpointer self);
    void _answer(gint response, GtkFileChooser* chooser);

    DesktopApp& mApp;
    std::string mNumber;
    GtkFileChooserNative* mNative = nullptr;
    GtkWidget* mDialog = nullptr;
    guint mTestSource = 0;
    bool mAnswered = false;
    bool mTestSelected = false;
};
