/*
 * Shrinks and resamples pictures held as straight RGBA bytes, four per pixel, with no padding
 * between rows. boxReduce averages whole blocks in integer arithmetic; scale leaves the resampling
 * to cairo and converts to premultiplied words on the way in and back on the way out. Both weight
 * colour by alpha, so the hidden colour of transparent pixels does not bleed into visible edges.
 * They share no state, and the output of one is valid input for the other.
 */
#include "Platform/ImageScaler.h"

#include <algorithm>

#include <cairo.h>

namespace Platform {

std::vector<std::uint8_t> ImageScaler::boxReduce(const std::vector<std::uint8_t>& rgba, int width, int height,
                                                 int factor, int& outWidth, int& outHeight)
{
    // Zeroed before the checks, so a refused call leaves 0 x 0 beside its empty result.
    outWidth = outHeight = 0;
    if (width <= 0 || height <= 0 || factor <= 0 ||
        rgba.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u)
        return {};
    // Rounding up keeps the partial block at the edge: width 10 with factor 4 gives (10 + 3) / 4 =
    // 3 columns, the last covering 2 source pixels.
    const int ow = (width + factor - 1) / factor;
    const int oh = (height + factor - 1) / factor;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(ow) * static_cast<std::size_t>(oh) * 4u);
    // Per output pixel of one output row: alpha-weighted colour sums, alpha sum, pixel count.
    std::vector<std::uint64_t> sums(static_cast<std::size_t>(ow) * 5u);
    for (int oy = 0; oy < oh; ++oy) {
        // The sums are reused for each output row and must start again from zero.
        std::fill(sums.begin(), sums.end(), 0);
        const int yEnd = std::min(height, (oy + 1) * factor);
        for (int y = oy * factor; y < yEnd; ++y) {
            const std::uint8_t* p = rgba.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4u;
            for (int x = 0; x < width; ++x, p += 4) {
                std::uint64_t* s = &sums[static_cast<std::size_t>(x / factor) * 5u];
                const std::uint64_t a = p[3];
                s[0] += p[0] * a;
                s[1] += p[1] * a;
                s[2] += p[2] * a;
                s[3] += a;
                s[4] += 1;
            }
        }
        std::uint8_t* q = out.data() + static_cast<std::size_t>(oy) * static_cast<std::size_t>(ow) * 4u;
        for (int ox = 0; ox < ow; ++ox, q += 4) {
            const std::uint64_t* s = &sums[static_cast<std::size_t>(ox) * 5u];
            const std::uint64_t a = s[3];
            // Adding a / 2 rounds to the nearest value. An opaque pixel of red 200 beside a
            // transparent one gives (200 * 255 + 127) / 255 = 200, not a darkened 100. A block
            // without any alpha becomes black, which also avoids dividing by zero.
            for (int c = 0; c < 3; ++c) q[c] = static_cast<std::uint8_t>(a == 0 ? 0 : (s[c] + a / 2) / a);
            // Alpha is a plain average over the pixels really in the block, so blocks cut by the
            // edge do not fade; in the same example it is (255 + 1) / 2 = 128. The count is at
            // least 1, because each output pixel covers some source pixel.
            q[3] = static_cast<std::uint8_t>((a + s[4] / 2) / s[4]);
        }
    }
    outWidth = ow;
    outHeight = oh;
    return out;
}

std::vector<std::uint8_t> ImageScaler::scale(const std::vector<std::uint8_t>& rgba, int width, int height,
                                             int outWidth, int outHeight)
{
    if (width <= 0 || height <= 0 || outWidth <= 0 || outHeight <= 0 ||
        rgba.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u)
        return {};

    // cairo works on premultiplied native-endian ARGB words.
    cairo_surface_t* source = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    // cairo requires a flush before its pixels are touched directly, and the mark_dirty below once
    // they have changed.
    cairo_surface_flush(source);
    unsigned char* in = cairo_image_surface_get_data(source);
    const int inStride = cairo_image_surface_get_stride(source);
    for (int y = 0; y < height; ++y) {
        // Rows are found through cairo's own stride, which need not be assumed equal to width * 4.
        auto* row = reinterpret_cast<std::uint32_t*>(in + static_cast<std::ptrdiff_t>(y) * inStride);
        const std::uint8_t* p = rgba.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 4u;
        for (int x = 0; x < width; ++x, p += 4) {
            const std::uint32_t a = p[3];
            // Rounds to nearest and never exceeds a, as premultiplied colour requires: 255 at
            // alpha 128 gives 128, and 200 gives 100.
            const auto pm = [a](std::uint8_t c) { return (std::uint32_t(c) * a + 127u) / 255u; };
            row[x] = (a << 24) | (pm(p[0]) << 16) | (pm(p[1]) << 8) | pm(p[2]);
        }
    }
    cairo_surface_mark_dirty(source);

    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, outWidth, outHeight);
    cairo_t* cr = cairo_create(target);
    // The scale has to be set before the source, because cairo fixes a pattern to the user space
    // in effect when it is set.
    cairo_scale(cr, static_cast<double>(outWidth) / width, static_cast<double>(outHeight) / height);
    cairo_set_source_surface(cr, source, 0.0, 0.0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BEST);
    // Edges take the nearest pixel instead of fading to transparent.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint(cr);
    cairo_destroy(cr);
    // Completes any pending drawing before the pixels are read.
    cairo_surface_flush(target);

    std::vector<std::uint8_t> out(static_cast<std::size_t>(outWidth) * static_cast<std::size_t>(outHeight) * 4u);
    const unsigned char* data = cairo_image_surface_get_data(target);
    const int stride = cairo_image_surface_get_stride(target);
    for (int y = 0; y < outHeight; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        std::uint8_t* q = out.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(outWidth) * 4u;
        for (int x = 0; x < outWidth; ++x, q += 4) {
            const std::uint32_t w = row[x];
            const std::uint32_t a = w >> 24;
            // Undoes the premultiplication, with some loss at low alpha: 100 at alpha 128 returns
            // as 199, though it went in as 200. The cap keeps a colour that exceeds its alpha from
            // wrapping in the byte cast.
            const auto un = [a](std::uint32_t c) { return a == 0 ? 0u : std::min(255u, (c * 255u + a / 2u) / a); };
            q[0] = static_cast<std::uint8_t>(un((w >> 16) & 0xff));
            q[1] = static_cast<std::uint8_t>(un((w >> 8) & 0xff));
            q[2] = static_cast<std::uint8_t>(un(w & 0xff));
            q[3] = static_cast<std::uint8_t>(a);
        }
    }
    cairo_surface_destroy(target);
    cairo_surface_destroy(source);
    return out;
}

} // namespace Platform
