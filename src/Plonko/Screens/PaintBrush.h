#pragma once

#include <string>
#include <vector>

#include "Orvane/Graphics/Color.h"

namespace Plonko {

// One row of the BrushInfo table: the brush image under
// "Content/Textures/Brushes/", its button icon under "Content/Textures/UI/",
// the opacity (0..1) and the stamp spacing in canvas texels (at least 1).
struct BrushInfo {
    std::string TextureFilename;
    std::string IconFilename;
    float Opacity = 0.0f;
    int Steps = 1;

    // A row as the brush query hands it over (columns in the order above).
    // False for a row with a missing column, an empty or unsafe file name or
    // a number that does not parse; a row that parses is corrected: the
    // opacity clamped to 0..1 and a spacing below 1 raised to 1, so a stroke
    // can never divide by zero.
    static bool fromRow(int columnCount, char** values, BrushInfo& out);
};

// The current brush of the paint editor: a square image tinted once per brush
// or colour change, so a stamp is one multiply-add per channel per texel.
// The image is premultiplied (as textures load); the tinted pixel is the
// image pixel x colour x opacity, channel by channel, alpha included, and its
// keep factor (1 - alpha / 255) is the share of the canvas colour that
// survives under it.
class PaintBrush {
public:
    // Takes a width x height image, rows from the top. False (the brush stays
    // as it was) unless the image is square, not empty and holds exactly
    // width x height pixels: a stamp reads the brush as W rows of W pixels.
    bool setImage(const std::vector<Orvane::Color>& image, int width, int height);
    // Tints the image with the colour at the opacity (0..1).
    void tint(const Orvane::Color& colour, float opacity);

    bool isLoaded() const { return mWidth > 0; }
    int getWidth() const { return mWidth; }
    int getHalfWidth() const { return mWidth >> 1; }
    const std::vector<Orvane::Color>& getPixels() const { return mPixels; }
    const std::vector<float>& getKeep() const { return mKeep; }

private:
    std::vector<Orvane::Color> mImage;
    std::vector<Orvane::Color> mPixels;
    std::vector<float> mKeep;
    int mWidth = 0;
};

} // namespace Plonko
