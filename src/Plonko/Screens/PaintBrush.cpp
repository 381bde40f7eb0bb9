/*
 * Prepares brushes for painting. BrushInfo::fromRow() checks a row of text columns, and PaintBrush
 * turns a brush picture into coloured pixels plus a keep factor for each. setImage() must come
 * before tint(), which reads the untouched mImage each time, so repeated tints do not build up.
 */
#include "Plonko/Screens/PaintBrush.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "Plonko/SafePath.h"

namespace Plonko {

namespace {

bool parseFloatColumn(const char* text, float& out)
{
    if (text == nullptr || *text == '\0') return false;
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text, &end);
    // The whole text must be a number, so "0.5x" is refused, as are "nan" and "inf". errno is
    // cleared beforehand because strtod sets it on a range error but does not reset it.
    if (end == text || *end != '\0' || errno != 0 || !std::isfinite(value)) return false;
    out = static_cast<float>(value);
    return true;
}

bool parseIntColumn(const char* text, int& out)
{
    if (text == nullptr || *text == '\0') return false;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0) return false;
    // Spacing beyond the canvas is as good as any larger one.
    out = value < 1 ? 1 : value > 4096 ? 4096 : static_cast<int>(value);
    return true;
}

} // namespace

bool BrushInfo::fromRow(int columnCount, char** values, BrushInfo& out)
{
    if (columnCount < 4 || values == nullptr) return false;
    for (int i = 0; i < 4; ++i) {
        if (values[i] == nullptr) return false;
    }
    // Filled separately so that out stays untouched when a column is refused.
    BrushInfo row;
    row.TextureFilename = values[0];
    row.IconFilename = values[1];
    if (!SafePath::isPlainFileName(row.TextureFilename) || !SafePath::isPlainFileName(row.IconFilename)) return false;
    if (!parseFloatColumn(values[2], row.Opacity) || !parseIntColumn(values[3], row.Steps)) return false;
    row.Opacity = row.Opacity < 0.0f ? 0.0f : row.Opacity > 1.0f ? 1.0f : row.Opacity;
    out = row;
    return true;
}

bool PaintBrush::setImage(const std::vector<Orvane::Color>& image, int width, int height)
{
    // Only square pictures are accepted; a refused one leaves the previous brush in place.
    if (width <= 0 || width != height) return false;
    if (image.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) return false;
    mImage = image;
    mWidth = width;
    mPixels.assign(image.size(), Orvane::Color());
    mKeep.assign(image.size(), 1.0f);
    return true;
}

void PaintBrush::tint(const Orvane::Color& colour, float opacity)
{
    // The negated test also turns NaN into 0.
    if (!(opacity >= 0.0f)) opacity = 0.0f;
    if (opacity > 1.0f) opacity = 1.0f;
    const auto channel = [opacity](std::uint8_t brush, std::uint8_t paint) {
        // Brush 128, paint 200 and opacity 0.5 give about 50.2, stored as 50.
        const float value = (static_cast<float>(brush) / 255.0f) * static_cast<float>(paint) * opacity;
        // Truncated; only the low byte is kept (opacity is at most 1, so it always fits).
        return static_cast<std::uint8_t>(static_cast<unsigned>(value) & 0xFFu);
    };
    for (std::size_t i = 0; i < mImage.size(); ++i) {
        const Orvane::Color& t = mImage[i];
        Orvane::Color& b = mPixels[i];
        b.R = channel(t.R, colour.R);
        b.G = channel(t.G, colour.G);
        b.B = channel(t.B, colour.B);
        b.A = channel(t.A, colour.A);
        // The share of the canvas that stays: alpha 51 keeps 0.8.
        mKeep[i] = 1.0f - static_cast<float>(b.A) / 255.0f;
    }
}

} // namespace Plonko
