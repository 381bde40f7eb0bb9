/*
 * Draws pictures into the cells of a cairo PDF surface, filling the left column from the top and
 * then the right. begin opens surface and context together, addImage advances the counters and
 * emits the page once its last cell is filled, and end emits the page in progress and closes the
 * file. A non-null mContext marks a document as open. Positions are worked out in points from the
 * bottom left and turned over by flipY just before they reach cairo.
 */
#include "Platform/PdfDocument.h"

#include <filesystem>

#include <cairo-pdf.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>

namespace Platform {

namespace {

// Page coordinates are given from the bottom left; cairo's run from the top left.
double flipY(double y)
{
    return PdfDocument::kPageHeight - y;
}

} // namespace

PdfDocument::~PdfDocument()
{
    // The result is dropped here; a caller who must know whether the file was written calls end
    // itself.
    if (mContext != nullptr) end();
}

void PdfDocument::releaseStaticData()
{
    // Cairo goes first: its cached fonts hold fontconfig objects, which must be released before
    // FcFini.
    cairo_debug_reset_static_data();
    FcFini();
}

std::string PdfDocument::safeName(const std::string& name)
{
    std::string out = name;
    for (char& c : out) {
        if (c == '.' || c == '/' || c == '\\' || c == ':') c = '-';
    }
    return out;
}

std::string PdfDocument::freePath(const std::string& folder, const std::string& name)
{
    const std::string base = folder + "/" + safeName(name);
    // A link at a name would lead the document out of the folder.
    const auto taken = [](const std::string& path) {
        // With an error code the query does not throw, and a path that cannot be examined counts
        // as taken.
        std::error_code ec;
        return std::filesystem::symlink_status(path, ec).type() != std::filesystem::file_type::not_found;
    };
    if (!taken(base + ".pdf")) return base + ".pdf";
    for (int n = 1; n <= kMaxCopies; ++n) {
        const std::string path = base + "(" + std::to_string(n) + ").pdf";
        if (!taken(path)) return path;
    }
    return std::string();
}

std::size_t PdfDocument::longestPathPast(std::size_t nameBytes)
{
    // The separator, the name and the longest ending: "(99).pdf" is 8 bytes, so a 10-byte name
    // gives 19. safeName swaps byte for byte and keeps the length.
    return 1 + nameBytes + ("(" + std::to_string(kMaxCopies) + ").pdf").size();
}

bool PdfDocument::begin(const std::string& path, const std::string& title, const std::string& creator)
{
    // Only one document at a time: an open one is finished first.
    if (mContext != nullptr) end();
    mSurface = cairo_pdf_surface_create(path.c_str(), kPageWidth, kPageHeight);
    // Cairo returns an object even on failure, so the status is tested, not the pointer.
    if (cairo_surface_status(mSurface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(mSurface);
        mSurface = nullptr;
        return false;
    }
    cairo_pdf_surface_set_metadata(mSurface, CAIRO_PDF_METADATA_TITLE, title.c_str());
    cairo_pdf_surface_set_metadata(mSurface, CAIRO_PDF_METADATA_CREATOR, creator.c_str());
    mContext = cairo_create(mSurface);
    mCurrentImage = 0;
    mCurrentPage = 0;
    return true;
}

void PdfDocument::_dashedLine(double x0, double y0, double x1, double y1)
{
    static const double dashes[2] = {5.0, 2.0};
    cairo_save(mContext);
    cairo_set_source_rgb(mContext, 0.0, 0.0, 0.0);
    cairo_set_line_width(mContext, 0.25);
    cairo_set_dash(mContext, dashes, 2, 0.0);
    cairo_move_to(mContext, x0, flipY(y0));
    cairo_line_to(mContext, x1, flipY(y1));
    cairo_stroke(mContext);
    cairo_restore(mContext);
}

bool PdfDocument::addImage(const std::vector<std::uint8_t>& rgba, int width, int height, double aspect)
{
    if (mContext == nullptr || width <= 0 || height <= 0 ||
        rgba.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u)
        return false;

    // Cells 0 to 9 lie in column c = 1, 10 to 19 in c = 2, and r counts rows from the top. Cell 13
    // gives c = 2, r = 3 and a lower edge of 648 - 216 = 432.
    const int i = mCurrentImage;
    const int c = i <= 9 ? 1 : 2;
    const int r = c == 1 ? i : i - 10;
    const double o = c == 1 ? -18.0 : 0.0;
    const double lower = 648.0 - 72.0 * r;

    cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_surface_flush(picture);
    unsigned char* data = cairo_image_surface_get_data(picture);
    const int stride = cairo_image_surface_get_stride(picture);
    for (int y = 0; y < height; ++y) {
        // RGB24 pixels are native-endian 32-bit words, so the bytes are put together by shifts,
        // not copied.
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        const std::uint8_t* src = rgba.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4u;
        for (int x = 0; x < width; ++x, src += 4)
            row[x] = (std::uint32_t(src[0]) << 16) | (std::uint32_t(src[1]) << 8) | std::uint32_t(src[2]);
    }
    cairo_surface_mark_dirty(picture);

    // The picture keeps 2 points clear on each side and sits at the right of its column. With
    // aspect 1.5 and c = 1, rx is 288 - 108 - 18 + 2 = 164 and rw is 104.
    const double rx = 288.0 * c - 72.0 * aspect + o + 2.0;
    const double ry = lower + 2.0;
    const double rw = 72.0 * aspect - 4.0;
    const double rh = 68.0;
    cairo_save(mContext);
    // Cairo's y grows downwards, so the origin goes to the picture's top edge.
    cairo_translate(mContext, rx, flipY(ry + rh));
    cairo_scale(mContext, rw / width, rh / height);
    cairo_set_source_surface(mContext, picture, 0.0, 0.0);
    cairo_pattern_set_filter(cairo_get_source(mContext), CAIRO_FILTER_GOOD);
    cairo_paint(mContext);
    cairo_restore(mContext);
    cairo_surface_destroy(picture);

    _dashedLine(288.0 * c - 288.0, lower, 288.0 * c, lower);
    // Each lower line is also the top line of the next cell; only the first row needs its own.
    if (r == 0) _dashedLine(288.0 * c - 288.0, lower + 72.0, 288.0 * c, lower + 72.0);

    const std::string number = std::to_string(mCurrentPage * kImagesPerPage + i + 1);
    cairo_save(mContext);
    cairo_select_font_face(mContext, "Helvetica", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(mContext, 12.0);
    cairo_set_source_rgba(mContext, 0.0, 0.0, 0.0, 0.4);
    cairo_move_to(mContext, 288.0 * c - 248.0 + o, flipY(lower + 36.0));
    cairo_show_text(mContext, number.c_str());
    cairo_restore(mContext);

    if (++mCurrentImage == kImagesPerPage) {
        _dashedLine(288.0, 0.0, 288.0, 720.0);
        mCurrentImage = 0;
        ++mCurrentPage;
        cairo_show_page(mContext);
    }
    // A cairo context keeps its first error, so this also reports a failure from an earlier call.
    return cairo_status(mContext) == CAIRO_STATUS_SUCCESS;
}

bool PdfDocument::end()
{
    if (mContext == nullptr) return false;
    _dashedLine(288.0, 0.0, 288.0, 720.0);
    cairo_show_page(mContext);
    bool ok = cairo_status(mContext) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(mContext);
    mContext = nullptr;
    // Finishing writes what is still pending, so the surface's status is read only afterwards.
    cairo_surface_finish(mSurface);
    ok = ok && cairo_surface_status(mSurface) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(mSurface);
    mSurface = nullptr;
    return ok;
}

} // namespace Platform
