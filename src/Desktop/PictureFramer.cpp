/*
 * Opens a dialog in which the player picks a square out of a picture, by dragging it and zooming,
 * and hands the result back through a callback. The constructor builds the window and starts
 * reading the picture in a thread; until _onDecoded delivers it, the slider and OK stay disabled.
 * The square is kept in the decoded picture's pixels, and _layout gives the scale and offset that
 * drawing and dragging use to get between those and the widget's. Drags set its corner and the
 * slider its side, and both pass through _keepInside. OK, Cancel, closing the window and a failed
 * read all end in _answer, which reports once.
 */
#include "Desktop/PictureFramer.h"

#include <algorithm>
#include <cmath>

#include "Desktop/GameWindowTie.h"
#include "Desktop/PicturePreview.h"

namespace {

// The picture is read to fit this box (a little more than it is shown at, so
// a larger window stays sharp), whatever the file's size.
const int kDecodeSide = 720;
// The picture's box on the screen: at most this, less on a small screen.
const int kLargestBox = 520;
// This floor wins over the room available: an area 400 high leaves 400 - 230 = 170, and the box is
// still 200.
const int kSmallestBox = 200;
// Room the rest of the window and its frame take around the box.
const int kRoomAcross = 80;
const int kRoomDown = 230;
// Kept free on each side of the picture, which leaves room for the shadow and the outlines drawn
// just outside it.
const double kMargin = 10;
// One notch of the wheel, in the slider's steps (log2 of the zoom).
const double kWheelStep = 0.125;

// The game's colours: paper under everything, ink for lines and shade.
void paper(cairo_t* cr) { cairo_set_source_rgb(cr, 0xf4 / 255.0, 0xef / 255.0, 0xe2 / 255.0); }
void ink(cairo_t* cr, double alpha) { cairo_set_source_rgba(cr, 0x1d / 255.0, 0x23 / 255.0, 0x30 / 255.0, alpha); }

} // namespace

PictureFramer::PictureFramer(const std::string& path, unsigned long gameXid, Done done) : mDone(std::move(done))
{
    mDialog = gtk_dialog_new_with_buttons(kTitle, nullptr, static_cast<GtkDialogFlags>(0), "_Cancel",
                                          GTK_RESPONSE_CANCEL, "_OK", GTK_RESPONSE_ACCEPT, nullptr);
    // A reference of our own keeps the pointer valid until the destructor lets go of it, whatever
    // GTK does with its own.
    g_object_ref(mDialog);
    gtk_dialog_set_default_response(GTK_DIALOG(mDialog), GTK_RESPONSE_ACCEPT);
    mOk = gtk_dialog_get_widget_for_response(GTK_DIALOG(mDialog), GTK_RESPONSE_ACCEPT);
    gtk_style_context_add_class(gtk_widget_get_style_context(mOk), GTK_STYLE_CLASS_SUGGESTED_ACTION);
    gtk_widget_set_sensitive(mOk, FALSE);

    GtkWidget* content = gtk_dialog_get_content_area(GTK_DIALOG(mDialog));
    gtk_container_set_border_width(GTK_CONTAINER(content), 8);
    gtk_box_set_spacing(GTK_BOX(content), 8);
    GtkWidget* hint = gtk_label_new("Drag the square over what your car should wear; scroll or slide to zoom.");
    gtk_label_set_line_wrap(GTK_LABEL(hint), TRUE);
    gtk_box_pack_start(GTK_BOX(content), hint, FALSE, FALSE, 0);

    mArea = gtk_drawing_area_new();
    // A drawing area does not ask for pointer events by itself; without these masks the press,
    // motion and scroll handlers would not run.
    gtk_widget_add_events(mArea, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                     GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK);
    gtk_box_pack_start(GTK_BOX(content), mArea, TRUE, TRUE, 0);

    GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
    gtk_box_pack_start(GTK_BOX(row), gtk_label_new("Zoom"), FALSE, FALSE, 0);
    // The slider holds log2 of the zoom, so equal steps multiply it equally: 0 is the largest
    // square, 1 halves its side, 2 quarters it.
    mZoom = gtk_scale_new_with_range(GTK_ORIENTATION_HORIZONTAL, 0.0, std::log2(kMaxZoom), 0.05);
    gtk_scale_set_draw_value(GTK_SCALE(mZoom), FALSE);
    gtk_widget_set_sensitive(mZoom, FALSE);
    gtk_box_pack_start(GTK_BOX(row), mZoom, TRUE, TRUE, 0);
    gtk_box_pack_start(GTK_BOX(content), row, FALSE, FALSE, 0);
    gtk_widget_show_all(content);

    g_signal_connect(mArea, "draw", G_CALLBACK(_onDraw), this);
    g_signal_connect(mArea, "button-press-event", G_CALLBACK(_onPress), this);
    g_signal_connect(mArea, "button-release-event", G_CALLBACK(_onRelease), this);
    g_signal_connect(mArea, "motion-notify-event", G_CALLBACK(_onMotion), this);
    g_signal_connect(mArea, "scroll-event", G_CALLBACK(_onScroll), this);
    g_signal_connect(mZoom, "value-changed", G_CALLBACK(_onZoomChanged), this);
    g_signal_connect(mDialog, "response", G_CALLBACK(_onResponse), this);
    // Escape (the dialog's close) and the window manager's close both end here.
    g_signal_connect(mDialog, "delete-event", G_CALLBACK(_onDelete), this);

    // Realizing creates the dialog's GdkWindow while it is still hidden, so the tie is made before
    // the player first sees it.
    gtk_widget_realize(mDialog);
    GdkRectangle area{0, 0, kLargestBox + kRoomAcross, kLargestBox + kRoomDown};
    GameWindowTie::tie(mDialog, gameXid, area);
    // Square, wide and tall pictures alike: the window keeps its size as
    // the picture comes (a window that shrank would leave the game's window
    // to redraw what it uncovered while it has not the focus).
    const int box = std::max(kSmallestBox, std::min({kLargestBox, area.width - kRoomAcross, area.height - kRoomDown}));
    gtk_widget_set_size_request(mArea, box, box);
    gtk_widget_grab_focus(mOk);
    gtk_widget_show(mDialog);
    if (GdkWindow* window = gtk_widget_get_window(mArea)) {
        GdkCursor* move = gdk_cursor_new_from_name(gtk_widget_get_display(mArea), "move");
        gdk_window_set_cursor(window, move);
        // The name lookup gives null when the cursor theme has no such cursor; the window then
        // keeps its parent's. The GdkWindow holds its own reference, so ours can go.
        if (move != nullptr) g_object_unref(move);
    }

    mDecode = g_cancellable_new();
    PicturePreview::decodeInThread(path, kDecodeSide, mDecode, _onDecoded, this);
}

PictureFramer::~PictureFramer()
{
    // The read was given this object as its callback's data, so it is cancelled before anything
    // else is taken down.
    if (mDecode != nullptr) {
        g_cancellable_cancel(mDecode);
        g_object_unref(mDecode);
    }
    // Disconnected before the dialog is destroyed, so that no signal set off by the teardown
    // reaches a handler with this object half gone.
    g_signal_handlers_disconnect_by_data(mArea, this);
    g_signal_handlers_disconnect_by_data(mZoom, this);
    g_signal_handlers_disconnect_by_data(mDialog, this);
    gtk_widget_destroy(mDialog);
    g_object_unref(mDialog);
    if (mPicture != nullptr) g_object_unref(mPicture);
}

void PictureFramer::_onDecoded(GdkPixbuf* pixbuf, const std::string& why, gpointer self)
{
    auto* me = static_cast<PictureFramer*>(self);
    if (pixbuf == nullptr) {
        // The import reads it again and tells the player why it cannot be used.
        g_printerr("plonko3-desktop: the chosen picture cannot be shown to frame it (%s)\n",
                   why.empty() ? "not a file" : why.c_str());
        me->_answer(Answer::Unshown);
        return;
    }
    // The reference taken here is what keeps the picture for drawing after the callback returns;
    // the destructor releases it.
    me->mPicture = GDK_PIXBUF(g_object_ref(pixbuf));
    const double width = gdk_pixbuf_get_width(pixbuf);
    const double height = gdk_pixbuf_get_height(pixbuf);
    // Starts with the largest square, centred, which matches the slider's 0: a 720 by 480 picture
    // gives side 480, left 120, top 0.
    me->mSide = std::min(width, height);
    me->mLeft = (width - me->mSide) / 2;
    me->mTop = (height - me->mSide) / 2;
    gtk_widget_set_sensitive(me->mZoom, TRUE);
    gtk_widget_set_sensitive(me->mOk, TRUE);
    // A widget must be sensitive to take the focus, so this comes after the button is enabled.
    gtk_widget_grab_focus(me->mOk);
    gtk_widget_queue_draw(me->mArea);
}

// Fits the whole picture into the area: a widget position is the offset plus the picture position
// times scale. For 720 by 480 in a 520 by 520 area, the room is 500 each way, scale is 500 / 720 =
// 0.694, x is 10 and y is 93. Small pictures are scaled up. Returns false, with the outputs
// untouched, until there is a picture.
bool PictureFramer::_layout(double& x, double& y, double& scale) const
{
    if (mPicture == nullptr) return false;
    const double width = gdk_pixbuf_get_width(mPicture);
    const double height = gdk_pixbuf_get_height(mPicture);
    // At least one pixel of room keeps scale above zero, which _onMotion divides by.
    const double roomX = std::max(1.0, gtk_widget_get_allocated_width(mArea) - 2 * kMargin);
    const double roomY = std::max(1.0, gtk_widget_get_allocated_height(mArea) - 2 * kMargin);
    scale = std::min(roomX / width, roomY / height);
    // Whole pixels for the corner, so that the one-pixel edge drawn half a pixel outside it falls
    // on a pixel row and column instead of blurring over two.
    x = std::round((gtk_widget_get_allocated_width(mArea) - width * scale) / 2);
    y = std::round((gtk_widget_get_allocated_height(mArea) - height * scale) / 2);
    return true;
}

gboolean PictureFramer::_onDraw(GtkWidget* area, cairo_t* cr, gpointer self)
{
    auto* me = static_cast<PictureFramer*>(self);
    const double areaWidth = gtk_widget_get_allocated_width(area);
    const double areaHeight = gtk_widget_get_allocated_height(area);
    paper(cr);
    cairo_paint(cr);
    double x = 0;
    double y = 0;
    double scale = 1;
    if (!me->_layout(x, y, scale)) {
        PangoLayout* text = gtk_widget_create_pango_layout(area, "Opening the picture\xE2\x80\xA6");
        int w = 0;
        int h = 0;
        pango_layout_get_pixel_size(text, &w, &h);
        ink(cr, 0.8);
        cairo_move_to(cr, std::round((areaWidth - w) / 2), std::round((areaHeight - h) / 2));
        pango_cairo_show_layout(cr, text);
        g_object_unref(text);
        return TRUE;
    }
    const double width = gdk_pixbuf_get_width(me->mPicture) * scale;
    const double height = gdk_pixbuf_get_height(me->mPicture) * scale;

    // The picture, a soft shadow under it as under the game's cards.
    ink(cr, 0.18);
    cairo_rectangle(cr, x + 4, y + 4, width, height);
    cairo_fill(cr);
    // Inside this save and restore, units are picture pixels; everything after is measured in
    // widget pixels again. The filter belongs to the source pattern, so it can be set only once
    // the pixbuf is the source.
    cairo_save(cr);
    cairo_translate(cr, x, y);
    cairo_scale(cr, scale, scale);
    gdk_cairo_set_source_pixbuf(cr, me->mPicture, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_restore(cr);

    // What the skin leaves out, darkened.
    const double left = x + me->mLeft * scale;
    const double top = y + me->mTop * scale;
    const double side = me->mSide * scale;
    // With the even-odd rule, the part covered by both rectangles counts twice and stays unfilled,
    // so only the surroundings darken. This relies on the square lying within the picture: a part
    // sticking out would count once and be darkened.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_rectangle(cr, x, y, width, height);
    cairo_rectangle(cr, left, top, side, side);
    ink(cr, 0.62);
    cairo_fill(cr);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);

    // The square: white on ink, so it shows on any picture, with marks at its corners.
    cairo_set_line_width(cr, 3);
    ink(cr, 0.9);
    cairo_rectangle(cr, left - 0.5, top - 0.5, side + 1, side + 1);
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 1.5);
    cairo_rectangle(cr, left - 0.5, top - 0.5, side + 1, side + 1);
    cairo_stroke(cr);
    // At most a quarter of the side, so the marks of neighbouring corners never meet: a side of 40
    // gives marks of 10 with 20 between them.
    const double mark = std::min(18.0, side / 4);
    cairo_set_line_width(cr, 4);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // Each row is a corner's position, then the directions in x and y that lead along the square's
    // sides away from it.
    const double corners[4][4] = {{left, top, 1, 1},
                                  {left + side, top, -1, 1},
                                  {left, top + side, 1, -1},
                                  {left + side, top + side, -1, -1}};
    for (const auto& c : corners) {
        cairo_move_to(cr, c[0] + c[2] * mark, c[1]);
        cairo_line_to(cr, c[0], c[1]);
        cairo_line_to(cr, c[0], c[1] + c[3] * mark);
    }
    cairo_stroke(cr);

    // The picture's edge in ink.
    ink(cr, 1.0);
    cairo_set_line_width(cr, 1);
    cairo_rectangle(cr, x - 0.5, y - 0.5, width + 1, height + 1);
    cairo_stroke(cr);
    return TRUE;
}

gboolean PictureFramer::_onPress(GtkWidget*, GdkEventButton* event, gpointer self)
{
    auto* me = static_cast<PictureFramer*>(self);
    // GTK reports a double click as extra events of another type; only plain presses of the first
    // button start a drag. The press may be anywhere in the area, not just in the square.
    if (event->button != 1 || event->type != GDK_BUTTON_PRESS || me->mPicture == nullptr) return FALSE;
    me->mDragging = true;
    me->mDragX = event->x;
    me->mDragY = event->y;
    me->mDragLeft = me->mLeft;
    me->mDragTop = me->mTop;
    return TRUE;
}

gboolean PictureFramer::_onRelease(GtkWidget*, GdkEventButton* event, gpointer self)
{
    auto* me = static_cast<PictureFramer*>(self);
    if (event->button == 1) me->mDragging = false;
    return TRUE;
}

gboolean PictureFramer::_onMotion(GtkWidget*, GdkEventMotion* event, gpointer self)
{
    auto* me = static_cast<PictureFramer*>(self);
    double x = 0;
    double y = 0;
    double scale = 1;
    if (!me->mDragging || !me->_layout(x, y, scale)) return FALSE;
    // Worked out from where the drag began, not from the last motion, so clamping does not add up:
    // a pointer pulled past the edge must come back as far before the square moves again. At scale
    // 0.694, 50 widget pixels move it by 72 picture pixels.
    me->mLeft = me->mDragLeft + (event->x - me->mDragX) / scale;
    me->mTop = me->mDragTop + (event->y - me->mDragY) / scale;
    me->_keepInside();
    gtk_widget_queue_draw(me->mArea);
    return TRUE;
}

gboolean PictureFramer::_onScroll(GtkWidget*, GdkEventScroll* event, gpointer self)
{
    auto* me = static_cast<PictureFramer*>(self);
    if (me->mPicture == nullptr) return FALSE;
    double steps = 0;
    if (event->direction == GDK_SCROLL_UP) steps = 1;
    else if (event->direction == GDK_SCROLL_DOWN) steps = -1;
    else if (event->direction == GDK_SCROLL_SMOOTH) steps = -event->delta_y;
    if (steps == 0) return FALSE;
    // Up zooms in, as in a picture viewer; the slider follows and zooms.
    GtkRange* range = GTK_RANGE(me->mZoom);
    // The range clamps the value and emits value-changed if it changed, which leads to _zoomTo;
    // eight steps of 0.125 double the zoom.
    gtk_range_set_value(range, gtk_range_get_value(range) + steps * kWheelStep);
    return TRUE;
}

void PictureFramer::_onZoomChanged(GtkRange* range, gpointer self)
{
    static_cast<PictureFramer*>(self)->_zoomTo(gtk_range_get_value(range));
}

// Takes the side from the picture's shorter side, not from the current square, so repeated zooming
// does not drift. Half the change in side goes to each edge to hold the centre: from side 480 at
// (120, 0), level 1 gives side 240 at (240, 120), still centred on (360, 240). Near an edge,
// _keepInside then shifts it.
void PictureFramer::_zoomTo(double level)
{
    if (mPicture == nullptr) return;
    const double shorter = std::min(gdk_pixbuf_get_width(mPicture), gdk_pixbuf_get_height(mPicture));
    const double side = shorter / std::exp2(std::clamp(level, 0.0, std::log2(kMaxZoom)));
    mLeft += (mSide - side) / 2;
    mTop += (mSide - side) / 2;
    mSide = side;
    _keepInside();
    gtk_widget_queue_draw(mArea);
}

// Needs a picture, which the callers check. The side is limited first, because std::clamp requires
// an upper bound that is not below the lower one. For 720 by 480 and side 480, left may run from 0
// to 240 and top stays 0.
void PictureFramer::_keepInside()
{
    const double width = gdk_pixbuf_get_width(mPicture);
    const double height = gdk_pixbuf_get_height(mPicture);
    mSide = std::min({mSide, width, height});
    mLeft = std::clamp(mLeft, 0.0, width - mSide);
    mTop = std::clamp(mTop, 0.0, height - mSide);
}

void PictureFramer::_onResponse(GtkDialog*, gint response, gpointer self)
{
    auto* me = static_cast<PictureFramer*>(self);
    me->_answer(response == GTK_RESPONSE_ACCEPT && me->mPicture != nullptr ? Answer::Framed : Answer::Cancelled);
}

gboolean PictureFramer::_onDelete(GtkWidget*, GdkEvent*, gpointer self)
{
    static_cast<PictureFramer*>(self)->_answer(Answer::Cancelled);
    // TRUE stops GTK from destroying the dialog, which the destructor does. GtkDialog also sends a
    // response for this close; whichever comes second finds mAnswered set.
    return TRUE;
}

void PictureFramer::_answer(Answer answer)
{
    if (mAnswered) return;
    // Set before hiding and calling back, so that a signal arriving meanwhile cannot answer again.
    mAnswered = true;
    mDragging = false;
    gtk_widget_hide(mDialog);
    Orvane::ImageFile::Region square;
    if (answer == Answer::Framed) {
        const double width = gdk_pixbuf_get_width(mPicture);
        const double height = gdk_pixbuf_get_height(mPicture);
        // Left, top, right and bottom as fractions of the picture, so they do not depend on the
        // size it was decoded at: side 480 at (120, 0) in 720 by 480 gives about 0.167, 0, 0.833,
        // 1. Other answers pass the region as default-constructed.
        square = {mLeft / width, mTop / height, (mLeft + mSide) / width, (mTop + mSide) / height};
    }
    mDone(answer, square);
}
