#pragma once

#include <functional>
#include <string>

#include <gtk/gtk.h>

#include "Orvane/Graphics/ImageFile.h"

// The window in which the player frames the square of a chosen picture that
// becomes the car's skin: the picture on paper, read small by the photo
// import's own reader off GTK's main thread (never whole), and over it the
// square, the rest darkened. The square starts centred and as large as the
// picture allows; dragging moves it, the wheel and the slider zoom it (down
// to an eighth of the picture's shorter side), always inside the picture.
// OK takes it; Cancel, Escape and the window manager's close cancel.
// Transient for the game's window, sized to fit its screen.
class PictureFramer {
public:
    enum class Answer {
        Framed,     // OK: the square
        Cancelled,  // every other way out
        Unshown,    // the picture could not be read to show it
    };
    // Called once, on GTK's main thread; the framer may be destroyed after
    // it returns, not within it.
    using Done = std::function<void(Answer answer, const Orvane::ImageFile::Region& square)>;

    static constexpr const char* kTitle = "Frame your skin";
    // The zoom's limit: the square's smallest side against the picture's shorter one.
    static constexpr double kMaxZoom = 8.0;

    PictureFramer(const std::string& path, unsigned long gameXid, Done done);
    ~PictureFramer();

    PictureFramer(const PictureFramer&) = delete;
    PictureFramer& operator=(const PictureFramer&) = delete;

private:
    static void _onDecoded(GdkPixbuf* pixbuf, const std::string& why, gpointer self);
    static gboolean _onDraw(GtkWidget* area, cairo_t* cr, gpointer self);
    static gboolean _onPress(GtkWidget* area, GdkEventButton* event, gpointer self);
    static gboolean _onRelease(GtkWidget* area, GdkEventButton* event, gpointer self);
    static gboolean _onMotion(GtkWidget* area, GdkEventMotion* event, gpointer self);
    static gboolean _onScroll(GtkWidget* area, GdkEventScroll* event, gpointer self);
    static void _onZoomChanged(GtkRange* range, gpointer self);
    static void _onResponse(GtkDialog* dialog, gint response, gpointer self);
    static gboolean _onDelete(GtkWidget* widget, GdkEvent* event, gpointer self);

    // Where the picture lies in the drawing area and how much it is scaled;
    // false before it is decoded.
    bool _layout(double& x, double& y, double& scale) const;
    // The square of the given zoom (log2, 0 to log2(kMaxZoom)) about its centre.
    void _zoomTo(double level);
    void _keepInside();
    void _answer(Answer answer);

    Done mDone;
    GtkWidget* mDialog = nullptr;  // a reference of ours, destroyed when the framer goes
    GtkWidget* mArea = nullptr;
    GtkWidget* mZoom = nullptr;
    GtkWidget* mOk = nullptr;
    GCancellable* mDecode = nullptr;
    GdkPixbuf* mPicture = nullptr;
    // The square, in the decoded picture's pixels.
    double mLeft = 0;
    double mTop = 0;
    double mSide = 0;
    // A drag: where it began, on the screen and of the square.
    bool mDragging = false;
    double mDragX = 0;
    double mDragY = 0;
    double mDragLeft = 0;
    double mDragTop = 0;
    bool mAnswered = false;
};
